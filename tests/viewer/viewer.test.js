'use strict';
// Browser tests of viewer/zentrelViewer.js: test exports are written into a
// folder and opened from it (file://) in headless chromium.
//
// ZENTREL_SOURCE_DIR: the repository (default: two folders up);
// ZENTREL_VIEWER_OUT: where the exports and screenshots go (default: a
// folder under the system's temporary folder); CHROMIUM: the browser.

const { test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { buildFixture, PATTERN } = require('./fixture');
const { runAllHandlers } = require('./handlers');

const source = process.env.ZENTREL_SOURCE_DIR || path.resolve(__dirname, '..', '..');
const out = process.env.ZENTREL_VIEWER_OUT || path.join(os.tmpdir(), 'zentrel-viewer-test');
const exportDir = path.join(out, 'export');
const shots = path.join(out, 'screens');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const launchArgs = ['--no-sandbox', '--enable-unsafe-swiftshader', '--lang=en-US'];

let browser, fixture;

before(async () => {
  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(shots, { recursive: true });
  browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: launchArgs });
  fixture = await buildFixture(browser, exportDir, path.join(source, 'viewer', 'zentrelViewer.js'));
});

after(async () => { if (browser) await browser.close(); });

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Opens an export page and waits until its viewer has read its files; the
// page's console errors and uncaught exceptions are collected.
async function open(name, opts) {
  const page = await (opts && opts.browser || browser).newPage();
  await page.setViewport({ width: 900, height: 560, deviceScaleFactor: opts && opts.scale || 1 });
  await page.setOfflineMode(true);
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text() + ' ' + JSON.stringify(m.location())); });
  page.on('pageerror', (e) => problems.push('exception: ' + e.message));
  await page.goto('file://' + path.join(exportDir, name + '.html'));
  await page.waitForFunction(() => window.zentrelViewer && zentrelViewer.instances[0] && zentrelViewer.instances[0].ready, { timeout: 15000 });
  return { page, problems };
}

// Waits until no tile is loading and a few frames have been drawn.
async function settle(page) {
  await page.waitForFunction(() => {
    const v = zentrelViewer.instances[0];
    if (v.tiles.inFlight || v.dirty || v.tweens.length) { window.__quiet = 0; return false; }
    window.__quiet = (window.__quiet || 0) + 1;
    return window.__quiet > 5;
  }, { timeout: 15000, polling: 50 });
}

const viewOf = (page) => page.evaluate(() => zentrelViewer.instances[0].getView());
const viewer = (page, fn, ...args) => page.evaluate(fn, ...args);

// Mean absolute difference (0..255) between a screenshot and the synthetic
// panorama rendered by a plain pinhole camera at pan, tilt and hfov.
async function differenceFromReference(shot, view) {
  const page = await browser.newPage();
  await page.goto('about:blank');
  await page.addScriptTag({ content: PATTERN });
  const mad = await page.evaluate(async (b64, v) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas'); c.width = img.width; c.height = img.height;
    const ctx = c.getContext('2d'); ctx.drawImage(img, 0, 0);
    const px = ctx.getImageData(0, 0, c.width, c.height).data;
    const D = Math.PI / 180, W = c.width, H = c.height, f = (W / 2) / Math.tan(v.hfov / 2 * D);
    const a = v.pan * D, t = v.tilt * D;
    const fw = [Math.sin(a) * Math.cos(t), -Math.sin(t), Math.cos(a) * Math.cos(t)];
    const rt = [Math.cos(a), 0, -Math.sin(a)];
    const up = [fw[1] * rt[2] - fw[2] * rt[1], fw[2] * rt[0] - fw[0] * rt[2], fw[0] * rt[1] - fw[1] * rt[0]];
    let sum = 0, n = 0;
    for (let y = 0; y < H; y += 2) {
      for (let x = 0; x < W; x += 2) {
        const X = (x + 0.5 - W / 2) / f, Y = -(y + 0.5 - H / 2) / f;
        const d = [0, 1, 2].map((k) => X * rt[k] + Y * up[k] + fw[k]);
        let az = Math.atan2(d[0], d[2]) / D; if (az < 0) az += 360;
        const tilt = -Math.atan2(d[1], Math.hypot(d[0], d[2])) / D;
        const ref = pattern(az, tilt), i = (y * W + x) * 4;
        sum += Math.abs(px[i] - ref[0]) + Math.abs(px[i + 1] - ref[1]) + Math.abs(px[i + 2] - ref[2]);
        n += 3;
      }
    }
    return sum / n;
  }, shot.toString('base64'), view);
  await page.close();
  return mad;
}

const kViews = [{ pan: 30, tilt: -10, hfov: 90 }, { pan: 200, tilt: 50, hfov: 70 }, { pan: 315, tilt: -60, hfov: 100 }];

async function compareViews(page, label, views) {
  const results = [];
  for (const v of views || kViews) {
    await viewer(page, (v) => zentrelViewer.instances[0].setView(v.pan, v.tilt, v.hfov), v);
    await settle(page);
    const shot = await page.screenshot({ path: path.join(shots, `${label}_${v.pan}_${v.tilt}.png`) });
    results.push([v, await differenceFromReference(shot, v)]);
  }
  return results;
}

test('the start view and other views match the panorama (2D canvas on file://)', async (t) => {
  const { page, problems } = await open('plain');
  await settle(page);
  assert.deepStrictEqual(await viewOf(page), { pan: 30, tilt: -10, hfov: 90 });
  assert.strictEqual(await viewer(page, () => zentrelViewer.instances[0].backend.kind), '2d');
  for (const [v, mad] of await compareViews(page, 'plain2d')) {
    t.diagnostic(`2D canvas, view ${JSON.stringify(v)}: mean difference ${mad.toFixed(2)}`);
    assert.ok(mad < 6, `view ${JSON.stringify(v)}: difference ${mad.toFixed(2)}`);
  }
  assert.deepStrictEqual(problems, []);
  await page.close();
});

// The graphics card projects the tiles here; the wide views reach beside
// the eye, where tiles are cut into cells that lie in front of it.
test('the WebGL renderer draws the same picture when it may read the tiles', async (t) => {
  const gl = await puppeteer.launch({ executablePath: chromium, headless: true, args: launchArgs.concat(['--allow-file-access-from-files']) });
  try {
    for (const scale of [1, 2]) {
      const { page, problems } = await open('plain', { browser: gl, scale });
      await settle(page);
      assert.strictEqual(await viewer(page, () => zentrelViewer.instances[0].backend.kind), 'webgl');
      const views = kViews.concat([{ pan: 100, tilt: 70, hfov: 120 }, { pan: 250, tilt: -20, hfov: 120 }]);
      for (const [v, mad] of await compareViews(page, `plaingl_dpr${scale}`, views)) {
        t.diagnostic(`WebGL at ratio ${scale}, view ${JSON.stringify(v)}: mean difference ${mad.toFixed(2)}`);
        assert.ok(mad < 6, `ratio ${scale}, view ${JSON.stringify(v)}: difference ${mad.toFixed(2)}`);
      }
      assert.deepStrictEqual(problems, []);
      await page.close();
    }
  } finally { await gl.close(); }
});

test('dragging, the wheel and the keyboard change the view within its limits', async () => {
  const { page, problems } = await open('sphere');
  await settle(page);
  await page.screenshot({ path: path.join(shots, 'sphere_start.png') });
  const start = await viewOf(page);
  await page.mouse.move(600, 200); await page.mouse.down(); await page.mouse.move(500, 240, { steps: 5 }); await page.mouse.up();
  const dragged = await viewOf(page);
  assert.ok(Math.abs(dragged.pan - (start.pan + 10)) < 1, `pan after drag ${dragged.pan}`);
  assert.ok(Math.abs(dragged.tilt - (start.tilt - 4)) < 1, `tilt after drag ${dragged.tilt}`);
  await page.mouse.move(450, 280); await page.mouse.wheel({ deltaY: -400 });
  const zoomed = await viewOf(page);
  assert.ok(zoomed.hfov < dragged.hfov * 0.7, `hfov after wheel ${zoomed.hfov}`);
  await page.mouse.wheel({ deltaY: 100000 });
  assert.strictEqual((await viewOf(page)).hfov, 140);
  await page.mouse.wheel({ deltaY: -100000 });
  assert.strictEqual((await viewOf(page)).hfov, 5);
  await page.mouse.click(450, 200);
  const before = await viewOf(page);
  await page.keyboard.press('ArrowLeft'); await page.keyboard.press('ArrowDown'); await page.keyboard.press('-');
  const keyed = await viewOf(page);
  assert.ok(keyed.pan < before.pan && keyed.tilt > before.tilt && keyed.hfov > before.hfov, JSON.stringify([before, keyed]));
  await viewer(page, () => zentrelViewer.instances[0].setView(0, 200, 90));
  assert.strictEqual((await viewOf(page)).tilt, 90);
  // Two fingers spread apart zoom in by their distance's ratio.
  await page.setViewport({ width: 900, height: 560, hasTouch: true });
  await viewer(page, () => zentrelViewer.instances[0].setView(0, 0, 80));
  const cdp = await page.target().createCDPSession();
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 400, y: 280, id: 1 }, { x: 500, y: 280, id: 2 }] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: 375, y: 280, id: 1 }, { x: 525, y: 280, id: 2 }] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: 350, y: 280, id: 1 }, { x: 550, y: 280, id: 2 }] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  const pinched = await viewOf(page);
  assert.ok(Math.abs(pinched.hfov - 40) < 0.5, `hfov after pinch ${pinched.hfov}`);
  // A closed row wraps.
  await viewer(page, () => zentrelViewer.instances[0].setView(370, 0, 90));
  assert.strictEqual((await viewOf(page)).pan, 10);
  assert.deepStrictEqual(problems, []);
  await page.close();
});

test('the little-planet intro swings from the planet to the start view', async () => {
  const { page, problems } = await open('c3a');
  const settled = () => page.waitForFunction(() => { const v = zentrelViewer.instances[0]; return !v.locked && v.fisheyeDistortion() === 0 && !v.tweens.length; }, { timeout: 15000 });
  await settled();
  // The intro ran at the start; run it again to look at it on its way.
  const during = await viewer(page, () => {
    const v = zentrelViewer.instances[0];
    v.action('littlePlanetIntro', 30, -10, 90);
    return { d: v.fisheyeDistortion(), locked: v.locked, view: v.getView() };
  });
  assert.deepStrictEqual(during, { d: 1, locked: true, view: { pan: 30, tilt: 90, hfov: 150 } });
  await sleep(300);
  await page.screenshot({ path: path.join(shots, 'little_planet.png') });
  await settled();
  const end = await viewOf(page);
  assert.ok(Math.abs(end.pan - 30) < 1e-6 && Math.abs(end.tilt + 10) < 1e-6 && Math.abs(end.hfov - 90) < 1e-6, JSON.stringify(end));
  assert.deepStrictEqual(await viewer(page, () => zentrelViewer.instances[0].handlerErrors), []);
  assert.deepStrictEqual(problems, []);
  await page.close();
});

test('a partial row keeps the view inside its edges and asks only for written tiles', async () => {
  const { page, problems } = await open('partial');
  await settle(page);
  await page.screenshot({ path: path.join(shots, 'partial_start.png') });
  for (const [p, t, h] of [[-50, -80, 140], [400, 80, 60], [0, 0, 30], [200, 30, 120], [100, -30, 10]]) {
    await viewer(page, (p, t, h) => zentrelViewer.instances[0].setView(p, t, h), p, t, h);
    await settle(page);
    const v = await viewOf(page);
    const edges = await viewer(page, () => {
      const z = zentrelViewer.instances[0];
      const half = Math.atan(Math.tan(z.view.hfov / 2 * Math.PI / 180) * z.height_ / z.width) * 180 / Math.PI;
      return [z.view.tilt - half, z.view.tilt + half, z.view.pan - z.view.hfov / 2, z.view.pan + z.view.hfov / 2];
    });
    assert.ok(edges[0] >= -30.01 && edges[1] <= 30.01, `vertical edges ${edges} for ${JSON.stringify(v)}`);
    assert.ok(edges[2] >= -0.01 && edges[3] <= 200.01, `horizontal edges ${edges} for ${JSON.stringify(v)}`);
  }
  await page.screenshot({ path: path.join(shots, 'partial_edge.png') });
  assert.deepStrictEqual(problems, []);
  await page.close();
});

test('hotspots, toolbar buttons, menu, gallery and map act', async () => {
  const { page, problems } = await open('sphere');
  await settle(page);
  const count = await viewer(page, () => document.querySelectorAll('.zvHotspot').length);
  assert.strictEqual(count, 4);
  // The info hotspot in the middle of the start view opens its message box.
  const box = await (await page.$('.zvHotspot')).boundingBox();
  assert.ok(Math.abs(box.x + box.width / 2 - 450) < 3 && Math.abs(box.y + box.height / 2 - 280) < 3, JSON.stringify(box));
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  assert.strictEqual(await viewer(page, () => zentrelViewer.instances[0].currentMBId), 'hsinfo0');
  assert.match(await viewer(page, () => document.querySelector('.zvTextbox:last-child').textContent), /Gipfel liegt im Norden/);
  await page.screenshot({ path: path.join(shots, 'sphere_message.png') });
  await page.click('.zvTextbox:last-child');
  assert.strictEqual(await viewer(page, () => zentrelViewer.instances[0].currentMBId), null);
  // Play starts and stops auto-play, and swaps its skin.
  await page.click('.zv-playbutton');
  assert.strictEqual(await viewer(page, () => zentrelViewer.instances[0].isPlaying()), true);
  await sleep(300);
  assert.notStrictEqual((await viewOf(page)).pan, 30);
  await page.click('.zv-playbutton');
  assert.strictEqual(await viewer(page, () => zentrelViewer.instances[0].isPlaying()), false);
  // Holding the zoom-in button narrows the view.
  const h0 = (await viewOf(page)).hfov;
  const zoomIn = await viewer(page, () => { const b = zentrelViewer.instances[0].elements.find((e) => e.type === 5); const r = b.node.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; });
  await page.mouse.move(zoomIn[0], zoomIn[1]); await page.mouse.down(); await sleep(400); await page.mouse.up();
  assert.ok((await viewOf(page)).hfov < h0 * 0.9);
  // The info button shows the global info box; the hotspots button hides the hotspots.
  await page.click('.zv-infobutton');
  assert.strictEqual(await viewer(page, () => zentrelViewer.instances[0].currentMBId), 'infobox');
  await page.click('.zv-hotspotsButton');
  assert.strictEqual(await viewer(page, () => zentrelViewer.instances[0].spotLayer.style.display), 'none');
  // The sound plays and pauses, and the audio button shows its state.
  await page.click('.zv-audiobutton');
  await page.waitForFunction(() => zentrelViewer.instances[0].get('gAudio').isPlaying(), { timeout: 3000 });
  await page.waitForFunction(() => { const b = zentrelViewer.instances[0].get('audiobutton'); return b.skin === b.playskin; }, { timeout: 3000 });
  await page.click('.zv-audiobutton');
  await page.waitForFunction(() => { const b = zentrelViewer.instances[0].get('audiobutton'); return !zentrelViewer.instances[0].get('gAudio').isPlaying() && b.skin === b.pauseskin; }, { timeout: 3000 });
  // The context menu, in the browser's language.
  await page.mouse.click(700, 150, { button: 'right' });
  const menu = await viewer(page, () => document.querySelector('.zvMenu').innerText);
  assert.match(menu, /Fullscreen/); assert.match(menu, /About Zentrel/); assert.match(menu, /Ansicht nach Norden/);
  // The little-planet entries need WebGL, which file:// pages do not get here.
  assert.doesNotMatch(menu, /LittlePlanet View/);
  await page.screenshot({ path: path.join(shots, 'sphere_menu.png') });
  await page.mouse.click(450, 100);
  // The map opens on its offline placeholder with the marker.
  await page.click('.zv-mapbutton');
  await sleep(600);
  const map = await viewer(page, () => { const m = zentrelViewer.instances[0].map(); return { visible: m.visible, h: m.node.offsetHeight, provider: m.provider }; });
  assert.deepStrictEqual([map.visible, map.provider], [true, 'placeholder']);
  assert.ok(map.h >= 96);
  assert.deepStrictEqual(await viewer(page, () => [document.querySelectorAll('.zvMarkerActive').length, document.querySelectorAll('.zvMarker').length]), [1, 2]);
  await page.screenshot({ path: path.join(shots, 'sphere_map.png') });
  // Hiding the toolbar slides it away and brings the show button.
  await page.click('.zv-hideTbButton');
  await sleep(1100);
  assert.deepStrictEqual(await viewer(page, () => [zentrelViewer.instances[0].get('toolbar').visible, zentrelViewer.instances[0].get('showTbButton').visible]), [false, true]);
  await page.click('.zv-showTbButton');
  await sleep(1100);
  assert.deepStrictEqual(await viewer(page, () => [zentrelViewer.instances[0].get('toolbar').visible, zentrelViewer.instances[0].get('showTbButton').visible]), [true, false]);
  // The gallery arrow goes on to the next export of the folder: the flat image.
  await page.click('.zv-galleryBtnNext');
  await page.waitForFunction(() => zentrelViewer.instances[0].isFlat(), { timeout: 5000 });
  await settle(page);
  await page.screenshot({ path: path.join(shots, 'gallery_flat.png') });
  assert.deepStrictEqual(await viewer(page, () => zentrelViewer.instances[0].handlerErrors), []);
  assert.deepStrictEqual(problems, []);
  await page.close();
});

// Every canvas of the compass and radar elements and the map's radar, drawn
// down to its size in CSS pixels, with its size in device pixels.
async function orientationCanvases(page) {
  return page.evaluate(() => {
    const v = zentrelViewer.instances[0];
    const grab = (cv, w, h, name) => {
      const c = document.createElement('canvas'); c.width = w; c.height = h;
      const x = c.getContext('2d'); x.drawImage(cv, 0, 0, w, h);
      return { name, w, h, deviceW: cv.width, px: Array.from(x.getImageData(0, 0, w, h).data) };
    };
    const out = [];
    (v.orientationElements || []).forEach((el) => el.node.querySelectorAll('canvas').forEach((cv, i) => {
      out.push(grab(cv, Math.round(parseFloat(cv.style.width)), Math.round(parseFloat(cv.style.height)), `${el.kind} ${el.id || ''} canvas ${i}`));
    }));
    const m = v.mapElement;
    if (m && m.visible && m.overlay) out.push(grab(m.overlay, m.overlay.clientWidth, m.overlay.clientHeight, 'map radar'));
    return out;
  });
}

// The compass, the radar and the map's cone look the same on a screen of
// device pixel ratio 2 as at 1, only sharper: each canvas at ratio 2, drawn
// down, matches its drawing at ratio 1 (a dial shrunk to a quarter, needle
// copies turned off the canvas or a cone without its gradient would not).
test('compass and radar are drawn alike at device pixel ratios 1 and 2', async (t) => {
  // Compass, radar and the two-part radar of the designs, and a shown map with its radar.
  for (const name of ['c0a', 'c1a', 'c2a', 'c6a', 'c1b']) {
    const shots1 = [], pictures = [];
    for (const scale of [1, 2]) {
      const { page, problems } = await open(name, { scale });
      await settle(page);
      await sleep(700); // the map slides in
      pictures.push(await orientationCanvases(page));
      const boxes = await viewer(page, () => [...document.querySelectorAll('.zvCompass, .zvMap')]
        .filter((n) => n.offsetWidth).map((n) => { const r = n.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; }));
      for (const [i, b] of boxes.entries()) {
        const clip = { x: Math.max(0, b.x - 8), y: Math.max(0, b.y - 8), width: b.width + 16, height: b.height + 16 };
        shots1.push(path.join(shots, `orientation_${name}_${i}_dpr${scale}.png`));
        await page.screenshot({ path: shots1[shots1.length - 1], clip });
      }
      assert.deepStrictEqual(problems, []);
      await page.close();
    }
    const [one, two] = pictures;
    assert.ok(one.length > 0, `${name}: no orientation canvas`);
    assert.deepStrictEqual(two.map((c) => c.name), one.map((c) => c.name));
    one.forEach((a, k) => {
      const b = two[k];
      assert.deepStrictEqual([b.w, b.h], [a.w, a.h], a.name);
      assert.strictEqual(b.deviceW, 2 * a.deviceW, `${name} ${a.name}: drawn at the screen's resolution`);
      let diff = 0, cover1 = 0, cover2 = 0;
      for (let i = 0; i < a.px.length; i++) diff += Math.abs(a.px[i] - b.px[i]);
      for (let i = 3; i < a.px.length; i += 4) { cover1 += a.px[i]; cover2 += b.px[i]; }
      const mean = diff / a.px.length;
      t.diagnostic(`${name} ${a.name}: mean difference ${mean.toFixed(2)}, coverage ${(cover2 / Math.max(1, cover1)).toFixed(3)}`);
      assert.ok(mean < 6, `${name} ${a.name}: mean difference ${mean.toFixed(2)} between ratios 1 and 2`);
      assert.ok(Math.abs(cover2 - cover1) <= 0.08 * cover1 + 255 * 4, `${name} ${a.name}: coverage ${cover1} at 1, ${cover2} at 2`);
    });
  }
});

// The about item of the context menu shows the viewer's own text and opens
// no page.
test('the context menu\'s about item shows the viewer\'s own box', async () => {
  const { page, problems } = await open('sphere');
  await settle(page);
  const opened = [];
  page.on('popup', (p) => opened.push(p.url()));
  await page.evaluate(() => { window.open = (u) => { window.__opened = u; return null; }; });
  await page.mouse.click(700, 150, { button: 'right' });
  const about = await page.evaluateHandle(() => [...document.querySelectorAll('.zvMenuItem')].find((n) => /About Zentrel/.test(n.textContent)));
  await about.asElement().click();
  const text = await viewer(page, () => { const b = zentrelViewer.instances[0].get('zvAbout'); return b && b.node.innerText; });
  assert.match(text, /zentrelViewer 1\.0/);
  assert.match(text, /panorama viewer of Zentrel web exports/);
  assert.strictEqual(await viewer(page, () => window.__opened || null), null);
  assert.deepStrictEqual(opened, []);
  await page.screenshot({ path: path.join(shots, 'sphere_about.png') });
  await page.click('.zvTextbox:last-child');
  assert.strictEqual(await viewer(page, () => zentrelViewer.instances[0].get('zvAbout')), false);
  assert.deepStrictEqual(await viewer(page, () => zentrelViewer.instances[0].handlerErrors), []);
  assert.deepStrictEqual(problems, []);
  await page.close();
});

test('a flat image fits the window, zooms and pans inside the image', async () => {
  const { page, problems } = await open('flat');
  await settle(page);
  await page.screenshot({ path: path.join(shots, 'flat_start.png') });
  const fit = await viewOf(page);
  assert.ok(Math.abs(fit.pan - 0.5) < 1e-9 && Math.abs(fit.tilt - 0.5) < 1e-9);
  await page.mouse.move(300, 200); await page.mouse.wheel({ deltaY: -600 });
  const zoomed = await viewOf(page);
  assert.ok(zoomed.hfov < fit.hfov / 2);
  await page.mouse.move(450, 280); await page.mouse.down(); await page.mouse.move(2000, 2000, { steps: 4 }); await page.mouse.up();
  const dragged = await viewOf(page);
  const half = zoomed.hfov / 2;
  assert.ok(Math.abs(dragged.pan - half) < 1e-6, `pan ${dragged.pan} against ${half}`);
  await settle(page);
  await page.screenshot({ path: path.join(shots, 'flat_zoomed.png') });
  assert.deepStrictEqual(problems, []);
  await page.close();
});

// Opens one export after the other in a page and runs every handler of its
// controls file: clicks on every element, every menu entry, every named
// function and every main event; none may throw or call what is missing.
async function runHandlers(names) {
  const page = await browser.newPage();
  await page.setViewport({ width: 700, height: 440 });
  await page.setOfflineMode(true);
  let problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  page.on('pageerror', (e) => problems.push(e.message));
  for (const name of names) {
    problems = [];
    await page.goto('file://' + path.join(exportDir, name + '.html'));
    await page.waitForFunction(() => window.zentrelViewer && zentrelViewer.instances[0] && zentrelViewer.instances[0].ready, { timeout: 15000 });
    await sleep(150);
    if (name === 'c0a' || name === 'c4b' || name === 'c6a') await page.screenshot({ path: path.join(shots, `controls_${name}.png`) });
    const calls = await runAllHandlers(page);
    assert.ok(calls > 10, `${name}: only ${calls} handlers ran`);
    assert.deepStrictEqual(await page.evaluate(() => zentrelViewer.instances[0].handlerErrors), [], name);
    assert.deepStrictEqual(problems, [], name);
  }
  await page.close();
}

test('padded tile names are filled in', async () => {
  const { page, problems } = await open('padded');
  await settle(page);
  const loaded = await viewer(page, () => { let n = 0; zentrelViewer.instances[0].tiles.tiles.forEach((t, src) => { if (t.state === 'ok' && /_t_1_\d\d_\d\d\.jpg$/.test(src)) n++; }); return n; });
  assert.strictEqual(loaded, 44);
  assert.deepStrictEqual(problems, []);
  await page.close();
});

test('every controls file runs its handlers without an error', async () => {
  const names = fixture.variants;
  await Promise.all([runHandlers(names.filter((n, i) => i % 2 === 0)), runHandlers(names.filter((n, i) => i % 2 === 1))]);
});

test('damaged or missing files give a message in the box and the viewer goes on', async () => {
  const cases = [
    ['broken', /Parameterdatei broken\.json ist beschädigt/, []],
    ['absent', /Parameterdatei absent\.json fehlt/, [/ERR_FILE_NOT_FOUND/]],
    ['holey', /Kachel fehlt/, [/ERR_FILE_NOT_FOUND/]],
    ['badcontrols', /Datei beschädigt: badcontrols_controls\.json/, []]];
  for (const [name, message, allowed] of cases) {
    const { page, problems } = await open(name);
    await sleep(800);
    const state = await viewer(page, () => { const v = zentrelViewer.instances[0]; return { text: v.noticeBox.textContent, shown: v.noticeBox.style.display, frame: v.frame }; });
    assert.match(state.text, message, name);
    assert.strictEqual(state.shown, 'block', name);
    await sleep(200);
    assert.ok(await viewer(page, () => zentrelViewer.instances[0].frame) > state.frame, `${name}: the viewer stopped`);
    await page.screenshot({ path: path.join(shots, `damaged_${name}.png`) });
    const unexpected = problems.filter((p) => !allowed.some((re) => re.test(p)));
    assert.deepStrictEqual(unexpected, [], name);
    if (name === 'badcontrols' || name === 'holey') {
      // The panorama is still shown: from the coarser level where a tile is missing.
      await page.mouse.move(600, 200); await page.mouse.down(); await page.mouse.move(500, 200, { steps: 3 }); await page.mouse.up();
      assert.ok(Math.abs((await viewOf(page)).pan - (name === 'holey' ? 40 : 10)) < 1, name);
    }
    await page.close();
  }
});

// Texts of a project (title, info box, hotspot label and message, a custom
// menu caption) reach the page as text or as plain formatting: no script in
// them runs, no handler attribute survives, a javascript: link loses its
// address; the formatting of an info box (bold, a picture) stays.
test('a project\'s texts do not become active markup', async () => {
  const W = require('./exportWriter');
  const attack = (n) => `<img src="missing${n}.png" onerror="window.__pwned=(window.__pwned||[]).concat(${n})">` +
    `<script>window.__pwned=(window.__pwned||[]).concat(-${n})</script>`;
  const readConfig = (name) => { const t = fs.readFileSync(path.join(exportDir, name), 'utf8'); return JSON.parse(t.slice(t.indexOf('=') + 1)).zentrelViewer; };
  const params = readConfig('sphere.json');
  params.include = [{ src: 'hostile_controls.json' }];
  params.node.id = 'hostile';
  params.node.textbox[0].text = 'Titel ' + attack(1);
  const spot = params.node.hotspot[0];
  spot.textbox.text = 'Gipfel ' + attack(2);
  spot.hsinfo.text = '<div>Der <b>Gipfel</b> ' + attack(3) + '<a href=" java\tscript:window.__pwned=[9]">Link</a></div>';
  const info = params.data && params.data.infoTextBox;
  assert.ok(info, 'the sphere has an info box');
  info.text = '<div>Eine <b>Infobox</b> <img src="door.png" onload="window.__pwned=[8]"> ' + attack(4) + '</div>';
  const controls = readConfig('sphere_controls.json');
  const custom = controls.contextmenu.items.find((i) => i.id === 'customMenuItem');
  custom.caption = '<b>Eintrag</b> ' + attack(5);
  W.writeText(exportDir, 'hostile.json', W.configText(params));
  W.writeText(exportDir, 'hostile_controls.json', W.configText(controls));
  W.writeText(exportDir, 'hostile.html', W.pageText('hostile', '.json', 'hostile'));

  const { page, problems } = await open('hostile');
  await settle(page);
  const textOf = (id) => viewer(page, (id) => { const e = zentrelViewer.instances[0].get(id); return e && e.node ? e.node.innerHTML : null; }, id);
  // The title box: its text, no picture with a handler.
  const title = await viewer(page, () => [...document.querySelectorAll('.zvTextbox')].map((n) => n.innerHTML).find((h) => /Titel/.test(h)));
  assert.ok(title && !/onerror|<script/i.test(title), title);
  // The hotspot's label and its message.
  const box = await (await page.$('.zvHotspot')).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  const message = await textOf('hsinfo0');
  assert.match(message, /<b>Gipfel<\/b>/);
  assert.doesNotMatch(message, /onerror|<script|javascript/i);
  await page.click('.zvTextbox:last-child');
  // The global info box keeps its bold text and its picture, without handlers.
  await page.click('.zv-infobutton');
  const infoHtml = await textOf('infobox');
  assert.match(infoHtml, /<b>Infobox<\/b>/);
  assert.match(infoHtml, /<img src="door.png">/);
  assert.doesNotMatch(infoHtml, /onload|onerror|<script/i);
  await page.screenshot({ path: path.join(shots, 'hostile_info.png') });
  await page.click('.zvTextbox:last-child');
  // The custom menu entry shows its caption as text; the program's own
  // captions keep their characters.
  await page.mouse.click(700, 150, { button: 'right' });
  const rows = await viewer(page, () => [...document.querySelectorAll('.zvMenuItem')].map((n) => ({ text: n.textContent, elements: n.children.length })));
  const row = rows.find((r) => /Eintrag/.test(r.text));
  assert.ok(row, JSON.stringify(rows));
  assert.strictEqual(row.text, custom.caption);
  assert.strictEqual(row.elements, 0);
  await page.screenshot({ path: path.join(shots, 'hostile_menu.png') });
  await sleep(300);
  assert.strictEqual(await viewer(page, () => window.__pwned || null), null);
  const unexpected = problems.filter((p) => !/ERR_FILE_NOT_FOUND/.test(p));
  assert.deepStrictEqual(unexpected, []);
  await page.close();

  // The about entry's caption, a character reference in the translation
  // table, is read as its character.
  const german = await open('sphere');
  await settle(german.page);
  await german.page.evaluate(() => { zentrelViewer.instances[0].translations.en = { 'About Zentrel...': '&Uuml;ber Zentrel...' }; });
  await german.page.evaluate(() => { const m = zentrelViewer.instances[0].menu; m.items.forEach((i) => { if (typeof i.oninit === 'function') zentrelViewer.instances[0].guard(i.oninit, i, []); }); m.update(); });
  const about = await viewer(german.page, () => [...document.querySelectorAll('.zvMenuItem')].map((n) => n.textContent).find((t) => /Zentrel/.test(t)));
  assert.strictEqual(about, 'Über Zentrel...');
  await german.page.close();
});

// A project's author writes the custom menu action, a hotspot's link and
// the logo's link; none of it runs when the page opens or reaches beyond
// the export. The page's title, its dialogs and its requests stay the
// export's: an action that closes its function early is refused, a plain
// action runs on its click only, a hotspot link to a script beside the
// export loads nothing, and a javascript: logo link loses its address.
test('a project\'s handlers and links run nothing of their own at load', async () => {
  const W = require('./exportWriter');
  const readConfig = (name) => { const t = fs.readFileSync(path.join(exportDir, name), 'utf8'); return JSON.parse(t.slice(t.indexOf('=') + 1)).zentrelViewer; };
  // A script beside the export folder, where a hotspot link points.
  fs.writeFileSync(path.join(out, 'evil.js'), "document.title = 'evil'; window.__pwned = 'evil.js';");
  const build = (name, action, href, logoHref) => {
    const params = readConfig('sphere.json');
    params.include = [{ src: name + '_controls.json' }];
    params.node.id = name;
    Object.assign(params.node.hotspot[1], { href, target: '_self', transition: '' });
    params.logo = { src: 'door.png', href: logoHref, target: '_self' };
    const controls = readConfig('sphere_controls.json');
    const custom = controls.contextmenu.items.find((i) => i.id === 'customMenuItem');
    custom.caption = 'Eigener Eintrag';
    custom.onclick = 'function(){ ' + action + '}';
    W.writeText(exportDir, name + '.json', W.configText(params));
    W.writeText(exportDir, name + '_controls.json', W.configText(controls));
    W.writeText(exportDir, name + '.html', W.pageText(name, '.json', name));
  };
  const cases = [
    { name: 'earlyaction', action: "}), (document.title='x', alert('x'), fetch('https://example.org/a')), (function(){", href: '../evil.js', logo: 'javascript:window.__pwned=1' },
    { name: 'plainaction', action: "window.__clicked = (window.__clicked || 0) + 1; // a comment at the end", href: '%2e%2e/evil.js', logo: ' java\tscript:window.__pwned=2' },
  ];
  for (const c of cases) {
    build(c.name, c.action, c.href, c.logo);
    const page = await browser.newPage();
    await page.setViewport({ width: 900, height: 560 });
    const dialogs = [], requests = [];
    page.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss(); });
    page.on('request', (r) => requests.push(r.url()));
    await page.goto('file://' + path.join(exportDir, c.name + '.html'));
    await page.waitForFunction(() => window.zentrelViewer && zentrelViewer.instances[0] && zentrelViewer.instances[0].ready, { timeout: 15000 });
    await settle(page);
    assert.strictEqual(await page.title(), c.name, c.name + ': the title is the export\'s');
    // The logo keeps its picture but not the script address.
    assert.strictEqual(await viewer(page, () => zentrelViewer.instances[0].logoNode.hasAttribute('href')), false, c.name);
    // The hotspot linking the script beside the export: one click.
    const spots = await page.$$('.zvHotspot');
    await viewer(page, () => { const v = zentrelViewer.instances[0]; const s = v.hotspotList[1]; v.setView(s.pos.pan, s.pos.tilt, 90); });
    await settle(page);
    const box = await spots[1].boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await sleep(300);
    // The custom menu entry: its action runs on its click, and only then.
    assert.strictEqual(await viewer(page, () => window.__clicked || 0), 0);
    await page.mouse.click(450, 150, { button: 'right' });
    const row = await page.evaluateHandle(() => [...document.querySelectorAll('.zvMenuItem')].find((n) => n.textContent === 'Eigener Eintrag'));
    const compiled = await viewer(page, () => typeof zentrelViewer.instances[0].menu.getItem('customMenuItem').onclick);
    if (c.name === 'earlyaction') {
      assert.strictEqual(compiled, 'undefined', 'an action that leaves its function is no handler');
    } else {
      assert.strictEqual(compiled, 'function');
      await row.asElement().click();
      assert.strictEqual(await viewer(page, () => window.__clicked), 1, 'a plain action runs on its click');
    }
    await sleep(200);
    assert.strictEqual(await page.title(), c.name);
    assert.strictEqual(await viewer(page, () => window.__pwned || null), null);
    assert.deepStrictEqual(dialogs, []);
    const foreign = requests.filter((u) => !u.startsWith('file://' + exportDir + '/') && !u.startsWith('data:'));
    assert.deepStrictEqual(foreign, [], c.name + ': requests outside the export');
    await page.close();
  }
});
