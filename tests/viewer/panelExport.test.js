'use strict';
// The web export that the render panel's dialog path wrote from the stitched
// moon photos (toolbox_WebExportPanelTest with ZENTREL_EXPORT_KEEP), opened
// from its folder in headless chromium as a visitor would open it: the page
// loads its viewer script, parameter, controls and gallery files and tiles
// without a failed request, a console error or an exception, and the view
// shows the grey lunar ground, not a blank or coloured canvas.
//
// ZENTREL_EXPORT_KEEP: the folder the export test wrote into;
// ZENTREL_VIEWER_OUT: where the screenshots go; CHROMIUM: the browser.

const { test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { runAllHandlers } = require('./handlers');

const site = process.env.ZENTREL_EXPORT_KEEP;
const out = process.env.ZENTREL_VIEWER_OUT || path.join(os.tmpdir(), 'zentrel-viewer-panel');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const launchArgs = ['--no-sandbox', '--enable-unsafe-swiftshader', '--lang=de-DE'];
const page = site ? path.join(site, 'web export', 'mond.pano.html') : '';

let browsers = {};

before(async () => {
  fs.mkdirSync(out, { recursive: true });
  browsers['2d'] = await puppeteer.launch({ executablePath: chromium, headless: true, args: launchArgs });
  browsers.webgl = await puppeteer.launch({ executablePath: chromium, headless: true, args: launchArgs.concat(['--allow-file-access-from-files']) });
});

after(async () => { for (const b of Object.values(browsers)) await b.close(); });

async function settle(tab) {
  await tab.waitForFunction(() => {
    const v = zentrelViewer.instances[0];
    if (v.tiles.inFlight || v.dirty || v.tweens.length) { window.__quiet = 0; return false; }
    window.__quiet = (window.__quiet || 0) + 1;
    return window.__quiet > 5;
  }, { timeout: 20000, polling: 50 });
}

// Mean grey, its spread over blocks of 8 x 8 pixels, and the mean colour
// cast (largest channel minus smallest) of a screenshot, inside the view.
async function measure(tab, shot) {
  return tab.evaluate(async (b64) => {
    const img = new Image(); img.src = 'data:image/png;base64,' + b64; await img.decode();
    const c = document.createElement('canvas'); c.width = img.width; c.height = img.height;
    const x = c.getContext('2d'); x.drawImage(img, 0, 0);
    const P = x.getImageData(0, 0, c.width, c.height).data, W = c.width, H = c.height, B = 8;
    let g1 = 0, g2 = 0, cast = 0, n = 0;
    for (let by = 0; by + B <= H; by += B) for (let bx = 0; bx + B <= W; bx += B) {
      const s = [0, 0, 0];
      for (let y = by; y < by + B; y++) for (let xx = bx; xx < bx + B; xx++) for (let k = 0; k < 3; k++) s[k] += P[(y * W + xx) * 4 + k] / (B * B);
      const grey = (s[0] + s[1] + s[2]) / 3;
      g1 += grey; g2 += grey * grey; cast += Math.max(...s) - Math.min(...s); n++;
    }
    return { mean: g1 / n, spread: Math.sqrt(Math.max(0, g2 / n - (g1 / n) ** 2)), cast: cast / n };
  }, Buffer.from(shot).toString('base64'));
}

for (const kind of ['2d', 'webgl']) {
  test(`the render panel's moon export opens cleanly (${kind === '2d' ? '2D canvas' : 'WebGL'})`, async (t) => {
    assert.ok(site, 'ZENTREL_EXPORT_KEEP names the export folder');
    assert.ok(fs.existsSync(page), `the export wrote ${page}`);
    const tab = await browsers[kind].newPage();
    await tab.setViewport({ width: 900, height: 560 });
    await tab.setOfflineMode(true);
    const problems = [];
    const loaded = [];
    tab.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
    tab.on('pageerror', (e) => problems.push('exception: ' + e.message));
    tab.on('requestfailed', (r) => problems.push('missing: ' + r.url()));
    tab.on('requestfinished', (r) => loaded.push(decodeURIComponent(path.basename(new URL(r.url()).pathname))));
    await tab.goto('file://' + page.split(path.sep).map(encodeURIComponent).join('/'));
    await tab.waitForFunction(() => window.zentrelViewer && zentrelViewer.instances[0] && zentrelViewer.instances[0].ready, { timeout: 20000 });
    assert.strictEqual(await tab.evaluate(() => zentrelViewer.instances[0].backend.kind), kind);
    await settle(tab);
    const full = await tab.screenshot({ path: path.join(out, `panel_${kind}_page.png`) });
    // The files the page needs, all loaded from the export folder.
    for (const file of ['zentrelViewer.js', 'mond.pano.json', 'mond.pano_controls.json', 'zentrelViewerGallery.json'])
      assert.ok(loaded.includes(file), `${file} was loaded (${loaded.join(', ')})`);
    assert.ok(loaded.some((f) => /^mond\.pano_t_\d+[fblrud]?_\d+_\d+\.jpg$/.test(f)), `tiles were loaded (${loaded.join(', ')})`);
    // The title of the dialog stands above the view.
    assert.ok((await tab.evaluate(() => document.body.innerText)).includes('Mond & Tal'));
    // The panorama beneath the controls, inside the page's block: the grey
    // moon, with detail.
    await tab.addStyleTag({ content: '.zvToolbar, .zvElement, .zvCompass, .zvTextbox, .zvGallery, .zvMap, .zvMenu { visibility: hidden !important; }' });
    await settle(tab);
    const shot = await (await tab.$('#zentrelViewerID')).screenshot({ path: path.join(out, `panel_${kind}_view.png`) });
    const m = await measure(tab, shot);
    t.diagnostic(`panel_${kind}: ${fs.statSync(path.join(out, `panel_${kind}_page.png`)).size} bytes page, mean ${m.mean.toFixed(1)}, spread ${m.spread.toFixed(1)}, cast ${m.cast.toFixed(1)}`);
    assert.ok(m.spread > 8, `the view is blank (spread ${m.spread.toFixed(2)})`);
    assert.ok(m.mean > 40 && m.mean < 220, `the view is not the moon's ground (mean ${m.mean.toFixed(1)})`);
    assert.ok(m.cast < 20, `the grey moon came out coloured (cast ${m.cast.toFixed(1)})`);
    assert.ok(full.length > 0);
    // Across the row to its far end, zoomed in to the finest level: every
    // tile the viewer asks for is there (a missing one fails its request).
    for (const v of [[30, 0, 40], [90, 10, 30], [125, -12, 20], [0, 15, 100]]) {
      await tab.evaluate((w) => zentrelViewer.instances[0].setView(w[0], w[1], w[2]), v);
      await settle(tab);
    }
    await tab.screenshot({ path: path.join(out, `panel_${kind}_far.png`) });
    // Every handler of the controls file runs without an error.
    const ran = await runAllHandlers(tab);
    assert.ok(ran >= 5, `only ${ran} handlers ran`);
    assert.deepStrictEqual(await tab.evaluate(() => zentrelViewer.instances[0].handlerErrors), []);
    assert.deepStrictEqual(problems, []);
    await tab.close();
  });
}
