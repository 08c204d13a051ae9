'use strict';
// Opens a web panorama the program exported in headless chromium, with the
// viewer script the export copied beside its page: waits until the start
// view has drawn, takes its screenshot and fails on any console error or
// page error. Usage: node open_web.js PAGE SCREENSHOT [MARKS]; with MARKS
// it also writes there, as JSON, where the page's controls lie on the
// screenshot: each toolbar button (by the class the viewer names it with),
// the hotspots, the gallery, the map with the panorama's marker and the
// compass.
const path = require('path');
const puppeteer = require(path.join(__dirname, '..', 'viewer', 'node_modules', 'puppeteer-core'));

async function main() {
  const [page, shot, marks] = process.argv.slice(2);
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--lang=' + (process.env.BROWSER_LANG || 'de-DE'), '--allow-file-access-from-files'],
  });
  const errors = [];
  try {
    const tab = await browser.newPage();
    await tab.setViewport({ width: 1024, height: 640 });
    tab.on('console', (m) => { if (m.type() === 'error') errors.push('console: ' + m.text()); });
    tab.on('pageerror', (e) => errors.push('page: ' + e.message));
    tab.on('requestfailed', (r) => errors.push('request: ' + r.url() + ' ' + (r.failure() || {}).errorText));
    await tab.goto('file://' + path.resolve(page), { waitUntil: 'load' });
    // The start view has drawn once nothing is loading or moving for a while.
    const quiet = () => tab.waitForFunction(() => {
      const v = window.zentrelViewer && zentrelViewer.instances && zentrelViewer.instances[0];
      if (!v || v.tiles.inFlight || v.dirty || v.tweens.length) { window.__quiet = 0; return false; }
      window.__quiet = (window.__quiet || 0) + 1;
      return window.__quiet > 5;
    }, { timeout: 30000, polling: 50 });
    await quiet();
    // With LOOK_AT_HOTSPOT set, the view turns to the first hotspot (a
    // little beside it, so that it is not hidden under a label), as a
    // visitor turns to it.
    if (process.env.LOOK_AT_HOTSPOT) {
      await tab.evaluate(() => {
        const v = zentrelViewer.instances[0];
        const spot = v.hotspots()[0];
        if (!spot || typeof spot.position !== 'string') return;
        const [pan, tilt] = spot.position.split(',').map(Number);
        v.setView(pan + 12, tilt, v.getView().hfov);
        window.__quiet = 0;
      });
      await quiet();
    }
    // With OPEN_GALLERY set, the gallery's button is pressed, as a visitor
    // opens the thumbnails.
    if (process.env.OPEN_GALLERY) {
      await tab.evaluate(() => {
        const button = document.querySelector('.zv-gallerybutton');
        if (button) button.click();
        window.__quiet = 0;
      });
      await new Promise((done) => setTimeout(done, 1500));
      await quiet();
    }
    // With OPEN_MAP set, the map is shown: the map's button is pressed, as
    // a visitor opens the map, unless the export shows it from the start.
    // The screenshot waits until the map has slid into its place and drawn
    // the panorama's marker.
    if (process.env.OPEN_MAP) {
      await tab.evaluate(() => {
        const map = zentrelViewer.instances[0].map();
        const button = document.querySelector('.zv-mapbutton');
        if (button && !(map && map.visible)) button.click();
      });
      await tab.waitForFunction(() => {
        const map = document.querySelector('.zvMap');
        if (!map || !map.offsetHeight || !map.querySelector('.zvMarkerActive')) return false;
        const r = map.getBoundingClientRect(), at = r.left + ',' + r.top + ',' + r.width + ',' + r.height;
        if (window.__mapAt !== at) { window.__mapAt = at; window.__mapStill = 0; return false; }
        window.__mapStill = (window.__mapStill || 0) + 1;
        return window.__mapStill > 5;
      }, { timeout: 30000, polling: 50 });
      await tab.evaluate(() => { window.__quiet = 0; });
      await quiet();
    }
    await tab.screenshot({ path: shot });
    if (marks) {
      const found = await tab.evaluate(() => {
        const shown = (node) => {
          const r = node.getBoundingClientRect();
          return r.width > 0 && r.height > 0 && getComputedStyle(node).display !== 'none' &&
            r.right > 0 && r.bottom > 0 && r.left < innerWidth && r.top < innerHeight;
        };
        const box = (kind, node) => {
          const r = node.getBoundingClientRect();
          return { kind, x: r.left, y: r.top, w: r.width, h: r.height };
        };
        const out = [];
        document.querySelectorAll('.zvElement').forEach((node) => {
          const named = Array.from(node.classList).find((c) => c.startsWith('zv-'));
          const where = node.closest('.zvToolbar') ? 'button' : 'element';
          if (shown(node)) out.push(box(where + ':' + (named ? named.slice(3) : ''), node));
        });
        for (const [kind, selector] of [['hotspot', '.zvHotspot'], ['gallery', '.zvGallery'], ['map', '.zvMap'],
          ['marker', '.zvMarkerActive'], ['compass', '.zvCompass']]) {
          document.querySelectorAll(selector).forEach((node) => { if (shown(node)) out.push(box(kind, node)); });
        }
        return out;
      });
      require('fs').writeFileSync(marks, JSON.stringify(found, null, 1));
    }
  } finally {
    await browser.close();
  }
  if (errors.length) {
    console.error(errors.join('\n'));
    process.exit(1);
  }
  console.log('web panorama shown without errors:', shot);
}

main().catch((e) => { console.error(String(e)); process.exit(1); });
