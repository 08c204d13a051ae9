'use strict';
// Benchmark of the web viewer script in headless chromium, run by hand:
//   node bench/viewer/viewer_bench.js [face size, default 4608] [folder]
// It writes a cube export of the synthetic panorama (a face of 4608 pixels
// is a panorama of about 100 megapixels: 4608 x pi by half of that), then
// for each renderer prints the time from opening the page to the sharp start
// view and the frames per second while the view is dragged for three seconds,
// then the same for the peer viewers Marzipano and Pannellum fed the same
// tiles (bench-only npm packages: npm ci in bench/viewer), with the ratios.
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
viewer.stage().addEventListener('renderComplete', function (stable) { if (stable && !window.sharpAt) window.sharpAt = performance.now(); });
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
(function poll() { if (v.isLoaded && v.isLoaded()) window.sharpAt = performance.now(); else requestAnimationFrame(poll); })();
window.benchMove = function (t) { v.setYaw(30 + t * 0.03, false); v.setPitch(10 - 5 * Math.sin(t / 500), false); };
</script></body></html>`);
  return true;
}

// Opens a page and measures: the time to the sharp start view (for the
// peers: Marzipano's first stable render, Pannellum's isLoaded()) and the
// frames per second while the view moves for three seconds.
async function measure(args, page_, label) {
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: ['--no-sandbox', '--enable-unsafe-swiftshader'].concat(args) });
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 720 });
  if (page_ === 'bench') {
    await page.evaluateOnNewDocument(() => {
      window.benchMove = (t) => zentrelViewer.instances[0].setView(30 + t * 0.03, -10 + 5 * Math.sin(t / 500), 70);
      const poll = () => {
        const v = window.zentrelViewer && zentrelViewer.instances[0];
        if (v && v.ready && v.frame > 2 && !v.tiles.inFlight && !v.dirty && !v.tiles.wanted.length) { window.sharpAt = performance.now(); return; }
        requestAnimationFrame(poll);
      };
      requestAnimationFrame(poll);
    });
  }
  await page.goto('file://' + path.join(dir, page_ + '.html'), { waitUntil: 'domcontentloaded' });
  await page.waitForFunction(() => window.sharpAt, { timeout: 60000, polling: 50 });
  const sharp = await page.evaluate(() => window.sharpAt);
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

(async () => {
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: ['--no-sandbox'] });
  await build(browser);
  fs.copyFileSync(path.resolve(__dirname, '..', '..', 'viewer', 'zentrelViewer.js'), path.join(dir, 'zentrelViewer.js'));
  await browser.close();
  const { sizes, tile } = levels(face);
  const own2d = await measure([], 'bench', 'zentrelViewer, 2D canvas (file://)');
  const own = await measure(['--allow-file-access-from-files'], 'bench', 'zentrelViewer, WebGL');
  if (!writePeers(sizes, tile)) return;
  // The peers draw with WebGL only, so they get the same file access.
  for (const [name, label] of [['marzipano', 'Marzipano'], ['pannellum', 'Pannellum']]) {
    try {
      const peer = await measure(['--allow-file-access-from-files'], name, label);
      console.log(`  ratio zentrelViewer (WebGL) / ${label}: time to sharp view ${(own.sharp / peer.sharp).toFixed(2)}, frames per second ${(own.fps / peer.fps).toFixed(2)}`);
    } catch (e) { console.log(`${label}: not measured (${e.message.split('\n')[0]})`); }
  }
  void own2d;
})().catch((e) => { console.error(e); process.exit(1); });
