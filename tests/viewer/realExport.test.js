'use strict';
// Web exports written by the program's own export path (library, tile
// writer and configuration files) opened in headless chromium with the
// viewer script the export copied beside its page. Each view is compared
// with the picture the export was made from, projected the way the export
// says (sphere, cylindrical row or flat image).
//
// ZENTREL_EXPORT_KEEP: the folder the export test wrote (berg.html, and one
// folder per further export holding its page and its source.png);
// ZENTREL_VIEWER_OUT: where the screenshots go; CHROMIUM: the browser.

const { test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { runAllHandlers } = require('./handlers');

const site = process.env.ZENTREL_EXPORT_KEEP;
const out = process.env.ZENTREL_VIEWER_OUT || path.join(os.tmpdir(), 'zentrel-viewer-real');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const launchArgs = ['--no-sandbox', '--enable-unsafe-swiftshader', '--lang=de-DE'];

// The exports and the views to compare: start view first; the others cross
// the seams between cube faces and between tiles (the row's faces of 1499
// pixels end in a tile 59 pixels wide), and reach the edges. Seams are
// counted on the row and the flat image: on the spheres the picture's own
// lines fan out at the poles, and its sharp edge at pan 0 is blurred there,
// a few pixels from where the reference puts them.
const exportsToOpen = [
  { page: 'berg.html', kind: 'sphere', source: null, views: [null, [225, 35, 100], [0, -70, 90]] },
  { page: 'kugel/kugel.html', kind: 'sphere', source: 'kugel/source.png', views: [null, [45, 0, 100], [315, 45, 80], [90, -80, 70], [200, 85, 110]] },
  { page: 'zylinder/zylinder.html', kind: 'row', source: 'zylinder/source.png', seams: true, views: [null, [45, 0, 60], [135, 20, 50], [359, -20, 40]] },
  { page: 'mond/mond.html', kind: 'row', source: 'mond/source.png', seams: true, edges: true, optional: true, views: [null, [45, 0, 50], [300, 10, 30], [136, -10, 20]] },
  { page: 'flach/flach.html', kind: 'flat', source: 'flach/source.png', seams: true, views: [null, [0.3, 0.6, 0.4], [0.9, 0.1, 0.25]] },
];

// The berg export's picture is drawn by the export test, not kept as a
// file: blue x / 2, green y, red (x + y) / 3 over 512 x 256.
function bergPicture() {
  const w = 512, h = 256, px = new Uint8ClampedArray(w * h * 4);
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) {
    const i = (y * w + x) * 4;
    px[i] = ((x + y) / 3) & 255; px[i + 1] = y; px[i + 2] = (x / 2) & 255; px[i + 3] = 255;
  }
  return { w, h, b64: null, raw: Buffer.from(px.buffer).toString('base64') };
}

let browsers = {};

before(async () => {
  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(out, { recursive: true });
  browsers['2d'] = await puppeteer.launch({ executablePath: chromium, headless: true, args: launchArgs });
  // Pages opened from file:// may hand their pictures to WebGL only with this switch.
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

// Compares a screenshot with the source picture seen at the same view.
// Both are averaged over blocks of 6 x 6 pixels first, so that resampling
// the fine detail of a photograph differently counts little, while a tile
// out of place, a blank or a mirrored face counts fully. Answers the mean
// absolute difference (0..255), the spread of the screenshot's grey levels
// (near 0 for a blank view) and the count of seam pixels.
async function compare(tab, shot, pic, kind, view) {
  return tab.evaluate(async (shotB64, pic, kind, v) => {
    const load = async (b64) => { const img = new Image(); img.src = 'data:image/png;base64,' + b64; await img.decode(); return img; };
    const pixels = (img) => { const c = document.createElement('canvas'); c.width = img.width; c.height = img.height; const x = c.getContext('2d'); x.drawImage(img, 0, 0); return x.getImageData(0, 0, c.width, c.height).data; };
    const shotImg = await load(shotB64);
    const S = pixels(shotImg), W = shotImg.width, H = shotImg.height;
    let P, pw, ph;
    if (pic.raw) { P = Uint8ClampedArray.from(atob(pic.raw), (c) => c.charCodeAt(0)); pw = pic.w; ph = pic.h; }
    else { const img = await load(pic.b64); P = pixels(img); pw = img.width; ph = img.height; }
    const sample = (x, y, out) => {           // bilinear, x wraps for panoramas
      // Around a flat image the viewer shows its black background.
      if (kind === 'flat' && (x < 0 || y < 0 || x > pw || y > ph)) { out[0] = out[1] = out[2] = 0; return; }
      y = Math.min(ph - 1, Math.max(0, y - 0.5)); x -= 0.5;
      const x0 = Math.floor(x), y0 = Math.floor(y), fx = x - x0, fy = y - y0, y1 = Math.min(ph - 1, y0 + 1);
      const wrap = (k) => kind === 'flat' ? Math.min(pw - 1, Math.max(0, k)) : ((k % pw) + pw) % pw;
      const a = wrap(x0), b = wrap(x0 + 1);
      for (let c = 0; c < 3; c++) {
        const top = P[(y0 * pw + a) * 4 + c] * (1 - fx) + P[(y0 * pw + b) * 4 + c] * fx;
        const bot = P[(y1 * pw + a) * 4 + c] * (1 - fx) + P[(y1 * pw + b) * 4 + c] * fx;
        out[c] = top * (1 - fy) + bot * fy;
      }
    };
    const D = Math.PI / 180;
    let where;
    if (kind === 'flat') {
      const scale = W / (v.hfov * pw);        // screen pixels per picture pixel
      where = (sx, sy) => [v.pan * pw + (sx - W / 2) / scale, v.tilt * ph + (sy - H / 2) / scale];
    } else {
      const f = (W / 2) / Math.tan(v.hfov / 2 * D), a = v.pan * D, t = v.tilt * D;
      const fw = [Math.sin(a) * Math.cos(t), -Math.sin(t), Math.cos(a) * Math.cos(t)];
      const rt = [Math.cos(a), 0, -Math.sin(a)];
      const up = [fw[1] * rt[2] - fw[2] * rt[1], fw[2] * rt[0] - fw[0] * rt[2], fw[0] * rt[1] - fw[1] * rt[0]];
      const r = pw / (2 * Math.PI);
      where = (sx, sy) => {
        const X = (sx - W / 2) / f, Y = -(sy - H / 2) / f;
        const d = [0, 1, 2].map((k) => X * rt[k] + Y * up[k] + fw[k]);
        let az = Math.atan2(d[0], d[2]); if (az < 0) az += 2 * Math.PI;
        const below = -Math.atan2(d[1], Math.hypot(d[0], d[2]));   // tilt, positive downward
        const y = kind === 'sphere' ? (below / Math.PI + 0.5) * ph : ph / 2 + r * Math.tan(below);
        return [az * r, y];
      };
    }
    // Every pixel's reference colour, once.
    const R = new Float32Array(W * H * 3), ref = [0, 0, 0];
    for (let y = 0; y < H; y++) for (let x = 0; x < W; x++) {
      const [px, py] = where(x + 0.5, y + 0.5);
      sample(px, py, ref);
      R.set(ref, (y * W + x) * 3);
    }
    const B = 6;
    let sum = 0, n = 0, g1 = 0, g2 = 0;
    for (let by = 0; by + B <= H; by += B) {
      for (let bx = 0; bx + B <= W; bx += B) {
        const s = [0, 0, 0], e = [0, 0, 0];
        for (let y = by; y < by + B; y++) for (let x = bx; x < bx + B; x++) {
          for (let c = 0; c < 3; c++) { s[c] += S[(y * W + x) * 4 + c]; e[c] += R[(y * W + x) * 3 + c]; }
        }
        for (let c = 0; c < 3; c++) { sum += Math.abs(s[c] - e[c]) / (B * B); n++; }
        const grey = (s[0] + s[1] + s[2]) / (3 * B * B);
        g1 += grey; g2 += grey * grey;
      }
    }
    // Seams: pixels much darker than the picture where the picture is smooth
    // around them (a hairline between two tiles lets the black background
    // through); the dark lines and edges of the picture itself are left out.
    const grey = (i) => (R[i * 3] + R[i * 3 + 1] + R[i * 3 + 2]) / 3;
    let seams = 0;
    for (let y = 3; y < H - 3; y++) for (let x = 3; x < W - 3; x++) {
      const i = y * W + x, g = grey(i);
      let smooth = true;
      for (let k = -3; k <= 3 && smooth; k++) smooth = Math.abs(grey(i + k) - g) < 8 && Math.abs(grey(i + k * W) - g) < 8;
      if (smooth && g - (S[i * 4] + S[i * 4 + 1] + S[i * 4 + 2]) / 3 > 12) seams++;
    }
    // The top and bottom two rows of pixels, where a partial panorama's edge
    // would let the empty (white) pixels of its tiles show: the worst
    // stretch of 30 pixels.
    let edge = 0;
    for (const y0 of [0, H - 2]) {
      for (let x0 = 0; x0 + 30 <= W; x0 += 15) {
        let d = 0;
        for (let y = y0; y < y0 + 2; y++) for (let x = x0; x < x0 + 30; x++) for (let c = 0; c < 3; c++) d += Math.abs(S[(y * W + x) * 4 + c] - R[(y * W + x) * 3 + c]);
        edge = Math.max(edge, d / 180);
      }
    }
    const blocks = n / 3;
    return { mad: sum / n, spread: Math.sqrt(Math.max(0, g2 / blocks - (g1 / blocks) ** 2)), seams, edge };
  }, Buffer.from(shot).toString('base64'), pic, kind, view);
}

for (const kind of ['2d', 'webgl']) {
  test(`the program's exports show their pictures at every view (${kind === '2d' ? '2D canvas' : 'WebGL'})`, async (t) => {
    assert.ok(site, 'ZENTREL_EXPORT_KEEP names the export folder');
    let opened = 0;
    for (const ex of exportsToOpen) {
      const page = path.join(site, ex.page);
      if (ex.optional && !fs.existsSync(page)) { t.diagnostic(`${ex.page}: not written (no stitched picture)`); continue; }
      assert.ok(fs.existsSync(page), `the export wrote ${ex.page}`);
      const pic = ex.source ? { b64: fs.readFileSync(path.join(site, ex.source)).toString('base64') } : bergPicture();
      const tab = await browsers[kind].newPage();
      await tab.setViewport({ width: 900, height: 560 });
      await tab.setOfflineMode(true);
      const problems = [];
      tab.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
      tab.on('pageerror', (e) => problems.push('exception: ' + e.message));
      tab.on('requestfailed', (r) => problems.push('missing: ' + r.url()));
      await tab.goto('file://' + page);
      await tab.waitForFunction(() => window.zentrelViewer && zentrelViewer.instances[0] && zentrelViewer.instances[0].ready, { timeout: 20000 });
      assert.strictEqual(await tab.evaluate(() => zentrelViewer.instances[0].backend.kind), kind, ex.page);
      // The toolbar, compass and boxes of the controls file lie over the
      // view; the comparison is about the panorama beneath them.
      await tab.addStyleTag({ content: '.zvToolbar, .zvElement, .zvCompass, .zvTextbox, .zvGallery, .zvMap, .zvMenu { visibility: hidden !important; }' });
      const label = ex.page.replace(/\/.*$/, '').replace(/\.html$/, '');
      for (const want of ex.views) {
        if (want) await tab.evaluate((w) => zentrelViewer.instances[0].setView(w[0], w[1], w[2]), want);
        await settle(tab);
        // Compare with the view the viewer holds: the limits may have moved it.
        const view = await tab.evaluate(() => zentrelViewer.instances[0].getView());
        const name = `${label}_${kind}_${want ? want.join('_') : 'start'}.png`;
        const shot = await tab.screenshot({ path: path.join(out, name) });
        const { mad, spread, seams } = await compare(tab, shot, pic, ex.kind, view);
        t.diagnostic(`${name}: view ${JSON.stringify(view)}, mean difference ${mad.toFixed(2)}, spread ${spread.toFixed(1)}, ${seams} seam pixels`);
        assert.ok(spread > 3, `${name}: the view is blank (spread ${spread.toFixed(2)})`);
        assert.ok(mad < 8, `${name}: the view differs from the picture (${mad.toFixed(2)})`);
        // A hairline along the tiles of one view darkens a thousand pixels and more.
        if (ex.seams) assert.ok(seams <= 60, `${name}: ${seams} pixels of seams between tiles`);
      }
      if (ex.kind === 'row') {
        // Dragging, the wheel and the keys never carry the view beyond the
        // row's top or bottom, nor wider than the row allows.
        await tab.mouse.move(450, 60); await tab.mouse.down(); await tab.mouse.move(450, 540, { steps: 6 }); await tab.mouse.up();
        await tab.mouse.wheel({ deltaY: 20000 });
        for (const key of ['ArrowUp', 'ArrowUp', 'ArrowUp', '-', '-', '-']) await tab.keyboard.press(key);
        await settle(tab);
        const state = await tab.evaluate(() => {
          const z = zentrelViewer.instances[0], L = z.limits();
          const half = Math.atan(Math.tan(z.view.hfov / 2 * Math.PI / 180) * z.height_ / z.width) * 180 / Math.PI;
          return { top: z.view.tilt - half, bottom: z.view.tilt + half, min: L.minTilt, max: L.maxTilt, view: z.getView() };
        });
        assert.ok(state.top >= state.min - 0.01 && state.bottom <= state.max + 0.01, `${ex.page}: ${JSON.stringify(state)}`);
        const name = `${label}_${kind}_input.png`;
        const shot = await tab.screenshot({ path: path.join(out, name) });
        const { mad, edge } = await compare(tab, shot, pic, ex.kind, state.view);
        t.diagnostic(`${name}: view ${JSON.stringify(state.view)}, mean difference ${mad.toFixed(2)}, at the edges ${edge.toFixed(2)}`);
        assert.ok(mad < 8, `${name}: the view differs from the picture (${mad.toFixed(2)})`);
        // The row of moon photos ends in black sky, where white would show.
        if (ex.edges) assert.ok(edge < 25, `${name}: the top or bottom edge differs from the picture (${edge.toFixed(2)})`);
      }
      // Every handler of the program's own controls file runs without an error.
      const ran = await runAllHandlers(tab);
      assert.ok(ran >= 5, `${ex.page}: only ${ran} handlers ran`);
      assert.deepStrictEqual(await tab.evaluate(() => zentrelViewer.instances[0].handlerErrors), [], ex.page);
      assert.deepStrictEqual(problems, [], ex.page);
      await tab.close();
      opened++;
    }
    assert.ok(opened >= 4, `only ${opened} exports opened`);
  });
}
