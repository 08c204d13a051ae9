'use strict';
// A web export written by the program's own export path (library, tile
// writer and configuration files) opened in headless chromium with the
// viewer script the export copied beside its page.
//
// ZENTREL_EXPORT_KEEP: the folder the export test wrote (berg.html and its
// files); ZENTREL_VIEWER_OUT: where the screenshot goes; CHROMIUM: the browser.

const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const site = process.env.ZENTREL_EXPORT_KEEP;
const out = process.env.ZENTREL_VIEWER_OUT || path.join(os.tmpdir(), 'zentrel-viewer-test');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

test('the exported page shows the panorama with no error', async () => {
  assert.ok(site, 'ZENTREL_EXPORT_KEEP names the export folder');
  const page = path.join(site, 'berg.html');
  assert.ok(fs.existsSync(page), 'the export wrote its page');
  fs.mkdirSync(out, { recursive: true });
  const browser = await puppeteer.launch({
    executablePath: chromium, headless: true,
    args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--lang=de-DE'],
  });
  try {
    const tab = await browser.newPage();
    await tab.setViewport({ width: 900, height: 560 });
    await tab.setOfflineMode(true);
    const problems = [];
    tab.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
    tab.on('pageerror', (e) => problems.push('exception: ' + e.message));
    tab.on('requestfailed', (r) => problems.push('missing: ' + r.url()));
    await tab.goto('file://' + page);
    await tab.waitForFunction(() => window.zentrelViewer && zentrelViewer.instances[0] && zentrelViewer.instances[0].ready,
      { timeout: 20000 });
    // Wait for the tiles of the start view to arrive and be drawn.
    await tab.waitForFunction(() => {
      const v = zentrelViewer.instances[0];
      if (v.tiles.inFlight || v.dirty || v.tweens.length) { window.__quiet = 0; return false; }
      window.__quiet = (window.__quiet || 0) + 1;
      return window.__quiet > 5;
    }, { timeout: 20000, polling: 50 });
    const shot = await tab.screenshot({ path: path.join(out, 'real-export-start.png') });
    assert.deepStrictEqual(problems, []);

    // The start view shows the exported picture: a gradient, so the middle
    // of the view holds many different colours, not one blank fill.
    const colours = await tab.evaluate(async (b64) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + b64;
      await img.decode();
      const c = document.createElement('canvas'); c.width = img.width; c.height = img.height;
      const ctx = c.getContext('2d'); ctx.drawImage(img, 0, 0);
      const px = ctx.getImageData(img.width / 4, img.height / 4, img.width / 2, img.height / 2).data;
      const seen = new Set();
      for (let i = 0; i < px.length; i += 4 * 7) seen.add((px[i] >> 3) << 10 | (px[i + 1] >> 3) << 5 | (px[i + 2] >> 3));
      return seen.size;
    }, Buffer.from(shot).toString('base64'));
    assert.ok(colours > 50, 'the start view shows the panorama (' + colours + ' colours)');
  } finally {
    await browser.close();
  }
});
