'use strict';
// Benchmark of the web viewer script in headless chromium, run by hand:
//   node bench/viewer/viewer_bench.js [face size, default 4608] [folder]
// It writes a cube export of the synthetic panorama (a face of 4608 pixels
// is a panorama of about 100 megapixels: 4608 x pi by half of that), then
// for each renderer prints the time from opening the page to the sharp start
// view and the frames per second while the view is dragged for three seconds,
// then the same for the peer viewers Marzipano and Pannellum fed the same
// tiles (bench-only npm packages: npm ci in bench/viewer), with the ratios.
// Sharp means the same for every viewer: every tile of the finest level the
// start view needs has loaded and been drawn (neededTiles, watchLoads).
// Each figure is the median of BENCH_RUNS runs (default 3); BENCH_VIEWER
// measures another copy of the viewer script.
// It uses the test folder's puppeteer-core (scripts/deps.sh installs it).

const path = require('path');
const fs = require('fs');
const os = require('os');
const tests = path.resolve(__dirname, '..', '..', 'tests', 'viewer');
const puppeteer = require(path.join(tests, 'node_modules', 'puppeteer-core'));
const { renderCube, PATTERN, RENDER } = require(path.join(tests, 'fixture'));
const W = require(path.join(tests, 'exportWriter'));

const face = parseInt(process.argv[2] || '4608', 10);
const dir = process.argv[3] || path.join(os.tmpdir(), 'zentrel-viewer-bench');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

// The tile writer's pyramid: halve while the side is at least 640 and the
// area above 409,600; the tile size is the last side, at least 480.
function levels(size) {
  const sizes = [size];
  let s = size;
  while (s >= 640 && s * s > 409600) { s = Math.floor((s + 1) / 2); sizes.push(s); }
  return { sizes, tile: Math.max(s, 480) };
}

async function build(browser) {
  if (fs.existsSync(path.join(dir, 'bench.json'))) return;
  fs.mkdirSync(dir, { recursive: true });
  const page = await browser.newPage();
  await page.goto('about:blank');
  await page.addScriptTag({ content: PATTERN + RENDER });
  const { sizes, tile } = levels(face);
  const t0 = Date.now();
  const image = await renderCube(page, dir, 'bench', sizes, tile, { hfov: 360, minTilt: -90, maxTilt: 90 });
  console.log(`export: faces ${sizes.join(', ')}, tiles of ${tile}, written in ${((Date.now() - t0) / 1000).toFixed(1)} s`);
  W.writeText(dir, 'bench_controls.json', W.configText({ actions: [], events: { id: 'mainEvents' }, settings: { safeareamargin: '-8 -8 -8 -8' } }));
  W.writeText(dir, 'bench.json', W.configText({ control: { mousemode: 'drag', touchmode: 'drag' }, include: [{ src: 'bench_controls.json' }],
    node: { autoplay: { status: 'off' }, camera: { minpan: 0, maxpan: 360, mintilt: -90, maxtilt: 90 }, id: 'bench', image, view: { pan: 30, tilt: -10, hfov: 70 } }, version: '4.1' }));
  W.writeText(dir, 'bench.html', W.pageText('bench', '.json', 'bench'));
  await page.close();
}

// The peer viewers, fed the same tiles: Marzipano through a URL function,
// Pannellum through links named as its multi-resolution format wants them.
function writePeers(sizes, tile) {
  const modules = path.join(__dirname, 'node_modules');
  if (!fs.existsSync(path.join(modules, 'marzipano'))) { console.log('peers left out: run npm ci in bench/viewer'); return false; }
  fs.copyFileSync(path.join(modules, 'marzipano', 'dist', 'marzipano.js'), path.join(dir, 'marzipano.js'));
  fs.copyFileSync(path.join(modules, 'pannellum', 'build', 'pannellum.js'), path.join(dir, 'pannellum.js'));
  fs.copyFileSync(path.join(modules, 'pannellum', 'build', 'pannellum.css'), path.join(dir, 'pannellum.css'));
  const n = sizes.length;
  const levels = sizes.slice().reverse().map((size) => ({ tileSize: tile, size }));
  fs.writeFileSync(path.join(dir, 'marzipano.html'), `<!DOCTYPE html><html><body style="margin:0">
<div id="pano" style="position:absolute;left:0;top:0;width:100%;height:100%"></div><script src="marzipano.js"></script><script>
var viewer = new Marzipano.Viewer(document.getElementById('pano'));
var source = new Marzipano.ImageUrlSource(function (t) { return { url: 'bench_tiles/bench_t_' + (${n} - t.z) + t.face + '_' + (t.y + 1) + '_' + (t.x + 1) + '.jpg' }; });
var view = new Marzipano.RectilinearView({ yaw: 30 * Math.PI / 180, pitch: -10 * Math.PI / 180, fov: 2 * Math.atan(Math.tan(35 * Math.PI / 180) * innerHeight / innerWidth) });
viewer.createScene({ source: source, geometry: new Marzipano.CubeGeometry(${JSON.stringify(levels)}), view: view }).switchTo();
window.benchMove = function (t) { view.setYaw((30 + t * 0.03) * Math.PI / 180); view.setPitch((-10 + 5 * Math.sin(t / 500)) * Math.PI / 180); };
</script></body></html>`);
  const links = path.join(dir, 'pannellum');
  fs.rmSync(links, { recursive: true, force: true });
  sizes.forEach((size, i) => {
    const level = n - i, folder = path.join(links, String(level));
    fs.mkdirSync(folder, { recursive: true });
    const k = Math.ceil(size / tile);
    for (const f of 'fblrud') for (let y = 0; y < k; y++) for (let x = 0; x < k; x++) {
      fs.symlinkSync(path.join(dir, 'bench_tiles', `bench_t_${i + 1}${f}_${y + 1}_${x + 1}.jpg`), path.join(folder, `${f}${y}_${x}.jpg`));
    }
  });
  fs.writeFileSync(path.join(dir, 'pannellum.html'), `<!DOCTYPE html><html><head><link rel="stylesheet" href="pannellum.css"></head><body style="margin:0">
<div id="pano" style="position:absolute;left:0;top:0;width:100%;height:100%"></div><script src="pannellum.js"></script><script>
var v = pannellum.viewer('pano', { type: 'multires', autoLoad: true, showControls: false, yaw: 30, pitch: 10, hfov: 70,
  multiRes: { basePath: 'pannellum', path: '/%l/%s%y_%x', extension: 'jpg', tileResolution: ${tile}, maxLevel: ${n}, cubeResolution: ${sizes[0]} } });
window.benchMove = function (t) { v.setYaw(30 + t * 0.03, false); v.setPitch(10 - 5 * Math.sin(t / 500), false); };
</script></body></html>`);
  return true;
}

// The start view and the window every viewer is measured with.
const kView = { pan: 30, tilt: -10, hfov: 70 }; // tilt negative looks up
const kWindow = { width: 1280, height: 720 };

// The tiles that make the start view sharp, the same for every viewer: the
// coarsest level whose pixels are at least as fine as the screen's at the
// view's centre (the finest level when none is), and of it every tile that
// a ray through the window meets. Rays go through every 4th pixel and the
// edges. Answers [level index into sizes, face letter, row, column] lists.
function neededTiles(sizes, tile) {
  const D = Math.PI / 180, Wd = kWindow.width, Hd = kWindow.height;
  const f = (Wd / 2) / Math.tan(kView.hfov / 2 * D);
  // A face of S pixels has S / 2 pixels per radian at its centre.
  let li = sizes.length - 1;
  while (li > 0 && sizes[li] / 2 < f) li--;
  const S = sizes[li];
  const a = kView.pan * D, t = kView.tilt * D;
  const fw = [Math.sin(a) * Math.cos(t), -Math.sin(t), Math.cos(a) * Math.cos(t)];
  const rt = [Math.cos(a), 0, -Math.sin(a)];
  const up = [fw[1] * rt[2] - fw[2] * rt[1], fw[2] * rt[0] - fw[0] * rt[2], fw[0] * rt[1] - fw[1] * rt[0]];
  const found = new Map();
  const xs = [], ys = [];
  for (let x = 0; x < Wd; x += 4) xs.push(x); xs.push(Wd - 1);
  for (let y = 0; y < Hd; y += 4) ys.push(y); ys.push(Hd - 1);
  for (const y of ys) for (const x of xs) {
    const X = (x + 0.5 - Wd / 2) / f, Y = -(y + 0.5 - Hd / 2) / f;
    const d = [0, 1, 2].map((k) => X * rt[k] + Y * up[k] + fw[k]);
    const m = Math.max(Math.abs(d[0]), Math.abs(d[1]), Math.abs(d[2]));
    const [dx, dy, dz] = d.map((c) => c / m / 2);
    // The inverse of the fixture's face directions (fixture.js, faceDir).
    let face, u, v;
    if (Math.abs(dx) >= 0.5 - 1e-12) [face, u, v] = dx < 0 ? ['l', dz + 0.5, 0.5 - dy] : ['r', 0.5 - dz, 0.5 - dy];
    else if (Math.abs(dz) >= 0.5 - 1e-12) [face, u, v] = dz > 0 ? ['f', dx + 0.5, 0.5 - dy] : ['b', 0.5 - dx, 0.5 - dy];
    else [face, u, v] = dy > 0 ? ['u', dx + 0.5, dz + 0.5] : ['d', dx + 0.5, 0.5 - dz];
    const n = Math.ceil(S / tile);
    const r = Math.min(n - 1, Math.floor(v * S / tile)), c = Math.min(n - 1, Math.floor(u * S / tile));
    found.set(`${face}${r}_${c}`, [li, face, r, c]);
  }
  return [...found.values()];
}

// Watches every picture the page loads, by its address, so that each viewer
// is timed the same way: sharp is the second frame after the last of the
// needed tiles has loaded (a tile that has loaded is drawn in the next
// frame by all three viewers).
function watchLoads(needed) {
  window.benchLoaded = new Map();
  const source = Object.getOwnPropertyDescriptor(HTMLImageElement.prototype, 'src');
  Object.defineProperty(HTMLImageElement.prototype, 'src', {
    get() { return source.get.call(this); },
    set(value) {
      const img = this;
      img.addEventListener('load', () => window.benchLoaded.set(img.src, performance.now()), { once: true });
      source.set.call(this, value);
    }
  });
  const fetched = window.fetch;
  window.fetch = function (input, init) {
    const url = new URL(typeof input === 'string' ? input : input.url, location.href).href;
    return fetched.call(this, input, init).then((r) => r.clone().blob().then(() => { window.benchLoaded.set(url, performance.now()); return r; }));
  };
  const wanted = needed.map((name) => new URL(name, location.href).href);
  const poll = () => {
    if (wanted.every((u) => window.benchLoaded.has(u))) {
      window.benchLastTile = Math.max(...wanted.map((u) => window.benchLoaded.get(u)));
      requestAnimationFrame(() => requestAnimationFrame(() => { window.sharpAt = performance.now(); }));
      return;
    }
    requestAnimationFrame(poll);
  };
  requestAnimationFrame(poll);
}

// Opens a page and measures the time to the sharp start view (watchLoads)
// and the frames per second while the view moves for three seconds.
async function measure(args, page_, label, needed, options) {
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: ['--no-sandbox', '--enable-unsafe-swiftshader'].concat(args) });
  const page = await browser.newPage();
  await page.setViewport(kWindow);
  await page.evaluateOnNewDocument(watchLoads, needed);
  if (page_ === 'bench') {
    await page.evaluateOnNewDocument((view) => {
      window.benchMove = (t) => zentrelViewer.instances[0].setView(view.pan + t * 0.03, view.tilt + 5 * Math.sin(t / 500), view.hfov);
    }, kView);
  }
  await page.goto('file://' + path.join(dir, page_ + '.html'), { waitUntil: 'domcontentloaded' });
  await page.waitForFunction(() => window.sharpAt, { timeout: 60000, polling: 50 });
  const sharp = await page.evaluate(() => window.sharpAt);
  const renderer = page_ === 'bench' ? await page.evaluate(() => zentrelViewer.instances[0].backend.kind) : 'webgl';
  if (options && options.expect && renderer !== options.expect) throw new Error(`${label}: drew with ${renderer}`);
  const fps = await page.evaluate(() => new Promise((done) => {
    const t0 = performance.now();
    let frames = 0;
    const step = () => {
      const t = performance.now() - t0;
      window.benchMove(t);
      frames++;
      if (t < 3000) requestAnimationFrame(step); else done(frames / (t / 1000));
    };
    requestAnimationFrame(step);
  }));
  console.log(`${label}: sharp start view after ${sharp.toFixed(0)} ms, ${fps.toFixed(1)} frames per second while dragging`);
  await browser.close();
  return { sharp, fps };
}

// Several runs of one viewer: the median of each figure.
async function medianOf(runs, ...args) {
  const all = [];
  for (let i = 0; i < runs; i++) all.push(await measure(...args));
  const mid = (k) => all.map((r) => r[k]).sort((a, b) => a - b)[Math.floor(runs / 2)];
  return { sharp: mid('sharp'), fps: mid('fps') };
}

(async () => {
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: ['--no-sandbox'] });
  await build(browser);
  // BENCH_VIEWER names another copy of the viewer script (an older one, to compare).
  fs.copyFileSync(process.env.BENCH_VIEWER || path.resolve(__dirname, '..', '..', 'viewer', 'zentrelViewer.js'), path.join(dir, 'zentrelViewer.js'));
  await browser.close();
  const { sizes, tile } = levels(face);
  const needed = neededTiles(sizes, tile);
  const n = sizes.length;
  const ownNames = needed.map(([li, f, r, c]) => `bench_tiles/bench_t_${li + 1}${f}_${r + 1}_${c + 1}.jpg`);
  const pannellumNames = needed.map(([li, f, r, c]) => `pannellum/${n - li}/${f}${r}_${c}.jpg`);
  console.log(`sharp start view: the ${needed.length} tiles of faces of ${sizes[needed[0][0]]} pixels that a ${kWindow.width} x ${kWindow.height} window at pan ${kView.pan}, tilt ${kView.tilt}, hfov ${kView.hfov} shows`);
  const runs = parseInt(process.env.BENCH_RUNS || '3', 10);
  // On file:// without the file-access switch a canvas that drew a tile
  // cannot be uploaded to WebGL, and the viewer draws with its 2D canvas.
  await medianOf(runs, [], 'bench', 'zentrelViewer, 2D canvas (file://)', ownNames, { expect: '2d' });
  const own = await medianOf(runs, ['--allow-file-access-from-files'], 'bench', 'zentrelViewer, WebGL', ownNames, { expect: 'webgl' });
  console.log(`  median of ${runs}: ${own.sharp.toFixed(0)} ms, ${own.fps.toFixed(1)} frames per second`);
  if (!writePeers(sizes, tile)) return;
  // The peers draw with WebGL only, so they get the same file access.
  for (const [name, label, names] of [['marzipano', 'Marzipano', ownNames], ['pannellum', 'Pannellum', pannellumNames]]) {
    try {
      const peer = await medianOf(runs, ['--allow-file-access-from-files'], name, label, names);
      console.log(`  median of ${runs}: ${peer.sharp.toFixed(0)} ms, ${peer.fps.toFixed(1)} frames per second`);
      console.log(`  ratio zentrelViewer (WebGL) / ${label}: time to sharp view ${(own.sharp / peer.sharp).toFixed(2)}, frames per second ${(own.fps / peer.fps).toFixed(2)}`);
    } catch (e) { console.log(`${label}: not measured (${e.message.split('\n')[0]})`); }
  }
})().catch((e) => { console.error(e); process.exit(1); });
