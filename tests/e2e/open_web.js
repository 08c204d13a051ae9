'use strict';
// Opens a web panorama the program exported in headless chromium, with the
// viewer script the export copied beside its page: waits until the start
// view has drawn, takes its screenshot and fails on any console error or
// page error. Usage: node open_web.js PAGE SCREENSHOT
const path = require('path');
const puppeteer = require(path.join(__dirname, '..', 'viewer', 'node_modules', 'puppeteer-core'));

async function main() {
  const [page, shot] = process.argv.slice(2);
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
    await tab.waitForFunction(() => {
      const v = window.zentrelViewer && zentrelViewer.instances && zentrelViewer.instances[0];
      if (!v || v.tiles.inFlight || v.dirty || v.tweens.length) { window.__quiet = 0; return false; }
      window.__quiet = (window.__quiet || 0) + 1;
      return window.__quiet > 5;
    }, { timeout: 30000, polling: 50 });
    await tab.screenshot({ path: shot });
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
