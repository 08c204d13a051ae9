/*
 * zentrelViewer.js: the panorama viewer of Zentrel's web exports.
 *
 * The exported page calls zentrelViewer.insert(id, parameter file, {options}).
 * The viewer reads the parameter file, the controls file and the gallery file
 * (script files that assign ZentrelViewerParams), shows the panorama from its
 * tile levels (a cube of faces, or a plane for a flat zoom image), and builds
 * the toolbar, buttons, compass, menu, gallery, map and hotspots that the
 * files describe. Handlers embedded in the files drive it through the
 * handlers' API at the end of this file.
 *
 * Plain JavaScript, no build step. Everything lives in the one global
 * `zentrelViewer`; a bad file or a failing handler is reported in the
 * viewer's box and never reaches the page as an exception.
 */
'use strict';

// The exported page passes its option as the shorthand {viewport_fit_cover},
// which needs a binding of that name; it is a read-only flag, not state.
if (typeof window !== 'undefined' && !('viewport_fit_cover' in window)) {
  Object.defineProperty(window, 'viewport_fit_cover', { value: true });
}

var zentrelViewer = (function () {
  var D2R = Math.PI / 180;
  var R2D = 180 / Math.PI;
  var kMaxConcurrentLoads = 8;      // tile requests in flight per viewer
  var kMaxCachedTiles = 600;        // decoded tile images kept per viewer
  var kUploadBudgetMs = 6;          // time a frame may spend sending new tiles to the graphics card
  var kMaxLevels = 32;              // a file claiming more levels is damaged
  var kMaxTilesPerSide = 512;       // rows/columns of a level: 512 x 480 pixels outgrow any panorama
  var kMaxElements = 512;           // bound on elements read from a controls file
  var kDefaultMinHfov = 5;
  var kDefaultMaxHfov = 140;
  var kVersion = '1.0';

  function clamp(v, lo, hi) { return v < lo ? lo : (v > hi ? hi : v); }
  function num(v, dflt) { var n = parseFloat(v); return isFinite(n) ? n : dflt; }
  function isObj(v) { return v !== null && typeof v === 'object' && !Array.isArray(v); }
  function now() { return (typeof performance !== 'undefined' ? performance.now() : Date.now()) / 1000; }
  function dirname(path) { var i = path.lastIndexOf('/'); return i < 0 ? '' : path.substring(0, i + 1); }
  // Texts from a project reach the page as text, or as the formatting an
  // info box may hold: the markup is parsed in an inert template, where
  // nothing loads or runs; an element outside the list goes (its text
  // stays, a script or frame goes whole), every attribute outside the list
  // goes, and a link or picture keeps only a web, mail or relative address.
  var kTextTags = { A: 1, ABBR: 1, B: 1, BIG: 1, BLOCKQUOTE: 1, BR: 1, CENTER: 1, CODE: 1, DIV: 1, EM: 1, FONT: 1,
    H1: 1, H2: 1, H3: 1, H4: 1, H5: 1, H6: 1, HR: 1, I: 1, IMG: 1, LI: 1, OL: 1, P: 1, PRE: 1, S: 1, SMALL: 1,
    SPAN: 1, STRONG: 1, STYLE: 1, SUB: 1, SUP: 1, TABLE: 1, TBODY: 1, TD: 1, TH: 1, THEAD: 1, TR: 1, U: 1, UL: 1 };
  var kTextAttributes = { align: 1, alt: 1, border: 1, 'class': 1, color: 1, colspan: 1, face: 1, height: 1, href: 1,
    rowspan: 1, size: 1, src: 1, style: 1, target: 1, title: 1, width: 1 };
  var kDroppedWhole = { SCRIPT: 1, IFRAME: 1, FRAME: 1, FRAMESET: 1, OBJECT: 1, EMBED: 1, APPLET: 1, TEMPLATE: 1,
    NOSCRIPT: 1, TEXTAREA: 1, TITLE: 1, SVG: 1, MATH: 1, FORM: 1, SELECT: 1, BUTTON: 1, INPUT: 1, LINK: 1, META: 1,
    BASE: 1, AUDIO: 1, VIDEO: 1, SOURCE: 1 };
  // A browser drops controls and spaces inside an address before it reads
  // the scheme, so the test does too.
  function plainAddress(url) { return String(url).replace(/[\u0000-\u0020\u007f]/g, ''); }
  function safeAddress(url, picture) {
    var u = plainAddress(url);
    var scheme = /^([a-z][a-z0-9+.-]*):/i.exec(u);
    if (!scheme) return true;
    var name = scheme[1].toLowerCase();
    return name === 'http' || name === 'https' || (!picture && name === 'mailto') ||
      (picture && /^data:image\/(png|jpeg|gif|webp)[;,]/i.test(u));
  }
  function cleanMarkup(parent) {
    var child = parent.firstChild;
    while (child) {
      var next = child.nextSibling;
      if (child.nodeType === 1) {
        var tag = String(child.tagName).toUpperCase();
        if (kDroppedWhole[tag] || child.namespaceURI !== 'http://www.w3.org/1999/xhtml') {
          parent.removeChild(child);
        } else if (!kTextTags[tag]) {
          cleanMarkup(child);
          while (child.firstChild) parent.insertBefore(child.firstChild, child);
          parent.removeChild(child);
        } else {
          for (var i = child.attributes.length - 1; i >= 0; i--) {
            var a = child.attributes[i], n = a.name.toLowerCase();
            if (!kTextAttributes[n] || ((n === 'href' || n === 'src') && !safeAddress(a.value, n === 'src')))
              child.removeAttribute(a.name);
          }
          if (tag === 'A') child.setAttribute('rel', 'noopener noreferrer');
          cleanMarkup(child);
        }
      } else if (child.nodeType !== 3) {
        parent.removeChild(child);
      }
      child = next;
    }
  }
  function setTextMarkup(node, html) {
    node.textContent = '';
    var holder = document.createElement('template');
    holder.innerHTML = String(html);
    cleanMarkup(holder.content);
    node.appendChild(document.importNode(holder.content, true));
  }
  // The text of a caption with its character references ("&Uuml;") read;
  // a textarea parses its content as text only, so no tag comes alive.
  function captionText(text) {
    var reader = document.createElement('textarea');
    reader.innerHTML = String(text);
    return reader.value;
  }

  function resolve(base, rel) {
    if (typeof rel !== 'string') return '';
    if (/^([a-z][a-z0-9+.-]*:|\/)/i.test(rel)) return rel;
    return base + rel;
  }
  function cssLength(v) {
    if (typeof v === 'number') return v + 'px';
    if (typeof v === 'string' && v.length) return /^-?[0-9.]+$/.test(v) ? v + 'px' : v;
    return '';
  }
  var easings = {
    linear: function (t) { return t; },
    easeInOutSine: function (t) { return -(Math.cos(Math.PI * t) - 1) / 2; },
    easeOutExpo: function (t) { return t >= 1 ? 1 : 1 - Math.pow(2, -10 * t); }
  };

  // ---------------------------------------------------------------------------
  // Loading: the configuration files are scripts that assign ZentrelViewerParams,
  // so that an export opened from its folder (file://) can read them.

  var loadQueue = Promise.resolve();

  // Loads one configuration file and resolves with its zentrelViewer object,
  // or rejects with 'missing' or 'damaged'. Loads run one at a time because
  // every file assigns the same global name.
  function loadConfig(src) {
    var run = function () {
      return new Promise(function (resolveLoad, rejectLoad) {
        var failed = false;
        var onError = function (e) { failed = true; if (e && e.preventDefault) e.preventDefault(); };
        window.addEventListener('error', onError);
        try { delete window.ZentrelViewerParams; } catch (e) { window.ZentrelViewerParams = undefined; }
        var s = document.createElement('script');
        var finish = function (err) {
          window.removeEventListener('error', onError);
          var params = window.ZentrelViewerParams;
          try { delete window.ZentrelViewerParams; } catch (e) { window.ZentrelViewerParams = undefined; }
          if (s.parentNode) s.parentNode.removeChild(s);
          if (err) { rejectLoad(err); return; }
          if (failed || !isObj(params) || !isObj(params.zentrelViewer)) { rejectLoad('damaged'); return; }
          resolveLoad(params.zentrelViewer);
        };
        s.onload = function () { finish(null); };
        s.onerror = function () { finish('missing'); };
        s.src = src;
        document.head.appendChild(s);
      });
    };
    var p = loadQueue.then(run, run);
    loadQueue = p.then(function () {}, function () {});
    return p;
  }

  // A handler's text is the source of one function, "function (a, b) { ... }",
  // as the export writes it. Its parameters and its body are taken apart and
  // the body is compiled on its own: nothing of the text runs before the
  // handler's event, and a text that closes the function early and goes on
  // ("}), (...), (function(){") is no function body, so it is refused. The
  // handler runs in sloppy mode, as its text was written (some assign names
  // they never declare).
  var kHandlerForm = /^\s*function\s*\(([^()]*)\)\s*\{([\s\S]*)\}\s*;?\s*$/;
  var kHandlerParameter = /^[A-Za-z_$][A-Za-z0-9_$]*$/;
  function compileHandler(text) {
    if (typeof text === 'function') return text;
    if (typeof text !== 'string' || !text.trim()) return null;
    var form = kHandlerForm.exec(text);
    if (!form) throw new SyntaxError('a handler is not one function');
    var params = form[1].trim() ? form[1].split(',').map(function (p) { return p.trim(); }) : [];
    params.forEach(function (p) { if (!kHandlerParameter.test(p)) throw new SyntaxError('handler parameter'); });
    /* eslint-disable no-new-func */
    return Function.apply(null, params.concat([form[2] + '\n']));
  }

  // A scene of the tour is a configuration file inside the export: a
  // relative name of a .json, .js or .jsonp file, with no scheme, no root,
  // no way up ("..", also written with escapes) and nothing after the name.
  function sceneAddress(href) {
    if (typeof href !== 'string' || !href || /[\u0000-\u001f\u007f]/.test(href)) return false;
    if (/^([a-z][a-z0-9+.-]*:|[\/])/i.test(href) || /[\\?#]/.test(href)) return false;
    var decoded;
    try { decoded = decodeURIComponent(href); } catch (e) { return false; }
    if (/[\\?#:]/.test(decoded) || decoded.charAt(0) === '/') return false;
    if (decoded.split('/').some(function (part) { return part === '..' || part === '.' || part === ''; })) return false;
    return /\.(json|js|jsonp)$/i.test(decoded);
  }

  // ---------------------------------------------------------------------------
  // Tiles and levels: geometry of the cube faces and the plane, which tiles
  // exist, which level the view needs, and the two drawing back ends.

  // Direction of a face point (u, v in 0..1): x right, y up, z ahead.
  var faceNames = ['left', 'front', 'right', 'back', 'up', 'down'];
  function faceDir(face, u, v) {
    switch (face) {
      case 0: return [-0.5, 0.5 - v, u - 0.5];
      case 1: return [u - 0.5, 0.5 - v, 0.5];
      case 2: return [0.5, 0.5 - v, 0.5 - u];
      case 3: return [0.5 - u, 0.5 - v, -0.5];
      case 4: return [u - 0.5, 0.5, v - 0.5];
      default: return [u - 0.5, -0.5, 0.5 - v];
    }
  }
  function azimuthOf(d) {
    var a = Math.atan2(d[2], d[0]); if (a < 0) a += 2 * Math.PI;
    a = Math.PI / 2 - a; if (a < 0) a += 2 * Math.PI;
    return a;
  }
  function tiltOf(d) { return -Math.atan2(d[1], Math.sqrt(d[0] * d[0] + d[2] * d[2])); }

  // Whether the tile writer wrote a face at all, from the panorama's extent.
  function faceNeeded(face, ext) {
    var front = ext.minTilt <= 45 && ext.maxTilt >= -45;
    switch (face) {
      case 1: return front;
      case 3: return front && ext.hfov >= 135;
      case 0: return front && ext.hfov >= 225;
      case 2: return front && ext.hfov >= 45;
      case 4: return ext.minTilt <= -35.264;
      default: return ext.maxTilt >= 35.264;
    }
  }

  // The same test the tile writer makes before it writes a tile of a partial
  // panorama: a tile it skipped is never requested.
  function tileWritten(face, r, c, tileSize, size, ext) {
    if (!(ext.hfov < 360 || ext.maxTilt - ext.minTilt < 180)) return true;
    var H = ext.hfov * D2R, Tmin = ext.minTilt * D2R, Tmax = ext.maxTilt * D2R;
    var ul = c * tileSize / size, ur = Math.min(1, (c + 1) * tileSize / size);
    var vt = r * tileSize / size, vb = Math.min(1, (r + 1) * tileSize / size);
    var P = [[ul, vt], [ul, vb], [ur, vt], [ur, vb]];
    var t = [], a = [];
    for (var k = 0; k < 4; k++) { var d = faceDir(face, P[k][0], P[k][1]); t.push(tiltOf(d)); a.push(azimuthOf(d)); }
    if (face <= 3) {
      return Math.min(t[0], t[2]) < Tmax && Math.max(t[1], t[3]) >= Tmin &&
        (Math.min(a[0], a[2]) < H || (a[2] > H && a[2] < Math.PI / 2 && a[0] > 3 * Math.PI / 2 && a[0] > a[2]));
    }
    var up = face === 4;
    var tiltIn = function (i) { return up ? t[i] > Tmin : t[i] < Tmax; };
    var big = up ? (Tmax < -0.6108652381980153 && (ur - ul > 0.75 * Math.tan(Tmax + Math.PI / 2) || vb - vt > 0.75 * Math.tan(Tmax + Math.PI / 2)))
      : (Tmin > 0.6108652381980153 && (ur - ul > 0.75 * Math.tan(Math.PI / 2 - Tmin) || vb - vt > 0.75 * Math.tan(Math.PI / 2 - Tmin)));
    var any = function (f) { for (var i = 0; i < 4; i++) if (f(i)) return true; return false; };
    if (!any(tiltIn)) return false;
    if (!any(function (i) { return up ? t[i] < Tmax : t[i] > Tmin; }) && !big) return false;
    if (any(function (i) { return tiltIn(i) && a[i] < H; })) return true;
    if (any(function (i) { return a[i] < H && !tiltIn(i); }) && any(function (i) { return tiltIn(i) && a[i] >= H; })) return true;
    if (H >= Math.PI) return false;
    return any(function (i) { return tiltIn(i) && a[i] > H && a[i] < H + Math.PI / 2; }) &&
      any(function (i) { return tiltIn(i) && a[i] > 3 * Math.PI / 2; });
  }

  // Fills the row and column of an address pattern ("_%0y_%0x.jpg").
  function tileAddress(pattern, row, col) {
    return pattern.replace(/%(0*)([xy])/g, function (m, zeros, which) {
      var s = String(which === 'y' ? row : col);
      while (s.length < zeros.length + 1) s = '0' + s;
      return s;
    });
  }

  // Reads the image description into levels, largest first; throws on a
  // description that cannot be shown.
  function readImage(image, base) {
    if (!isObj(image) || !Array.isArray(image.bitmap) || !image.bitmap.length) throw new Error('image');
    var cubic = image.projection === 'cubic';
    if (!cubic && image.projection !== 'planar') throw new Error('projection');
    if (image.bitmap.length > kMaxLevels) throw new Error('levels');
    var levels = image.bitmap.map(function (b, i) {
      if (!isObj(b)) throw new Error('level');
      var w = Math.floor(num(b.width, 0)), h = Math.floor(num(b.height, 0)), ts = Math.floor(num(b.tilesize, 0));
      if (!(w > 0 && h > 0 && ts > 0)) throw new Error('level size');
      var lv = { index: i, width: w, height: h, tileSize: ts, cols: Math.ceil(w / ts), rows: Math.ceil(h / ts) };
      if (lv.cols > kMaxTilesPerSide || lv.rows > kMaxTilesPerSide) throw new Error('level tiles');
      if (cubic) {
        lv.src = faceNames.map(function (n) { return isObj(b[n]) && typeof b[n].src === 'string' ? resolve(base, b[n].src) : null; });
      } else {
        if (typeof b.src !== 'string') throw new Error('level src');
        lv.src = [resolve(base, b.src)];
      }
      return lv;
    });
    var preview = isObj(image.preview) && typeof image.preview.src === 'string' ? resolve(base, image.preview.src) : null;
    return { cubic: cubic, levels: levels, preview: preview, width: levels[0].width, height: levels[0].height };
  }

  // The projection of the view: a rectilinear lens blended towards the
  // stereographic one by the fisheye distortion d (1 = little planet).
  function makeCamera(view, W, H, d) {
    var a = view.pan * D2R, t = view.tilt * D2R;
    var f = [Math.sin(a) * Math.cos(t), -Math.sin(t), Math.cos(a) * Math.cos(t)];
    var r = [Math.cos(a), 0, -Math.sin(a)];
    var u = [f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2], f[0] * r[1] - f[1] * r[0]];
    var half = Math.min(view.hfov, 359) * D2R / 2;
    var rmax = (d + 1) * Math.sin(half) / (d + Math.cos(half));
    if (!(rmax > 0)) rmax = 1e-6;
    var F = (W / 2) / rmax;
    var cam = { f: f, r: r, u: u, d: d, F: F, W: W, H: H };
    cam.project = function (p, out) {
      var xc = p[0] * r[0] + p[1] * r[1] + p[2] * r[2];
      var yc = p[0] * u[0] + p[1] * u[1] + p[2] * u[2];
      var zc = p[0] * f[0] + p[1] * f[1] + p[2] * f[2];
      var len = Math.sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      var den = d * len + zc;
      if (den <= 1e-4 * len) { out.ok = false; return out; }
      var s = F * (d + 1) / den;
      out.x = W / 2 + s * xc; out.y = H / 2 - s * yc; out.ok = true;
      return out;
    };
    // Angle from the view axis of a screen radius in pixels.
    cam.angleAt = function (rpx) {
      var R = rpx / F, lo = 0, hi = Math.PI;
      for (var i = 0; i < 40; i++) {
        var m = (lo + hi) / 2, den = d + Math.cos(m);
        if (den <= 0 || (d + 1) * Math.sin(m) / den > R) hi = m; else lo = m;
      }
      return lo;
    };
    // Direction (world) of a screen point.
    cam.unproject = function (sx, sy) {
      var X = (sx - W / 2), Y = -(sy - H / 2), rr = Math.sqrt(X * X + Y * Y);
      var th = cam.angleAt(rr), st = Math.sin(th), ct = Math.cos(th);
      var xs = rr > 0 ? st * X / rr : 0, ys = rr > 0 ? st * Y / rr : 0;
      return [xs * r[0] + ys * u[0] + ct * f[0], xs * r[1] + ys * u[1] + ct * f[1], xs * r[2] + ys * u[2] + ct * f[2]];
    };
    cam.maxAngle = cam.angleAt(Math.sqrt(W * W + H * H) / 2);
    return cam;
  }

  function angleBetween(a, b) {
    var la = Math.sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]), lb = Math.sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    return Math.acos(clamp((a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (la * lb), -1, 1));
  }

  // The triangle p0 p1 p2 with every side moved outwards by `by` pixels (the
  // corners where the moved sides meet). A corner of a sliver would reach
  // far out: it is cut back to a few times `by`, which still covers the
  // sides next to it.
  function widenTriangle(p0, p1, p2, by) {
    var P = [p0, p1, p2];
    var turn = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x) > 0 ? 1 : -1;
    var normals = P.map(function (p, i) {
      var q = P[(i + 1) % 3], dx = q.x - p.x, dy = q.y - p.y, l = Math.sqrt(dx * dx + dy * dy) || 1;
      return [turn * dy / l, -turn * dx / l];   // outwards from side i (p_i to p_i+1)
    });
    return P.map(function (p, i) {
      var n0 = normals[(i + 2) % 3], n1 = normals[i];
      var k = by / Math.max(0.2, 1 + n0[0] * n1[0] + n0[1] * n1[1]);   // 0.2: corners reach at most ~3 x by
      return [p.x + (n0[0] + n1[0]) * k, p.y + (n0[1] + n1[1]) * k];
    });
  }

  // 2D canvas back end: each tile is drawn as small triangles, each mapped by
  // an affine transform. Every side of a triangle's clip moves out by a
  // pixel, so that the anti-aliased edges of neighbours overlap instead of
  // leaving a hairline, however thin the triangle. It draws when the browser
  // has no WebGL, when WebGL may not read the export's pictures (a page
  // opened from the disk in some browsers) or when the page asks for it
  // (renderer "2d"); the processor then does the projection, at a third or
  // so of WebGL's frame rate, enough to look around a still panorama.
  function Canvas2DBackend(canvas) {
    this.canvas = canvas;
    this.ctx = canvas.getContext('2d');
    this.kind = '2d';
  }
  Canvas2DBackend.prototype.begin = function (bg, W, H) {
    var c = this.ctx;
    c.setTransform(1, 0, 0, 1, 0, 0);
    c.fillStyle = bg; c.fillRect(0, 0, W, H);
    c.imageSmoothingEnabled = true;
  };
  // Draws the source triangle s0 s1 s2 of img onto d0 d1 d2; area (x, y,
  // width, height) is the picture's part of img (a face of the preview
  // strip), beyond which the widened edges must not reach.
  Canvas2DBackend.prototype.triangle = function (img, s0, s1, s2, d0, d1, d2, area) {
    var c = this.ctx;
    var den = (s1[0] - s0[0]) * (s2[1] - s0[1]) - (s2[0] - s0[0]) * (s1[1] - s0[1]);
    if (Math.abs(den) < 1e-9) return;
    var a = ((d1.x - d0.x) * (s2[1] - s0[1]) - (d2.x - d0.x) * (s1[1] - s0[1])) / den;
    var b = ((d1.y - d0.y) * (s2[1] - s0[1]) - (d2.y - d0.y) * (s1[1] - s0[1])) / den;
    var cc = ((d2.x - d0.x) * (s1[0] - s0[0]) - (d1.x - d0.x) * (s2[0] - s0[0])) / den;
    var dd = ((d2.y - d0.y) * (s1[0] - s0[0]) - (d1.y - d0.y) * (s2[0] - s0[0])) / den;
    var e = d0.x - a * s0[0] - cc * s0[1], f = d0.y - b * s0[0] - dd * s0[1];
    var g = widenTriangle(d0, d1, d2, 1);
    var g0 = g[0], g1 = g[1], g2 = g[2];
    c.save();
    c.beginPath(); c.moveTo(g0[0], g0[1]); c.lineTo(g1[0], g1[1]); c.lineTo(g2[0], g2[1]); c.closePath(); c.clip();
    c.setTransform(a, b, cc, dd, e, f);
    var m = 3 + 2 / Math.max(0.05, Math.sqrt(Math.abs(a * dd - b * cc)));
    var ax = area ? area[0] : 0, ay = area ? area[1] : 0, ax1 = area ? area[0] + area[2] : img.width, ay1 = area ? area[1] + area[3] : img.height;
    var minx = Math.max(ax, Math.floor(Math.min(s0[0], s1[0], s2[0]) - m)), miny = Math.max(ay, Math.floor(Math.min(s0[1], s1[1], s2[1]) - m));
    var maxx = Math.min(ax1, Math.ceil(Math.max(s0[0], s1[0], s2[0]) + m)), maxy = Math.min(ay1, Math.ceil(Math.max(s0[1], s1[1], s2[1]) + m));
    if (maxx > minx && maxy > miny) c.drawImage(img, minx, miny, maxx - minx, maxy - miny, minx, miny, maxx - minx, maxy - miny);
    c.restore();
  };
  Canvas2DBackend.prototype.end = function () {};

  // WebGL back end. Cube tiles are projected by the graphics card: each is
  // drawn from a grid of face coordinates that is uploaded once, placed on
  // its face and turned into the view by uniforms, so that a frame costs the
  // processor a few uniforms per tile and no geometry. Through a rectilinear
  // lens one quad per tile is exact (the card interpolates in perspective);
  // the little-planet lens bends lines, so it takes a finer grid. Flat images
  // and the preview's other uses go through `triangle`, screen triangles as
  // the 2D back end draws them. Images that the browser does not let WebGL
  // read (file:// in some browsers) make it give way to the 2D back end.
  var kSphereVertexShader = [
    'attribute vec2 g;',
    'uniform vec3 o; uniform vec3 du; uniform vec3 dv;',   // the face: o + u du + v dv
    'uniform vec4 area;',                                  // u0, v0, u1, v1 on the face
    'uniform vec4 tex;',                                   // the picture's part, in texture units
    'uniform mat3 turn;',                                  // world to view (right, up, forward)
    'uniform vec3 lens;',                                  // d, x scale, y scale
    'uniform vec2 near;',                                  // kept: den >= near.x + near.y len
    'varying vec2 v;',
    'void main(){',
    // a * (1 - t) + b * t: tiles that share an edge meet on the same vertices
    '  float fu = area.x * (1.0 - g.x) + area.z * g.x, fv = area.y * (1.0 - g.y) + area.w * g.y;',
    '  vec3 p = o + fu * du + fv * dv;',
    '  vec3 c = turn * p;',
    '  float len = length(p), den = lens.x * len + c.z;',
    '  gl_Position = vec4(lens.y * c.x, lens.z * c.y, 2.0 * (near.x + near.y * len) - den, den);',
    '  v = tex.xy * (1.0 - g) + tex.zw * g;',
    '}'].join('\n');
  // The faces as origin, u and v axes (faceDir written as o + u du + v dv).
  var kFaceAxes = [
    [[-0.5, 0.5, -0.5], [0, 0, 1], [0, -1, 0]], [[-0.5, 0.5, 0.5], [1, 0, 0], [0, -1, 0]],
    [[0.5, 0.5, 0.5], [0, 0, -1], [0, -1, 0]], [[0.5, 0.5, -0.5], [-1, 0, 0], [0, -1, 0]],
    [[-0.5, 0.5, -0.5], [1, 0, 0], [0, 0, 1]], [[-0.5, -0.5, 0.5], [1, 0, 0], [0, 0, -1]]];

  function WebGLBackend(canvas) {
    var gl = canvas.getContext('webgl', { alpha: false, antialias: false, preserveDrawingBuffer: false });
    if (!gl) throw new Error('no webgl');
    this.gl = gl; this.canvas = canvas; this.kind = 'webgl';
    var sh = function (type, src) {
      var o = gl.createShader(type); gl.shaderSource(o, src); gl.compileShader(o);
      if (!gl.getShaderParameter(o, gl.COMPILE_STATUS)) throw new Error('shader');
      return o;
    };
    var fs = 'precision mediump float; varying vec2 v; uniform sampler2D s; void main(){ gl_FragColor=texture2D(s,v); }';
    var link = function (vs, names) {
      var prog = gl.createProgram();
      gl.attachShader(prog, sh(gl.VERTEX_SHADER, vs)); gl.attachShader(prog, sh(gl.FRAGMENT_SHADER, fs));
      names.forEach(function (n, i) { gl.bindAttribLocation(prog, i, n); });
      gl.linkProgram(prog);
      if (!gl.getProgramParameter(prog, gl.LINK_STATUS)) throw new Error('program');
      return prog;
    };
    this.flatProgram = link('attribute vec2 p; attribute vec2 t; varying vec2 v; void main(){ v=t; gl_Position=vec4(p,0.0,1.0); }', ['p', 't']);
    var sp = this.sphereProgram = link(kSphereVertexShader, ['g']);
    this.loc = {};
    var self = this;
    ['o', 'du', 'dv', 'area', 'tex', 'turn', 'lens', 'near'].forEach(function (n) { self.loc[n] = gl.getUniformLocation(sp, n); });
    this.buf = gl.createBuffer();
    this.grids = new Map();   // cells per side -> { vertices, indices, count }
    this.textures = new Map();
    this.verts = [];
    this.program = null;
  }
  WebGLBackend.prototype.use = function (prog) {
    if (this.program === prog) return;
    var gl = this.gl;
    gl.useProgram(prog);
    this.program = prog;
    if (prog === this.flatProgram) { gl.enableVertexAttribArray(0); gl.enableVertexAttribArray(1); } else { gl.enableVertexAttribArray(0); gl.disableVertexAttribArray(1); }
  };
  // The grid of n x n cells over the unit square, made once per n.
  WebGLBackend.prototype.grid = function (n) {
    var g = this.grids.get(n);
    if (g) return g;
    var gl = this.gl, pts = new Float32Array((n + 1) * (n + 1) * 2), idx = new Uint16Array(n * n * 6), k = 0;
    for (var j = 0; j <= n; j++) for (var i = 0; i <= n; i++) { pts[k++] = i / n; pts[k++] = j / n; }
    k = 0;
    for (var jj = 0; jj < n; jj++) {
      for (var ii = 0; ii < n; ii++) {
        var a = jj * (n + 1) + ii, b = a + 1, c = a + n + 1, d = c + 1;
        idx[k++] = a; idx[k++] = b; idx[k++] = c; idx[k++] = d; idx[k++] = c; idx[k++] = b;
      }
    }
    g = { vertices: gl.createBuffer(), indices: gl.createBuffer(), count: idx.length };
    gl.bindBuffer(gl.ARRAY_BUFFER, g.vertices); gl.bufferData(gl.ARRAY_BUFFER, pts, gl.STATIC_DRAW);
    gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, g.indices); gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, idx, gl.STATIC_DRAW);
    this.grids.set(n, g);
    return g;
  };
  // Sets the view for the patches that follow: the camera (makeCamera) and
  // the part of the canvas it draws into, x0 to x0 + vw.
  WebGLBackend.prototype.sphereView = function (cam, x0, vw, H) {
    this.flush();
    var gl = this.gl, r = cam.r, u = cam.u, f = cam.f;
    this.use(this.sphereProgram);
    gl.viewport(x0, 0, vw, H);
    gl.uniformMatrix3fv(this.loc.turn, false, [r[0], u[0], f[0], r[1], u[1], f[1], r[2], u[2], f[2]]);
    var k = cam.F * (cam.d + 1);
    gl.uniform3f(this.loc.lens, cam.d, k / (vw / 2), k / (H / 2));
    // Nothing the card keeps lies beyond a little past the view's widest
    // angle: through the rectilinear lens a plane at the faces' nearest
    // point (half a unit), flat like the tiles; through the little-planet
    // lens a cone, which its fine grid follows closely enough. Patches that
    // reach beside the eye are cut into cells before they come here.
    var widest = Math.min(cam.maxAngle + 5 * D2R, Math.PI - 1e-3);
    if (cam.d > 0.001) gl.uniform2f(this.loc.near, 0, Math.max(1e-3, cam.d + Math.cos(widest)));
    else gl.uniform2f(this.loc.near, Math.max(5e-4, 0.5 * Math.cos(Math.min(widest, Math.PI / 2))), 0);
    this.face = -1;
    this.cells = 1;
  };
  // How finely the patches that follow are cut: 1 cell per side is exact
  // through the rectilinear lens, `n` suits the little-planet lens.
  WebGLBackend.prototype.patchCells = function (n) { this.cells = n; };
  // Draws the part (sx, sy, sw, sh) of img over u0..u1, v0..v1 of a face.
  WebGLBackend.prototype.patch = function (img, sx, sy, sw, sh, face, u0, v0, u1, v1) {
    var gl = this.gl, L = this.loc;
    this.use(this.sphereProgram);
    gl.bindTexture(gl.TEXTURE_2D, this.texture(img));
    if (face !== this.face) {
      var ax = kFaceAxes[face];
      gl.uniform3fv(L.o, ax[0]); gl.uniform3fv(L.du, ax[1]); gl.uniform3fv(L.dv, ax[2]);
      this.face = face;
    }
    gl.uniform4f(L.area, u0, v0, u1, v1);
    gl.uniform4f(L.tex, sx / img.width, sy / img.height, (sx + sw) / img.width, (sy + sh) / img.height);
    var g = this.grid(this.cells);
    gl.bindBuffer(gl.ARRAY_BUFFER, g.vertices);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 8, 0);
    gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, g.indices);
    gl.drawElements(gl.TRIANGLES, g.count, gl.UNSIGNED_SHORT, 0);
  };
  WebGLBackend.prototype.sphereDone = function () {
    this.gl.viewport(0, 0, this.canvas.width, this.canvas.height);
  };
  WebGLBackend.prototype.begin = function (bg, W, H) {
    var gl = this.gl;
    this.uploadUntil = now() + kUploadBudgetMs / 1000;
    this.uploaded = 0;
    this.W = W; this.H = H;
    gl.viewport(0, 0, this.canvas.width, this.canvas.height);
    var m = /rgba?\((\d+),\s*(\d+),\s*(\d+)/.exec(bg) || [0, 0, 0, 0];
    if (/^#[0-9a-f]{6}$/i.test(bg)) m = [0, parseInt(bg.substr(1, 2), 16), parseInt(bg.substr(3, 2), 16), parseInt(bg.substr(5, 2), 16)];
    gl.clearColor(m[1] / 255, m[2] / 255, m[3] / 255, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
  };
  WebGLBackend.prototype.texture = function (img) {
    var t = this.textures.get(img);
    if (t) return t;
    var gl = this.gl;
    t = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, t);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    try {
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, img);
    } catch (e) {
      gl.deleteTexture(t);
      throw e;   // the viewer switches to the 2D back end
    }
    this.textures.set(img, t);
    return t;
  };
  // Whether img can be drawn in this frame: a picture the card does not hold
  // yet is sent to it while the frame's time for that lasts (one always), so
  // that tiles arriving together do not make one frame late; the others
  // wait for the next frames, with their stand-ins drawn meanwhile.
  WebGLBackend.prototype.ready = function (img) {
    if (this.textures.has(img)) return true;
    if (this.uploaded > 0 && now() > this.uploadUntil) return false;
    this.texture(img);
    this.uploaded++;
    return true;
  };
  WebGLBackend.prototype.release = function (img) {
    var t = this.textures.get(img);
    if (t) { this.gl.deleteTexture(t); this.textures.delete(img); }
  };
  WebGLBackend.prototype.triangle = function (img, s0, s1, s2, d0, d1, d2) {
    if (this.current !== img) { this.flush(); this.current = img; }
    var W = this.W, H = this.H, iw = img.width, ih = img.height, v = this.verts;
    v.push(d0.x / W * 2 - 1, 1 - d0.y / H * 2, s0[0] / iw, s0[1] / ih,
      d1.x / W * 2 - 1, 1 - d1.y / H * 2, s1[0] / iw, s1[1] / ih,
      d2.x / W * 2 - 1, 1 - d2.y / H * 2, s2[0] / iw, s2[1] / ih);
  };
  WebGLBackend.prototype.flush = function () {
    if (!this.current || !this.verts.length) { this.verts = []; return; }
    var gl = this.gl;
    gl.bindTexture(gl.TEXTURE_2D, this.texture(this.current));
    this.use(this.flatProgram);
    gl.bindBuffer(gl.ARRAY_BUFFER, this.buf);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array(this.verts), gl.STREAM_DRAW);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 16, 0);
    gl.vertexAttribPointer(1, 2, gl.FLOAT, false, 16, 8);
    gl.drawArrays(gl.TRIANGLES, 0, this.verts.length / 4);
    this.verts = [];
  };
  WebGLBackend.prototype.end = function () { this.flush(); this.current = null; };

  // Tile store of one scene: loads tile images by address, a few at a time,
  // nearest to the view centre first, and forgets the least recently used.
  function TileStore(viewer) {
    this.viewer = viewer;
    this.tiles = new Map();   // address -> {img, state, used}
    this.wanted = [];
    this.inFlight = 0;
    this.failed = 0;
  }
  TileStore.prototype.get = function (src) {
    var t = this.tiles.get(src);
    if (t) t.used = this.viewer.frame;
    return t && t.state === 'ok' ? t.img : null;
  };
  TileStore.prototype.want = function (src, priority) {
    var t = this.tiles.get(src);
    if (t) { t.used = this.viewer.frame; return; }
    this.wanted.push({ src: src, priority: priority });
  };
  TileStore.prototype.pump = function () {
    var self = this;
    this.wanted.sort(function (a, b) { return a.priority - b.priority; });
    while (this.inFlight < kMaxConcurrentLoads && this.wanted.length) {
      var w = this.wanted.shift();
      if (this.tiles.has(w.src)) continue;
      var img = new Image();
      var entry = { img: img, state: 'loading', used: this.viewer.frame };
      this.tiles.set(w.src, entry);
      this.inFlight++;
      // A loaded picture is decoded off the main thread before it counts as
      // there: drawing it then costs no decoding inside a frame. For WebGL it
      // becomes a bitmap, which the card takes as it is; a picture element
      // would be decoded again on every upload.
      img.onload = function (en) {
        return function () {
          var done = function () { en.state = 'ok'; self.inFlight--; self.viewer.dirty = true; self.pump(); };
          var be = self.viewer.backend;
          if (be && be.kind === 'webgl' && typeof window.createImageBitmap === 'function') {
            window.createImageBitmap(en.img).then(function (bitmap) { en.img = bitmap; done(); }, done);
          } else if (typeof en.img.decode === 'function') en.img.decode().then(done, done); else done();
        };
      }(entry);
      img.onerror = function (en, src) {
        return function () {
          en.state = 'failed'; self.inFlight--; self.failed++;
          self.viewer.tileFailed(src);
          self.pump();
        };
      }(entry, w.src);
      img.src = w.src;
    }
    this.wanted = [];
    if (this.tiles.size > kMaxCachedTiles) {
      var list = [];
      this.tiles.forEach(function (v, k) { if (v.state === 'ok') list.push([v.used, k]); });
      list.sort(function (a, b) { return a[0] - b[0]; });
      for (var i = 0; i < list.length && this.tiles.size > kMaxCachedTiles; i++) {
        if (list[i][0] >= this.viewer.frame) break;
        var en = this.tiles.get(list[i][1]);
        if (this.viewer.backend && this.viewer.backend.release) this.viewer.backend.release(en.img);
        if (typeof en.img.close === 'function') en.img.close();
        this.tiles.delete(list[i][1]);
      }
    }
  };

  // ---------------------------------------------------------------------------
  // The view and its input.

  function Viewer(container, paramFile, options) {
    this.container = container;
    this.paramFile = paramFile;
    this.base = dirname(paramFile);
    this.options = options || {};
    this.elements = [];
    this.byId = new Map();
    this.actions = new Map();
    this.translations = {};
    this.handlerErrors = [];
    this.notices = [];
    this.frame = 0;
    this.dirty = true;
    this.tweens = [];
    this.view = { pan: 0, tilt: 0, hfov: 90 };
    this.fisheye = 0;
    this.scene = null;
    this.controls = null;
    this.galleryList = null;
    this.hotspotsVisible = true;
    this.locked = false;
    this.autoplay = { on: false, pan: 2, tilt: 0, zoom: 1, restart: 5, idleSince: now() };
    this.gyro = { available: false, enabled: false, offset: null };
    this.vrMode = false;
    this.currentMBId = null;
    this.gyroAvailable = false;
    this.gyroWasEnabled = false;
    this.webglAvailable = false;
    this.hasGallery = false;
    this.audios = new Map();
    this.keys = {};
    this.buildDom();
  }
  var VP = Viewer.prototype;

  VP.buildDom = function () {
    var root = document.createElement('div');
    root.className = 'zentrelViewer';
    root.tabIndex = 0;
    root.style.cssText = 'position:relative;width:100%;height:100%;overflow:hidden;background:#000;outline:none;' +
      'user-select:none;-webkit-user-select:none;touch-action:none;font-family:Arial,Helvetica,sans-serif;';
    var canvas = document.createElement('canvas');
    canvas.style.cssText = 'position:absolute;left:0;top:0;width:100%;height:100%;display:block;';
    var flares = document.createElement('canvas');
    // Shown only while lens flares shine: an idle full-size layer costs every frame.
    flares.style.cssText = 'position:absolute;left:0;top:0;width:100%;height:100%;pointer-events:none;display:none;';
    var spots = document.createElement('div');
    spots.style.cssText = 'position:absolute;left:0;top:0;width:100%;height:100%;pointer-events:none;overflow:hidden;';
    var layer = document.createElement('div');
    layer.style.cssText = 'position:absolute;left:0;top:0;width:100%;height:100%;pointer-events:none;';
    var notice = document.createElement('div');
    notice.style.cssText = 'position:absolute;left:8px;top:8px;max-width:80%;padding:6px 10px;background:rgba(160,0,0,0.85);' +
      'color:#fff;font:13px Arial,Helvetica,sans-serif;border-radius:3px;display:none;pointer-events:auto;cursor:pointer;z-index:30;';
    notice.addEventListener('click', function () { notice.style.display = 'none'; });
    root.appendChild(canvas); root.appendChild(spots); root.appendChild(flares); root.appendChild(layer); root.appendChild(notice);
    this.container.appendChild(root);
    this.root = root; this.canvas = canvas; this.flareCanvas = flares; this.spotLayer = spots; this.layer = layer; this.noticeBox = notice;
    this.chooseBackend();
    this.bindInput();
  };

  VP.chooseBackend = function () {
    this.backend = null;
    var html5 = String(this.options.html5 || '');
    if (this.options.viewport_fit_cover || /viewport_fit_cover/.test(html5)) {
      // Let the viewer reach into a phone's rounded corners and notch.
      var meta = document.querySelector('meta[name=viewport]');
      if (!meta) { meta = document.createElement('meta'); meta.name = 'viewport'; meta.content = 'width=device-width, initial-scale=1'; document.head.appendChild(meta); }
      if (!/viewport-fit/.test(meta.content)) meta.content += ', viewport-fit=cover';
    }
    this.webglWarning = !/disable_webgl_warning/.test(html5);
    if (this.options.renderer !== '2d') {
      try { this.backend = new WebGLBackend(this.canvas); } catch (e) { this.backend = null; }
    }
    if (!this.backend) {
      this.useCanvas2D();
      if (this.webglWarning && this.options.renderer !== '2d') this.notice('WebGL ist nicht verfügbar: das Panorama wird ohne WebGL gezeigt.');
    } else this.bindCanvasInput();
    this.webglAvailable = this.backend.kind === 'webgl';
  };

  VP.useCanvas2D = function () {
    // A canvas that gave out a WebGL context cannot give a 2D one: replace it.
    var fresh = document.createElement('canvas');
    fresh.style.cssText = this.canvas.style.cssText;
    fresh.width = this.canvas.width; fresh.height = this.canvas.height;
    if (this.canvas.parentNode) this.canvas.parentNode.replaceChild(fresh, this.canvas);
    this.canvas = fresh;
    this.backend = new Canvas2DBackend(fresh);
    this.webglAvailable = false;
    this.bindCanvasInput();
    this.dirty = true;
  };

  // Shows a short message in the viewer's box; the viewer goes on.
  VP.notice = function (text) {
    this.notices.push(text);
    this.noticeBox.textContent = this.notices.slice(-3).join(' ');
    this.noticeBox.style.display = 'block';
  };

  VP.tileFailed = function (src) {
    if (!this.reportedTile) { this.reportedTile = true; this.notice('Kachel fehlt: ' + src.split('/').pop()); }
    this.dirty = true;
  };

  VP.limits = function () {
    var s = this.scene;
    var cam = s && s.camera || {};
    var L = {
      minHfov: num(cam.minhfov, kDefaultMinHfov), maxHfov: num(cam.maxhfov, kDefaultMaxHfov),
      minPan: num(cam.minpan, 0), maxPan: num(cam.maxpan, 360), minTilt: num(cam.mintilt, -90), maxTilt: num(cam.maxtilt, 90)
    };
    if (L.maxHfov < L.minHfov) L.maxHfov = L.minHfov;
    L.full360 = L.maxPan - L.minPan >= 359.99;
    L.fullVertical = L.maxTilt - L.minTilt >= 179.99;
    return L;
  };

  // Keeps the view inside the panorama: the field of view within its limits,
  // the top and bottom of the picture inside the vertical edges, and a partial
  // row inside its horizontal edges; a closed row wraps.
  VP.clampView = function () {
    var v = this.view, s = this.scene;
    if (!s) return;
    if (!s.image || !s.image.cubic) { this.clampFlat(); return; }
    var L = this.limits(), W = this.width || 1, H = this.height_ || 1;
    // The tiles' pixels at a partial panorama's edge blend with the empty
    // (white) ones beyond it: the view stays two pixels of the finest level
    // inside the edges.
    var margin = 2 * 90 / s.image.levels[0].width;
    if (!L.fullVertical) { L.minTilt += margin; L.maxTilt -= margin; }
    if (!L.full360) { L.minPan += margin; L.maxPan -= margin; }
    var d = this.fisheye;
    // The little-planet projection may look wider than the normal lens.
    var maxHfov = L.full360 && L.fullVertical ? L.maxHfov + d * Math.max(0, 160 - L.maxHfov) : L.maxHfov;
    v.hfov = clamp(num(v.hfov, 90), L.minHfov, maxHfov);
    if (d > 0.001 && L.fullVertical && L.full360) {
      v.tilt = clamp(v.tilt, -90, 90);
    } else {
      var ext = L.maxTilt - L.minTilt;
      var cam = makeCamera({ pan: 0, tilt: 0, hfov: v.hfov }, W, H, d);
      var vhalf = cam.angleAt(H / 2) * R2D;
      if (!L.fullVertical && 2 * vhalf > ext) {
        // narrow the view until its height fits the panorama
        var lo = L.minHfov * 0.2, hi = v.hfov;
        for (var i = 0; i < 30; i++) {
          var m = (lo + hi) / 2;
          var c2 = makeCamera({ pan: 0, tilt: 0, hfov: m }, W, H, d);
          if (2 * c2.angleAt(H / 2) * R2D > ext) hi = m; else lo = m;
        }
        v.hfov = lo;
        vhalf = makeCamera({ pan: 0, tilt: 0, hfov: v.hfov }, W, H, d).angleAt(H / 2) * R2D;
      }
      if (L.fullVertical) v.tilt = clamp(v.tilt, -90, 90);
      else v.tilt = clamp(v.tilt, L.minTilt + vhalf, Math.max(L.minTilt + vhalf, L.maxTilt - vhalf));
    }
    if (L.full360) {
      v.pan = ((v.pan % 360) + 360) % 360;
    } else {
      var hhalf = v.hfov / 2;
      if (L.maxPan - L.minPan < v.hfov) v.hfov = Math.max(L.minHfov, L.maxPan - L.minPan), hhalf = v.hfov / 2;
      v.pan = clamp(v.pan, L.minPan + hhalf, Math.max(L.minPan + hhalf, L.maxPan - hhalf));
    }
  };

  // Flat images: pan and tilt are the view centre (0..1 of the image), hfov
  // the visible part of the image width (0..1; 1 fits the width).
  VP.flatFit = function () {
    var img = this.scene && this.scene.image;
    if (!img) return 1;
    var W = this.width || 1, H = this.height_ || 1;
    var scale = Math.min(W / img.width, H / img.height);
    return W / (img.width * scale);
  };
  VP.clampFlat = function () {
    var v = this.view, img = this.scene.image;
    if (!img) return;
    var W = this.width || 1, H = this.height_ || 1;
    var fit = this.flatFit();
    var minVis = W / (img.width * 2 * (window.devicePixelRatio || 1));
    v.hfov = clamp(num(v.hfov, fit), Math.min(minVis, fit), fit);
    var scale = W / (v.hfov * img.width);
    var halfX = W / 2 / scale / img.width, halfY = H / 2 / scale / img.height;
    v.pan = halfX >= 0.5 ? 0.5 : clamp(num(v.pan, 0.5), halfX, 1 - halfX);
    v.tilt = halfY >= 0.5 ? 0.5 : clamp(num(v.tilt, 0.5), halfY, 1 - halfY);
  };

  VP.resize = function () {
    var dpr = window.devicePixelRatio || 1;
    var W = this.root.clientWidth, H = this.root.clientHeight;
    if (W !== this.width || H !== this.height_) {
      this.width = W; this.height_ = H;
      this.canvas.width = Math.max(1, Math.round(W * dpr)); this.canvas.height = Math.max(1, Math.round(H * dpr));
      this.flareCanvas.width = this.canvas.width; this.flareCanvas.height = this.canvas.height;
      this.dirty = true;
      this.clampView();
      this.layoutAll();
      if (this.started) this.fire('onresize');
    }
  };

  // Input pauses auto-play; it starts again after the file's restart time.
  VP.touchUser = function () {
    this.autoplay.idleSince = now();
    if (this.autoplay.on) { this.autoplay.on = false; this.fire('onstop'); }
  };

  VP.bindInput = function () {
    var self = this, root = this.root;
    root.addEventListener('keydown', function (e) {
      if (self.locked) return;
      var k = e.key, v = self.view, step = self.isFlat() ? 0.05 : Math.max(0.5, v.hfov * 0.04);
      var handled = true;
      if (k === 'ArrowLeft') self.nudge(-step, 0, 1);
      else if (k === 'ArrowRight') self.nudge(step, 0, 1);
      else if (k === 'ArrowUp') self.nudge(0, -step, 1);
      else if (k === 'ArrowDown') self.nudge(0, step, 1);
      else if (k === '+' || k === '=' || k === 'Add') self.nudge(0, 0, 1 / 1.1);
      else if (k === '-' || k === '_' || k === 'Subtract') self.nudge(0, 0, 1.1);
      else handled = false;
      if (handled) { e.preventDefault(); self.touchUser(); }
    });
    root.addEventListener('contextmenu', function (e) { self.showMenu(e); });
    root.addEventListener('pointerdown', function () { if (document.activeElement !== root) root.focus({ preventScroll: true }); }, true);
    if (typeof ResizeObserver !== 'undefined') {
      this.resizeObserver = new ResizeObserver(function () { self.resize(); });
      this.resizeObserver.observe(root);
    }
    window.addEventListener('resize', function () { self.resize(); });
  };

  // Moves the view by a pan and tilt step (degrees, or image fractions for a
  // flat image) and multiplies the field of view.
  VP.nudge = function (dp, dt, zoom) {
    var v = this.view;
    if (this.isFlat()) { v.pan += dp * v.hfov; v.tilt += dt * v.hfov; }
    else { v.pan += dp; v.tilt += dt; }
    v.hfov *= zoom;
    this.clampView();
    this.dirty = true;
  };

  VP.bindCanvasInput = function () {
    var self = this, cv = this.canvas;
    var pointers = new Map();
    var drag = null, pinch = null;
    cv.addEventListener('pointerdown', function (e) {
      if (e.button === 2) return;
      self.hideMenu();
      if (self.locked) return;
      pointers.set(e.pointerId, { x: e.clientX, y: e.clientY });
      try { cv.setPointerCapture(e.pointerId); } catch (err) { /* capture is a convenience */ }
      self.touchUser();
      if (pointers.size === 1) {
        var mode = e.pointerType === 'touch' ? self.touchMode : self.mouseMode;
        drag = { x: e.clientX, y: e.clientY, view: { pan: self.view.pan, tilt: self.view.tilt, hfov: self.view.hfov }, mode: mode, cx: e.clientX, cy: e.clientY };
        self.moveDrag = drag.mode === 'move' ? drag : null;
      } else if (pointers.size === 2) {
        var p = Array.from(pointers.values());
        pinch = { dist: Math.hypot(p[0].x - p[1].x, p[0].y - p[1].y) || 1, hfov: self.view.hfov };
        drag = null; self.moveDrag = null;
      }
      e.preventDefault();
    });
    cv.addEventListener('pointermove', function (e) {
      if (!pointers.has(e.pointerId)) return;
      pointers.set(e.pointerId, { x: e.clientX, y: e.clientY });
      self.touchUser();
      if (pinch && pointers.size >= 2) {
        var p = Array.from(pointers.values());
        var dist = Math.hypot(p[0].x - p[1].x, p[0].y - p[1].y) || 1;
        self.view.hfov = pinch.hfov * pinch.dist / dist;
        self.clampView(); self.dirty = true;
      } else if (drag) {
        drag.cx = e.clientX; drag.cy = e.clientY;
        if (drag.mode !== 'move') {
          var dx = e.clientX - drag.x, dy = e.clientY - drag.y;
          if (self.isFlat()) {
            var img = self.scene.image, scale = self.width / (drag.view.hfov * img.width);
            self.view.pan = drag.view.pan - dx / scale / img.width;
            self.view.tilt = drag.view.tilt - dy / scale / img.height;
          } else {
            var degPerPx = drag.view.hfov / Math.max(1, self.width);
            self.view.pan = drag.view.pan - dx * degPerPx;
            self.view.tilt = drag.view.tilt - dy * degPerPx;
          }
          self.clampView(); self.dirty = true;
        }
      }
    });
    var up = function (e) {
      pointers.delete(e.pointerId);
      if (pointers.size < 2) pinch = null;
      if (pointers.size === 0) { drag = null; self.moveDrag = null; }
    };
    cv.addEventListener('pointerup', up);
    cv.addEventListener('pointercancel', up);
    cv.addEventListener('wheel', function (e) {
      e.preventDefault();
      if (self.locked) return;
      self.touchUser();
      var factor = Math.pow(1.0015, e.deltaMode === 1 ? e.deltaY * 30 : e.deltaY);
      self.zoomAt(factor, e.offsetX, e.offsetY);
    }, { passive: false });
  };

  // Zooms by a factor, keeping the point under the cursor in place unless
  // the parameter file asks to zoom towards the centre.
  VP.zoomAt = function (factor, sx, sy) {
    var v = this.view;
    if (this.isFlat() || !this.zoomToCursor || !this.width) {
      if (this.isFlat() && this.zoomToCursor && this.width) {
        var img = this.scene.image, s0 = this.width / (v.hfov * img.width);
        var px = v.pan + (sx - this.width / 2) / s0 / img.width, py = v.tilt + (sy - this.height_ / 2) / s0 / img.height;
        v.hfov *= factor; this.clampView();
        var s1 = this.width / (v.hfov * img.width);
        v.pan = px - (sx - this.width / 2) / s1 / img.width; v.tilt = py - (sy - this.height_ / 2) / s1 / img.height;
      } else v.hfov *= factor;
      this.clampView(); this.dirty = true; return;
    }
    var before = makeCamera(v, this.width, this.height_, this.fisheye).unproject(sx, sy);
    v.hfov *= factor; this.clampView();
    var after = makeCamera(v, this.width, this.height_, this.fisheye).unproject(sx, sy);
    var dp = (azimuthOf(before) - azimuthOf(after)) * R2D;
    v.pan += ((dp % 360) + 540) % 360 - 180;
    v.tilt += (tiltOf(before) - tiltOf(after)) * R2D;
    this.clampView(); this.dirty = true;
  };

  VP.isFlat = function () { return !!(this.scene && this.scene.image && !this.scene.image.cubic); };

  // One frame: input that moves the view over time, tweens, auto-play, the
  // panorama, hotspots, lens flares and the orientation elements.
  VP.tick = function () {
    var t = now(), dt = Math.min(0.1, t - (this.lastTick || t));
    this.lastTick = t;
    this.frame++;
    this.resize();
    if (this.moveDrag && !this.locked) {
      // The view moves at a speed that grows with the pointer's distance from where it was pressed.
      var m = this.moveDrag, k = 2.5 / Math.max(1, this.width) * this.view.hfov * dt;
      this.view.pan += (m.cx - m.x) * k;
      this.view.tilt += (m.cy - m.y) * k;
      this.clampView(); this.dirty = true;
    }
    if (this.held) { this.applyHeld(dt); }
    this.runTweens(t);
    this.runAutoPlay(t, dt);
    if (this.dirty) {
      this.dirty = false;
      this.render();
      this.placeHotspots();
      this.drawFlares();
      this.updateOrientation();
    }
  };

  VP.loop = function () {
    var self = this;
    var step = function () {
      if (self.destroyed) return;
      try { self.tick(); } catch (e) { self.reportError('frame', e); }
      window.requestAnimationFrame(step);
    };
    window.requestAnimationFrame(step);
  };

  VP.render = function () {
    var s = this.scene, W = this.width, H = this.height_;
    var dpr = window.devicePixelRatio || 1;
    if (!W || !H) return;
    var be = this.backend;
    var bg = this.background || '#000';
    try {
      be.begin(bg, this.canvas.width, this.canvas.height);
      if (s && s.image) {
        if (this.vrMode && s.image.cubic) {
          var half = Math.floor(this.canvas.width / 2);
          this.drawCube(s.image, this.canvas.width, this.canvas.height, dpr, 0, half);
          this.drawCube(s.image, this.canvas.width, this.canvas.height, dpr, half, half);
        } else if (s.image.cubic) this.drawCube(s.image, this.canvas.width, this.canvas.height, dpr, 0, this.canvas.width);
        else this.drawFlat(s.image, this.canvas.width, this.canvas.height, dpr);
      }
      be.end();
    } catch (e) {
      if (be.kind === 'webgl') {
        // WebGL may not read the tiles (file:// pages): draw on a 2D canvas.
        this.useCanvas2D();
        this.fire('onuseswebgl', false);
        this.dirty = true;
      } else this.reportError('render', e);
    }
    this.tiles.pump();
  };

  // Chooses the finest level the view needs: the smallest level that still
  // gives at least one image pixel per screen pixel at the view's centre.
  VP.levelFor = function (pixelsNeeded, sizeOf) {
    var levels = this.scene.image.levels, best = 0;
    for (var i = levels.length - 1; i >= 0; i--) {
      if (sizeOf(levels[i]) >= pixelsNeeded * 0.92) { best = i; break; }
    }
    return best;
  };

  VP.drawCube = function (img, CW, CH, dpr, x0, vw) {
    var v = this.view, ext = this.scene.ext;
    var cam = makeCamera(v, vw, CH, this.fisheye);
    var shift = x0;
    var target = this.levelFor(cam.F, function (lv) { return lv.width / 2; });
    var self = this, be = this.backend;
    var fwd = cam.f;
    var tileAngle = function (face, u0, v0, u1, v1) {
      var c = faceDir(face, (u0 + u1) / 2, (v0 + v1) / 2);
      var a = angleBetween(c, fwd);
      var rad = Math.max(angleBetween(c, faceDir(face, u0, v0)), angleBetween(c, faceDir(face, u1, v1)),
        angleBetween(c, faceDir(face, u0, v1)), angleBetween(c, faceDir(face, u1, v0)));
      return { a: a, rad: rad };
    };
    // Each triangle maps its part of a tile by an affine transform, which
    // strays from the true projection by about F * angle^2 / 8 pixels for a
    // cell `angle` across: cells narrow enough to stray by less than a third
    // of a pixel at the view's zoom (and a few degrees at most under the
    // little-planet lens, which bends more).
    var step = Math.min((self.fisheye > 0.01 ? 3 : 6) * D2R, Math.sqrt(2.4 / Math.max(1, cam.F)));
    // Draws a tile (or a face of the preview strip) as a grid of triangles,
    // its rows and columns counted apart, so that the narrow last tile of a
    // face gets cells of about the same shape as the others, not slivers.
    var onCard = !!be.patch;
    // Whether a point of a face lies clearly in front of the lens (as
    // cam.project has it), where the card may divide by its depth.
    var inFront = function (face, u, v) {
      var p = faceDir(face, u, v), len = Math.sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      return cam.d * len + p[0] * fwd[0] + p[1] * fwd[1] + p[2] * fwd[2] > 0.02 * len;
    };
    var drawPatch = function (image, sx0, sy0, sw, sh, face, u0, v0, u1, v1) {
      if (onCard) {
        var span = Math.max(angleBetween(faceDir(face, u0, v0), faceDir(face, u1, v0)), angleBetween(faceDir(face, u0, v0), faceDir(face, u0, v1)));
        if (self.fisheye > 0.001) {
          var n = span / step;
          be.patchCells(n <= 1 ? 1 : n <= 4 ? 4 : n <= 8 ? 8 : n <= 16 ? 16 : 32);
        }
        if (inFront(face, u0, v0) && inFront(face, u1, v0) && inFront(face, u0, v1) && inFront(face, u1, v1)) {
          be.patch(image, sx0, sy0, sw, sh, face, u0, v0, u1, v1);
          return;
        }
        // A patch that reaches beside or behind the eye: rasterizers do not
        // all cut such triangles right, so its cells that lie wholly in
        // front are drawn, as the processor's triangles are.
        var m = clamp(Math.ceil(span / step), 4, 32), ok = [], pts = [], scr = { x: 0, y: 0, ok: false }, most = 0;
        be.patchCells(1);
        for (var gj = 0; gj <= m; gj++) {
          for (var gi = 0; gi <= m; gi++) {
            var fu = u0 + (u1 - u0) * gi / m, fv = v0 + (v1 - v0) * gj / m, front = inFront(face, fu, fv);
            ok.push(front);
            cam.project(faceDir(face, fu, fv), scr);
            pts.push(front ? [scr.x, scr.y] : null);
          }
        }
        // The cells' screen size: the overlap below is three pixels of the
        // largest cell (and half a picture pixel at least).
        for (var q = 0; q + 1 < pts.length; q++) {
          if (pts[q] && pts[q + 1] && (q + 1) % (m + 1)) most = Math.max(most, Math.hypot(pts[q + 1][0] - pts[q][0], pts[q + 1][1] - pts[q][1]));
          if (pts[q] && pts[q + m + 1]) most = Math.max(most, Math.hypot(pts[q + m + 1][0] - pts[q][0], pts[q + m + 1][1] - pts[q][1]));
        }
        var grow = Math.min(0.25, Math.max(0.5 * m / Math.min(sw, sh), most > 0 ? 3 / most : 0));
        var hu = grow * (u1 - u0) / m, hv = grow * (v1 - v0) / m, hx = grow * sw / m, hy = grow * sh / m;
        for (var cj = 0; cj < m; cj++) {
          for (var ci = 0; ci < m; ci++) {
            var o = cj * (m + 1) + ci;
            if (!(ok[o] && ok[o + 1] && ok[o + m + 1] && ok[o + m + 2])) continue;
            // Each cell reaches over its neighbours: where its corners meet
            // the straight side of an uncut tile the card's rounding would
            // leave pinholes.
            be.patch(image, sx0 + sw * ci / m - hx, sy0 + sh * cj / m - hy, sw / m + 2 * hx, sh / m + 2 * hy, face,
              u0 + (u1 - u0) * ci / m - hu, v0 + (v1 - v0) * cj / m - hv, u0 + (u1 - u0) * (ci + 1) / m + hu, v0 + (v1 - v0) * (cj + 1) / m + hv);
          }
        }
        return;
      }
      if (be.kind === '2d') {
        // A 2D canvas leaves an anti-aliased gap where two pictures meet:
        // stretch each tile by a fraction of its pixel over its neighbours.
        var du = (u1 - u0) / sw * 0.75, dv = (v1 - v0) / sh * 0.75;
        u0 -= du; u1 += du; v0 -= dv; v1 += dv;
      }
      var um = (u0 + u1) / 2, vm = (v0 + v1) / 2;
      var nu = clamp(Math.ceil(angleBetween(faceDir(face, u0, vm), faceDir(face, u1, vm)) / step), 1, 32);
      var nv = clamp(Math.ceil(angleBetween(faceDir(face, um, v0), faceDir(face, um, v1)) / step), 1, 32);
      var area = [sx0, sy0, sw, sh];
      var pts = [];
      for (var j = 0; j <= nv; j++) {
        for (var i = 0; i <= nu; i++) {
          var p = cam.project(faceDir(face, u0 + (u1 - u0) * i / nu, v0 + (v1 - v0) * j / nv), { x: 0, y: 0, ok: false });
          p.x += shift;
          pts.push(p);
        }
      }
      for (var jj = 0; jj < nv; jj++) {
        for (var ii = 0; ii < nu; ii++) {
          var a = pts[jj * (nu + 1) + ii], b = pts[jj * (nu + 1) + ii + 1], c = pts[(jj + 1) * (nu + 1) + ii], d = pts[(jj + 1) * (nu + 1) + ii + 1];
          if (!(a.ok && b.ok && c.ok && d.ok)) continue;
          var minx = Math.min(a.x, b.x, c.x, d.x), maxx = Math.max(a.x, b.x, c.x, d.x);
          var miny = Math.min(a.y, b.y, c.y, d.y), maxy = Math.max(a.y, b.y, c.y, d.y);
          if (maxx < x0 || minx > x0 + vw || maxy < 0 || miny > CH) continue;
          var sa = [sx0 + sw * ii / nu, sy0 + sh * jj / nv], sb = [sx0 + sw * (ii + 1) / nu, sy0 + sh * jj / nv];
          var sc = [sx0 + sw * ii / nu, sy0 + sh * (jj + 1) / nv], sd = [sx0 + sw * (ii + 1) / nu, sy0 + sh * (jj + 1) / nv];
          be.triangle(image, sa, sb, sc, a, b, c, area);
          be.triangle(image, sd, sc, sb, d, c, b, area);
        }
      }
    };
    if (onCard) be.sphereView(cam, x0, vw, CH);
    if (be.kind === '2d') { be.ctx.save(); be.ctx.beginPath(); be.ctx.rect(x0, 0, vw, CH); be.ctx.clip(); }
    // The tiles of a level that the view shows: a level whose tiles are all
    // loaded hides everything below it, so nothing coarser is drawn.
    var levels = img.levels;
    // A face whose nearest point lies outside the view is skipped whole
    // (54.74 degrees: from a face's centre to its corner).
    var faceVisible = [0, 1, 2, 3, 4, 5].map(function (f) { return angleBetween(faceDir(f, 0.5, 0.5), fwd) - 54.74 * D2R <= cam.maxAngle; });
    // Each level's tiles with their centre directions and angular radii are
    // worked out once per scene; a frame only tests them against the view.
    if (img.tileCacheExt !== ext) { img.tileCache = []; img.tileCacheExt = ext; }
    var tilesOf = function (li) {
      if (img.tileCache[li]) return img.tileCache[li];
      var lv = levels[li], all = [];
      for (var face = 0; face < 6; face++) {
        if (!lv.src[face] || !faceNeeded(face, ext)) continue;
        for (var r = 0; r < lv.rows; r++) {
          for (var c = 0; c < lv.cols; c++) {
            if (!tileWritten(face, r, c, lv.tileSize, lv.width, ext)) continue;
            var u0 = c * lv.tileSize / lv.width, u1 = Math.min(1, (c + 1) * lv.tileSize / lv.width);
            var v0 = r * lv.tileSize / lv.width, v1 = Math.min(1, (r + 1) * lv.tileSize / lv.width);
            var centre = faceDir(face, (u0 + u1) / 2, (v0 + v1) / 2), cl = Math.sqrt(centre[0] * centre[0] + centre[1] * centre[1] + centre[2] * centre[2]);
            var an = tileAngle(face, u0, v0, u1, v1);
            all.push({ face: face, r: r, c: c, u0: u0, v0: v0, u1: u1, v1: v1, centre: [centre[0] / cl, centre[1] / cl, centre[2] / cl], rad: an.rad,
              src: tileAddress(lv.src[face], r + 1, c + 1) });
          }
        }
      }
      all.byPlace = [];
      all.forEach(function (t) { all.byPlace[(t.face * lv.rows + t.r) * lv.cols + t.c] = t; });
      img.tileCache[li] = all;
      return all;
    };
    var visibleTiles = function (li) {
      var all = tilesOf(li), list = [];
      for (var i = 0; i < all.length; i++) {
        var t = all[i];
        if (!faceVisible[t.face]) continue;
        var a = Math.acos(clamp(t.centre[0] * fwd[0] + t.centre[1] * fwd[1] + t.centre[2] * fwd[2], -1, 1));
        if (a - t.rad > cam.maxAngle) continue;
        list.push({ face: t.face, u0: t.u0, v0: t.v0, u1: t.u1, v1: t.v1, an: { a: a, rad: t.rad }, src: t.src });
      }
      return list;
    };
    var targetTiles = visibleTiles(target);
    var complete = targetTiles.every(function (t) { return !!self.tiles.get(t.src); });
    // A tile that has not come yet is stood in for by the coarser levels
    // (the finest that has come), down to the preview strip, the coarsest
    // picture (six square faces): each part of the view is drawn once,
    // whatever the state of loading, which keeps a frame's filling to one
    // layer while new tiles stream in.
    var pv = null;
    if (img.preview && !complete) {
      pv = this.tiles.get(img.preview);
      if (!pv) this.tiles.want(img.preview, -1);
    }
    var coarsest = levels.length - 1;
    // A picture the card cannot take in this frame is drawn in the next.
    var usable = function (im) {
      if (!onCard || be.ready(im)) return true;
      self.dirty = true;
      return false;
    };
    var standIn = function (li, face, u0, v0, u1, v1, angle) {
      if (li > coarsest) {
        if (pv && usable(pv)) {
          var fw = pv.width / 6;
          drawPatch(pv, (face + u0) * fw, v0 * pv.height, (u1 - u0) * fw, (v1 - v0) * pv.height, face, u0, v0, u1, v1);
        }
        return;
      }
      var lv = levels[li], byPlace = tilesOf(li).byPlace, ts = lv.tileSize / lv.width;
      var c0 = Math.max(0, Math.floor(u0 / ts)), c1 = Math.min(lv.cols - 1, Math.ceil(u1 / ts) - 1);
      var r0 = Math.max(0, Math.floor(v0 / ts)), r1 = Math.min(lv.rows - 1, Math.ceil(v1 / ts) - 1);
      for (var r = r0; r <= r1; r++) {
        for (var c = c0; c <= c1; c++) {
          var t = byPlace[(face * lv.rows + r) * lv.cols + c];
          if (!t) continue;
          var iu0 = Math.max(u0, t.u0), iu1 = Math.min(u1, t.u1), iv0 = Math.max(v0, t.v0), iv1 = Math.min(v1, t.v1);
          if (!(iu1 > iu0 && iv1 > iv0)) continue;
          var timg = self.tiles.get(t.src);
          if (timg && usable(timg)) {
            var kx = timg.width / (t.u1 - t.u0), ky = timg.height / (t.v1 - t.v0);
            drawPatch(timg, (iu0 - t.u0) * kx, (iv0 - t.v0) * ky, (iu1 - iu0) * kx, (iv1 - iv0) * ky, face, iu0, iv0, iu1, iv1);
            continue;
          }
          // Behind the preview strip only the coarsest level is fetched.
          if (li === coarsest) self.tiles.want(t.src, 10 + angle);
          standIn(li + 1, face, iu0, iv0, iu1, iv1, angle);
        }
      }
    };
    for (var k = 0; k < targetTiles.length; k++) {
      var t = targetTiles[k], timg = this.tiles.get(t.src);
      if (timg && usable(timg)) { drawPatch(timg, 0, 0, timg.width, timg.height, t.face, t.u0, t.v0, t.u1, t.v1); continue; }
      // The sharp level first, nearest the view's centre first.
      this.tiles.want(t.src, t.an.a);
      standIn(target + 1, t.face, t.u0, t.v0, t.u1, t.v1, t.an.a);
    }
    if (be.kind === '2d') be.ctx.restore();
    if (onCard) be.sphereDone();
  };

  VP.drawFlat = function (img, CW, CH, dpr) {
    var v = this.view, W = this.width;
    var scale = W / (v.hfov * img.width);            // CSS pixels per level-1 pixel
    var target = this.levelFor(img.width * scale * dpr, function (lv) { return lv.width; });
    var ox = CW / 2 - v.pan * img.width * scale * dpr, oy = CH / 2 - v.tilt * img.height * scale * dpr;
    var be = this.backend;
    var rect = function (image, sx, sy, sw, sh, x, y, w, h) {
      if (be.kind === '2d') { x -= 0.5; y -= 0.5; w += 1; h += 1; }
      var p = function (px, py) { return { x: px, y: py, ok: true }; };
      be.triangle(image, [sx, sy], [sx + sw, sy], [sx, sy + sh], p(x, y), p(x + w, y), p(x, y + h));
      be.triangle(image, [sx + sw, sy + sh], [sx, sy + sh], [sx + sw, sy], p(x + w, y + h), p(x, y + h), p(x + w, y));
    };
    if (img.preview) {
      var pv = this.tiles.get(img.preview);
      if (!pv) this.tiles.want(img.preview, -1);
      else rect(pv, 0, 0, pv.width, pv.height, ox, oy, img.width * scale * dpr, img.height * scale * dpr);
    }
    for (var li = img.levels.length - 1; li >= target; li--) {
      var lv = img.levels[li], k = img.width / lv.width * scale * dpr;
      for (var r = 0; r < lv.rows; r++) {
        for (var c = 0; c < lv.cols; c++) {
          var x = ox + c * lv.tileSize * k, y = oy + r * lv.tileSize * k;
          var w = Math.min(lv.tileSize, lv.width - c * lv.tileSize) * k, h = Math.min(lv.tileSize, lv.height - r * lv.tileSize) * k;
          if (x + w < 0 || y + h < 0 || x > CW || y > CH) continue;
          var src = tileAddress(lv.src[0], r + 1, c + 1);
          var timg = this.tiles.get(src);
          if (!timg) {
            if (li === target || li === img.levels.length - 1) this.tiles.want(src, (img.levels.length - li) * 10 + Math.hypot(x + w / 2 - CW / 2, y + h / 2 - CH / 2) / CW);
            continue;
          }
          rect(timg, 0, 0, timg.width, timg.height, x, y, w, h);
        }
      }
    }
  };

  // Screen position (CSS pixels) of a hotspot position, or null when hidden.
  VP.screenOf = function (pos) {
    if (!this.scene || !this.scene.image || !this.width) return null;
    if (!this.scene.image.cubic) {
      var img = this.scene.image, scale = this.width / (this.view.hfov * img.width);
      return { x: this.width / 2 + (pos.x - this.view.pan) * img.width * scale, y: this.height_ / 2 + (pos.y - this.view.tilt) * img.height * scale, scale: scale * img.width };
    }
    var cam = makeCamera(this.view, this.width, this.height_, this.fisheye);
    var d = [Math.sin(pos.pan * D2R) * Math.cos(pos.tilt * D2R), -Math.sin(pos.tilt * D2R), Math.cos(pos.pan * D2R) * Math.cos(pos.tilt * D2R)];
    var p = cam.project(d, { x: 0, y: 0, ok: false });
    if (!p.ok) return null;
    var d2 = [Math.sin((pos.pan + 1) * D2R) * Math.cos(pos.tilt * D2R), -Math.sin(pos.tilt * D2R), Math.cos((pos.pan + 1) * D2R) * Math.cos(pos.tilt * D2R)];
    var p2 = cam.project(d2, { x: 0, y: 0, ok: false });
    return { x: p.x, y: p.y, scale: p2.ok ? Math.hypot(p2.x - p.x, p2.y - p.y) : 0 };
  };

  VP.runAutoPlay = function (t, dt) {
    var a = this.autoplay;
    if (!a.on) {
      if (a.enabled && a.restart > 0 && !this.locked && t - a.idleSince > a.restart && this.started) this.startAutoPlay();
      return;
    }
    if (this.locked) return;
    var v = this.view;
    if (this.isFlat()) { v.pan += a.x * dt; v.tilt += a.y * dt; }
    else {
      v.pan += a.pan * dt; v.tilt += a.tilt * dt;
      var L = this.limits();
      if (!L.full360 && (v.pan <= L.minPan + v.hfov / 2 + 1e-6 || v.pan >= L.maxPan - v.hfov / 2 - 1e-6)) a.pan = -a.pan;
    }
    if (a.zoom > 0 && a.zoom !== 1) v.hfov *= Math.pow(a.zoom, -dt);
    this.clampView(); this.dirty = true;
  };

  // Held toolbar arrows and zoom buttons move the view for as long as held.
  VP.applyHeld = function (dt) {
    var h = this.held, v = this.view;
    var rate = this.isFlat() ? 0.5 : v.hfov * 0.5;
    if (h === 1) v.tilt -= rate * dt;
    else if (h === 2) v.tilt += rate * dt;
    else if (h === 3) v.pan -= rate * dt;
    else if (h === 4) v.pan += rate * dt;
    else if (h === 5) v.hfov *= Math.pow(0.5, dt);
    else if (h === 6) v.hfov *= Math.pow(2, dt);
    this.clampView(); this.dirty = true;
  };

  VP.runTweens = function (t) {
    if (!this.tweens.length) return;
    var list = this.tweens.slice();
    for (var i = 0; i < list.length; i++) {
      var tw = list[i];
      if (t < tw.start) continue;
      var target = tw.target;
      if (!tw.begun) {
        tw.begun = true;
        this.guard(tw.params.onInit, target, [target, tw.params]);
        tw.from = {};
        for (var k in tw.to) tw.from[k] = num(target[k], 0);
      }
      var p = tw.time > 0 ? clamp((t - tw.start) / tw.time, 0, 1) : 1;
      var e = tw.ease(p);
      for (var key in tw.to) target[key] = tw.from[key] + (tw.to[key] - tw.from[key]) * e;
      this.guard(tw.params.onUpdate, target, [target]);
      if (p >= 1) {
        this.tweens.splice(this.tweens.indexOf(tw), 1);
        this.guard(tw.params.onComplete, target, [target]);
      }
    }
  };

  VP.addTween = function (target, params) {
    params = params || {};
    var to = {};
    var reserved = { time: 1, delay: 1, transition: 1, onInit: 1, onUpdate: 1, onComplete: 1 };
    for (var k in params) {
      if (!reserved[k] && typeof params[k] === 'number' && isFinite(params[k])) to[k] = params[k];
    }
    var ease = easings[params.transition] || easings.linear;
    this.tweens.push({ target: target, params: params, to: to, ease: ease, time: Math.max(0, num(params.time, 0)),
      start: now() + Math.max(0, num(params.delay, 0)), begun: false });
  };

  // Runs a handler and keeps its failure inside the viewer.
  VP.guard = function (fn, self, args) {
    if (typeof fn !== 'function') return undefined;
    try { return fn.apply(self, args || []); } catch (e) { this.reportError('handler', e); return undefined; }
  };

  VP.reportError = function (where, e) {
    var text = where + ': ' + (e && e.message ? e.message : String(e));
    this.handlerErrors.push(text);
    if (typeof console !== 'undefined') console.warn('zentrelViewer ' + text);
  };

  // Runs a main event handler and the elements' handlers of the same name.
  VP.fire = function (name) {
    var args = Array.prototype.slice.call(arguments, 1);
    if (this.events && typeof this.events[name] === 'function') this.guard(this.events[name], this.events, args);
    if (name === 'onscenechanged') {
      var list = this.elements.slice();
      for (var i = 0; i < list.length; i++) if (typeof list[i].onscenechanged === 'function') this.guard(list[i].onscenechanged, list[i], args);
    }
  };

  // The scene: the parameter file's node with its image, hotspots, lens
  // flares and sound; a gallery changes it.

  VP.start = function () {
    var self = this;
    this.tiles = new TileStore(this);
    this.resize();
    this.loop();
    return loadConfig(this.paramFile).then(function (params) {
      return self.loadIncludes(params).then(function () { return self.probeWebGL(params); }).then(function () { return params; });
    }, function (err) {
      self.notice(err === 'missing' ? 'Die Parameterdatei ' + self.paramFile + ' fehlt.' : 'Die Parameterdatei ' + self.paramFile + ' ist beschädigt.');
      return null;
    }).then(function (params) {
      try {
        self.setupGlobal(params);
        self.buildControls();
        self.enterScene(params, true);
      } catch (e) { self.reportError('start', e); self.notice('Die Parameterdatei ' + self.paramFile + ' ist beschädigt.'); }
      self.started = true;
      self.ready = true;
      return self;
    });
  };

  // WebGL may not read the export's pictures (file:// pages in some
  // browsers); try one before the handlers learn which renderer is in use.
  VP.probeWebGL = function (params) {
    var self = this, be = this.backend;
    var image = isObj(params.node) && isObj(params.node.image) ? params.node.image : null;
    var src = image && isObj(image.preview) && typeof image.preview.src === 'string' ? resolve(this.base, image.preview.src) : null;
    if (be.kind !== 'webgl' || !src) return Promise.resolve();
    return new Promise(function (done) {
      var img = new Image();
      img.onload = function () {
        try { be.texture(img); be.release(img); } catch (e) { self.useCanvas2D(); }
        done();
      };
      img.onerror = function () { done(); };
      img.src = src;
    });
  };

  VP.loadIncludes = function (params) {
    var self = this, list = Array.isArray(params.include) ? params.include.slice(0, 8) : [];
    var p = Promise.resolve();
    list.forEach(function (inc) {
      if (!isObj(inc) || typeof inc.src !== 'string') return;
      p = p.then(function () {
        return loadConfig(resolve(self.base, inc.src)).then(function (obj) {
          if (Array.isArray(obj.gallery)) self.galleryList = obj.gallery.filter(isObj);
          else if (!self.controls) self.controls = obj;
        }, function (err) {
          self.notice((err === 'missing' ? 'Datei fehlt: ' : 'Datei beschädigt: ') + inc.src);
        });
      });
    });
    return p;
  };

  VP.setupGlobal = function (params) {
    params = params || {};
    var ctl = isObj(params.control) ? params.control : {};
    this.mouseMode = ctl.mousemode === 'move' ? 'move' : 'drag';
    this.touchMode = ctl.touchmode === 'move' ? 'move' : 'drag';
    this.zoomToCursor = ctl.zoomtocursor !== false;
    this.globalData = isObj(params.data) ? params.data : null;
    if (isObj(params.audio)) this.addAudio(params.audio);
    if (isObj(params.logo) && typeof params.logo.src === 'string') this.addLogo(params.logo);
  };

  VP.addLogo = function (logo) {
    var a = document.createElement('a');
    a.style.cssText = 'position:absolute;right:8px;top:8px;pointer-events:auto;z-index:5;';
    // The link and the picture of a project are addresses like an info
    // box's: a web, mail or relative address, no script.
    if (typeof logo.href === 'string' && logo.href && safeAddress(logo.href, false)) {
      a.href = logo.href; a.target = typeof logo.target === 'string' && logo.target ? logo.target : '_blank';
      a.rel = 'noopener noreferrer';
    }
    var img = document.createElement('img');
    if (safeAddress(logo.src, true)) img.src = resolve(this.base, logo.src);
    img.style.cssText = typeof logo.style === 'string' ? logo.style : '';
    a.appendChild(img);
    this.layer.appendChild(a);
    this.logoNode = a;
  };

  VP.addAudio = function (def) {
    var self = this, id = def.id === 'gAudio' ? 'gAudio' : 'lAudio';
    if (typeof def.src !== 'string' || this.audios.has(id)) return;
    var audio = new Audio();
    audio.loop = def.loop === true;
    audio.preload = 'auto';
    audio.src = resolve(this.base, def.src);
    var obj = {
      id: id, viewer: this, audio: audio,
      // Whether the sound plays.
      isPlaying: function () { return !audio.paused && !audio.ended; },
      // Starts the sound; a browser that refuses to play without a click is no error.
      play: function () { var p = audio.play(); if (p && p.catch) p.catch(function () { self.fire('onstopaudio', id); }); },
      // Pauses the sound.
      pause: function () { audio.pause(); }
    };
    audio.addEventListener('play', function () { self.fire('onstartaudio', id); });
    audio.addEventListener('pause', function () { self.fire('onstopaudio', id); });
    audio.addEventListener('ended', function () { self.fire('onstopaudio', id); });
    audio.addEventListener('error', function () { self.notice('Tondatei fehlt: ' + def.src); });
    this.audios.set(id, obj);
    if (def.autoplay === true) setTimeout(function () { obj.play(); }, 0);
  };

  VP.enterScene = function (params, first) {
    var node = params && isObj(params.node) ? params.node : {};
    var s = { params: params, node: node, image: null, camera: isObj(node.camera) ? node.camera : {} };
    var cam = s.camera;
    s.ext = { hfov: num(cam.maxpan, 360) - num(cam.minpan, 0), minTilt: num(cam.mintilt, -90), maxTilt: num(cam.maxtilt, 90) };
    if (params) {
      try { s.image = readImage(node.image, this.base); } catch (e) {
        s.image = null;
        this.notice('Die Parameterdatei ' + this.paramFile + ' beschreibt kein Bild.');
      }
    }
    this.scene = s;
    this.fisheye = 0;
    this.reportedTile = false;
    var view = isObj(node.view) ? node.view : {};
    if (s.image && !s.image.cubic) this.view = { pan: 0.5, tilt: 0.5, hfov: 99 };
    else this.view = { pan: num(view.pan, 0), tilt: num(view.tilt, 0), hfov: num(view.hfov, 90) };
    this.clampView();
    this.localData = isObj(node.data) ? node.data : null;
    if (isObj(node.audio)) this.addAudio(node.audio);
    var ap = isObj(node.autoplay) ? node.autoplay : {};
    this.autoplay.enabled = ap.status === 'on';
    this.autoplay.pan = num(ap.pan, 2); this.autoplay.tilt = num(ap.tilt, 0);
    this.autoplay.x = num(ap.x, 0.02); this.autoplay.y = num(ap.y, 0);
    this.autoplay.zoom = num(ap.zoom, 1); this.autoplay.restart = num(ap.restart, 0);
    this.autoplay.idleSince = now();
    this.hotspotsVisible = !(isObj(node.hotspots) && node.hotspots.visible === false);
    this.buildHotspots(node);
    this.buildTitle(node);
    if (this.galleryElement) this.galleryElement.refresh();
    this.dirty = true;
    if (first) {
      this.elements.slice().forEach(function (el) { if (typeof el.oninit === 'function') this.guard(el.oninit, el, []); }, this);
      this.fire('oninit');
      this.fire('onuseswebgl', this.webglAvailable);
    }
    this.fire('onscenechanged');
    if (this.autoplay.enabled) this.startAutoPlay();
    if (first) this.checkForGyroscope();
  };

  // Changes to another export of the gallery: the parameter file at href.
  // The interface of the first export (its controls file) stays for the
  // whole tour, as do the global sound and data; the node's parts change.
  VP.changeScene = function (href) {
    var self = this;
    if (typeof href !== 'string' || this.switching) return;
    if (!sceneAddress(href)) { this.notice('Die Szene ' + href + ' liegt nicht in dieser Webausgabe.'); return; }
    this.switching = true;
    this.fire('onexit');
    var src = resolve(this.base, href);
    loadConfig(src).then(function (params) {
      self.paramFile = src;
      var old = self.audios.get('lAudio');
      if (old) { old.pause(); self.audios.delete('lAudio'); }
      self.tiles = new TileStore(self);
      self.enterScene(params, false);
      self.switching = false;
    }, function () {
      self.notice('Die Parameterdatei ' + href + ' fehlt oder ist beschädigt.');
      self.switching = false;
    });
  };

  VP.buildTitle = function (node) {
    if (this.titleBox) { this.removeElement(this.titleBox); this.titleBox = null; }
    if (!Array.isArray(node.textbox) || !isObj(node.textbox[0])) return;
    var def = node.textbox[0];
    this.titleBox = this.addTextBox({ id: '__title', text: def.text, align: def.align || 'top', yoff: num(def.yoff, 4), xoff: num(def.xoff, 0), style: def.style }, true);
  };

  // Hotspots: pictures that follow the panorama, with links, info boxes,
  // tooltips and sprite-sheet animations; lens flares shine towards the view.
  VP.buildHotspots = function (node) {
    var self = this;
    this.spotLayer.textContent = '';
    this.hotspotList = [];
    this.flareList = [];
    var flat = this.isFlat();
    (Array.isArray(node.hotspot) ? node.hotspot.slice(0, kMaxElements) : []).forEach(function (h, n) {
      if (!isObj(h) || typeof h.position !== 'string') return;
      var parts = h.position.split(',');
      var a = num(parts[0], NaN), b = num(parts[1], NaN);
      if (!isFinite(a) || !isFinite(b)) return;
      var pos = flat || h.unit === 'norm' ? { x: a, y: b } : { pan: a, tilt: b };
      var box = document.createElement('div');
      box.className = 'zvHotspot';
      box.style.cssText = 'position:absolute;left:0;top:0;pointer-events:auto;cursor:pointer;transform-origin:50% 50%;transition:opacity 0.2s;';
      var op = String(h.opacity || '1;1').split(';');
      var sc = String(h.bitmapscale || '1.0;1.1').split(';');
      var spot = { def: h, pos: pos, node: box, opacity: [num(op[0], 1), num(op[1], num(op[0], 1))],
        scale: [num(sc[0], 1), num(sc[1], num(sc[0], 1))], embedded: h.bitmaptype === 'embedded', hover: false, w: 0, h: 0, index: n };
      var anim = isObj(h.animation) ? h.animation : null;
      var src = resolve(self.base, String(h.bitmap || ''));
      var pic = new Image();
      pic.onload = function () {
        spot.w = anim ? clamp(num(anim.width, pic.width), 1, 4096) : pic.width;
        spot.h = anim ? clamp(num(anim.height, pic.height), 1, 4096) : pic.height;
        if (anim) {
          box.style.width = spot.w + 'px'; box.style.height = spot.h + 'px';
          box.style.backgroundImage = 'url("' + src.replace(/"/g, '%22') + '")';
          box.style.backgroundRepeat = 'no-repeat';
        } else { pic.style.cssText = 'display:block;width:100%;height:100%;'; box.appendChild(pic); box.style.width = spot.w + 'px'; box.style.height = spot.h + 'px'; }
        self.dirty = true;
      };
      pic.onerror = function () { self.notice('Hotspot-Bild fehlt: ' + h.bitmap); };
      pic.src = src;
      if (anim) spot.anim = { w: num(anim.width, 0), h: num(anim.height, 0), frames: clamp(Math.floor(num(anim.frames, 1)), 1, 10000),
        duration: Math.max(0.01, num(anim.duration, 1)), delay: num(anim.delay, 0), iterations: Math.floor(num(anim.iterations, 0)),
        mouseover: anim.mouseover === true, frameOffset: Math.floor(num(anim.frameOffset, 0)), t0: now() };
      if (isObj(h.textbox) && h.textbox.text) {
        var tip = document.createElement('div');
        setTextMarkup(tip, h.textbox.text);
        tip.style.cssText = 'position:absolute;left:50%;bottom:100%;transform:translate(-50%,-4px);white-space:nowrap;pointer-events:none;' + (h.textbox.style || '');
        tip.style.display = 'none';
        box.appendChild(tip);
        spot.tip = tip;
      }
      box.addEventListener('pointerenter', function () { spot.hover = true; if (spot.tip) spot.tip.style.display = 'inline'; self.dirty = true; });
      box.addEventListener('pointerleave', function () { spot.hover = false; if (spot.tip) spot.tip.style.display = 'none'; self.dirty = true; });
      box.addEventListener('pointerdown', function (e) { e.stopPropagation(); });
      var click = compileSafely(self, h.onclick);
      box.addEventListener('click', function (e) {
        e.preventDefault(); e.stopPropagation();
        self.touchUser();
        if (click) { self.guard(click, spot.obj, []); return; }
        self.followLink(spot);
      });
      spot.obj = self.makeHandlerTarget(h);
      self.spotLayer.appendChild(box);
      self.hotspotList.push(spot);
    });
    if (!flat && Array.isArray(node.lensflare)) {
      node.lensflare.slice(0, 64).forEach(function (f) {
        if (isObj(f)) self.flareList.push({ pan: num(f.pan, 0), tilt: num(f.tilt, 0), type: clamp(Math.floor(num(f.type, 0)), 0, 6), brightening: num(f.brightening, 1), scale: num(f.scale, 1) });
      });
    }
    this.spotLayer.style.display = this.hotspotsVisible ? 'block' : 'none';
  };

  function compileSafely(viewer, text) {
    try { return compileHandler(text); } catch (e) { viewer.reportError('compile', e); return null; }
  }

  VP.followLink = function (spot) {
    var h = spot.def, self = this;
    if (typeof h.href !== 'string' || !h.href || !safeAddress(h.href, false)) return;
    var go = function () {
      var target = typeof h.target === 'string' && h.target ? h.target : '_self';
      var url = resolve(self.base, h.href);
      // A configuration is loaded as a scene of this tour, never opened:
      // changeScene takes only the export's own files.
      if (/\.(json|js|jsonp)$/i.test(plainAddress(h.href).replace(/[?#][\s\S]*$/, '')) && target === '_self') { self.changeScene(h.href); return; }
      window.open(url, target);
    };
    var tr = String(h.transition || '');
    var secs = 0;
    tr.split(';').forEach(function (part) {
      var p = part.split(','), name = p[0].trim(), t = num(p[1], 0);
      if (name === 'zoomin' && !self.isFlat() && spot.pos.pan !== undefined) { self.panTo(spot.pos.pan, spot.pos.tilt, self.limits().minHfov, t, 0, 'easeInOutSine', false); secs = Math.max(secs, t); }
      if (name === 'blend') { self.root.style.transition = 'opacity ' + t + 's'; self.root.style.opacity = '0'; secs = Math.max(secs, t); }
    });
    if (secs > 0) setTimeout(function () { self.root.style.opacity = ''; self.root.style.transition = ''; go(); }, secs * 1000);
    else go();
  };

  VP.placeHotspots = function () {
    var self = this, t = now();
    (this.hotspotList || []).forEach(function (s) {
      var p = self.screenOf(s.pos);
      if (!p || !s.w || p.x < -s.w * 4 || p.y < -s.h * 4 || p.x > self.width + s.w * 4 || p.y > self.height_ + s.h * 4) { s.node.style.display = 'none'; return; }
      s.node.style.display = 'block';
      var k, rot = 0;
      if (s.embedded) {
        var ew = num(s.def.embeddedwidth, 1);
        k = (self.isFlat() ? ew * p.scale : ew * p.scale) / s.w;
        rot = num(s.def.rotate, 0);
      } else k = s.hover ? s.scale[1] : s.scale[0];
      s.node.style.opacity = String(s.hover ? s.opacity[1] : s.opacity[0]);
      s.node.style.transform = 'translate(' + (p.x - s.w / 2).toFixed(1) + 'px,' + (p.y - s.h / 2).toFixed(1) + 'px) scale(' + k.toFixed(4) + ') rotate(' + rot + 'deg)';
      if (s.anim && s.anim.frames > 1) {
        var a = s.anim, el = t - a.t0, frame;
        if (a.mouseover) frame = s.hover ? Math.floor(el / a.duration * a.frames) % a.frames : a.frameOffset % a.frames;
        else {
          var cycle = a.duration + a.delay, n = Math.floor(el / cycle);
          var inCycle = el - n * cycle;
          frame = (a.iterations > 0 && n >= a.iterations) ? a.frames - 1 : Math.min(a.frames - 1, Math.floor(inCycle / a.duration * a.frames));
        }
        s.node.style.backgroundPosition = (-frame * a.w) + 'px 0px';
        self.dirty = true;
      }
    });
  };

  VP.drawFlares = function () {
    var has = !!(this.flareList && this.flareList.length && !this.isFlat());
    if (!has && !this.flaresShown) return;
    var c = this.flareCanvas.getContext('2d');
    c.clearRect(0, 0, this.flareCanvas.width, this.flareCanvas.height);
    this.flaresShown = has;
    this.flareCanvas.style.display = has ? 'block' : 'none';
    if (!has) return;
    var dpr = window.devicePixelRatio || 1, W = this.width, H = this.height_;
    c.save(); c.scale(dpr, dpr); c.globalCompositeOperation = 'lighter';
    var self = this;
    this.flareList.forEach(function (f) {
      var p = self.screenOf({ pan: f.pan, tilt: f.tilt });
      if (!p || p.x < -W * 0.2 || p.x > W * 1.2 || p.y < -H * 0.2 || p.y > H * 1.2) return;
      var cx = W / 2, cy = H / 2, size = Math.min(W, H) * 0.08 * f.scale;
      var dist = Math.hypot(p.x - cx, p.y - cy) / Math.hypot(cx, cy);
      var strength = clamp(1 - dist, 0, 1) * f.brightening;
      var glow = function (x, y, r, col, alpha) {
        var g = c.createRadialGradient(x, y, 0, x, y, r);
        g.addColorStop(0, 'rgba(' + col + ',' + alpha + ')'); g.addColorStop(1, 'rgba(' + col + ',0)');
        c.fillStyle = g; c.beginPath(); c.arc(x, y, r, 0, 2 * Math.PI); c.fill();
      };
      glow(p.x, p.y, size * 3, '255,250,230', 0.9 * strength + 0.1);
      var colours = ['255,200,120', '120,200,255', '200,255,160', '255,140,200', '255,255,180', '160,160,255', '255,180,120'];
      var ghosts = 3 + f.type;
      for (var i = 1; i <= ghosts; i++) {
        var k = 1 - i * 2 / ghosts;
        glow(cx + (p.x - cx) * k, cy + (p.y - cy) * k, size * (0.3 + 0.5 * ((i * 37) % 10) / 10), colours[(i + f.type) % colours.length], 0.25 * strength);
      }
    });
    c.restore();
  };

  // ---------------------------------------------------------------------------
  // Elements: buttons, toolbar, text boxes, compass and radar, gallery strip,
  // map and context menu, all built from the controls file.

  // Sprite sheets: the viewer draws its own icons, so an export needs no
  // picture files for its buttons and compass.

  var sheets = null;
  function spriteSheets() {
    if (sheets) return sheets;
    var skin = document.createElement('canvas');
    skin.width = 256; skin.height = 512;
    var c = skin.getContext('2d');
    c.fillStyle = '#fff'; c.strokeStyle = '#fff'; c.lineCap = 'round'; c.lineJoin = 'round';
    var cell = function (x, y, draw) { c.save(); c.translate(x, y); c.beginPath(); draw(); c.restore(); };
    var tri = function (pts) { c.moveTo(pts[0], pts[1]); for (var i = 2; i < pts.length; i += 2) c.lineTo(pts[i], pts[i + 1]); c.closePath(); c.fill(); };
    var ring = function (r, w) { c.lineWidth = w; c.arc(32, 32, r, 0, 2 * Math.PI); c.stroke(); };
    cell(0, 0, function () { ring(26, 5); c.beginPath(); c.fillRect(28, 27, 8, 22); c.arc(32, 17, 5, 0, 2 * Math.PI); c.fill(); });
    cell(64, 0, function () { tri([18, 10, 52, 32, 18, 54]); });
    cell(128, 0, function () { c.fillRect(14, 10, 13, 44); c.fillRect(37, 10, 13, 44); });
    cell(192, 0, function () { c.lineWidth = 7; c.moveTo(8, 22); c.lineTo(8, 8); c.lineTo(22, 8); c.moveTo(42, 8); c.lineTo(56, 8); c.lineTo(56, 22); c.moveTo(56, 42); c.lineTo(56, 56); c.lineTo(42, 56); c.moveTo(22, 56); c.lineTo(8, 56); c.lineTo(8, 42); c.stroke(); });
    // Arrow cells in the order of the toolbar's arrow types 1 to 4: up, down, left, right.
    cell(128, 64, function () { tri([32, 8, 56, 48, 8, 48]); });
    cell(0, 64, function () { tri([32, 56, 8, 16, 56, 16]); });
    cell(192, 64, function () { tri([8, 32, 50, 8, 50, 56]); });
    cell(64, 64, function () { tri([56, 32, 14, 8, 14, 56]); });
    cell(0, 128, function () {
      var g = c.createRadialGradient(32, 32, 2, 32, 32, 31);
      g.addColorStop(0, 'rgba(255,255,255,0.9)'); g.addColorStop(1, 'rgba(255,255,255,0)');
      c.fillStyle = g; c.arc(32, 32, 31, 0, 2 * Math.PI); c.fill();
    });
    cell(64, 128, function () { c.lineWidth = 5; c.rect(20, 8, 24, 48); c.stroke(); c.beginPath(); c.arc(32, 48, 3, 0, 2 * Math.PI); c.fill(); });
    cell(128, 128, function () { ring(20, 6); c.beginPath(); c.lineWidth = 6; c.moveTo(23, 28); c.lineTo(41, 28); c.moveTo(46, 44); c.lineTo(58, 56); c.stroke(); });
    cell(192, 128, function () { ring(20, 6); c.beginPath(); c.lineWidth = 6; c.moveTo(23, 28); c.lineTo(41, 28); c.moveTo(32, 19); c.lineTo(32, 37); c.moveTo(46, 44); c.lineTo(58, 56); c.stroke(); });
    cell(0, 192, function () { tri([8, 24, 56, 24, 32, 52]); c.fillRect(8, 8, 48, 7); });
    cell(128, 192, function () { tri([8, 40, 56, 40, 32, 12]); c.fillRect(8, 49, 48, 7); });
    cell(0, 256, function () { tri([8, 24, 20, 24, 36, 10, 36, 54, 20, 40, 8, 40]); c.beginPath(); c.lineWidth = 5; c.moveTo(44, 22); c.lineTo(56, 42); c.moveTo(56, 22); c.lineTo(44, 42); c.stroke(); });
    cell(64, 256, function () { tri([8, 24, 20, 24, 36, 10, 36, 54, 20, 40, 8, 40]); c.beginPath(); c.lineWidth = 4; c.arc(36, 32, 12, -0.9, 0.9); c.stroke(); c.beginPath(); c.arc(36, 32, 20, -0.9, 0.9); c.stroke(); });
    cell(128, 256, function () { ring(22, 5); c.beginPath(); c.arc(32, 32, 9, 0, 2 * Math.PI); c.fill(); });
    cell(192, 256, function () { c.lineWidth = 5; c.rect(6, 18, 52, 28); c.stroke(); c.beginPath(); c.arc(20, 32, 6, 0, 2 * Math.PI); c.arc(44, 32, 6, 0, 2 * Math.PI); c.fill(); });
    cell(128, 320, function () { c.fillRect(6, 10, 22, 18); c.fillRect(36, 10, 22, 18); c.fillRect(6, 36, 22, 18); c.fillRect(36, 36, 22, 18); });
    cell(192, 384, function () { c.lineWidth = 9; c.moveTo(40, 10); c.lineTo(18, 32); c.lineTo(40, 54); c.stroke(); });
    cell(128, 384, function () { c.lineWidth = 9; c.moveTo(24, 10); c.lineTo(46, 32); c.lineTo(24, 54); c.stroke(); });
    cell(64, 448, function () { c.arc(32, 32, 28, 0, 2 * Math.PI); c.fill(); });
    cell(128, 448, function () { c.arc(32, 24, 16, Math.PI, 0); c.lineTo(32, 58); c.closePath(); c.fill(); c.beginPath(); c.fillStyle = 'rgba(0,0,0,1)'; c.globalCompositeOperation = 'destination-out'; c.arc(32, 24, 6, 0, 2 * Math.PI); c.fill(); });

    var compass = document.createElement('canvas');
    compass.width = 512; compass.height = 128;
    var k = compass.getContext('2d');
    k.strokeStyle = '#fff'; k.fillStyle = '#fff';
    k.save(); k.translate(64, 64);                      // dial: ticks and the four letters
    for (var i = 0; i < 36; i++) {
      k.beginPath(); k.lineWidth = i % 9 === 0 ? 4 : 2;
      var r0 = i % 9 === 0 ? 40 : 48;
      k.moveTo(Math.sin(i * 10 * D2R) * r0, -Math.cos(i * 10 * D2R) * r0);
      k.lineTo(Math.sin(i * 10 * D2R) * 56, -Math.cos(i * 10 * D2R) * 56); k.stroke();
    }
    k.font = 'bold 20px sans-serif'; k.textAlign = 'center'; k.textBaseline = 'middle';
    k.fillText('N', 0, -26); k.fillText('S', 0, 26); k.fillText('O', 26, 0); k.fillText('W', -26, 0);
    k.restore();
    k.beginPath(); k.moveTo(192 - 14, 64); k.lineTo(192, 10); k.lineTo(192 + 14, 64); k.closePath();  // needle, in its own cell
    k.translate(0, 0); k.fill();
    k.beginPath(); k.lineWidth = 8; k.arc(320, 64, 58, 0, 2 * Math.PI); k.stroke();             // frame ring
    k.beginPath(); k.fillStyle = 'rgba(0,0,0,0.55)'; k.arc(448, 64, 62, 0, 2 * Math.PI); k.fill();  // disc
    k.clearRect(0, 0, 1, 1);   // drawDial copies the 1 x 1 corner: keep it empty
    sheets = { defaultSkin: skin, defaultCompass: compass };
    return sheets;
  }

  // Splits a skin program into commands with their arguments; colours such as
  // rgba(0,0,0,1) keep their own commas.
  function parseSkin(text) {
    var cmds = [];
    if (typeof text !== 'string') return cmds;
    var depth = 0, name = '', arg = '', args = null;
    for (var i = 0; i < text.length; i++) {
      var ch = text.charAt(i);
      if (depth === 0) {
        if (ch === '(') { depth = 1; args = []; arg = ''; }
        else if (ch === ';') { name = ''; }
        else name += ch;
      } else if (ch === '(') { depth++; arg += ch; }
      else if (ch === ')') {
        depth--;
        if (depth === 0) { args.push(arg.trim()); cmds.push({ op: name.trim(), args: args }); name = ''; }
        else arg += ch;
      } else if (ch === ',' && depth === 1) { args.push(arg.trim()); arg = ''; }
      else arg += ch;
    }
    return cmds;
  }

  function cssOffset(v, size) {
    var s = String(v || '0').trim();
    if (s.charAt(s.length - 1) === '%') return num(s, 0) * size / 100;
    return num(s, 0);
  }

  // The drawing context as a handler of the controls file sees it. Handlers
  // measure with c.canvas.width and height, which they take for CSS pixels;
  // the canvas behind holds device pixels, and its context is scaled by the
  // device pixel ratio, so the handler is shown the canvas's size in CSS
  // pixels. At a ratio of 1 this is the canvas itself.
  function cssView(ctx, w, h) {
    if (ctx.canvas.width === w && ctx.canvas.height === h || typeof Proxy === 'undefined') return ctx;
    var canvas = { width: w, height: h };
    return new Proxy(ctx, {
      get: function (t, k) {
        if (k === 'canvas') return canvas;
        var v = t[k];
        return typeof v === 'function' ? v.bind(t) : v;
      },
      set: function (t, k, v) { t[k] = v; return true; }
    });
  }

  // Draws a skin program into a fresh canvas for a box of w x h CSS pixels;
  // named functions of the actions list come from `actions`.
  function renderSkin(text, w, h, viewer, owner) {
    var cmds = parseSkin(text);
    if (!cmds.length) return null;
    var dpr = window.devicePixelRatio || 1;
    var box = { x: 0, y: 0, w: w, h: h, bw: Math.max(1, Math.round(w)), bh: Math.max(1, Math.round(h)) };
    cmds.forEach(function (c) {
      if (c.op === 'dim' && c.args.length >= 6) {
        box = { x: cssOffset(c.args[0], w), y: cssOffset(c.args[1], h), w: cssOffset(c.args[2], w), h: cssOffset(c.args[3], h),
          bw: clamp(Math.round(num(c.args[4], w)), 1, 4096), bh: clamp(Math.round(num(c.args[5], h)), 1, 4096) };
      }
    });
    var canvas = document.createElement('canvas');
    canvas.width = Math.ceil(box.bw * dpr); canvas.height = Math.ceil(box.bh * dpr);
    canvas.style.cssText = 'position:absolute;pointer-events:none;left:' + box.x + 'px;top:' + box.y + 'px;width:' + box.w + 'px;height:' + box.h + 'px;';
    var ctx = canvas.getContext('2d');
    ctx.scale(dpr, dpr);
    var sh = spriteSheets();
    cmds.forEach(function (c) {
      var a = c.args;
      if (c.op === 'shadow' && a.length >= 4) {
        // Shadows are measured in the canvas's own pixels, which the scale
        // of the context does not reach.
        ctx.shadowBlur = num(a[0], 0) * dpr; ctx.shadowOffsetX = num(a[1], 0) * dpr; ctx.shadowOffsetY = num(a[2], 0) * dpr;
        ctx.shadowColor = a[3];
      } else if (c.op === 'comp') {
        ctx.globalAlpha = clamp(num(a[0], 1), 0, 1);
      } else if (c.op === 'copy' && a.length >= 9) {
        var sheet = sh[a[0]];
        if (!sheet) return;
        var sx = num(a[1], 0), sy = num(a[2], 0), sw = num(a[3], 1), shh = num(a[4], 1);
        var tx = num(a[5], 0), ty = num(a[6], 0), tw = clamp(num(a[7], 1), 0, 4096), th = clamp(num(a[8], 1), 0, 4096);
        var colour = a.length > 9 && a[9] ? a[9] : null;
        var fname = a.length > 10 && a[10] ? a[10] : null;
        var src = sheet, srx = sx, sry = sy, srw = sw, srh = shh;
        if (colour && tw > 0 && th > 0) {
          var tint = document.createElement('canvas');
          tint.width = Math.max(1, Math.ceil(tw * dpr)); tint.height = Math.max(1, Math.ceil(th * dpr));
          var tc = tint.getContext('2d');
          tc.drawImage(sheet, sx, sy, sw, shh, 0, 0, tint.width, tint.height);
          tc.globalCompositeOperation = 'source-in'; tc.fillStyle = colour; tc.fillRect(0, 0, tint.width, tint.height);
          src = tint; srx = 0; sry = 0; srw = tint.width; srh = tint.height;
        }
        ctx.save();
        if (fname) {
          if (colour) ctx.fillStyle = colour;
          viewer.callNamed(fname, owner, [cssView(ctx, box.bw, box.bh)]);
        }
        if (srw > 0 && srh > 0) ctx.drawImage(src, srx, sry, srw, srh, tx, ty, tw, th);
        ctx.restore();
      }
    });
    return canvas;
  }

  function Element(viewer, def, parent) {
    var self = this;
    Object.keys(def).forEach(function (k) { self[k] = def[k]; });
    this.viewer = viewer;
    this.parentBox = parent || null;
    this.visible = def.visible !== false;
    this.state = 'normal';
    ['oninit', 'onclick', 'onscenechanged', 'onshow', 'onmarkerclick'].forEach(function (k) {
      if (k in def) {
        var f = compileSafely(viewer, def[k]);
        if (f) self[k] = f; else delete self[k];
      }
    });
    if (typeof def.radarcontext === 'string') this.radarcontext = compileSafely(viewer, def.radarcontext);
  }
  var EP = Element.prototype;

  // Finds an element or a named object of the viewer by its id.
  EP.get = function (id) { return this.viewer.get(id); };
  // Shows or hides the element.
  EP.setVisible = function (flag) {
    this.visible = !!flag;
    if (this.node) this.node.style.display = this.visible ? '' : 'none';
    if (this.parentBox && this.parentBox.layoutButtons) this.parentBox.layoutButtons();
    if (this.visible) { this.updateSize(); this.updateSkins(); }
    if (this.layoutButtons) this.layoutButtons();
  };
  // Animates numeric properties of the element (time, delay, transition and the callbacks).
  EP.tween = function (params) { this.viewer.addTween(this, params); return this; };
  // Places the element again after xoff or yoff changed.
  EP.updateAlign = function () { this.viewer.placeElement(this); };
  // Applies the element's style with the look of its state.
  EP.updateStyles = function () { this.viewer.styleElement(this); };
  // Redraws the element's skin after its skin members changed.
  EP.updateSkins = function () { this.viewer.skinElement(this); };
  // Lays the element out again after its width or height changed.
  EP.updateSize = function () { this.viewer.sizeElement(this); this.viewer.placeElement(this); if (this.afterResize) this.afterResize(); };

  // The `this` of handlers that belong to no drawn element (the main events,
  // a hotspot's click): an element without a box, carrying the object's keys
  // except those that would hide an element method.
  VP.makeHandlerTarget = function (def) {
    var el = new Element(this, {});
    Object.keys(def || {}).forEach(function (k) { if (typeof EP[k] !== 'function' && k !== 'viewer') el[k] = def[k]; });
    return el;
  };

  VP.register = function (el) {
    if (this.elements.length >= kMaxElements) return el;
    this.elements.push(el);
    if (typeof el.id === 'string' && el.id) this.byId.set(el.id, el);
    return el;
  };

  VP.removeElement = function (el) {
    if (!el) return;
    var i = this.elements.indexOf(el);
    if (i >= 0) this.elements.splice(i, 1);
    if (el.id && this.byId.get(el.id) === el) this.byId.delete(el.id);
    if (el.node && el.node.parentNode) el.node.parentNode.removeChild(el.node);
    if (el.parentBox && el.parentBox.children) {
      var j = el.parentBox.children.indexOf(el);
      if (j >= 0) el.parentBox.children.splice(j, 1);
      el.parentBox.layoutButtons();
    }
    this.tweens = this.tweens.filter(function (t) { return t.target !== el; });
  };

  VP.buildControls = function () {
    var c = this.controls || {}, self = this;
    this.events = this.makeHandlerTarget({});
    if (isObj(c.events)) {
      Object.keys(c.events).forEach(function (k) {
        if (/^on/.test(k)) { var f = compileSafely(self, c.events[k]); if (f) self.events[k] = f; }
      });
    }
    (Array.isArray(c.actions) ? c.actions : []).forEach(function (a) {
      if (isObj(a) && typeof a.id === 'string') {
        var f = compileSafely(self, a.func);
        if (f) self.actions.set(a.id, f);
      }
    });
    if (isObj(c.translate)) this.translations = c.translate;
    if (isObj(c.settings) && typeof c.settings.backgroundcolor === 'string' && /^#[0-9a-f]{6}$/i.test(c.settings.backgroundcolor)) {
      this.background = c.settings.backgroundcolor;
      this.root.style.background = this.background;
    }
    (Array.isArray(c.buttonBox) ? c.buttonBox : []).forEach(function (tb) { if (isObj(tb)) self.buildToolbar(tb); });
    (Array.isArray(c.button) ? c.button : []).forEach(function (b) { if (isObj(b)) self.buildButton(b, null); });
    (Array.isArray(c.orientation) ? c.orientation : []).forEach(function (o) { if (isObj(o)) self.buildOrientation(o, null); });
    if (isObj(c.contextmenu)) this.buildMenu(c.contextmenu);
  };

  VP.buildButton = function (def, toolbar) {
    var self = this, el = new Element(this, def, toolbar);
    var box = document.createElement('div');
    box.className = 'zvElement' + (el.id ? ' zv-' + el.id : '');
    el.node = box;
    box.style.position = 'absolute';
    box.addEventListener('pointerenter', function () { if (el.state !== 'active') { el.state = 'hover'; self.styleElement(el); self.skinElement(el); } });
    box.addEventListener('pointerleave', function () { el.state = 'normal'; self.styleElement(el); self.skinElement(el); self.held = 0; });
    box.addEventListener('pointerdown', function (e) {
      e.stopPropagation();
      el.state = 'active'; self.styleElement(el); self.skinElement(el);
      var type = num(el.type, 0);
      if (!el.id && type >= 1 && type <= 6) { self.held = type; self.touchUser(); }
    });
    box.addEventListener('pointerup', function () { el.state = 'hover'; self.styleElement(el); self.skinElement(el); self.held = 0; });
    box.addEventListener('click', function (e) {
      e.stopPropagation();
      if (typeof el.onclick === 'function') self.guard(el.onclick, el, []);
    });
    (toolbar ? toolbar.node : this.layer).appendChild(box);
    this.register(el);
    if (toolbar) toolbar.children.push(el);
    this.styleElement(el); this.sizeElement(el); this.skinElement(el);
    if (!toolbar) this.placeElement(el);
    box.style.display = el.visible ? '' : 'none';
    return el;
  };

  VP.buildToolbar = function (def) {
    var self = this, tb = new Element(this, def);
    var box = document.createElement('div');
    box.className = 'zvToolbar';
    box.style.position = 'absolute';
    tb.node = box; tb.children = [];
    tb.layoutButtons = function () { self.layoutToolbar(tb); };
    this.layer.appendChild(box);
    this.register(tb);
    this.styleElement(tb); this.sizeElement(tb); this.placeElement(tb);
    var buttons = Array.isArray(def.button) ? def.button.slice(0, 64) : [];
    buttons.forEach(function (b) {
      if (!isObj(b)) return;
      if (b.type === 'compass' || b.type === 'radar') self.buildOrientation(b, tb);
      else self.buildButton(b, tb);
    });
    box.style.display = tb.visible ? '' : 'none';
    if (isObj(def.galleryElement) && Object.keys(def.galleryElement).length) this.buildGallery(def.galleryElement);
    if (isObj(def.mapElement) && Object.keys(def.mapElement).length) this.buildMap(def.mapElement);
    this.layoutToolbar(tb);
    return tb;
  };

  // Lays the toolbar's buttons out in their left, centre and right groups by
  // index; when the bar is too narrow, buttons of the lowest priority give way.
  VP.layoutToolbar = function (tb) {
    var bw = num(tb.buttonwidth, 28), bh = num(tb.buttonheight, 28), sp = num(tb.spacing, 8);
    var W = tb.node.clientWidth || num(tb.width, 500), H = tb.node.clientHeight || num(tb.height, 48);
    var shown = tb.children.filter(function (b) { return b.visible; });
    shown.sort(function (a, b) { return num(a.index, 0) - num(b.index, 0); });
    var groupsOf = function (list) {
      var g = { left: [], center: [], right: [] };
      list.forEach(function (b) { (g[b.align] || g.center).push(b); });
      return g;
    };
    var width = function (n) { return n ? n * bw + (n - 1) * sp : 0; };
    var need = function (g) {
      var outer = function (list) { return list.length ? num(list[0].xoff, 8) + width(list.length) + sp : 0; };
      return outer(g.left) + width(g.center.length) + outer(g.right) + (g.center.length ? 2 * sp : 0);
    };
    var groups = groupsOf(shown), dropped = [];
    while (shown.length && need(groups) > W) {
      var low = shown.reduce(function (m, b) { return num(b.priority, 0) < num(m.priority, 0) ? b : m; }, shown[0]);
      shown.splice(shown.indexOf(low), 1); dropped.push(low);
      groups = groupsOf(shown);
    }
    tb.children.forEach(function (b) { if (b.visible) b.node.style.display = dropped.indexOf(b) >= 0 ? 'none' : ''; });
    var y = (H - bh) / 2;
    var put = function (b, x) { b.node.style.left = Math.round(x) + 'px'; b.node.style.top = Math.round(y) + 'px'; };
    // The outer groups start at their first button's offset from the edge;
    // the centre group is centred, but never over the outer groups.
    var x = groups.left.length ? num(groups.left[0].xoff, 8) : 0;
    groups.left.forEach(function (b) { put(b, x); x += bw + sp; });
    var leftEnd = x;
    var right = groups.right.slice().reverse();
    x = W - bw - (right.length ? num(right[0].xoff, 8) : 0);
    right.forEach(function (b) { put(b, x); x -= bw + sp; });
    var rightStart = x + bw + sp - (right.length ? sp : 0);
    if (!right.length) rightStart = W;
    var cw = width(groups.center.length);
    x = clamp((W - cw) / 2, leftEnd, Math.max(leftEnd, rightStart - sp - cw));
    groups.center.forEach(function (b) { put(b, x + num(b.xoff, 0)); x += bw + sp; });
  };

  VP.elementSize = function (el) {
    if (el.parentBox) return { w: num(el.parentBox.buttonwidth, 28), h: num(el.parentBox.buttonheight, 28) };
    var n = el.node, w = n ? n.offsetWidth : 0, h = n ? n.offsetHeight : 0;
    return { w: w, h: h };
  };

  VP.sizeElement = function (el) {
    if (!el.node) return;
    if (el.parentBox) {
      el.node.style.width = num(el.parentBox.buttonwidth, 28) + 'px';
      el.node.style.height = num(el.parentBox.buttonheight, 28) + 'px';
      return;
    }
    if (el.width !== undefined) el.node.style.width = cssLength(el.width);
    if (el.height !== undefined) el.node.style.height = cssLength(el.height);
  };

  // Places a floating element by its alignment word and offsets; offsets
  // measure inwards from the anchored edges and sideways along a centred axis.
  VP.placeElement = function (el) {
    if (!el.node || el.parentBox) return;
    var W = this.width || this.root.clientWidth, H = this.height_ || this.root.clientHeight;
    var w = el.node.offsetWidth, h = el.node.offsetHeight;
    var xo = num(el.xoff, 0), yo = num(el.yoff, 0), x, y;
    switch (el.align) {
      case 'lefttop': x = xo; y = yo; break;
      case 'left': x = xo; y = (H - h) / 2 + yo; break;
      case 'right': x = W - w - xo; y = (H - h) / 2 + yo; break;
      case 'leftbottom': x = xo; y = H - h - yo; break;
      case 'bottom': x = (W - w) / 2 + xo; y = H - h - yo; break;
      case 'rightbottom': x = W - w - xo; y = H - h - yo; break;
      case 'top': x = (W - w) / 2 + xo; y = yo; break;
      case 'righttop': x = W - w - xo; y = yo; break;
      default: x = (W - w) / 2 + xo; y = (H - h) / 2 + yo; break;
    }
    el.node.style.left = Math.round(x) + 'px';
    el.node.style.top = Math.round(y) + 'px';
  };

  VP.styleElement = function (el) {
    if (!el.node) return;
    var extra = '';
    if (el.parentBox) {
      var tb = el.parentBox;
      extra = (tb.buttonstyle || '') + ';' + (el.state === 'hover' ? tb.buttonstylehover || '' : el.state === 'active' ? (tb.buttonstyleactive || tb.buttonstylehover || '') : '');
    }
    var own = (typeof el.style === 'string' ? el.style : '') + ';' +
      (el.state === 'hover' && el.stylehover ? el.stylehover : '') + (el.state === 'active' && el.styleactive ? el.styleactive : '');
    var keep = { left: el.node.style.left, top: el.node.style.top, width: el.node.style.width, height: el.node.style.height, display: el.node.style.display };
    el.node.style.cssText = 'position:absolute;box-sizing:border-box;pointer-events:auto;' + extra + ';' + own;
    el.node.style.position = 'absolute';
    for (var k in keep) if (keep[k]) el.node.style[k] = keep[k];
    if (el.cursor !== false && (el.onclick || el.type)) el.node.style.cursor = 'pointer';
  };

  VP.skinElement = function (el) {
    if (!el.node || el.kind === 'text') return;
    if (el.kind === 'compass' || el.kind === 'radar') { this.drawOrientation(el, true); return; }
    var text = el.state === 'hover' && el.skinhover ? el.skinhover : el.state === 'active' && el.skinactive ? el.skinactive : el.skin;
    if (el.skinCanvas && el.skinCanvas.parentNode) el.skinCanvas.parentNode.removeChild(el.skinCanvas);
    el.skinCanvas = null;
    if (typeof text !== 'string' || !text) return;
    var sz = this.elementSize(el);
    var cv = renderSkin(text, sz.w || num(el.width, 28), sz.h || num(el.height, 28), this, el);
    if (cv) { el.skinCanvas = cv; el.node.insertBefore(cv, el.node.firstChild); }
  };

  VP.layoutAll = function () {
    var self = this;
    this.elements.forEach(function (el) {
      if (!el.node) return;
      if (el.afterResize) el.afterResize();
      if (el.layoutButtons) el.layoutButtons();
      self.placeElement(el);
    });
  };

  // Text boxes: message boxes and the title. Text is HTML as the export wrote it.
  VP.addTextBox = function (def, fixed) {
    var self = this, el = new Element(this, def);
    el.kind = 'text';
    var box = document.createElement('div');
    box.className = 'zvTextbox';
    el.node = box;
    setTextMarkup(box, typeof def.text === 'string' ? def.text : '');
    this.layer.appendChild(box);
    this.styleElement(el);
    box.style.maxWidth = def.maxwidth ? cssLength(def.maxwidth) : '80%';
    if (!def.onclick && !def.captureMouse) box.style.pointerEvents = 'none';
    if (def.captureMouse) ['pointerdown', 'wheel', 'contextmenu'].forEach(function (n) { box.addEventListener(n, function (e) { e.stopPropagation(); }); });
    box.addEventListener('click', function (e) { e.stopPropagation(); if (typeof el.onclick === 'function') self.guard(el.onclick, el, []); });
    this.register(el);
    this.placeElement(el);
    return el;
  };

  // Compass and radar: a dial, a needle and a frame drawn from their skins,
  // turned by the view's direction against the panorama's heading.
  VP.buildOrientation = function (def, toolbar) {
    var el = new Element(this, def, toolbar);
    el.kind = def.type === 'radar' ? 'radar' : 'compass';
    var box = document.createElement('div');
    box.className = 'zvCompass';
    el.node = box;
    (toolbar ? toolbar.node : this.layer).appendChild(box);
    if (toolbar) toolbar.children.push(el);
    var self = this;
    box.addEventListener('pointerdown', function (e) { e.stopPropagation(); });
    box.addEventListener('pointerenter', function () { el.state = 'hover'; self.styleElement(el); });
    box.addEventListener('pointerleave', function () { el.state = 'normal'; self.styleElement(el); });
    box.addEventListener('click', function (e) { e.stopPropagation(); if (typeof el.onclick === 'function') self.guard(el.onclick, el, []); });
    this.register(el);
    this.styleElement(el); this.sizeElement(el);
    this.placeElement(el);
    this.drawOrientation(el, true);
    box.style.display = el.visible ? '' : 'none';
    this.orientationElements = (this.orientationElements || []).concat([el]);
    return el;
  };

  VP.bearing = function () {
    var loc = this.location();
    return this.view.pan + num(loc.heading, 0) - 180;
  };

  VP.drawOrientation = function (el, rebuild) {
    var sz = this.elementSize(el), w = sz.w || num(el.width, 60), h = sz.h || num(el.height, 60);
    if (!w || !h) return;
    var self = this;
    if (rebuild || !el.layers) {
      el.node.textContent = '';
      el.layers = {};
      var make = function (name, text) {
        var holder = document.createElement('div');
        holder.style.cssText = 'position:absolute;left:0;top:0;width:' + w + 'px;height:' + h + 'px;pointer-events:none;transform-origin:50% 50%;';
        var cv = typeof text === 'string' ? renderSkin(text, w, h, self, el) : null;
        if (cv) holder.appendChild(cv);
        el.node.appendChild(holder);
        el.layers[name] = holder;
        return holder;
      };
      if (el.kind === 'radar') {
        var rc = document.createElement('canvas');
        var dpr = window.devicePixelRatio || 1;
        rc.width = Math.ceil(w * dpr); rc.height = Math.ceil(h * dpr);
        rc.style.cssText = 'position:absolute;left:0;top:0;width:' + w + 'px;height:' + h + 'px;pointer-events:none;';
        el.node.appendChild(rc);
        el.radarCanvas = rc;
        el.radarBox = { w: w, h: h, dpr: dpr };
        make('frame', el.skinframe); make('needle', el.skinneedle);
      } else {
        make('dial', el.skindial); make('needle', el.skinneedle); make('frame', el.skinframe);
      }
    }
    var b = this.bearing();
    if (el.kind === 'radar') {
      // Drawn in CSS pixels on a canvas of device pixels; the cone is
      // filled in the space its handler made the gradient in.
      var rb = el.radarBox, c = el.radarCanvas.getContext('2d'), rad = rb.w / 2 * clamp(num(el.radius, 0.99), 0, 1);
      c.setTransform(1, 0, 0, 1, 0, 0);
      c.clearRect(0, 0, el.radarCanvas.width, el.radarCanvas.height);
      c.save();
      c.setTransform(rb.dpr, 0, 0, rb.dpr, 0, 0);
      if (typeof el.radarcontext === 'function') this.guard(el.radarcontext, el, [cssView(c, rb.w, rb.h)]);
      else { c.fillStyle = 'rgba(255,255,255,0.4)'; c.strokeStyle = '#aaa'; }
      var half = (this.isFlat() ? 45 : this.view.hfov / 2) * D2R, dir = (b - 90) * D2R;
      c.beginPath(); c.moveTo(rb.w / 2, rb.h / 2); c.arc(rb.w / 2, rb.h / 2, rad, dir - half, dir + half); c.closePath(); c.fill(); c.stroke();
      c.restore();
    } else {
      if (el.rotatedial) { el.layers.dial.style.transform = 'rotate(' + (-b).toFixed(2) + 'deg)'; el.layers.needle.style.transform = ''; }
      else el.layers.needle.style.transform = 'rotate(' + (-b).toFixed(2) + 'deg)';
    }
  };

  VP.updateOrientation = function () {
    var self = this;
    (this.orientationElements || []).forEach(function (el) { if (el.visible && el.node && el.node.parentNode) self.drawOrientation(el, false); });
    if (this.mapElement && this.mapElement.visible) this.drawMapRadar(this.mapElement);
  };

  // Thumbnail gallery strip of the export folder's tour.
  VP.buildGallery = function (def) {
    var self = this, el = new Element(this, def);
    var box = document.createElement('div');
    box.className = 'zvGallery';
    el.node = box;
    el.width = '100%';
    this.layer.appendChild(box);
    this.register(el);
    var strip = document.createElement('div');
    strip.style.cssText = 'position:absolute;left:0;right:0;top:0;bottom:0;overflow-x:auto;overflow-y:hidden;white-space:nowrap;pointer-events:auto;';
    box.appendChild(strip);
    el.strip = strip;
    el.refresh = function () {
      strip.textContent = '';
      var g = self.gallery();
      if (!g) return;
      var tw = num(el.thumbnailWidth, 96), th = num(el.thumbnailHeight, 96), pad = num(el.thumbnailPadding, 8);
      g.entries.forEach(function (entry, i) {
        var t = document.createElement('div');
        var sel = i === g.current;
        var base = 'display:inline-block;position:relative;vertical-align:top;overflow:hidden;cursor:pointer;margin:' + pad + 'px ' + (pad / 2) + 'px;width:' + tw + 'px;height:' + th + 'px;';
        t.style.cssText = base + (el.thumbstyle || '') + (sel ? ';outline:2px solid #fff;' + (el.selectionstyle || '') : '');
        var img = document.createElement('img');
        img.src = resolve(self.base, String(entry.thumbnail || ''));
        img.style.cssText = 'width:100%;height:100%;object-fit:cover;display:block;';
        img.onerror = function () { img.style.visibility = 'hidden'; };
        t.appendChild(img);
        if (entry.text) { var cap = document.createElement('div'); cap.textContent = String(entry.text); cap.style.cssText = el.contentstyle || ''; t.appendChild(cap); }
        t.addEventListener('mouseenter', function () { t.style.cssText = base + (el.thumbstylehover || el.thumbstyle || '') + (sel ? ';outline:2px solid #fff;' : ''); });
        t.addEventListener('mouseleave', function () { t.style.cssText = base + (el.thumbstyle || '') + (sel ? ';outline:2px solid #fff;' + (el.selectionstyle || '') : ''); });
        t.addEventListener('click', function (e) { e.stopPropagation(); g.set(i); });
        strip.appendChild(t);
      });
    };
    el.refresh();
    // A strip at the bottom stands above the toolbar.
    el.yoff = num(el.yoff, 0) + (el.align === 'leftbottom' ? 56 : 0);
    this.styleElement(el); this.sizeElement(el); this.placeElement(el);
    box.style.overflow = 'hidden';
    box.style.display = el.visible ? '' : 'none';
    this.galleryElement = el;
    return el;
  };

  // Map panel: the provider the controls file names when it can be reached,
  // else a plain placeholder with the markers, so that exports work offline.
  VP.buildMap = function (def) {
    var self = this, el = new Element(this, def);
    var box = document.createElement('div');
    box.className = 'zvMap';
    el.node = box;
    el.width = el.width || '100%';
    this.layer.appendChild(box);
    this.register(el);
    var content = document.createElement('div');
    content.style.cssText = 'position:absolute;left:0;right:0;top:0;bottom:0;overflow:hidden;background:#d8d4c8;pointer-events:auto;' + (el.contentstyle || '');
    box.appendChild(content);
    el.content = content;
    var overlay = document.createElement('canvas');
    overlay.style.cssText = 'position:absolute;left:0;top:0;width:100%;height:100%;pointer-events:none;';
    content.appendChild(overlay);
    el.overlay = overlay;
    el.markerLayer = document.createElement('div');
    el.markerLayer.style.cssText = 'position:absolute;left:0;top:0;width:100%;height:100%;';
    content.appendChild(el.markerLayer);
    el.provider = 'placeholder';
    el.yoff = num(el.yoff, 0) + (el.align === 'leftbottom' ? 56 : 0);
    // Centres the map on the panorama's position.
    el.center = function () { self.layoutMap(el); };
    el.afterResize = function () { self.layoutMap(el); };
    this.styleElement(el); this.sizeElement(el); this.placeElement(el);
    box.style.overflow = 'hidden';
    box.style.display = el.visible ? '' : 'none';
    this.mapElement = el;
    var online = typeof navigator !== 'undefined' && navigator.onLine && /^https?:$/.test(location.protocol);
    if (online && el.gmapstype === 'osm') this.loadOsm(el);
    else if (online && typeof el.apikey === 'string' && el.apikey) this.loadGoogle(el);
    this.layoutMap(el);
    return el;
  };

  VP.loadOsm = function (el) {
    el.provider = 'osm';
    el.tileLayer = document.createElement('div');
    el.tileLayer.style.cssText = 'position:absolute;left:0;top:0;width:100%;height:100%;';
    el.content.insertBefore(el.tileLayer, el.content.firstChild);
  };

  // The provider's map, when its script can be loaded; until then, and when
  // it cannot, the placeholder stays.
  VP.loadGoogle = function (el) {
    var self = this, s = document.createElement('script');
    s.src = 'https://maps.googleapis.com/maps/api/js?key=' + encodeURIComponent(el.apikey);
    s.onload = function () {
      try {
        var g = window.google && window.google.maps, loc = self.location();
        if (!g || !isFinite(loc.lat) || !isFinite(loc.lon)) return;
        var holder = document.createElement('div');
        holder.style.cssText = 'position:absolute;left:0;top:0;width:100%;height:100%;';
        el.content.insertBefore(holder, el.content.firstChild);
        el.gmap = new g.Map(holder, { center: { lat: loc.lat, lng: loc.lon }, zoom: clamp(Math.floor(num(el.zoom, 14)), 1, 21),
          mapTypeId: el.gmapstype || 'hybrid', zoomControl: el.zoomcontrols !== false, mapTypeControl: el.typecontrols === true, streetViewControl: false });
        // The marker's look is read from its description as data (the
        // picture's address, its size and anchor); nothing of it is run.
        var icon = function (text) {
          var t = String(text || ''), url = /url\s*:\s*'([^'\\]*)'/.exec(t);
          if (!url || !safeAddress(url[1], true)) return undefined;
          var size = /Size\(\s*(\d+)\s*,\s*(\d+)\s*\)/.exec(t), anchor = /Point\(\s*(\d+)\s*,\s*(\d+)\s*\)/.exec(t);
          var look = { url: url[1] };
          if (size) look.scaledSize = new g.Size(+size[1], +size[2]);
          if (anchor) look.anchor = new g.Point(+anchor[1], +anchor[2]);
          return look;
        };
        var m = new g.Marker({ position: { lat: loc.lat, lng: loc.lon }, map: el.gmap, icon: icon(el.gmarkeractive) });
        m.addListener('click', function () { if (typeof el.onmarkerclick === 'function') self.guard(el.onmarkerclick, el, []); });
        el.provider = 'google';
        el.markerLayer.style.display = 'none';
        self.layoutMap(el);
      } catch (e) { self.reportError('map', e); }
    };
    s.onerror = function () { if (s.parentNode) s.parentNode.removeChild(s); };
    document.head.appendChild(s);
  };

  // Places the markers of the panorama (active) and of the gallery's other
  // panoramas with a location, on the map's Mercator scale around the panorama.
  VP.placeMarkers = function (el, W, H) {
    var self = this, loc = this.location(), layer = el.markerLayer;
    layer.textContent = '';
    var z = clamp(Math.floor(num(el.zoom, 14)), 1, 19), scale = 256 * Math.pow(2, z);
    var merc = function (lat, lon) {
      var la = clamp(lat, -85, 85) * D2R;
      return [(lon + 180) / 360 * scale, (1 - Math.log(Math.tan(la) + 1 / Math.cos(la)) / Math.PI) / 2 * scale];
    };
    var here = isFinite(loc.lat) && isFinite(loc.lon) ? merc(loc.lat, loc.lon) : null;
    var add = function (x, y, active, onclick) {
      var img = document.createElement('img');
      img.style.cssText = 'position:absolute;width:30px;height:48px;margin-left:-15px;margin-top:-42px;cursor:pointer;pointer-events:auto;left:' + Math.round(x) + 'px;top:' + Math.round(y) + 'px;';
      img.src = resolve(self.base, active ? 'dud_marker_lima.png' : 'dud_marker_redorange.png');
      img.className = active ? 'zvMarker zvMarkerActive' : 'zvMarker';
      img.onerror = function () { img.style.display = 'none'; };
      img.addEventListener('click', function (e) { e.stopPropagation(); onclick(); });
      layer.appendChild(img);
    };
    var markerClick = function () { if (typeof el.onmarkerclick === 'function') self.guard(el.onmarkerclick, el, []); };
    add(W / 2, H / 2, true, markerClick);
    var g = this.gallery();
    if (!g || !here) return;
    g.entries.forEach(function (entry, i) {
      if (i === g.current || !isObj(entry.location) || !isFinite(entry.location.lat) || !isFinite(entry.location.lon)) return;
      var p = merc(entry.location.lat, entry.location.lon);
      add(W / 2 + p[0] - here[0], H / 2 + p[1] - here[1], false, function () { markerClick(); g.set(i); });
    });
  };

  VP.layoutMap = function (el) {
    var loc = this.location(), W = el.node.clientWidth, H = el.node.clientHeight;
    this.placeMarkers(el, W, H);
    if (el.gmap && window.google) { try { window.google.maps.event.trigger(el.gmap, 'resize'); el.gmap.setCenter({ lat: loc.lat, lng: loc.lon }); } catch (e) { /* the map keeps its place */ } }
    var dpr = window.devicePixelRatio || 1;
    el.overlay.width = Math.max(1, Math.round(W * dpr)); el.overlay.height = Math.max(1, Math.round(H * dpr));
    el.overlayBox = { w: W, h: H, dpr: dpr };
    if (el.provider === 'osm' && el.tileLayer && isFinite(loc.lat) && isFinite(loc.lon)) {
      var z = clamp(Math.floor(num(el.zoom, 14)), 1, 19), n = Math.pow(2, z);
      var fx = (loc.lon + 180) / 360 * n, la = loc.lat * D2R;
      var fy = (1 - Math.log(Math.tan(la) + 1 / Math.cos(la)) / Math.PI) / 2 * n;
      el.tileLayer.textContent = '';
      for (var dy = -2; dy <= 2; dy++) {
        for (var dx = -3; dx <= 3; dx++) {
          var tx = Math.floor(fx) + dx, ty = Math.floor(fy) + dy;
          if (ty < 0 || ty >= n) continue;
          var img = document.createElement('img');
          img.src = 'https://tile.openstreetmap.org/' + z + '/' + (((tx % n) + n) % n) + '/' + ty + '.png';
          img.style.cssText = 'position:absolute;width:256px;height:256px;left:' + Math.round(W / 2 + (tx - fx) * 256) + 'px;top:' + Math.round(H / 2 + (ty - fy) * 256) + 'px;';
          el.tileLayer.appendChild(img);
        }
      }
    }
    this.drawMapRadar(el);
  };

  VP.drawMapRadar = function (el) {
    if (!el.overlay) return;
    // Drawn in CSS pixels on a canvas of device pixels.
    var c = el.overlay.getContext('2d'), box = el.overlayBox || { w: el.overlay.width, h: el.overlay.height, dpr: 1 };
    var W = box.w, H = box.h;
    c.setTransform(1, 0, 0, 1, 0, 0); c.clearRect(0, 0, el.overlay.width, el.overlay.height);
    c.setTransform(box.dpr, 0, 0, box.dpr, 0, 0);
    if (el.provider === 'placeholder') {
      c.strokeStyle = 'rgba(120,120,110,0.5)'; c.lineWidth = 1;
      // Lines of one CSS pixel on the middle of a pixel stay sharp at any ratio.
      for (var x = 0.5; x < W; x += 32) { c.beginPath(); c.moveTo(x, 0); c.lineTo(x, H); c.stroke(); }
      for (var y = 0.5; y < H; y += 32) { c.beginPath(); c.moveTo(0, y); c.lineTo(W, y); c.stroke(); }
    }
    if (!isObj(el.radar)) return;
    // The radar's handler sees a canvas of the radar's size, centred on the
    // map; the cone is filled in that same space, where its gradient was
    // made, so the gradient's centre is the cone's.
    var size = num(el.radar.width, 256), r = size / 2 * clamp(num(el.radar.radius, 0.99), 0, 1);
    c.save(); c.translate(W / 2 - size / 2, H / 2 - size / 2);
    if (!el.radarFn && typeof el.radar.radarcontext === 'string') el.radarFn = compileSafely(this, el.radar.radarcontext) || function () {};
    if (el.radarFn) this.guard(el.radarFn, el.radar, [cssView(c, size, size)]);
    var half = this.view.hfov / 2 * D2R, dir = (this.bearing() - 90) * D2R;
    c.beginPath(); c.moveTo(size / 2, size / 2); c.arc(size / 2, size / 2, r, dir - half, dir + half); c.closePath(); c.fill(); c.stroke();
    c.restore();
  };

  // Context menu: entries from the controls file, captions translated.
  VP.buildMenu = function (def) {
    var self = this, menu = new Element(this, def);
    menu.kind = 'menu';
    var box = document.createElement('div');
    box.className = 'zvMenu';
    box.style.cssText = 'position:absolute;display:none;z-index:40;pointer-events:auto;padding:4px 0;font:13px Arial,Helvetica,sans-serif;color:#000;min-width:150px;' + (def.style || '');
    menu.node = box;
    menu.items = (Array.isArray(def.items) ? def.items.slice(0, 64) : []).filter(isObj).map(function (it) {
      var item = new Element(self, it);
      item.caption = typeof it.caption === 'string' ? it.caption : '';
      item.visible = it.visible !== false;
      return item;
    });
    // The entry of the menu with this id.
    menu.getItem = function (id) { for (var i = 0; i < menu.items.length; i++) if (menu.items[i].id === id) return menu.items[i]; return null; };
    // Draws the entries again after handlers changed them.
    menu.update = function () {
      box.textContent = '';
      var lastSep = true;
      menu.items.forEach(function (item) {
        if (!item.visible) return;
        if (item.caption === '-') {
          if (lastSep) return;
          var hr = document.createElement('div'); hr.style.cssText = 'height:1px;margin:4px 6px;background:rgba(0,0,0,0.25);';
          box.appendChild(hr); lastSep = true; return;
        }
        var row = document.createElement('div');
        row.className = 'zvMenuItem';
        row.textContent = captionText(item.caption);
        row.style.cssText = 'padding:4px 14px;cursor:pointer;white-space:nowrap;';
        row.addEventListener('mouseenter', function () { row.style.background = 'rgba(0,0,0,0.12)'; });
        row.addEventListener('mouseleave', function () { row.style.background = ''; });
        row.addEventListener('click', function (e) { e.stopPropagation(); self.hideMenu(); if (typeof item.onclick === 'function') self.guard(item.onclick, item, []); });
        box.appendChild(row);
        lastSep = false;
      });
      if (lastSep && box.lastChild) box.removeChild(box.lastChild);
    };
    this.layer.appendChild(box);
    this.register(menu);
    this.menu = menu;
    menu.items.forEach(function (item) { if (typeof item.oninit === 'function') self.guard(item.oninit, item, []); });
    box.addEventListener('contextmenu', function (e) { e.preventDefault(); e.stopPropagation(); });
    box.addEventListener('pointerdown', function (e) { e.stopPropagation(); });
  };

  VP.showMenu = function (e) {
    if (!this.menu) return;
    e.preventDefault();
    var m = this.menu, r = this.root.getBoundingClientRect();
    if (typeof m.onshow === 'function') this.guard(m.onshow, m, []); else m.update();
    m.node.style.display = 'block';
    m.node.style.left = Math.min(e.clientX - r.left, this.width - m.node.offsetWidth - 2) + 'px';
    m.node.style.top = Math.min(e.clientY - r.top, this.height_ - m.node.offsetHeight - 2) + 'px';
  };
  VP.hideMenu = function () { if (this.menu) this.menu.node.style.display = 'none'; };

  // ---------------------------------------------------------------------------
  // Handlers' API: what the handlers of the parameter and controls files call.

  // Runs a named function of the actions list; an unknown name does nothing.
  VP.action = function (name) {
    var f = this.actions.get(name);
    if (!f) return undefined;
    return this.guard(f, this.events || this, Array.prototype.slice.call(arguments, 1));
  };

  VP.callNamed = function (name, owner, args) {
    var f = this.actions.get(name);
    if (f) this.guard(f, owner || this.events, args);
  };

  // Finds an element, or one of the named objects: "globalData", "localData", "gAudio", "lAudio".
  VP.get = function (id) {
    if (id === 'globalData') return this.globalData || false;
    if (id === 'localData') return this.localData || false;
    if (id === 'gAudio' || id === 'lAudio') return this.audios.get(id) || false;
    return this.byId.get(id) || false;
  };

  // Adds a text box (a message box) from an element object.
  VP.add = function (kind, def) {
    if (kind !== 'textbox' || !isObj(def) && !(def instanceof Element)) return false;
    var plain = {};
    Object.keys(def).forEach(function (k) { if (k !== 'viewer') plain[k] = def[k]; });
    if (plain.id && this.byId.get(plain.id)) this.remove(plain.id);
    return this.addTextBox(plain, false);
  };

  // Removes the element with this id.
  VP.remove = function (id) {
    var el = this.byId.get(id);
    if (el) this.removeElement(el);
    return !!el;
  };

  // The gallery of the export folder (length, set, next, previous), or false.
  VP.gallery = function () {
    var list = this.galleryList;
    if (!list || !list.length) return false;
    var self = this, cur = 0;
    var name = this.paramFile.split('/').pop();
    for (var i = 0; i < list.length; i++) if (list[i].href === name) { cur = i; break; }
    return {
      length: list.length, entries: list, current: cur,
      // Shows the panorama at this position of the gallery.
      set: function (pos) {
        pos = Math.floor(num(pos, cur));
        if (pos < 0 || pos >= list.length || pos === cur) return;
        self.changeScene(list[pos].href);
        setTimeout(function () { if (self.galleryElement) self.galleryElement.refresh(); }, 0);
      },
      // Position of the next panorama (the first after the last).
      next: function () { return (cur + 1) % list.length; },
      // Position of the previous panorama (the last before the first).
      previous: function () { return (cur - 1 + list.length) % list.length; }
    };
  };

  // The map element, or false when the export has none.
  VP.map = function () { return this.mapElement || false; };

  // The hotspots of the current panorama (an array).
  VP.hotspots = function () { return (this.hotspotList || []).map(function (s) { return s.def; }); };

  // Shows or hides the hotspots.
  VP.toggleHotspots = function () {
    this.hotspotsVisible = !this.hotspotsVisible;
    this.spotLayer.style.display = this.hotspotsVisible ? 'block' : 'none';
    this.dirty = true;
    return this.hotspotsVisible;
  };

  // Whether auto-play runs.
  VP.isPlaying = function () { return this.autoplay.on; };
  // Starts auto-play.
  VP.startAutoPlay = function () {
    if (this.autoplay.on) return;
    this.autoplay.on = true; this.autoplay.enabled = true;
    this.fire('onplay');
  };
  // Stops auto-play until it is started again.
  VP.stopAutoPlay = function () {
    this.autoplay.enabled = false;
    if (!this.autoplay.on) return;
    this.autoplay.on = false; this.autoplay.idleSince = now();
    this.fire('onstop');
  };

  // Whether the split-screen VR mode is on.
  VP.isVRModeEnabled = function () { return this.vrMode; };
  // Shows the view twice side by side for a headset.
  VP.enterVRMode = function () {
    if (this.vrMode || this.isFlat()) return;
    this.vrMode = true; this.dirty = true;
    this.fire('onentervrmode');
  };
  // Leaves VR mode.
  VP.exitVRMode = function () {
    if (!this.vrMode) return;
    this.vrMode = false; this.dirty = true;
    this.fire('onexitvrmode');
  };

  // Looks for a motion sensor; reports through the main event ongyroscopeavailable.
  VP.checkForGyroscope = function () {
    var self = this;
    var done = function (available) {
      window.removeEventListener('deviceorientation', probe);
      if (self.gyroChecked) return;
      self.gyroChecked = true;
      self.gyro.available = available;
      self.fire('ongyroscopeavailable', available);
    };
    var probe = function (e) { done(e && e.alpha !== null && e.alpha !== undefined); };
    if (typeof DeviceOrientationEvent === 'undefined') { setTimeout(function () { done(false); }, 0); return; }
    window.addEventListener('deviceorientation', probe);
    setTimeout(function () { done(false); }, 1000);
  };
  // Switches control of the view by the motion sensor on or off; returns the new state.
  VP.enableGyroscope = function (flag) {
    var self = this;
    flag = !!flag && this.gyro.available;
    if (flag === this.gyro.enabled) return flag;
    this.gyro.enabled = flag;
    if (flag) {
      this.gyro.listener = function (e) {
        if (e.alpha === null) return;
        if (self.gyro.offset === null) self.gyro.offset = self.view.pan + e.alpha;
        self.view.pan = self.gyro.offset - e.alpha;
        self.view.tilt = clamp(90 - e.beta, -90, 90);
        self.clampView(); self.dirty = true;
      };
      window.addEventListener('deviceorientation', this.gyro.listener);
    } else {
      window.removeEventListener('deviceorientation', this.gyro.listener);
      this.gyro.offset = null;
    }
    this.fire('ongyroscopetoggle', flag);
    return flag;
  };
  // Whether the motion sensor steers the view.
  VP.gyroscopeEnabled = function () { return this.gyro.enabled; };

  // Whether the browser can show the viewer full screen.
  VP.fullscreenSupported = function () { return !!(document.fullscreenEnabled || document.webkitFullscreenEnabled); };
  // Enters or leaves full screen.
  VP.toggleFullscreen = function () {
    var d = document, self = this;
    var p;
    if (d.fullscreenElement || d.webkitFullscreenElement) p = (d.exitFullscreen || d.webkitExitFullscreen).call(d);
    else if (this.root.requestFullscreen) p = this.root.requestFullscreen();
    else if (this.root.webkitRequestFullscreen) p = this.root.webkitRequestFullscreen();
    if (p && p.catch) p.catch(function () { self.notice('Vollbild ist nicht möglich.'); });
  };

  // The current view: pan, tilt and horizontal field of view in degrees.
  VP.getView = function () { return { pan: this.view.pan, tilt: this.view.tilt, hfov: this.view.hfov }; };
  // Sets the view at once (within the panorama's limits).
  VP.setView = function (pan, tilt, hfov) {
    var v = this.view;
    v.pan = num(pan, v.pan); v.tilt = num(tilt, v.tilt); v.hfov = num(hfov, v.hfov);
    this.clampView(); this.dirty = true;
  };
  // Swings the view to pan, tilt, hfov in the given seconds after a delay, with an easing; the flag ends a lock() at the end.
  VP.panTo = function (pan, tilt, hfov, seconds, delay, transition, unlock) {
    var self = this, v = this.view;
    var target = { pan: num(pan, v.pan), tilt: num(tilt, v.tilt), hfov: num(hfov, v.hfov) };
    var proxy = { pan: 0, tilt: 0, hfov: 0 };
    var startPan;
    this.tweens = this.tweens.filter(function (t) { return !t.isPan; });
    this.addTween(proxy, {
      time: num(seconds, 1), delay: num(delay, 0), transition: transition,
      pan: 1, tilt: 1, hfov: 1,
      onInit: function () {
        startPan = v.pan;
        var dp = target.pan - startPan;
        if (!self.isFlat() && self.limits().full360) { dp = ((dp % 360) + 540) % 360 - 180; }
        proxy.from = { pan: startPan, tilt: v.tilt, hfov: v.hfov, dp: dp };
      },
      onUpdate: function () {
        var f = proxy.from; if (!f) return;
        v.pan = f.pan + f.dp * proxy.pan;
        v.tilt = f.tilt + (target.tilt - f.tilt) * proxy.tilt;
        v.hfov = f.hfov + (target.hfov - f.hfov) * proxy.hfov;
        self.clampView(); self.dirty = true;
      },
      onComplete: function () { if (unlock) self.locked = false; }
    });
    this.tweens[this.tweens.length - 1].isPan = true;
  };
  // Holds user input until a panTo with its flag set ends.
  VP.lock = function () { this.locked = true; };

  // The panorama's location (lat, lon, heading...); heading 0 when unknown.
  VP.location = function () {
    var loc = this.scene && isObj(this.scene.node.location) ? this.scene.node.location : {};
    var out = { heading: 0 };
    Object.keys(loc).forEach(function (k) { out[k] = loc[k]; });
    return out;
  };

  // The little-planet blend of the projection: 0 normal, 1 little planet.
  VP.fisheyeDistortion = function () { return this.fisheye; };
  // Sets the little-planet blend (0 to 1).
  VP.setFisheyeDistortion = function (d) {
    this.fisheye = clamp(num(d, 0), 0, 1);
    this.clampView(); this.dirty = true;
  };
  // Whether the panorama covers the full sphere (360 x 180 degrees).
  VP.fullEquirectangular = function () {
    if (this.isFlat() || !this.scene || !this.scene.image) return false;
    var L = this.limits();
    return L.full360 && L.fullVertical;
  };
  // 0 for a panorama, 1 for a flat zoom image.
  VP.panoType = function () { return this.isFlat() ? 1 : 0; };
  // The viewer's height in pixels.
  VP.height = function () { return this.root.clientHeight; };
  // Translates a text through the controls file's table for the browser's language.
  VP.tr = function (text) {
    var lang = (typeof navigator !== 'undefined' && (navigator.language || '') || '').substring(0, 2).toLowerCase();
    var table = this.translations[lang];
    return isObj(table) && typeof table[text] === 'string' ? table[text] : text;
  };

  // Shows the viewer's own about box, or closes it when it is shown; a click
  // on the box closes it too. It names the viewer and links nowhere.
  VP.showAbout = function () {
    if (this.remove('zvAbout')) return;
    var lang = (typeof navigator !== 'undefined' && (navigator.language || '') || '').substring(0, 2).toLowerCase();
    var line = lang === 'de' ? 'Panorama-Viewer der Web-Exporte von Zentrel' : 'The panorama viewer of Zentrel web exports';
    this.addTextBox({
      id: 'zvAbout', align: 'center', xoff: 0, yoff: 0, captureMouse: true,
      text: '<b>zentrelViewer ' + kVersion + '</b><br>' + line,
      style: 'padding: 12px 18px; background: rgba(255,255,255,0.92); color: #222; font: 14px/1.5 sans-serif; ' +
        'text-align: center; border-radius: 4px; box-shadow: 3px 3px 8px rgba(0,0,0,0.5);',
      onclick: "function(){ this.viewer.remove('zvAbout'); }"
    }, false);
  };

  // ---------------------------------------------------------------------------
  // Entry point of the page.

  var instances = [];
  return {
    version: kVersion,
    // Inserts a viewer into the element with this id, showing the parameter file.
    insert: function (id, paramFile, options) {
      try {
        var container = typeof id === 'string' ? document.getElementById(id) : id;
        if (!container) return null;
        var v = new Viewer(container, String(paramFile || ''), options);
        instances.push(v);
        v.whenReady = v.start().catch(function (e) { v.reportError('start', e); return v; });
        return v;
      } catch (e) {
        if (typeof console !== 'undefined') console.warn('zentrelViewer: ' + (e && e.message));
        return null;
      }
    },
    // The viewers of this page, in the order inserted.
    instances: instances
  };
})();
