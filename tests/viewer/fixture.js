'use strict';
// Builds the viewer's test exports into a folder: tiles of a synthetic
// panorama rendered in the browser (cube faces of a full sphere and of a
// partial row, a plane of a flat image), the configuration files the export
// writes, and a few damaged exports. The synthetic picture is a function of
// the viewing direction, so a test can compute what any view must show.

const fs = require('fs');
const path = require('path');
const W = require('./exportWriter');

// Colour of the panorama in a direction: azimuth 0..360, tilt -90..90
// (positive below the horizon), both in degrees; dark lines every 30 degrees.
const PATTERN = `function pattern(az, tilt) {
  var D = Math.PI / 180;
  var r = 128 + 80 * Math.sin(az * D * 2), g = 128 + 80 * Math.sin(tilt * D * 3), b = 128 + 80 * Math.cos((az * 3 + tilt * 2) * D);
  var la = Math.abs(((az % 30) + 30) % 30 - 15), lt = Math.abs(((tilt + 90) % 30) - 15);
  if (la > 14.4 || lt > 14.4) { r *= 0.3; g *= 0.3; b *= 0.3; }
  return [r, g, b];
}
function flatPattern(x, y) {
  var r = 128 + 90 * Math.sin(x * 17), g = 128 + 90 * Math.sin(y * 13), b = 128 + 90 * Math.cos((x + y) * 11);
  if ((x * 20) % 1 < 0.01 || (y * 20) % 1 < 0.016) { r *= 0.3; g *= 0.3; b *= 0.3; }
  return [r, g, b];
}`;

// Runs in the browser: renders every tile and preview of the exports.
const RENDER = `
function faceDir(f, u, v) {
  switch (f) { case 0: return [-0.5, 0.5 - v, u - 0.5]; case 1: return [u - 0.5, 0.5 - v, 0.5]; case 2: return [0.5, 0.5 - v, 0.5 - u];
    case 3: return [0.5 - u, 0.5 - v, -0.5]; case 4: return [u - 0.5, 0.5, v - 0.5]; default: return [u - 0.5, -0.5, 0.5 - v]; }
}
function dirAngles(d) {
  var az = Math.atan2(d[0], d[2]) * 180 / Math.PI; if (az < 0) az += 360;
  var tilt = -Math.atan2(d[1], Math.hypot(d[0], d[2])) * 180 / Math.PI;
  return [az, tilt];
}
function jpeg(w, h, colour) {
  var c = document.createElement('canvas'); c.width = w; c.height = h;
  var ctx = c.getContext('2d'), im = ctx.createImageData(w, h), p = im.data;
  for (var y = 0; y < h; y++) for (var x = 0; x < w; x++) {
    var col = colour(x, y), i = (y * w + x) * 4;
    p[i] = col[0]; p[i + 1] = col[1]; p[i + 2] = col[2]; p[i + 3] = 255;
  }
  ctx.putImageData(im, 0, 0);
  return c.toDataURL('image/jpeg', 0.92).split(',')[1];
}
function inside(a, ext) { return a[0] <= ext.hfov && a[1] >= ext.minTilt && a[1] <= ext.maxTilt; }
function cubeColour(face, x0, y0, S, ext) {
  return function (x, y) {
    var a = dirAngles(faceDir(face, (x0 + x + 0.5) / S, (y0 + y + 0.5) / S));
    return inside(a, ext) ? pattern(a[0], a[1]) : [0, 0, 0];
  };
}
`;

const faceLetters = ['l', 'f', 'r', 'b', 'u', 'd'];
const faceNames = ['left', 'front', 'right', 'back', 'up', 'down'];

// The tile writer's test for a tile of a partial panorama (corner tilts and
// azimuths against the extent), so the fixture holds exactly its tiles.
function writerWritesTile(face, r, c, ts, S, ext) {
  if (!(ext.hfov < 360 || ext.maxTilt - ext.minTilt < 180)) return true;
  const dir = (u, v) => [[-0.5, 0.5 - v, u - 0.5], [u - 0.5, 0.5 - v, 0.5], [0.5, 0.5 - v, 0.5 - u], [0.5 - u, 0.5 - v, -0.5], [u - 0.5, 0.5, v - 0.5], [u - 0.5, -0.5, 0.5 - v]][face];
  const H = ext.hfov * Math.PI / 180, Tmin = ext.minTilt * Math.PI / 180, Tmax = ext.maxTilt * Math.PI / 180;
  const ul = c * ts / S, ur = Math.min(1, (c + 1) * ts / S), vt = r * ts / S, vb = Math.min(1, (r + 1) * ts / S);
  const corners = [[ul, vt], [ul, vb], [ur, vt], [ur, vb]].map(([u, v]) => {
    const d = dir(u, v);
    let a = Math.atan2(d[2], d[0]); if (a < 0) a += 2 * Math.PI; a = Math.PI / 2 - a; if (a < 0) a += 2 * Math.PI;
    return { t: -Math.atan2(d[1], Math.hypot(d[0], d[2])), a };
  });
  const [p0, p1, p2, p3] = corners;
  if (face > 3) throw new Error('the fixtures have no partial caps');
  return Math.min(p0.t, p2.t) < Tmax && Math.max(p1.t, p3.t) >= Tmin &&
    (Math.min(p0.a, p2.a) < H || (p2.a > H && p2.a < Math.PI / 2 && p0.a > 3 * Math.PI / 2 && p0.a > p2.a));
}

function faceNeeded(face, ext) {
  const front = ext.minTilt <= 45 && ext.maxTilt >= -45;
  return [front && ext.hfov >= 225, front, front && ext.hfov >= 45, front && ext.hfov >= 135, ext.minTilt <= -35.264, ext.maxTilt >= 35.264][face];
}

async function renderCube(page, dir, base, faceSizes, ts, ext) {
  const jobs = [];
  faceSizes.forEach((S, li) => {
    const n = Math.ceil(S / ts);
    for (let f = 0; f < 6; f++) {
      if (!faceNeeded(f, ext)) continue;
      for (let r = 0; r < n; r++) for (let c = 0; c < n; c++) {
        if (!writerWritesTile(f, r, c, ts, S, ext)) continue;
        jobs.push({ name: `${base}_t_${li + 1}${faceLetters[f]}_${r + 1}_${c + 1}.jpg`, f, x0: c * ts, y0: r * ts, w: Math.min(ts, S - c * ts), h: Math.min(ts, S - r * ts), S });
      }
    }
  });
  const tiles = path.join(dir, base + '_tiles');
  fs.mkdirSync(tiles, { recursive: true });
  // A few tiles at a time, so that a large panorama stays within memory.
  for (let i = 0; i < jobs.length; i += 24) {
    const out = await page.evaluate((jobs, ext) => jobs.map((j) => [j.name, jpeg(j.w, j.h, cubeColour(j.f, j.x0, j.y0, j.S, ext))]), jobs.slice(i, i + 24), ext);
    out.forEach(([name, b64]) => fs.writeFileSync(path.join(tiles, name), Buffer.from(b64, 'base64')));
  }
  const strip = await page.evaluate((ext) => jpeg(1200, 200, function (x, y) { var f = Math.floor(x / 200); return cubeColour(f, x - f * 200, y, 200, ext)(0, 0); }), ext);
  const thumb = await page.evaluate((ext) => jpeg(1024, 512, function (x, y) {
    var az = (x + 0.5) / 1024 * ext.hfov, tilt = ext.minTilt + (y + 0.5) / 512 * (ext.maxTilt - ext.minTilt); return pattern(az, tilt); }), ext);
  fs.writeFileSync(path.join(tiles, base + '_preview.jpg'), Buffer.from(strip, 'base64'));
  fs.writeFileSync(path.join(tiles, base + '_thumb.jpg'), Buffer.from(thumb, 'base64'));
  return {
    projection: 'cubic', multilevel: faceSizes.length > 1, baseindex: 1, preview: { src: `${base}_tiles/${base}_preview.jpg` },
    bitmap: faceSizes.map((S, li) => {
      const b = { width: S, height: S, tilesize: ts };
      faceNames.forEach((n, f) => { b[n] = { src: `${base}_tiles/${base}_t_${li + 1}${faceLetters[f]}_%y_%x.jpg` }; });
      return b;
    })
  };
}

// Rows and columns are padded to a width chosen from the larger count of
// level 1, as the tile writer does: up to 10 none, up to 100 two digits.
function padding(levels, ts) {
  const n = Math.max(Math.ceil(levels[0][0] / ts), Math.ceil(levels[0][1] / ts));
  return n <= 10 ? [1, '_%y_%x.jpg'] : n <= 100 ? [2, '_%0y_%0x.jpg'] : [4, '_%000y_%000x.jpg'];
}

async function renderFlat(page, dir, base, levels, ts) {
  const jobs = [];
  const [digits, suffix] = padding(levels, ts);
  const pad = (k) => String(k).padStart(digits, '0');
  levels.forEach(([w, h], li) => {
    for (let r = 0; r * ts < h; r++) for (let c = 0; c * ts < w; c++) {
      jobs.push({ name: `${base}_t_${li + 1}_${pad(r + 1)}_${pad(c + 1)}.jpg`, x0: c * ts, y0: r * ts, w: Math.min(ts, w - c * ts), h: Math.min(ts, h - r * ts), W: w, H: h });
    }
  });
  const out = await page.evaluate((jobs) => jobs.map((j) => [j.name, jpeg(j.w, j.h, function (x, y) { return flatPattern((j.x0 + x + 0.5) / j.W, (j.y0 + y + 0.5) / j.H); })]), jobs);
  const [w0, h0] = levels[0];
  const tw = 1024, th = Math.floor(h0 * 1024 / w0);
  const thumb = await page.evaluate((tw, th) => jpeg(tw, th, function (x, y) { return flatPattern((x + 0.5) / tw, (y + 0.5) / th); }), tw, th);
  const tiles = path.join(dir, base + '_tiles');
  fs.mkdirSync(tiles, { recursive: true });
  out.forEach(([name, b64]) => fs.writeFileSync(path.join(tiles, name), Buffer.from(b64, 'base64')));
  fs.writeFileSync(path.join(tiles, base + '_thumb.jpg'), Buffer.from(thumb, 'base64'));
  fs.writeFileSync(path.join(tiles, base + '_preview.jpg'), Buffer.from(thumb, 'base64'));
  return { projection: 'planar', multilevel: levels.length > 1, baseindex: 1, preview: { src: `${base}_tiles/${base}_preview.jpg` },
    bitmap: levels.map(([w, h], li) => ({ width: w, height: h, tilesize: ts, src: `${base}_tiles/${base}_t_${li + 1}${suffix}` })) };
}

async function pictures(page, dir) {
  const pics = await page.evaluate(() => {
    const make = (w, h, draw) => { const c = document.createElement('canvas'); c.width = w; c.height = h; draw(c.getContext('2d')); return c.toDataURL('image/png').split(',')[1]; };
    const ring = (col) => (c) => { c.fillStyle = col; c.beginPath(); c.arc(20, 20, 16, 0, 7); c.fill(); c.fillStyle = '#fff'; c.beginPath(); c.arc(20, 20, 7, 0, 7); c.fill(); };
    return {
      'hs_info.png': make(40, 40, ring('#1565c0')),
      'door.png': make(40, 40, ring('#2e7d32')),
      'plate.png': make(100, 50, (c) => { c.fillStyle = '#ffeb3b'; c.fillRect(0, 0, 100, 50); c.fillStyle = '#000'; c.font = '20px sans-serif'; c.fillText('Tafel', 20, 32); }),
      'sprite.png': make(160, 40, (c) => { ['#e53935', '#fb8c00', '#fdd835', '#43a047'].forEach((col, i) => { c.fillStyle = col; c.fillRect(i * 40 + 5, 5, 30, 30); }); }),
      'dud_marker_redorange.png': make(30, 48, (c) => { c.fillStyle = '#ff5722'; c.beginPath(); c.arc(15, 15, 13, Math.PI, 0); c.lineTo(15, 46); c.closePath(); c.fill(); }),
      'dud_marker_lima.png': make(30, 48, (c) => { c.fillStyle = '#8bc34a'; c.beginPath(); c.arc(15, 15, 13, Math.PI, 0); c.lineTo(15, 46); c.closePath(); c.fill(); })
    };
  });
  Object.keys(pics).forEach((n) => fs.writeFileSync(path.join(dir, n), Buffer.from(pics[n], 'base64')));
}

// A short tone as a WAV file, the export's background sound.
function toneWav(file) {
  const rate = 8000, n = rate / 2, data = Buffer.alloc(44 + n * 2);
  data.write('RIFF', 0); data.writeUInt32LE(36 + n * 2, 4); data.write('WAVEfmt ', 8);
  data.writeUInt32LE(16, 16); data.writeUInt16LE(1, 20); data.writeUInt16LE(1, 22); data.writeUInt32LE(rate, 24);
  data.writeUInt32LE(rate * 2, 28); data.writeUInt16LE(2, 32); data.writeUInt16LE(16, 34); data.write('data', 36); data.writeUInt32LE(n * 2, 40);
  for (let i = 0; i < n; i++) data.writeInt16LE(Math.round(3000 * Math.sin(2 * Math.PI * 440 * i / rate)), 44 + i * 2);
  fs.writeFileSync(file, data);
}

function sphereNode(image) {
  return {
    autoplay: { status: 'off', pan: 2, tilt: 0, zoom: 1, restart: 0 },
    camera: { minpan: 0, maxpan: 360, mintilt: -90, maxtilt: 90 },
    hotspot: [
      { bitmap: 'hs_info.png', bitmapscale: '1.0;1.1', bitmaptype: 'floating', href: 'javascript:', hsinfo: W.messageBox('hsinfo0', 'Der <b>Gipfel</b> liegt im Norden.'),
        onclick: "function(){ this.viewer.action('toggleMessage',this.hsinfo); }", opacity: '1.00;0.80', position: '30.0000,-10.0000', unit: 'deg',
        textbox: { text: 'Gipfel', align: 'top', style: 'color:#ffffff; font-family: Arial, Helvetica, sans-serif; font-size: 12px; font-weight: normal; text-align:center; display: inline;' } },
      { bitmap: 'door.png', bitmapscale: '1.0;1.1', bitmaptype: 'floating', href: 'flat.json', target: '', transition: 'blend,2', opacity: '1.00;1.00', position: '75.0000,5.0000', unit: 'deg' },
      { bitmap: 'plate.png', bitmaptype: 'embedded', embeddedwidth: 12, rotate: 10, opacity: '0.90;1.00', position: '-5.0000,8.0000', unit: 'deg', href: '', target: '', transition: '' },
      { bitmap: 'sprite.png', bitmapscale: '1.0', bitmaptype: 'floating', animation: { width: 40, height: 40, frames: 4, duration: 1.0, iterations: 3 }, opacity: '1.00;1.00', position: '200.0000,0.0000', unit: 'deg' }
    ],
    hotspots: { visible: true },
    id: 'sphere',
    image,
    lensflare: [{ pan: 120, tilt: -40, type: 2, brightening: 1.0, scale: 1.0 }],
    location: { lat: 47.05, lon: 8.31, heading: 20 },
    textbox: [{ text: 'Testpanorama', align: 'top', yoff: '4px', style: ' color:#ffffff; font-family: Arial,Helvetica,sans-serif; text-shadow: 0px 0px 3.8px #000000, 0px 0px 2.5px #000000, 0px 0px 1.7px #000000; font-size: 12px; font-weight: bold; text-align:center;' }],
    view: { pan: 30, tilt: -10, hfov: 90, shortdescription: 'Kugel' }
  };
}

function paramObject(node, includes, extra) {
  return Object.assign({ control: { mousemode: 'drag', touchmode: 'drag' }, include: includes.map((src) => ({ src })), node, version: '4.1' }, extra || {});
}

// The exports that stand for what users export are written by the copy of
// the library's writer, which writerCopy.test.js holds to the library.
function libraryParams(base, design, settings, flat, e) {
  return W.parameterObject(base, design, settings, flat, e).params;
}

// The parameter settings of the full sphere: title, description, a global
// info box and sound; auto-play restarts at once.
function sphereSettings(info) {
  return { Title: 'Testpanorama', ShortDescription: 'Kugel', InfoHTML: info, InfoGlobal: true, SoundFile: 'tone.wav', AudioGlobal: true,
    AudioAutoplay: false, Restart: 0 };
}

// The full sphere's export: its hotspots are placed at fractions of the
// panorama (pan / 360, (tilt + 90) / 180).
function sphereExport(image) {
  const at = (pan, tilt) => ({ x: pan / 360, y: (tilt + 90) / 180 });
  return {
    panorama: { panStart: 0, panEnd: 360, tiltMin: -90, tiltMax: 90, spherical: 1 }, width: 4000,
    view: { pan: 30, tilt: -10, hfov: 90, hfovMin: 5, hfovMax: 140 }, image, location: { lat: 47.05, lon: 8.31, heading: 20 },
    hotspots: [
      Object.assign(at(30, -10), { type: 6, bitmap: 'hs_info.png', clickAction: 1, info: 'Der <b>Gipfel</b> liegt im Norden.', text: 'Gipfel', opacity2: 20 }),
      Object.assign(at(75, 5), { type: 6, bitmap: 'door.png', clickAction: 0, href: 'flat.json', target: '', openEffect: 1 }),
      Object.assign(at(355, 8), { type: 6, bitmap: 'plate.png', embedded: 1, embeddedWidth: 12 / 360, rotate: 10, clickAction: 0, href: '', target: '', opacity1: 10 }),
      Object.assign(at(200, 0), { type: 14, bitmap: 'sprite.png', frameWidth: 40, frameHeight: 40, frameCount: 4, duration: 1.0, cycleCount: 3, clickAction: 2 }),
      Object.assign(at(120, -40), { type: 9 })]
  };
}

// Writes every test export into dir; returns the names of the control variants.
async function buildFixture(browser, dir, viewerScript) {
  fs.mkdirSync(dir, { recursive: true });
  fs.copyFileSync(viewerScript, path.join(dir, 'zentrelViewer.js'));
  const page = await browser.newPage();
  await page.goto('about:blank');
  await page.addScriptTag({ content: PATTERN + RENDER });
  const full = { hfov: 360, minTilt: -90, maxTilt: 90 };
  const sphereImage = await renderCube(page, dir, 'sphere', [960, 480], 480, full);
  const partialExt = { hfov: 200, minTilt: -30, maxTilt: 30 };
  const partialImage = await renderCube(page, dir, 'partial', [960, 480], 480, partialExt);
  const flatImage = await renderFlat(page, dir, 'flat', [[1600, 1000], [800, 500]], 500);
  // A flat image with eleven tile columns, so its tile names are padded.
  const paddedImage = await renderFlat(page, dir, 'padded', [[1100, 400], [550, 200]], 100);
  await pictures(page, dir);
  toneWav(path.join(dir, 'tone.wav'));
  await page.close();

  const write = (name, obj) => W.writeText(dir, name, W.configText(obj));
  const page_ = (base) => W.writeText(dir, base + '.html', W.pageText(base, '.json', base));
  // The folder's tour as the library writes it for these exports.
  const gallery = [W.galleryEntry('sphere.json', 'Kugel', { lat: 47.05, lon: 8.31, heading: 20 }), W.galleryEntry('flat.json', 'Flach'),
    W.galleryEntry('partial.json', '', { lat: 47.06, lon: 8.33 })];
  W.writeText(dir, 'zentrelViewerGallery.json', W.galleryText(gallery));

  // The full sphere with everything: toolbar design 7, gallery, map, compass, menu.
  write('sphere_controls.json', W.controlsObject(7, W.fullSettings(), false, true));
  write('sphere.json', libraryParams('sphere', 7, W.fullSettings(sphereSettings('Ein <i>Test</i> der Infobox.')), false, sphereExport(sphereImage)));
  page_('sphere');

  // A partial row, 200 x 60 degrees, toolbar design 2 starting hidden.
  write('partial_controls.json', W.controlsObject(2, W.fullSettings({ ShowToolbar: false, AddMap: false, OrientationElement: 7 }), false, false));
  write('partial.json', libraryParams('partial', 2, W.fullSettings({ ShowToolbar: false, AddMap: false, OrientationElement: 7, Restart: 0 }), false,
    { panorama: { panStart: 0, panEnd: 200, tiltMin: -30, tiltMax: 30, spherical: 1 }, width: 2200, view: { pan: 100, tilt: 0, hfov: 70, hfovMin: 5, hfovMax: 140 },
      image: partialImage }));
  page_('partial');

  // A flat zoom image, toolbar design 5.
  write('flat_controls.json', W.controlsObject(5, W.fullSettings({ AddOrientation: false, AddGyro: false, AddVrMode: false }), true, false));
  write('flat.json', libraryParams('flat', 5, W.fullSettings({ AddOrientation: false, AddGyro: false, AddVrMode: false, Restart: 0 }), true,
    { panorama: { panStart: 0, panEnd: 360, tiltMin: -90, tiltMax: 90, spherical: 1 }, width: 1600, view: { pan: 0, tilt: 0, hfov: 90, hfovMin: 5, hfovMax: 140 },
      image: flatImage, hotspots: [{ type: 6, x: 0.25, y: 0.75, bitmap: 'door.png', clickAction: 0, href: 'sphere.json', target: '' }] }));
  page_('flat');

  write('padded.json', paramObject({ camera: { minpan: 0, maxpan: 360, mintilt: -90, maxtilt: 90 }, id: 'padded', image: paddedImage, view: { mode: 'fitInWindow' } }, ['plain_controls.json']));
  page_('padded');

  // The sphere without any interface, for comparing the picture.
  write('plain_controls.json', { actions: [], events: { id: 'mainEvents' }, settings: { safeareamargin: '-8 -8 -8 -8' } });
  write('plain.json', paramObject({ autoplay: { status: 'off', pan: 2, tilt: 0, zoom: 1, restart: 0 }, camera: sphereNode().camera, id: 'plain', image: sphereImage,
    view: { pan: 30, tilt: -10, hfov: 90 } }, ['plain_controls.json']));
  page_('plain');

  // Damaged exports.
  W.writeText(dir, 'broken.json', fs.readFileSync(path.join(dir, 'sphere.json'), 'utf8').slice(0, 300));
  page_('broken');
  page_('absent');
  const holey = JSON.parse(JSON.stringify(sphereImage));
  holey.bitmap[0].front.src = 'nowhere_tiles/nowhere_t_1f_%y_%x.jpg';
  const holeyNode = Object.assign(sphereNode(holey), { id: 'holey' });
  ['hotspot', 'lensflare', 'textbox'].forEach((k) => delete holeyNode[k]);
  write('holey.json', paramObject(holeyNode, ['plain_controls.json']));
  page_('holey');
  W.writeText(dir, 'badcontrols_controls.json', 'ZentrelViewerParams = {\n"zentrelViewer": {\n"events": { "oninit": \n}\n}');
  write('badcontrols.json', paramObject({ camera: sphereNode().camera, id: 'badcontrols', image: sphereImage, view: { pan: 0, tilt: 0, hfov: 90 } }, ['badcontrols_controls.json']));
  page_('badcontrols');

  // One export per toolbar design and two sets of settings, for the handlers.
  const variants = [];
  for (let d = 0; d < 8; d++) {
    const sets = [
      W.fullSettings({ OrientationElement: d % 2 ? 7 : (d === 2 ? 3 : 0), LittlePlanetIntro: d === 3 }),
      W.fullSettings({ ShowToolbar: false, GalleryButtons: 1, OrientationElement: d % 2 ? 11 : 10, ShowInfoBox: true, MapVisible: true,
        GalleryThumbnailVisible: true, GyroEnabled: true, Position: 1, MapPosition: 1, GalleryPosition: 0 })];
    sets.forEach((st, i) => {
      const base = `c${d}${'ab'[i]}`;
      write(base + '_controls.json', W.controlsObject(d, st, false, true));
      write(base + '.json', libraryParams(base, d, Object.assign({}, st, sphereSettings('Info ' + base)), false, sphereExport(sphereImage)));
      page_(base);
      variants.push(base);
    });
  }
  return { variants, pattern: PATTERN };
}

module.exports = { buildFixture, renderCube, PATTERN, RENDER };
