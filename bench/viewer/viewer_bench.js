'use strict';
// Benchmark of the web viewer script in headless chromium, run by hand:
//   node bench/viewer/viewer_bench.js [face size, default 4608] [folder]
// It writes a cube export of the synthetic panorama (a face of 4608 pixels
// is a panorama of about 100 megapixels: 4608 x pi by half of that), then
// for each renderer prints the time from opening the page to the sharp start
// view and the frames per second while the view is dragged for three seconds.
// It uses the test folder's packages (scripts/deps.sh installs them).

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

async function measure(args, label) {
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: ['--no-sandbox', '--enable-unsafe-swiftshader'].concat(args) });
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 720 });
  await page.goto('file://' + path.join(dir, 'bench.html'), { waitUntil: 'domcontentloaded' });
  const sharp = await page.evaluate(() => new Promise((done) => {
    const poll = () => {
      const v = window.zentrelViewer && zentrelViewer.instances[0];
      if (v && v.ready && v.frame > 2 && !v.tiles.inFlight && !v.dirty && !v.tiles.wanted.length) { done(performance.now()); return; }
      requestAnimationFrame(poll);
    };
    poll();
  }));
  const fps = await page.evaluate(() => new Promise((done) => {
    const v = zentrelViewer.instances[0];
    const t0 = performance.now();
    let frames = 0;
    const step = () => {
      const t = performance.now() - t0;
      v.setView(30 + t * 0.03, -10 + 5 * Math.sin(t / 500), 70);
      frames++;
      if (t < 3000) requestAnimationFrame(step); else done(frames / (t / 1000));
    };
    requestAnimationFrame(step);
  }));
  const kind = await page.evaluate(() => zentrelViewer.instances[0].backend.kind);
  console.log(`${label} (${kind}): sharp start view after ${sharp.toFixed(0)} ms, ${fps.toFixed(1)} frames per second while dragging`);
  await browser.close();
}

(async () => {
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: ['--no-sandbox'] });
  await build(browser);
  fs.copyFileSync(path.resolve(__dirname, '..', '..', 'viewer', 'zentrelViewer.js'), path.join(dir, 'zentrelViewer.js'));
  await browser.close();
  await measure([], '2D canvas (file://)');
  await measure(['--allow-file-access-from-files'], 'WebGL');
})().catch((e) => { console.error(e); process.exit(1); });
