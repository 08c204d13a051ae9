'use strict';
// Writes small web exports the way the export library writes them: the page,
// the parameter file, the controls file with its embedded handlers for a
// toolbar design and a set of settings, and the folder's gallery file. The
// viewer's tests use these files instead of a real export, so that they do
// not depend on the library being built. Handler and skin texts are the
// library's own, character for character.

const fs = require('fs');
const path = require('path');

// --- file framing ------------------------------------------------------------

// JSON text as the library's JSON writer lays it out: keys in order,
// indented by four spaces or compact, an empty object or array indented
// open ("{\n    }"), whole numbers without a fraction and other numbers in
// their shortest form with a two-digit exponent below 1e-4 ("1e-05").
function numberText(d) {
  if (!isFinite(d)) return 'null';
  if (Number.isInteger(d) && Math.abs(d) < 1e21) return String(d);
  const [digits, exp] = d.toExponential().split('e');
  const e = Number(exp), n = digits.replace(/[-.]/g, '').length;
  if (e < -4 || e >= n) return digits + 'e' + (e < 0 ? '-' : '+') + String(Math.abs(e)).padStart(2, '0');
  return String(d);
}

function jsonText(v, indent, compact) {
  if (v === null || v === undefined) return 'null';
  if (typeof v === 'boolean') return v ? 'true' : 'false';
  if (typeof v === 'number') return numberText(v);
  if (typeof v === 'string') return JSON.stringify(v);
  const inner = ' '.repeat(4 * (indent + 1)), close = compact ? '' : ' '.repeat(4 * indent);
  const items = Array.isArray(v) ? v.map((x) => jsonText(x, indent + 1, compact))
    : Object.keys(v).sort().map((k) => JSON.stringify(k) + (compact ? ':' : ': ') + jsonText(v[k], indent + 1, compact));
  const [open, end] = Array.isArray(v) ? ['[', ']'] : ['{', '}'];
  if (compact) return open + items.join(',') + end;
  return open + '\n' + items.map((t) => inner + t + (',\n')).join('').replace(/,\n$/, '\n') + close + end;
}

function memberText(key, value, tab) {
  let t = jsonText({ [key]: value }, 0, key === 'image');
  t = t.substring(t.indexOf('{') + 1, t.lastIndexOf('}')).trim();
  return tab ? '\t' + t.replace(/\n/g, '\n\t') : t;
}

function membersText(obj, keys, tab) {
  let out = '';
  keys.forEach((k, i) => {
    const last = i === keys.length - 1;
    if (k === 'node') {
      const node = obj.node || {};
      out += '"node": {\n' + membersText(node, Object.keys(node).sort(), true) + (last ? '}\n' : '},\n');
    } else out += memberText(k, obj[k], tab) + (last ? '\n' : ',\n');
  });
  return out;
}

function configText(obj) {
  return 'ZentrelViewerParams = {\n"zentrelViewer": {\n' + membersText(obj, Object.keys(obj).sort(), false) + '}\n}';
}

function galleryText(list) {
  return 'ZentrelViewerParams = {\n"zentrelViewer":\n' + jsonText({ gallery: list }, 0, false) + '\n\n}';
}

// --- skins -------------------------------------------------------------------

// One template per toolbar design over a 64-pixel icon cell of "defaultSkin".
const cellCopy = (c, p) => `copy(defaultSkin,${c},${p});`;
const glow = (c, p) => 'shadow(3,0,0,rgba(0,0,0,1));' + cellCopy(c, p);
const drop = (c, p) => 'shadow(3,2,2,rgba(0,0,0,1));' + cellCopy(c, p);
const emboss = (c, p) => 'shadow(1,0,-1,rgba(255,255,255,0.3));' + cellCopy(c, p);
const hoverDisc = 'dim(-10px,-10px,48px,48px,48,48);comp(0.5);copy(defaultSkin,0,128,64,64,0,0,48,48);comp(1.0);';
const pressDisc = 'dim(-10px,-10px,48px,48px,48,48);comp(0.9);copy(defaultSkin,0,128,64,64,0,0,48,48);comp(1.0);';

function skinTemplate(design, c) {
  switch (design) {
    case 0: return { skin: glow(c, '64,64,0,0,28,28'), hover: '', active: '' };
    case 1: return { skin: drop(c, '64,64,0,0,28,28') + glow(c, '64,64,0,0,28,28'), hover: '', active: glow(c, '64,64,1,1,28,28') };
    case 2: case 3: return { skin: emboss(c, '64,64,5,2,24,24,#444'), hover: '', active: emboss(c, '64,64,6,3,24,24,#333') };
    case 4: return { skin: glow(c, '64,64,5,5,24,24') + glow(c, '64,64,5,5,24,24'), hover: '', active: glow(c, '64,64,5,5,24,24') };
    case 5: return { skin: emboss(c, '64,64,5,2,24,24'), hover: '', active: emboss(c, '64,64,6,3,24,24') };
    case 6: return { skin: cellCopy(c, '64,64,5,5,24,24'), hover: '', active: '' };
    default: return { skin: glow(c, '64,64,0,0,28,28'), hover: hoverDisc + glow(c, '64,64,10,10,28,28'), active: pressDisc + glow(c, '64,64,10,10,28,28') };
  }
}

const dropSemicolon = (t) => (t.endsWith(';') ? t.slice(0, -1) : t);

// v: { openEnd: 'always' | 'design7', openEndSkinOnly, singleLayer4 }
function setButtonSkins(b, design, cell, v) {
  v = v || {};
  if (design < 0 || design > 7) return;
  const s = skinTemplate(design, cell);
  if (design === 4 && v.singleLayer4) s.skin = s.active;
  if (v.openEnd === 'always' || (v.openEnd === 'design7' && design === 7)) {
    s.skin = dropSemicolon(s.skin);
    if (!v.openEndSkinOnly) { s.hover = dropSemicolon(s.hover); s.active = dropSemicolon(s.active); }
  }
  b.skin = s.skin;
  if (s.hover) b.skinhover = s.hover;
  if (s.active) b.skinactive = s.active;
}

// --- toolbar buttons ------------------------------------------------------------

function place(b, id, align, index, priority) {
  Object.assign(b, { id, align, xoff: align === 'center' ? 0 : 8, yoff: 0, index, priority });
  return b;
}

function galleryNavButton(design, next, index) {
  const b = place({}, next ? 'navRightButton' : 'navLeftButton', next ? 'right' : 'left', index, 2);
  b.visible = false;
  b.onclick = next ? 'function(){ var g = this.viewer.gallery(); if (!!g){ g.set(g.next());}}' : 'function(){ var g = this.viewer.gallery(); if (!!g){ g.set(g.previous());}}';
  b.oninit = 'function(){ var g = this.viewer.gallery(); if ((!!g) && g.length>1){ this.setVisible(true); } }';
  setButtonSkins(b, design, next ? '128,384' : '192,384');
  return b;
}

function hideTBButton(design, st) {
  const b = place({}, 'hideTbButton', 'left', 1, 3);
  if (design === 0) {
    b.oninit = st.ShowToolbar ? 'function(){ this.allowClick = true; }' : 'function(){ this.allowClick = false; }';
    b.onclick = 'function(){ if (!this.allowClick) return; this.allowClick = false;' +
      " var tb = this.get('toolbar'); tb.style = 'transform-origin: 50% 100% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateX( 90deg ); background: rgba(0,0,0,0.5); transition: transform 500ms;', tb.updateStyles(); tb.tween({'delay': 0.5, 'time': 0.01, 'onComplete': function(a){ a.setVisible(false); a.get('showTbButton').allowClick = true; } }); var tbb = this.get('showTbButton');  tbb.setVisible(true); tbb.style ='transform-origin: 50% 100% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateX( 90deg ); transition: transform 500ms;'; tbb.updateStyles();  tbb.tween({'delay': 0.01, 'time': 0.01, 'onComplete': function(a){ a.style ='transform-origin: 50% 100% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateX( 0deg ); transition: transform 500ms;'; a.updateStyles(); } });" +
      (st.AddGallery ? "var btn = this.get('galleryBtnPrev'); if (btn&&this.viewer.hasGallery){ btn.style = 'transform-origin: -30% 50% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateY( 90deg ); transition: transform 500ms;'; btn.updateStyles(); btn.tween({ 'delay': 0.5, 'time' : 0.01, 'onComplete' : function(a){ a.setVisible(false); } }); }" +
        "var btn = this.get('galleryBtnNext'); if (btn&&this.viewer.hasGallery){ btn.style = 'transform-origin: 130% 50% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateY( 90deg ); transition: transform 500ms;'; btn.updateStyles(); btn.tween({ 'delay': 0.5, 'time' : 0.01, 'onComplete' : function(a){ a.setVisible(false); } }); }" : '') + '}';
  } else {
    b.onclick = "function(){ var tb = this.get('toolbar'); if (tb.running) return; tb.running = true;" +
      (st.AddGallery ? "this.viewer.action('hideGallery'); " : '') + (st.AddMap ? " this.viewer.action('hideMap');" : '') +
      `tb.tween({'time': 0.75, 'yoff': ${design === 1 ? -52 : -70}, 'onInit': function(a){ a.style = 'opacity: 0.0;'; a.updateStyles(); }, 'onUpdate': function(a){ a.updateAlign(); },'onComplete': function(a){ a.setVisible(false); tb.running = false; } });` +
      `var ops=false; this.get('showTbButton').tween({ 'time': 0.75, 'yoff' : ${design === 4 ? 8 : 0}, 'onInit': function(a){ a.setVisible(true); }, 'onUpdate' : function(a) { if (!ops){a.style = 'opacity: 1.0;'; a.updateStyles(); ops=true;} a.updateAlign(); } }); ` +
      (st.AddGallery ? "var btn = this.get('galleryBtnPrev'); btn&&this.viewer.hasGallery&&btn.tween({ 'time': 0.75, 'xoff' : -40, 'onInit': function(a){ a.style = 'opacity: 0.0;'; a.updateStyles(); }, 'onComplete': function(a){ a.setVisible(false); }, 'onUpdate' : function(a){ a.updateAlign(); } });" +
        (design === 1 ? "btn = this.get('galleryBtnNext'); btn&&this.viewer.hasGallery&&btn.tween({ 'time': 0.75, 'xoff' : -40, 'onInit': function(a){ a.style = 'opacity: 0.0;'; a.updateStyles(); }, 'onComplete': function(a){ a.setVisible(false); }, 'onUpdate' : function(a){ a.updateAlign(); }});"
          : "btn = this.get('galleryBtnNext'); btn&& this.viewer.hasGallery&& btn.tween({ 'time': 0.75, 'xoff' : -40, 'onInit': function(a){ a.style = 'opacity: 0.0;'; a.updateStyles(); }, 'onComplete': function(a){ a.setVisible(false); }, 'onUpdate' : function(a) { a.updateAlign(); } }); ") : '') + '}';
  }
  setButtonSkins(b, design, '0,192');
  if (design === 7) {
    b.skinhover = hoverDisc + 'shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,0,192,64,64,10,10,28,28)';
    b.skinactive = pressDisc + 'shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,0,192,64,64,11,11,28,28);';
  }
  return b;
}

// A toolbar button with its handlers and skins; visibleFalse starts it hidden.
function simpleButton(design, id, align, index, priority, cell, handlers, visibleFalse, variant) {
  const b = place({}, id, align, index, priority);
  if (visibleFalse) b.visible = false;
  Object.assign(b, handlers);
  setButtonSkins(b, design, cell, variant);
  return b;
}

function infoButton(design, st) {
  return simpleButton(design, 'infobutton', 'center', 5, 3, '0,0', {
    onclick: "function(){ var d=this.viewer.get('localData'); d&&(d=d.infoTextBox); if(!d){ var d=this.viewer.get('globalData'); d&&(d=d.infoTextBox); } if (!!d){this.viewer.action('toggleMessage',d);} }",
    onscenechanged: st.ShowInfoBox
      ? "function(){ var d=this.viewer.get('localData'); var g=this.viewer.get('globalData'); var o=d&&d.infoTextBox||g&&g.infoTextBox; this.setVisible(!!o); if (!!o){ if (d&&d.infoTextBox) this.viewer.action('hideMessage'); this.viewer.action('showMessage',o); } }"
      : "function(){ var d=this.viewer.get('localData'); var g=this.viewer.get('globalData'); var o=d&&d.infoTextBox||g&&g.infoTextBox; this.setVisible(!!o); }" });
}

// The four arrows and two zoom buttons the viewer knows by type.
function groupButtons(design, list, group) {
  group.forEach(([type, index, priority, cell]) => {
    const b = { align: 'center', xoff: 0, yoff: 0, index, priority, type };
    setButtonSkins(b, design, cell, { singleLayer4: true, openEndSkinOnly: true,
      openEnd: type >= 3 ? 'always' : type === 1 ? 'design7' : 'never' });
    list.push(b);
  });
}
const arrowGroup = [[1, 7, 0, '128,64'], [2, 8, 0, '0,64'], [3, 9, 0, '192,64'], [4, 10, 0, '64,64']];
const zoomGroup = [[5, 11, 2, '192,128'], [6, 12, 2, '128,128']];

// Gyroscope looks by design: enabled, disabled, start (null: disabled).
const gyroLooks = [
  ['shadow(5,0,0,rgba(0,0,0,1));comp(1.0);copy(defaultSkin,64,128,64,64,0,0,28,28);', 'shadow(5,0,0,rgba(0,0,0,1));comp(0.66);copy(defaultSkin,64,128,64,64,0,0,28,28);', null],
  ['shadow(3,2,2,rgba(0,0,0,1));comp(1.0);copy(defaultSkin,64,128,64,64,0,0,28,28);shadow(3,0,0,rgba(0,0,0,1));comp(1.0);copy(defaultSkin,64,128,64,64,0,0,28,28);',
    'shadow(3,0,0,rgba(0,0,0,1));comp(0.66);copy(defaultSkin,64,128,64,64,0,0,28,28);', null],
  ['shadow(1,0,-1,rgba(255,255,255,0.3));comp(1.0);copy(defaultSkin,64,128,64,64,5,2,24,24,#444);', 'shadow(1,0,-1,rgba(255,255,255,0.3));comp(0.66);copy(defaultSkin,64,128,64,64,6,3,24,24,#333);',
    'shadow(1,0,-1,rgba(255,255,255,0.3));comp(0.66);copy(defaultSkin,64,128,64,64,5,2,24,24,#444);'],
  ['shadow(1,0,-1,rgba(255,255,255,0.3));comp(1.0);copy(defaultSkin,64,128,64,64,5,2,24,24,#444);', 'shadow(1,0,-1,rgba(255,255,255,0.3));comp(0.66);copy(defaultSkin,64,128,64,64,6,3,24,24,#333);',
    'shadow(1,0,-1,rgba(255,255,255,0.3));comp(0.66);copy(defaultSkin,64,128,64,64,5,2,24,24,#444);'],
  ['shadow(3,0,0,rgba(0,0,0,1));comp(1.0);copy(defaultSkin,64,128,64,64,5,5,24,24);', 'shadow(3,0,0,rgba(0,0,0,1));comp(0.66);copy(defaultSkin,64,128,64,64,5,5,24,24);', null],
  ['shadow(1,0,-1,rgba(255,255,255,0.3));comp(1.0);copy(defaultSkin,64,128,64,64,5,2,24,24);', 'shadow(1,0,-1,rgba(255,255,255,0.3));comp(0.66);copy(defaultSkin,64,128,64,64,6,3,24,24);',
    'shadow(1,0,-1,rgba(255,255,255,0.3));comp(0.66);copy(defaultSkin,64,128,64,64,5,2,24,24);'],
  ['comp(1.0);copy(defaultSkin,64,128,64,64,5,5,24,24);', 'comp(0.66);copy(defaultSkin,64,128,64,64,5,5,24,24);', null],
  ['shadow(3,0,0,rgba(0,0,0,1));comp(1.0);copy(defaultSkin,64,128,64,64,0,0,28,28);', 'shadow(5,0,0,rgba(0,0,0,1));comp(0.66);copy(defaultSkin,64,128,64,64,0,0,28,28);', null]];

function gyroButton(design, actions) {
  const b = { id: 'gyrobutton', align: 'center', xoff: 0, yoff: 0, index: 18, priority: 3, visible: false,
    onclick: 'function(){ var enabled = this.viewer.enableGyroscope(!this.viewer.gyroscopeEnabled()); } ' };
  const update = { id: 'updateGyroButton', func: design === 7
    ? "function(){ var enabled = this.viewer.gyroscopeEnabled(); var gb = this.get('gyrobutton'); if (gb){ gb.skin = enabled?gb.enabledskin:gb.disabledskin;  gb.skinhover = enabled?gb.enabledskinhover:gb.disabledskinhover;  gb.skinactive = enabled?gb.enabledskinactive:gb.disabledskinactive; gb.updateSkins(); } }"
    : "function(){ var enabled = this.viewer.gyroscopeEnabled(); var gb = this.get('gyrobutton'); if (gb){ gb.skin = enabled?gb.enabledskin:gb.disabledskin; gb.updateSkins(); } }" };
  const [enabled, disabled, start] = gyroLooks[design];
  b.enabledskin = enabled;
  b.disabledskin = disabled;
  if (design === 7) {
    const icon = (pre) => pre + 'shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,64,128,64,64,10,10,28,28);';
    const faint = (pre) => pre + 'shadow(3,0,0,rgba(0,0,0,1));comp(0.66);copy(defaultSkin,64,128,64,64,10,10,28,28);';
    b.enabledskinhover = icon(hoverDisc);
    b.enabledskinactive = icon(pressDisc);
    b.disabledskinhover = b.skinhover = faint(hoverDisc);
    b.disabledskinactive = b.skinactive = faint(pressDisc);
  }
  b.skin = start || disabled;
  actions.push(update);
  return b;
}

function audioButton(design) {
  const b = { id: 'audiobutton', align: 'right', index: 17, priority: 3,
    onscenechanged: "function(){ var o = this.get('gAudio')||this.get('lAudio'); this.setVisible(!!o); }",
    onclick: "function(){ var o = this.get('gAudio'); if (!o) o = this.get('lAudio'); if (!!o){ o.isPlaying()?o.pause():o.play(); }   }", xoff: 8, yoff: 0 };
  if (design === 1) {
    b.skin = 'dim(-2px,-2px,32px,32px,32,32);shadow(3,2,2,rgba(0,0,0,1));copy(defaultSkin,0,256,64,64,2,2,28,28);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,0,256,64,64,2,2,28,28);';
    b.skinactive = 'dim(-2px,-2px,32px,32px,32,32);shadow(3,2,2,rgba(0,0,0,1));copy(defaultSkin,0,256,64,64,3,3,28,28);';
    b.playskin = 'dim(-2px,-2px,32px,32px,32,32);shadow(3,2,2,rgba(0,0,0,1));copy(defaultSkin,64,256,64,64,2,2,28,28);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,64,256,64,64,2,2,28,28);';
    b.playskinactive = 'dim(-2px,-2px,32px,32px,32,32);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,64,256,64,64,3,3,28,28);';
    b.onscenechanged = "function(){ this.pauseskin = this.skin; this.pauseskinactive = this.skinactive; var o = this.get('gAudio')||this.get('lAudio'); this.setVisible(!!o); }";
    return b;
  }
  const paused = {}, playing = {};
  setButtonSkins(paused, design, '0,256', { singleLayer4: true });
  setButtonSkins(playing, design, '64,256', { singleLayer4: true });
  Object.keys(paused).forEach((k) => { b[k] = paused[k]; b['pause' + k] = paused[k]; });
  Object.keys(playing).forEach((k) => { b['play' + k] = playing[k]; });
  return b;
}

// --- compass and radar ------------------------------------------------------------

// QString::arg's rule for the texts below: %1, %2, %3 replaced in turn.
function fill(t, ...values) { values.forEach((v, i) => { t = t.split('%' + (i + 1)).join(String(v)); }); return t; }
const idiv = (a, b) => Math.trunc(a / b);

const circleStyles = ['border-radius: 50%; box-shadow: 0px 0px 3px 2px rgba(0,0,0,0.4) inset, 0px 0px 2px 1px rgba(0,0,0,0.3)',
  'border-radius: 50%; box-shadow: 0px 0px 3px 2px rgba(0,0,0,0.4) inset, 0px 0px 2px 1px rgba(0,0,0,0.3), 0px 0px 9px 8px rgba(255,255,255,0.25);',
  'border-radius: 50%; box-shadow: 0px 0px 2px 1px rgba(0,0,0,0.2) inset, 0px 0px 1px 1px rgba(0,0,0,0.2), 0px 0px 9px 8px rgba(255,255,255,0.4);'];
const ringStyles = ['border-radius: 50%; border: white solid 2px; box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px 1px 1px rgba(0,0,0,1); background-color: rgba(255,255,255,0.0); transition: background-color 100ms;',
  'background-color: rgba(255,255,255,0.33);box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px 1px 1px rgba(0,0,0,1);',
  'background-color: rgba(255,255,255,0.66);box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px 1px 1px rgba(0,0,0,1);'];
const radarStyles = ['border-radius: 50%; box-shadow: 0px 0px 5px 2px rgba(0,0,0,0.7) inset,0px 0px 2px 0px rgba(0,0,0,0.5);',
  'border-radius: 50%; box-shadow: 0px 0px 5px 2px rgba(0,0,0,0.7) inset,0px 0px 2px 0px rgba(0,0,0,0.5), 0px 0px 9px 8px rgba(255,255,255,0.25);',
  'border-radius: 50%; box-shadow: -1px -1px 5px 2px rgba(0,0,0,0.7) inset,0px 0px 2px 0px rgba(0,0,0,0.5), 0px 0px 9px 8px rgba(255,255,255,0.4);'];
const radarContext = "function(c){ c.lineWidth = 1; if (!this.fillStyle){ var w = c.canvas.width/2; this.fillStyle=c.createRadialGradient(w,w,0,w,w,w); this.fillStyle.addColorStop(0,'%1');this.fillStyle.addColorStop(1,'%2');} c.fillStyle = this.fillStyle; if (!this.strokeStyle){ var w = c.canvas.width/2; this.strokeStyle=c.createRadialGradient(w,w,0,w,w,w); this.strokeStyle.addColorStop(0,'#aaa');this.strokeStyle.addColorStop(1,'%3');} c.strokeStyle = this.strokeStyle;  }";
const rotateCanvas = { id: 'rotateCanvas', func: 'function(c){  c.translate(c.canvas.width/2.0,c.canvas.height/2.0); c.rotate(Math.PI); c.translate(-c.canvas.width/2.0,-c.canvas.height/2.0); }' };
const drawDial = { id: 'drawDial', func: 'function(c){  c.beginPath(); c.arc(c.canvas.width/2.0,c.canvas.height/2.0,c.canvas.width/2.0,0,2*Math.PI); c.fill(); }' };

function setStyles(e, styles, dropRound) {
  ['style', 'stylehover', 'styleactive'].forEach((k, i) => {
    let s = styles[i];
    if (dropRound && s.startsWith('border-radius: 50%; ')) s = s.substring('border-radius: 50%; '.length);
    e[k] = s;
  });
}

function elementSize(kind, tbDesign) {
  switch (kind) {
    case 0: case 4: case 7: return 60;
    case 1: case 5: case 8: return 96;
    case 2: case 6: case 9: return 48;
    case 3: return 32;
    case 10: case 11: return tbDesign === 4 || tbDesign === 6 ? 34 : 28;
    default: return 72;
  }
}

function imageDial(e, actions, kind, s) {
  Object.assign(e, { type: 'compass', rotatedial: kind === 4 || kind === 5 || kind === 6,
    skindial: `shadow(3,0,0,rgba(0,0,0,1));copy(defaultCompass,384,0,128,128,0,0,${s},${s});copy(defaultCompass,0,0,128,128,${idiv(s, 6)},${idiv(s, 6)},${idiv(2 * s, 3)},${idiv(2 * s, 3)});`,
    skinframe: `shadow(3,0,0,rgba(0,0,0,1));copy(defaultCompass,256,0,128,128,0,0,${s},${s});`,
    skinneedle: `shadow(3,0,0,rgba(0,0,0,1)); copy(defaultCompass,128,0,128,128,0,0,${s},${s},#ffffff,rotateCanvas); copy(defaultCompass,128,0,128,128,0,0,${s},${s},#ff0000); shadow(3,0,0,rgba(0,0,0,1)); copy(defaultCompass,128,0,128,128,0,0,${s},${s},#ffffff,rotateCanvas);` });
  actions.push(rotateCanvas);
}

function drawnDial(e, actions, inToolbar, tbDesign, s) {
  const shortNeedle = 'dim(-34px,0px,300%,100%,84,28);shadow(3,0,0,rgba(0,0,0,1));copy(defaultCompass,128,0,128,128,0,0,84, 28, #ffffff, rotateCanvas); copy(defaultCompass,128,0,128,128,0,0,84,28,#ff0000); shadow(3,0,0,rgba(0,0,0,1)); copy(defaultCompass,128,0,128,128,0,0,84,28,#ffffff,rotateCanvas);';
  Object.assign(e, { type: 'compass', rotatedial: false,
    skindial: `comp(0.4); copy(defaultCompass,0,0,1,1,0,0,${s},${s},#000000,drawDial);`,
    skinneedle: `dim(-${s}px,0px,300%,100%,${3 * s},${s});shadow(3,0,0,rgba(0,0,0,1));copy(defaultCompass,128,0,128,128,0,0,${3 * s}, ${s}, #ffffff, rotateCanvas); copy(defaultCompass,128,0,128,128,0,0,${3 * s},${s},#ff0000); shadow(3,0,0,rgba(0,0,0,1)); copy(defaultCompass,128,0,128,128,0,0,${3 * s},${s},#ffffff,rotateCanvas);` });
  if (tbDesign === 1) setStyles(e, circleStyles);
  else if (tbDesign === 4) setStyles(e, ringStyles);
  else if (inToolbar && (tbDesign === 2 || tbDesign === 3)) Object.assign(e, { skindial: 'comp(1); copy(defaultCompass,0,0,1,1,4,1,26,26,#444,drawDial);', skinneedle: shortNeedle });
  else if (inToolbar && tbDesign === 5) Object.assign(e, { skindial: 'comp(0.4); copy(defaultCompass,0,0,1,1,4,1,26,26,#000,drawDial);', skinneedle: shortNeedle });
  else if (inToolbar && tbDesign === 6) e.skindial = 'comp(0.4); copy(defaultCompass,0,0,1,1,1,1,32,32,#000000,drawDial);';
  else if (inToolbar && tbDesign === 7) e.skindial = `comp(0.4); copy(defaultCompass,0,0,1,1,0,0,${s},${s},#bbbbbb,drawDial);`;
  actions.push(rotateCanvas, drawDial);
}

function radar(e, inToolbar, tbDesign, s) {
  const a = s === 28 ? 11 : idiv(5 * s, 12), b = s === 28 ? 6 : idiv(s, 6);
  Object.assign(e, { type: 'radar', radius: 0.99,
    skinframe: `shadow(2,0,0,rgba(0,0,0,0.7));copy(defaultSkin,64,448,64,64,${a},${a},${b},${b});`,
    radarcontext: fill(radarContext, 'rgba(255,255,255,0.5)', 'rgba(255,255,255,0.1)', 'rgba(160,160,160,0.7)') });
  if (tbDesign === 1) {
    e.skinframe = `shadow(6,0,0,rgb(0,0,0));copy(defaultSkin,64,448,64,64,${a},${a},${b},${b}); shadow(4,0,0,rgb(0,0,0));copy(defaultSkin,64,448,64,64,${a},${a},${b},${b});`;
    e.radarcontext = "function(c){ c.lineWidth = 1; if (!this.fillStyle){ var w = c.canvas.width/2; this.fillStyle='#ffffff'; } c.fillStyle = this.fillStyle; if (!this.strokeStyle){ var w = c.canvas.width/2; this.strokeStyle='rgba(255,255,255,0)'; } c.strokeStyle = this.strokeStyle;  }";
    e.skinneedle = 'shadow(3,0,0,rgba(0,0,0,1));';
    setStyles(e, radarStyles, inToolbar);
  } else if (inToolbar && (tbDesign === 2 || tbDesign === 3)) {
    e.skinframe = 'shadow(2,0,-1,rgba(255,255,255,0.3));copy(defaultSkin,64,448,64,64,14,11,6,6,#444);';
    e.radarcontext = "function(c){ c.lineWidth = 1; if (!this.fillStyle){ var w = c.canvas.height/2; this.fillStyle=c.createRadialGradient(w,w,0,w,w,w); this.fillStyle.addColorStop(0,'rgba(64,64,64,0.8)');this.fillStyle.addColorStop(1,'rgba(64,64,64,0.4)');} c.fillStyle = this.fillStyle; if (!this.strokeStyle){ var w = c.canvas.height/2; this.strokeStyle='rgb(48,48,48)' } c.strokeStyle = this.strokeStyle;  }";
  } else if (inToolbar && (tbDesign === 4 || tbDesign === 6)) {
    e.skinframe = 'shadow(2,0,0,rgba(0,0,0,0.7));copy(defaultSkin,64,448,64,64,14,14,6,6);';
    e.radarcontext = fill(radarContext, '#ffffff', 'rgba(255,255,255,0.6)', 'rgba(160,160,160,0.7)');
  } else if (inToolbar && tbDesign === 5) {
    e.skinframe = 'shadow(2,0,-1,rgba(255,255,255,0.3));copy(defaultSkin,64,448,64,64,14,11,6,6,#fff);';
    e.radarcontext = "function(c){ c.lineWidth = 1; if (!this.fillStyle){ var w = c.canvas.width/2; this.fillStyle=c.createRadialGradient(w,w,0,w,w,w); this.fillStyle.addColorStop(0,'rgba(255,255,255,0.8)');this.fillStyle.addColorStop(1,'rgba(255,255,255,0.4)');} c.fillStyle = this.fillStyle; if (!this.strokeStyle){ var w = c.canvas.width/2; this.strokeStyle='#fff';} c.strokeStyle = this.strokeStyle;  }";
  } else if (tbDesign === 7) {
    e.radarcontext = fill(radarContext, 'rgba(255,255,255,0.8)', 'rgba(255,255,255,0.3)', 'rgba(160,160,160,0.8)');
  }
}

function orientationElement(kind, tbDesign, st, actions) {
  const inToolbar = kind === 10 || kind === 11;
  const s = elementSize(kind, tbDesign);
  const e = { xoff: 8 };
  if (inToolbar) Object.assign(e, { id: 'compassbutton', priority: 2, index: 2, align: 'left', yoff: 0 });
  else {
    const pos = st.OrientationElementPosition;
    if (pos === 0) Object.assign(e, { align: 'lefttop', yoff: 8 });
    else if (pos === 1) Object.assign(e, { align: 'left', yoff: -24 });
    else if (pos === 2) Object.assign(e, { align: 'right', yoff: -24 });
    Object.assign(e, { id: 'compass', width: s, height: s });
  }
  if ([7, 8, 9, 11].includes(kind)) radar(e, inToolbar, tbDesign, s);
  else if (kind === 3 || kind === 10) drawnDial(e, actions, inToolbar, tbDesign, s);
  else imageDial(e, actions, kind, s);
  if (st.PositionNorth) e.onclick = "function(){ this.viewer.panTo(180-this.viewer.location().heading,this.viewer.getView().tilt,this.viewer.getView().hfov,1.5,0,'easeInOutSine',false); }";
  return e;
}

// --- gallery strip and map ------------------------------------------------------------

const thumbnailLooks = [[], ['box-shadow: rgb(0, 0, 0) 1px 1px 3px 1.7px;', 'box-shadow: rgb(0, 0, 0) 1px 1px 3px 1.7px, 0px 0px 5px 4px rgba(255,255,255,0.5);'],
  ['border-radius: 3px; box-shadow: rgb(0, 0, 0) 1px 1px 3px 1.7px;', 'border-radius: 3px; box-shadow: rgba(0, 0, 0, 0.8) 1px 1px 3px 1.2px;', 'border-radius: 3px;'],
  ['border-radius: 3px; box-shadow: rgba(0, 0, 0, 0.4) 1px 1px 3px 2px;', 'border-radius: 3px; box-shadow: rgba(0, 0, 0, 0.3) 1px 1px 3px 1.2px;', 'border-radius: 3px;'],
  ['border-radius: 2px; box-shadow: rgba(0, 0, 0, 1) 0px 0px 1px 1px;', 'border-radius: 2px; box-shadow: rgba(0, 0, 0, 1) 0px 0px 1px 1px;', 'border-radius: 2px; box-shadow: rgba(0, 0, 0, 0.8) 0px 0px 1px 1px;'],
  ['border-radius: 3px; box-shadow: rgba(0, 0, 0, 0.4) 2px 2px 3px 2px;', 'border-radius: 3px; box-shadow: rgba(0, 0, 0, 0.4) 2px 2px 4px 1px;', 'border-radius: 3px; box-shadow: rgba(0, 0, 0, 0.4) 0px 0px 1px 1px;'],
  ['box-shadow: rgba(0, 0, 0, 0.4) 2px 2px 2px 0.5px;']];

function galleryElement(design, st, actions) {
  const open = st.GalleryThumbnailVisible;
  const compact = design === 1;
  const e = { id: 'thumbnailGallery', style: open ? 'opacity: 1; transition: opacity 0.5s' : 'opacity: 0; transition: opacity 0.5s', visible: false };
  if (open) e.oninit = 'function(){ var g = this.viewer.gallery(); if ((!!g) && g.length>1){ this.setVisible(true); } }';
  Object.assign(e, { height: open ? '112px' : '0px', align: st.GalleryPosition === 0 ? 'lefttop' : 'leftbottom', edgeEffect: 'tilt',
    thumbnailHeight: compact ? 90 : 96, thumbnailWidth: compact ? 90 : 96, thumbnailPadding: compact ? 11 : 8,
    contentstyle: 'position: absolute; left: 4px; right: 4px; bottom: 4px; color:#ffffff; font-family: Arial, Helvetica, sans-serif; font-size: 11px; text-shadow: 0px 0px 2px #000, 0px 0px 2px #000; font-weight: normal; text-align:center; display: inline; overflow: hidden;' });
  const look = design > 0 && design < thumbnailLooks.length ? thumbnailLooks[design] : [];
  ['thumbstyle', 'thumbstylehover', 'selectionstyle'].forEach((k, i) => { if (look[i]) e[k] = look[i]; });
  actions.push({ id: 'toggleGallery', func: "function(a){ var d=this.viewer.get('thumbnailGallery');if (d&&!d.collapsing){d.collapsing = !0;if (!d.visible){ d.viewer.action('hideMap'); var th = (d.thumbnailHeight+2*d.thumbnailPadding); d.setVisible(true); d.style = 'opacity: 1.0;'; d.updateStyles(); var o = d.viewer.get('map'); if (!!o&&o.align==d.align){ d.height = o.height; d.updateSize(); } d.tween({'time': 0.3, 'transition': 'easeInOutSine', 'height': th, 'onUpdate': function(a){ a.updateSize(); },'onComplete': function(a){ a.collapsing = !1; a.height = th; a.updateSize(); } });} else { d.style = 'opacity: 0.0;'; d.updateStyles(); d.tween({'time': 0.3, 'transition': 'easeInOutSine', 'height': 0, 'onUpdate': function(a){ a.updateSize(); },'onComplete': function(a){ a.collapsing = !1; a.height = 0; a.updateSize(); a.setVisible(false); } });}}}" });
  actions.push({ id: 'hideGallery', func: "function(a){ var d=this.viewer.get('thumbnailGallery');if (d&&d.visible&&!d.collapsing){ d.collapsing = !0; d.style = 'opacity: 0.0;'; d.updateStyles(); d.tween({'time': 0.3, 'transition': 'easeInOutSine', 'height': 0, 'onUpdate': function(a){ a.updateSize();  },'onComplete': function(a){ a.collapsing = !1; a.height = 0; a.updateSize(); a.setVisible(false); }});}}" });
  return e;
}

const mapContentStyles = ['position: absolute; left: 4px; right: 4px; bottom: 4px; top: 4px; display: inline; overflow: hidden;',
  'position: absolute; left: 4px; right: 4px; bottom: 4px; top: 4px; display: inline; overflow: hidden; box-shadow: rgb(0, 0, 0) 1px 1px 3px 1.7px;',
  'position: absolute; left: 4px; right: 4px; bottom: 4px; top: 4px; display: inline; overflow: hidden; border-radius: 3px; box-shadow: rgb(0, 0, 0) 1px 1px 3px 1.7px;',
  'position: absolute; left: 8px; right: 8px; bottom: 8px; top: 8px; display: inline; overflow: hidden; border-radius: 3px; box-shadow: rgba(0, 0, 0, 0.4) 1px 1px 3px 2px;',
  'position: absolute; left: 4px; right: 4px; bottom: 4px; top: 4px; display: inline; overflow: hidden; border-radius: 2px; box-shadow: rgba(0, 0, 0, 1) 0px 0px 1px 1px;',
  'position: absolute; left: 8px; right: 8px; bottom: 8px; top: 8px; display: inline; overflow: hidden; border-radius: 3px; box-shadow: rgba(0, 0, 0, 0.4) 2px 2px 3px 2px;',
  'position: absolute; left: 8px; right: 8px; bottom: 8px; top: 8px; display: inline; overflow: hidden; box-shadow: rgba(0, 0, 0, 0.4) 2px 2px 2px 0.5px;',
  'position: absolute; left: 8px; right: 8px; bottom: 8px; top: 8px; display: inline; overflow: hidden; border-radius: 2px;'];

// The map's switches the cases leave at their defaults (all on).
const setting = (st, key) => (st[key] === undefined ? true : st[key]);

function mapElement(design, st, actions) {
  const e = {};
  if ((st.GmAPIKey || '').length < 10) return e;
  const open = st.MapVisible;
  Object.assign(e, { align: st.MapPosition === 0 ? 'lefttop' : 'leftbottom', apikey: st.GmAPIKey, id: 'map', zoom: st.MapZoom, type: 'gmap',
    style: open ? 'opacity: 1; transition: opacity 0.5s' : 'opacity: 0; transition: opacity 0.5s', visible: open });
  if (open) e.oninit = "function(){ if (this.visible){ this.style = 'opacity: 1.0;'; this.updateStyles(); this.viewer.action('resizeMap'); } }";
  else e.height = '0px';
  const kinds = ['hybrid', 'satellite', 'roadmap', 'osm'];
  if (st.MapType >= 0 && st.MapType < kinds.length) e.gmapstype = kinds[st.MapType];
  e.zoomcontrols = setting(st, 'MapZoomControls');
  e.typecontrols = setting(st, 'MapTypeControls');
  e.contentstyle = mapContentStyles[design > 0 && design < mapContentStyles.length ? design : 0];
  if (setting(st, 'MapHideOnMarker')) e.onmarkerclick = "function(){ this.viewer.action('hideMap',0.3); }";
  e.gmarker = "{ url: 'dud_marker_redorange.png', scaledSize: new google.maps.Size(30,48), anchor: new google.maps.Point(15, 42) }";
  e.gmarkeractive = "{ url: 'dud_marker_lima.png', scaledSize: new google.maps.Size(30,48), anchor: new google.maps.Point(15, 42) }";
  if (st.MapRadar) e.radar = { radarcontext: "function(c){ c.lineWidth = 1; if (!this.fillStyle){ var w = c.canvas.width/2; this.fillStyle=c.createRadialGradient(w,w,0,w,w,w); this.fillStyle.addColorStop(0,'rgba(255,255,255,0.5)');this.fillStyle.addColorStop(1,'rgba(255,255,255,0.1)');} c.fillStyle = this.fillStyle; if (!this.strokeStyle){ var w = c.canvas.width/2; this.strokeStyle=c.createRadialGradient(w,w,0,w,w,w); this.strokeStyle.addColorStop(0,'#ccc');this.strokeStyle.addColorStop(1,'rgba(192,192,192,0.7)');} c.strokeStyle = this.strokeStyle;  }", radius: 0.99, width: 256 };
  actions.push({ id: 'toggleMap', func: "function(a){ var d = this.viewer.get('map'); if (d&&!d.collapsing){ d.collapsing = !0;  if (!d.visible){   d.viewer.action('hideGallery'); d.setVisible(true); d.style = 'opacity: 1.0;'; d.updateStyles();   var o = d.viewer.get('thumbnailGallery');   if (!!o&&o.align == d.align){ d.height = o.height; d.updateSize(); }   var dh = Math.min(Math.max(this.viewer.height()*0.6, 96), this.viewer.height() - 96);   d.tween({ 'time': 0.3, 'transition' : 'easeInOutSine', 'height' : dh, 'onUpdate' : function(a){ a.updateSize(); }, 'onComplete' : function(a){ a.collapsing = !1; a.height = dh; a.updateSize(); a.center(); } }); } else { d.style = 'opacity: 0.0;'; d.updateStyles(); d.tween({ 'time': 0.3, 'transition' : 'easeInOutSine', 'height' : 0, 'onUpdate' : function(a){ a.updateSize(); }, 'onComplete' : function(a){ a.collapsing = !1; a.height = 0; a.updateSize(); a.setVisible(false); } }); }}}" });
  actions.push({ id: 'hideMap', func: "function(delay){ var d=this.viewer.get('map'); if (d&&d.visible&&!d.collapsing){  d.collapsing = !0; d.updateStyles();  d.tween({'time': 0.5, 'delay': delay, 'transition': 'easeInOutSine', 'height': 0, 'onUpdate': function(a){ a.updateSize();  },'onComplete': function(a){ a.collapsing = !1; a.height = 0; a.updateSize(); a.setVisible(false); }});}}" });
  actions.push({ id: 'resizeMap', func: "function(){ var map = this.get('map'); if (map && map.visible){  var h = Math.min(Math.max(this.viewer.height()*0.6, 96),this.viewer.height()-96);  map.height = h; map.updateSize();}}" });
  return e;
}

// --- toolbar box, floating buttons, events, menu ---------------------------------------

// Per design: width, button width and height, spacing, yoff shown and
// hidden, button style, hover and pressed (null: not written).
const boxDesigns = [
  ['500px', 28, 28, 8, 0, 0, 'border-radius: 50%; background-color: rgba(255,255,255,0.0); transition: background-color 150ms,box-shadow 150ms;',
    'background-color: rgba(255,255,255,0.15);box-shadow: 0px 0px 9px 8px rgba(255,255,255,0.15);', 'background-color: rgba(255,255,255,0.25);box-shadow: 0px 0px 9px 8px rgba(255,255,255,0.25);'],
  ['500px', 28, 28, 8, 2, -52, 'border-radius: 50%; background-color: rgba(255,255,255,0.0); transition: background-color 250ms,box-shadow 250ms;',
    'background-color: rgba(255,255,255,0.25);box-shadow: 0px 0px 9px 8px rgba(255,255,255,0.25);', 'background-color: rgba(255,255,255,0.4);box-shadow: 0px 0px 9px 8px rgba(255,255,255,0.4);'],
  ['540px', 34, 28, 6, 10, -70, 'border: #666 solid 1px; box-shadow: inset 0 2px 3px rgba(255,255,255,0.4), 2px 4px 8px 0px rgba(0,0,0,0.8); border-radius: 5px; background: linear-gradient(#f4f0f2, #b0aa9b); transition: background 0.2s,box-shadow 0.2s;',
    'box-shadow: inset 0 2px 3px rgba(255,255,255,0.2), 1px 2px 6px 0px rgba(0,0,0,0.8); background: linear-gradient(#f4f0f2, #b0aa9b);',
    'box-shadow: inset 0 2px 3px rgba(0,0,0,0.2), 1px 1px 3px 0px rgba(0,0,0,0.8); background: linear-gradient(#b0aa9b,#b8b4a3);'],
  ['540px', 34, 28, 6, 6, -70, 'border: #666 solid 1px; box-shadow: inset 0 2px 3px rgba(255,255,255,0.4), 0px 2px 4px 0px rgba(0,0,0,0.4); border-radius: 5px; background: linear-gradient(#f4f0f2, #b0aa9b); transition: background 0.2s,box-shadow 0.2s;',
    'box-shadow: inset 0 2px 3px rgba(255,255,255,0.2), 0px 1px 3px 0px rgba(0,0,0,0.3); background: linear-gradient(#f4f0f2, #b0aa9b);',
    'box-shadow: inset 0 2px 3px rgba(0,0,0,0.2), 0px 0px 2px 0px rgba(0,0,0,0.2); background: linear-gradient(#b0aa9b,#b8b4a3);'],
  ['540px', 34, 34, 8, 10, -70, 'border-radius: 50%; border: white solid 2px; box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px 1px 1px rgba(0,0,0,1); background-color: rgba(255,255,255,0.0); transition: background-color 100ms;',
    'background-color: rgba(255,255,255,0.33);box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px 1px 1px rgba(0,0,0,1);',
    'background-color: rgba(255,255,255,0.66);box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px 1px 1px rgba(0,0,0,1);'],
  ['540px', 34, 28, 6, 10, -70, 'border: rgba(70,70,70,0.6) solid 1px; box-shadow: inset 0 2px 3px rgba(255,255,255,0.4), 2px 4px 8px 0px rgba(0,0,0,0.8); border-radius: 5px; background: linear-gradient(top, #919693 0%, #828d93 20%, #6e757f 31%, #0c1f26 63%, #102129 100%); transition: background 0.2s,box-shadow 0.2s;',
    'box-shadow: inset 0 2px 3px rgba(255,255,255,0.2), 1px 2px 6px 0px rgba(0,0,0,0.8); background: linear-gradient(top, #b0b5b2 0%, #88919c 21%, #65787c 31%, #142933 63%, #102129 100%);',
    'box-shadow: inset 0 2px 3px rgba(0,0,0,0.2), 1px 1px 3px 0px rgba(0,0,0,0.8); background: linear-gradient(bottom, #575c65 0%, #575c65 21%, #404c4e 31%, #0e222b 63%, #102129 100%);'],
  ['580px', 34, 34, 8, 10, -70, 'transform: perspective( 400px ) rotateX( 0deg ); transform-origin: 50% 100% 0px; box-shadow: #05306B 2px 2px 1px 0px; background-color: #E1961B; transition: background-color 133ms, transform 133ms;',
    'transform: perspective( 400px ) rotateX( 0deg ); transform-origin: 50% 100% 0px; background-color: #FF9F00; box-shadow: #05306B 2px 2px 1px 0px;',
    'transform: perspective( 400px ) rotateX( 20deg ); transform-origin: 50% 100% 0px; background-color: #CB7F00; box-shadow: #05306B 1px 1px 1px 0px;'],
  ['500px', 28, 28, 8, 10, -70, 'border-radius: 10px; transition: width 100ms ease 0s, height 100ms ease 0s; background-color: rgba(0,0,0,0);', null, null]];

function boxStyle(design, position, shown) {
  const limit = position === 1 ? '' : design === 7 ? 'max-width: 99%;' : 'max-width: 100%;';
  switch (design) {
    case 0: return limit + `transform-origin: 50% 100% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateX( ${shown ? 0 : 90}deg ); background: rgba(0,0,0,0.5); transition: transform 500ms;`;
    case 3: return limit + 'border: #666 solid 1px; box-shadow: inset 0 2px 3px rgba(255,255,255,0.4), 2px 4px 8px 0px rgba(0,0,0,0.8); border-radius: 5px; background: linear-gradient(#a8a293,#b0aa9b); opacity: 1.0; transition: opacity 0.75s;';
    case 6: return limit + 'background: #0F4FA8; opacity: 1.0; transition: opacity 0.75s;';
    case 7: return limit + 'border-radius: 10px; border: white solid 1px; transition: width 2s, background 5s; box-shadow: 0px 0px 8px 6px rgba(255,255,255,0.5); background: linear-gradient(90deg, rgba(0,0,0,1.0) 0%, rgba(0,0,0,0.5) 66%, rgba(0,0,0,0.0) 100%); opacity: 1.0; transition: opacity 0.75s;';
    default: return limit + 'background: rgba(0,0,0,0.0); opacity: 1.0; transition: opacity 0.75s;';
  }
}

function toolbarBox(design, st, flat, fullSphere, actions) {
  const z = boxDesigns[design];
  const tb = { id: 'toolbar', width: st.Position === 1 ? '100%' : z[0], height: design === 7 ? '44px' : '48px', buttonwidth: z[1], buttonheight: z[2], spacing: z[3],
    align: st.Position === 2 ? 'leftbottom' : st.Position === 3 ? 'rightbottom' : 'bottom', yoff: st.ShowToolbar ? z[4] : z[5], hidestyle: '',
    buttonstyle: z[6], style: boxStyle(design, st.Position, st.ShowToolbar), visible: design === 0 ? true : st.ShowToolbar };
  if (z[7]) tb.buttonstylehover = z[7];
  if (z[8]) tb.buttonstyleactive = z[8];
  const b = [];
  const navInToolbar = st.AddGallery && st.GalleryButtons === 1;
  if (navInToolbar) b.push(galleryNavButton(design, false, 0));
  b.push(hideTBButton(design, st));
  if (st.AddGallery) b.push(simpleButton(design, 'gallerybutton', 'left', 4, 3, '128,320', { oninit: 'function(){var g = this.viewer.gallery(); if ((!!g) && g.length>1){ this.setVisible(true);}}', onclick: "function(){ this.viewer.action('toggleGallery'); }" }, true));
  if (st.AddMap) b.push(simpleButton(design, 'mapbutton', 'left', 3, 3, '128,448', { oninit: 'function(){var m = this.viewer.map(); if (!!m){ this.setVisible(true);}}', onclick: "function(){ this.viewer.action('toggleMap'); }" }, true));
  if (st.AddOrientation && !flat && (st.OrientationElement === 10 || st.OrientationElement === 11)) b.push(orientationElement(st.OrientationElement, design, st, actions));
  b.push(infoButton(design, st));
  if (st.HotspotsButton) b.push(simpleButton(design, 'hotspotsButton', 'center', 6, 1, '128,256', { onclick: 'function(){ this.viewer.toggleHotspots(); }', onscenechanged: 'function(){ this.setVisible(this.viewer.hotspots()&&this.viewer.hotspots().length>0); } ' }));
  if (st.ShowArrowButtons) groupButtons(design, b, arrowGroup);
  if (st.ShowZoomButtons) groupButtons(design, b, zoomGroup);
  if (st.PlayButton) b.push(simpleButton(design, 'playbutton', 'center', 13, 1, '64,0', { onclick: 'function(){ if (this.viewer.isPlaying()) this.viewer.stopAutoPlay(); else this.viewer.startAutoPlay(); }' }, false, { openEnd: 'always', singleLayer4: true }));
  if (st.AddVrMode && fullSphere) b.push(simpleButton(design, 'vrButton', 'center', 14, 3, '192,256', { onclick: 'function(){ if (this.viewer.isVRModeEnabled()){ this.viewer.exitVRMode();} else { this.viewer.enterVRMode(); } } ' }, true, { openEnd: 'design7', singleLayer4: true }));
  if (st.GyroButton && st.AddGyro && !flat) b.push(gyroButton(design, actions));
  if (st.AddAudioButton) b.push(audioButton(design));
  if (st.ShowToolbarFullscreen) b.push(simpleButton(design, 'fullscreenButton', 'right', 16, 3, '192,0', { onclick: 'function(){ this.viewer.toggleFullscreen();  } ', oninit: "function(){ if (!this.viewer.fullscreenSupported()) this.viewer.remove('fullscreenButton');  } " }, false, { singleLayer4: true }));
  if (navInToolbar) b.push(galleryNavButton(design, true, 15));
  tb.button = b;
  if (st.AddGallery) tb.galleryElement = galleryElement(design, st, actions);
  if (st.AddMap) tb.mapElement = mapElement(design, st, actions);
  return tb;
}

function showToolbarButton(design, st) {
  const b = { id: 'showTbButton', align: 'leftbottom', xoff: 0, yoff: st.ShowToolbar ? -52 : (design === 4 ? 4 : 0), width: 24, height: 24 };
  if (design === 0) {
    b.yoff = 0;
    b.skin = 'shadow(4,0,0,rgba(0,0,0,1));shadow(3,0,0,rgba(0,0,0,1));comp(1.0);copy(defaultSkin,128,192,64,64,0,0,24,24)';
    b.stylehover = ' background-color:rgba(255, 255, 255, 0.15); box-shadow: 0px 0px 9px 8px rgba(255, 255, 255, 0.15); ';
    b.styleactive = ' background-color:rgba(255, 255, 255, 0.25); box-shadow: 0px 0px 9px 8px rgba(255, 255, 255, 0.25); ';
    b.oninit = st.ShowToolbar ? 'function(){ this.setVisible(false); this.allowClick = false; }' : 'function(){ this.setVisible(true); this.allowClick = true; }';
    b.style = st.ShowToolbar ? 'transform-origin: 50% 100% 0px; transform: translate(0px,0px) translateZ(10000px) perspective(800px) rotateX(90deg); transition: transform 500ms; '
      : 'transform-origin: 50% 100% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateX( 0deg ); transition: transform 500ms;';
    b.onclick = "function(){ if (!this.allowClick) return; this.allowClick = false; var tb = this.get('toolbar'); tb.setVisible(true); tb.style = 'transform-origin: 50% 100% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateX( 0deg ); background: rgba(0,0,0,0.5); transition: transform 500ms;'; tb.updateStyles(); this.tween({ 'delay': 0.5, 'time' : 0.01, 'onComplete' : function(a){ a.setVisible(false); a.get('hideTbButton').allowClick = true; } }); this.style = 'transform-origin: 50% 100% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateX( 90deg ); transition: transform 500ms;'; this.updateStyles(); " +
      (st.AddGallery ? "var btn = this.get('galleryBtnPrev'); if (btn&&this.viewer.hasGallery){ btn.setVisible(true); btn.style = 'transform-origin: -30% 50% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateY( 90deg ); transition: transform 500ms;'; btn.updateStyles(); btn.tween({ 'delay': 0.01, 'time' : 0.01, 'onComplete' : function(a){ a.style = 'transform-origin: -30% 50% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateY( 0deg ); transition: transform 500ms;'; a.updateStyles(); } }); }" +
        "var btn = this.get('galleryBtnNext'); if (btn&&this.viewer.hasGallery){ btn.setVisible(true); btn.style = 'transform-origin: 130% 50% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateY( 90deg ); transition: transform 500ms;'; btn.updateStyles(); btn.tween({ 'delay': 0.01, 'time' : 0.01, 'onComplete' : function(a){ a.style = 'transform-origin: 130% 50% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateY( 0deg ); transition: transform 500ms;'; a.updateStyles(); } }); }" : '') + '}';
    return b;
  }
  if (design === 1) {
    b.width = 28;
    b.skin = 'shadow(3,2,2,rgba(0,0,0,1));copy(defaultSkin,128,192,64,64,0,0,24,24);shadow(3,2,2,rgba(0,0,0,1));copy(defaultSkin,128,192,64,64,0,0,24,24)';
    b.skinactive = 'shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,128,192,64,64,1,1,24,24)';
    b.style = 'transition: opacity 0.75s;';
  } else if (design === 4) {
    Object.assign(b, { xoff: 8, width: 28, height: 28,
      style: ' border-radius: 50%; border: white solid 2px; box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px 1px 1px rgba(0,0,0,1); background-color: rgba(255,255,255,0.0); transition: background-color 100ms; transition: opacity 0.75s;',
      stylehover: ' background-color: rgba(255,255,255,0.33);box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px 1px 1px rgba(0,0,0,1); transition: opacity 0.75s;',
      styleactive: ' background-color: rgba(255,255,255,0.66);box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px 1px 1px rgba(0,0,0,1); transition: opacity 0.75s;',
      skin: 'shadow(3,0,0,rgba(0,0,0,1));comp(1);copy(defaultSkin,128,192,64,64,0,4,24,24)',
      skinactive: 'shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,128,192,64,64,0,4,24,24)' });
  } else {
    b.skin = 'shadow(3,0,0,rgba(0,0,0,1));comp(1);copy(defaultSkin,128,192,64,64,0,0,24,24)';
    b.skinhover = 'dim(-4px,-4px,32px,32px,32,32);comp(0.35);copy(defaultSkin,0,128,64,64,0,0,30,30);shadow(3,0,0,rgba(0,0,0,1));comp(1);copy(defaultSkin,128,192,64,64,4,4,24,24)';
    b.skinactive = 'dim(-4px,-4px,32px,32px,32,32);comp(0.6);copy(defaultSkin,0,128,64,64,0,0,30,30);shadow(3,0,0,rgba(0,0,0,1));comp(1);copy(defaultSkin,128,192,64,64,4,4,24,24)';
    b.style = 'transition: opacity 0.75s;';
  }
  b.onclick = (design === 1
    ? "function(){ var tb = this.get('toolbar'); if (tb.running) return; tb.running = true; tb.tween({'time': 0.75, 'yoff': 2,'transition':'easeOutExpo' ,'onInit': function(a){ a.setVisible(true); a.style = 'opacity: 1.0;'; a.updateStyles(); }, 'onUpdate': function(a){ a.updateAlign(); } });"
    : "function(){ var tb = this.get('toolbar'); if (tb.running) return; tb.running = true; tb.tween({'time': 0.75, 'yoff': 10,'onInit': function(a){ a.setVisible(true); a.style = 'opacity: 1.0;'; a.updateStyles(); }, 'onUpdate': function(a){ a.updateAlign(); } });") +
    "this.tween({ 'time': 0.75, 'yoff' : -52,'onInit': function(a){ a.style = 'opacity: 0.0;'; a.updateStyles(); }, 'onUpdate' : function(a) { a.updateAlign(); }, 'onComplete': function(a){ a.setVisible(false);  tb.running = false; }}); " +
    (st.AddGallery ? "var ops=ops2=false; var btn = this.get('galleryBtnPrev'); btn&&this.viewer.hasGallery&&btn.tween({ 'time': 0.75, 'xoff' : 8, 'onInit': function(a){ a.setVisible(true); }, 'onUpdate' : function(a){ if (!ops){a.style = 'opacity: 1.0;'; a.updateStyles(); ops=true;} a.updateAlign(); } });" +
      "btn = this.get('galleryBtnNext'); btn&& this.viewer.hasGallery&& btn.tween({ 'time': 0.75, 'xoff' : 8, 'onInit': function(a){ a.setVisible(true); }, 'onUpdate' : function(a) { if (!ops2){a.style = 'opacity: 1.0;'; a.updateStyles(); ops2=true;} a.updateAlign(); } }); " : '') + '}';
  b.oninit = st.ShowToolbar ? 'function(){ this.setVisible(false);}' : "function(){ this.setVisible(true); this.style = 'opacity: 1.0;'; this.updateStyles();}";
  return b;
}

function vrButtons(design) {
  const round = design === 4;
  return [['leftStereoButton', 'leftbottom', 8], ['rightStereoButton', 'bottom', 22]].map(([id, align, xoff]) => {
    const b = { id, align, xoff, yoff: 8, width: 28, height: 28, visible: false, onclick: 'function(){ this.viewer.exitVRMode();  } ' };
    if (round) {
      Object.assign(b, { style: ' border-radius: 50%; border: white solid 2px; box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px 1px 1px rgba(0,0,0,1); background-color: rgba(255,255,255,0.0); transition: background-color 100ms;',
        stylehover: ' background-color: rgba(255,255,255,0.33);box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px 1px 1px rgba(0,0,0,1);',
        styleactive: ' background-color: rgba(255,255,255,0.66);box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px 1px 1px rgba(0,0,0,1);',
        skin: 'shadow(3,0,0,rgba(0,0,0,1));comp(1);copy(defaultSkin,192,256,64,64,2,2,24,24)',
        skinhover: hoverDisc + 'shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,256,64,64,12,12,24,24)',
        skinactive: 'shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,256,64,64,2,2,24,24)' });
    } else {
      Object.assign(b, { style: 'opacity: 0.6;', stylehover: 'opacity: 0.8;',
        skin: 'shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,256,64,64,0,0,28,28);',
        skinhover: hoverDisc + 'shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,256,64,64,10,10,28,28)',
        skinactive: pressDisc + 'shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,256,64,64,11,11,28,28);' });
    }
    return b;
  });
}

function borderNavButtons(design, st) {
  const shown = st.ShowToolbar;
  return [false, true].map((next) => {
    const cell = (t) => (next ? t.split('192,384').join('128,384') : t);
    const b = { id: next ? 'galleryBtnNext' : 'galleryBtnPrev', align: next ? 'right' : 'left', xoff: shown || design === 0 ? 8 : -40, yoff: -24, width: 28, height: 28, visible: false,
      onclick: next ? 'function(){ var g = this.viewer.gallery(); if (!!g){ g.set(g.next());}}' : 'function(){ var g = this.viewer.gallery(); if (!!g){ g.set(g.previous());}}',
      oninit: 'function(){ var g = this.viewer.gallery(); if ((!!g)&&g.length>1){this.setVisible(true);}}' };
    const skin = 'shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,384,64,64,0,0,28,28);';
    const hover = hoverDisc + 'shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,384,64,64,10,10,28,28)';
    const active = pressDisc + 'shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,384,64,64,11,11,28,28);';
    const active7 = pressDisc + 'shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,384,64,64,10,10,28,28);';
    const origin = next ? '130%' : '-30%';
    if (design === 0) {
      Object.assign(b, { skin: cell(skin), skinhover: cell(hover), skinactive: cell(active7),
        style: shown ? `transform-origin: ${origin} 50% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateY( 0deg ); transition: transform 500ms;`
          : `transform-origin: ${origin} 50% 0px; transform: translate(0px,0px) translateZ(10000px) perspective(800px) rotateY(90deg); transition: transform 500ms; ` });
    } else if (design === 1) {
      Object.assign(b, { skin: cell('shadow(3,2,2,rgba(0,0,0,1));copy(defaultSkin,192,384,64,64,0,0,28,28);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,384,64,64,0,0,28,28);'),
        skinactive: cell('shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,384,64,64,1,1,28,28);'),
        style: 'border-radius: 50%; background-color: rgba(255,255,255,0.0); transition: background-color 250ms,box-shadow 250ms,opacity 0.75s;',
        stylehover: 'background-color: rgba(255,255,255,0.25);box-shadow: 0px 0px 9px 8px rgba(255,255,255,0.25); opacity: 1.0; transition: opacity 0.75s;',
        styleactive: 'background-color: rgba(255,255,255,0.4);box-shadow: 0px 0px 9px 8px rgba(255,255,255,0.4); opacity: 1.0; transition: opacity 0.75s;' });
    } else if (design === 4) {
      Object.assign(b, { skin: cell('shadow(3,0,0,rgba(0,0,0,1));comp(1);copy(defaultSkin,192,384,64,64,2,2,24,24)'),
        skinactive: cell('shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,384,64,64,2,2,24,24)'),
        style: ' border-radius: 50%; border: white solid 2px; box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px 1px 1px rgba(0,0,0,1); background-color: rgba(255,255,255,0.0); transition: background-color 100ms,opacity 0.75s;',
        stylehover: ' background-color: rgba(255,255,255,0.33);box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px 1px 1px rgba(0,0,0,1); opacity: 1.0; transition: opacity 0.75s;',
        styleactive: ' background-color: rgba(255,255,255,0.66);box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px 1px 1px rgba(0,0,0,1); opacity: 1.0; transition: opacity 0.75s;' });
    } else {
      Object.assign(b, { skin: cell(skin), skinhover: cell(hover), skinactive: cell(design === 7 ? active7 : active), style: 'transition: opacity 0.75s;' });
    }
    if (!shown) b.oninit = 'function(){ this.setVisible(false); }';
    else if (design === 0) b.oninit = 'function(){ var g = this.viewer.gallery(); if ((!!g)&&g.length>1){ this.setVisible(true); } }';
    return b;
  });
}

// Auto-play and sound handlers by design.
const play1 = "function(){ var o = this.get('playbutton'); if (!!o){ o.sbackup = o.skin; o.shbackup = o.skinhover; o.sabackup = o.skinactive; o.skin = 'shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,128,0,64,64,0,0,28,28)'; o.skinhover = 'dim(-10px,-10px,48px,48px,48,48);comp(0.5);copy(defaultSkin,0,128,64,64,0,0,48,48);comp(1.0);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,128,0,64,64,10,10,28,28)';\to.skinactive = 'dim(-10px,-10px,48px,48px,48,48);comp(0.9);copy(defaultSkin,0,128,64,64,0,0,48,48);comp(1.0);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,128,0,64,64,10,10,28,28)'; o.updateSkins(); } } ";
const play2 = "function(){ var o = this.get('playbutton'); if (!!o){ o.sbackup = o.skin;  o.sabackup = o.skinactive; o.skin = 'shadow(3,2,2,rgba(0,0,0,1));copy(defaultSkin,128,0,64,64,0,0,28,28);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,128,0,64,64,0,0,28,28)'; o.skinactive = 'shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,128,0,64,64,1,1,28,28)'; o.updateSkins(); } } ";
const play3 = "function(){ var o = this.get('playbutton'); if (!!o){ o.sbackup = o.skin; o.sabackup = o.skinactive; o.skin = 'shadow(1,0,-1,rgba(255,255,255,0.3));copy(defaultSkin,128,0,64,64,5,2,24,24,#444)'; o.skinactive = 'shadow(1,0,-1,rgba(255,255,255,0.3));copy(defaultSkin,128,0,64,64,6,3,24,24,#333)'; o.updateSkins(); } } ";
const play4 = "function(){ var o = this.get('playbutton'); if (!!o){ o.sbackup = o.skin; o.sabackup = o.skinactive; o.skin = 'shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,128,0,64,64,5,5,24,24)'; o.skinactive = 'shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,128,0,64,64,5,5,24,24)'; o.updateSkins(); } } ";
const play5 = "function(){ var o = this.get('playbutton'); if (!!o){ o.sbackup = o.skin; o.sabackup = o.skinactive; o.skin = 'shadow(1,0,-1,rgba(255,255,255,0.3));copy(defaultSkin,128,0,64,64,5,2,24,24)'; o.skinactive = 'shadow(1,0,-1,rgba(255,255,255,0.3));copy(defaultSkin,128,0,64,64,6,3,24,24)'; o.updateSkins(); } } ";
const play6 = "function(){ var o = this.get('playbutton'); if (!!o){ o.sbackup = o.skin; o.skin = 'copy(defaultSkin,128,0,64,64,5,5,24,24)';  \to.updateSkins(); } } ";
const stop1 = "function(){ var o = this.get('playbutton'); if (!!o){ o.skin = o.sbackup; o.skinhover = o.shbackup; o.skinactive = o.sabackup; o.updateSkins(); } } ";
const stop2 = "function(){ var o = this.get('playbutton'); if (!!o){ o.skin = o.sbackup;  o.skinactive = o.sabackup; o.updateSkins(); } } ";
const stop3 = "function(){ var o = this.get('playbutton'); if (!!o){ o.skin = o.sbackup; o.skinactive = o.sabackup; o.updateSkins(); } } ";
const stop4 = "function(){ var o = this.get('playbutton'); if (!!o){ o.skin = o.sbackup; o.updateSkins(); } } ";
const sound = (which, hover, active) => `function(senderId){ if (senderId=='gAudio'||senderId=='lAudio'){var o = this.get('audiobutton'); if (!!o){ o.skin = o.${which}skin;` +
  (hover ? ` o.skinhover = o.${which}skinhover;` : active ? ' ' : '') + (active ? ` o.skinactive = o.${which}skinactive;` : '') + ' o.updateSkins(); }} } ';
const soundFull = [sound('play', true, true), sound('pause', true, true)];
const soundNoHover = [sound('play', false, true), sound('pause', false, true)];
const soundPlain = [sound('play', false, false), sound('pause', false, false)];
const designHandlers = [[play1, stop1, soundFull], [play2, stop2, soundFull], [play3, stop3, soundNoHover], [play3, stop3, soundNoHover],
  [play4, stop3, soundFull], [play5, stop3, soundNoHover], [play6, stop4, soundPlain], [play1, stop1, soundFull]];

function mainEvents(design, gyro, gyroOn, lpIntro, vr, actions) {
  const pieces = gyro || vr;
  const e = { id: 'mainEvents' };
  e.ongyroscopeavailable = gyroOn
    ? "function(available){ this.viewer.gyroAvailable = available; var o = this.get('gyrobutton'); if(!!o){ o.setVisible(available&&this.viewer.panoType()==0); available&&o.onclick(); } } "
    : "function(available){ this.viewer.gyroAvailable = available; var o = this.get('gyrobutton'); if(!!o){ o.setVisible(available&&this.viewer.panoType()==0); } } ";
  e.ongyroscopetoggle = "function(enabled){ this.viewer.action('updateGyroButton'); }";
  e.onscenechanged = 'function(){' + (pieces ? " var o = this.get('gyrobutton'); if(!!o){ o.setVisible(this.viewer.gyroAvailable&&this.viewer.panoType()==0); this.viewer.gyroAvailable&&this.viewer.panoType()==0&&this.viewer.gyroWasEnabled&&o.onclick(); } if (this.viewer.isVRModeEnabled()){this.viewer.enableGyroscope(!0);}" : '') + '}';
  e.onexit = "function(){  var d=this.viewer.get('localData'); if (!!d&&d.infoTextBox){ this.viewer.action('hideMessage'); }" + (pieces ? ' this.viewer.gyroWasEnabled = this.viewer.gyroAvailable&&this.viewer.gyroscopeEnabled();\t' : '') + '}';
  e.oninit = 'function(){ var g = this.viewer.gallery(); this.viewer.hasGallery = ((!!g) && g.length>1); ' + (pieces ? 'this.viewer.checkForGyroscope();' : '') +
    (lpIntro ? " var v = this.viewer.getView(); this.viewer.action('littlePlanetIntro',v.pan,v.tilt,v.hfov); " : '') + ' }';
  e.onuseswebgl = "function(available){ this.viewer.webglAvailable = available; if (available){ var vr = this.get('vrButton'); vr&&vr.setVisible(true); } } ";
  if (vr) {
    e.onentervrmode = "function(){ this.viewer.action('hideMessage'); var tb = this.get('toolbar'); tb&&tb.setVisible(false); tb = this.get('galleryBtnPrev'); tb&&this.viewer.hasGallery&&tb.setVisible(false); tb = this.get('galleryBtnNext'); tb&&this.viewer.hasGallery&&tb.setVisible(false); tb = this.get('compass'); tb&&tb.setVisible(false); var lvrb = this.get('leftStereoButton'); lvrb&&lvrb.setVisible(true); var rvrb = this.get('rightStereoButton'); rvrb&&rvrb.setVisible(true); } ";
    e.onexitvrmode = "function(){  var tb = this.get('toolbar'); tb&&tb.setVisible(true); var g = this.viewer.gallery(); tb = this.get('galleryBtnPrev'); tb&&this.viewer.hasGallery&&tb.setVisible(g&&g.length>1); tb = this.get('galleryBtnNext'); tb&&this.viewer.hasGallery&&tb.setVisible(g&&g.length>1); tb = this.get('compass'); tb&&tb.setVisible(true); var lvrb = this.get('leftStereoButton'); lvrb&&lvrb.setVisible(false); var rvrb = this.get('rightStereoButton'); rvrb&&rvrb.setVisible(false); } ";
  }
  e.onresize = "function(){ this.viewer.action('resizeMap');  }";
  const [play, stop, [soundStart, soundStop]] = designHandlers[design];
  Object.assign(e, { onplay: play, onstop: stop, onstartaudio: soundStart, onstopaudio: soundStop });
  if (lpIntro) actions.push({ id: 'littlePlanetIntro', func: "function(pan,tilt,hfov){ this.viewer.setFisheyeDistortion(1.0); this.viewer.lock(); this.viewer.stopAutoPlay(); this.viewer.setView(pan,90,150);  this.viewer.panTo(pan||0,tilt||0,hfov||90,2.5,1.0,'easeInOutSine',true); this.tween({'time': 1.25, 'delay': 2.25, 'lp': 0.0, 'transition': 'easeInOutSine', 'onInit' : function(a,dstParams){ a.lp=a.viewer.fisheyeDistortion(); }, 'onUpdate': function(a){ a.viewer.setFisheyeDistortion(a.lp);}}); }" });
  return e;
}

// The menu the exports carry: every built-in item and one custom item.
const defaultMenu = ['fullscreen', '-', 'normal', 'planet', '-', 'gyro', '-', 'about', ['Ansicht nach Norden', 'this.viewer.setView(0,0,90);']];

function contextMenu(actions, translations, gyro, entries) {
  const items = [];
  let onshow = 'function(){ ';
  let afterSeparator = false;
  for (const entry of entries || defaultMenu) {
    if (entry === '-') {
      if (!afterSeparator) items.push({ caption: '-' });
      afterSeparator = true;
      continue;
    }
    if (entry === 'gyro') {
      if (!gyro) continue;
      items.push({ id: 'gyroItem', onclick: "function(){  var gb = this.get('gyrobutton'); if (gb){ gb.onclick(); } else { this.viewer.enableGyroscope(!this.viewer.gyroscopeEnabled()); } }", oninit: "function(){  this.caption = this.viewer.tr('Gyroscope Control'); }" });
      onshow += "var gyro = this.getItem('gyroItem'); if (gyro){ gyro.visible = this.viewer.gyroAvailable?true:false; } ";
      translations['Gyroscope Control'] = 'Gyroskop-Steuerung';
    } else if (entry === 'fullscreen') {
      items.push({ id: 'fullscreenItem', onclick: 'function(){ this.viewer.toggleFullscreen(); }', oninit: "function(){ this.caption = this.viewer.tr('Fullscreen'); if (!this.viewer.fullscreenSupported()) this.visible = false;  } " });
      translations.Fullscreen = 'Vollbild';
    } else if (entry === 'normal') {
      items.push({ id: 'normalView', onclick: "function(){  if (this.viewer.fisheyeDistortion()!=0.0){ this.viewer.action('leaveLittlePlanet'); } }", oninit: "function(){  this.caption = this.viewer.tr('Normal View'); }" });
      actions.push({ id: 'leaveLittlePlanet', func: "function(){ if (!this.viewer.fullEquirectangular()) return; this.viewer.panTo(this.viewer.getView().pan,0,100,1.0,0,'easeInOutSine',true); this.tween({'time': 1.0, 'lp': 0.0, 'transition': 'easeInOutSine', 'onInit' : function(a,dstParams){ a.lp=a.viewer.fisheyeDistortion(); }, 'onUpdate': function(a){ a.viewer.setFisheyeDistortion(a.lp);}}); }" });
      onshow += "var view1 = this.getItem('normalView'); if (view1){ view1.visible = (this.viewer.webglAvailable && this.viewer.fullEquirectangular()) ? true : false; } ";
      translations['Normal View'] = 'Normale Ansicht';
    } else if (entry === 'planet') {
      items.push({ id: 'littlePlanetView', onclick: "function(){ if (this.viewer.fisheyeDistortion()!=1.0){ this.viewer.action('enterLittlePlanet'); } }", oninit: "function(){  this.caption = this.viewer.tr('LittlePlanet View'); }" });
      actions.push({ id: 'enterLittlePlanet', func: "function(){ if (!this.viewer.fullEquirectangular()) return; this.viewer.panTo(this.viewer.getView().pan+90,90,150,1.0,0,'easeInOutSine',true); this.tween({'time': 1.0, 'lp': 1.0, 'transition': 'easeInOutSine', 'onInit' : function(a,dstParams){ a.lp=a.viewer.fisheyeDistortion(); }, 'onUpdate': function(a){ a.viewer.setFisheyeDistortion(a.lp);}}); }" });
      onshow += "var view2 = this.getItem('littlePlanetView'); if (view2){ view2.visible = (this.viewer.webglAvailable && this.viewer.fullEquirectangular())?true:false; } ";
      translations['LittlePlanet View'] = 'LittlePlanet-Ansicht';
    } else if (entry === 'about') {
      items.push({ onclick: 'function(){ this.viewer.showAbout(); }', oninit: "function(){  this.caption = this.viewer.tr('About Zentrel...'); }" });
      translations['About Zentrel...'] = '&Uuml;ber Zentrel...';
    } else if (Array.isArray(entry)) {
      items.push({ id: 'customMenuItem', caption: entry[0], onclick: 'function(){ ' + entry[1] + '}' });
    }
    afterSeparator = false;
  }
  return { id: 'menu', style: 'background-color: rgba(255,255,255,0.8); box-shadow: 4px 4px 4px rgba(0,0,0,0.5); border-radius: 3px;', items, onshow: onshow + ' this.update(); }' };
}

// The controls object for a toolbar design and a set of settings.
function controlsObject(design, st, flat, fullSphere) {
  design = Math.min(Math.max(design | 0, 0), 7);
  const actions = [], translations = {}, c = {};
  c.events = mainEvents(design, st.AddGyro && !flat, st.GyroEnabled && !flat, st.LittlePlanetIntro, st.AddVrMode && fullSphere, actions);
  if (st.AddToolbar) {
    c.buttonBox = [toolbarBox(design, st, flat, fullSphere, actions)];
    const buttons = [showToolbarButton(design, st)];
    if (st.AddVrMode && fullSphere) buttons.push(...vrButtons(design));
    if (st.AddGallery && st.GalleryButtons === 0) buttons.push(...borderNavButtons(design, st));
    c.button = buttons;
  }
  if (st.AddOrientation && !flat && st.OrientationElement !== 10 && st.OrientationElement !== 11) c.orientation = [orientationElement(st.OrientationElement, design, st, actions)];
  if (st.AddContextMenu) c.contextmenu = contextMenu(actions, translations, st.AddGyro && !flat);
  actions.push(
    { id: 'showMessage', func: "function(a){ var id = this.viewer.currentMBId; if (!!id&&(a.id!=id)){this.viewer.action('hideMessage');} if (a.id!=id){ var s=this.viewer.get('globalData'); if (s&&s.messageBoxStyle){ a.style = s.messageBoxStyle; }this.viewer.currentMBId=null; if (!this.viewer.isVRModeEnabled()){ this.viewer.add('textbox',a); this.viewer.currentMBId=a.id; } } }" },
    { id: 'hideMessage', func: 'function(){ if (this.viewer.currentMBId) this.viewer.remove(this.viewer.currentMBId); this.viewer.currentMBId=null; }' },
    { id: 'toggleMessage', func: "function(a){ var id = this.viewer.currentMBId; if (a.id!=id){ this.viewer.action('showMessage',a); } else { this.viewer.action('hideMessage'); } }" });
  c.actions = actions;
  if (Object.keys(translations).length) c.translate = { de: translations };
  c.settings = { safeareamargin: '-8 -8 -8 -8' };
  if (st.BackgroundColor) c.settings.backgroundcolor = '#' + (st.BackgroundColor & 0xffffff).toString(16).padStart(6, '0');
  return c;
}


// The settings a default export carries, everything switched on.
function fullSettings(overrides) {
  return Object.assign({ AddToolbar: true, ShowToolbar: true, Position: 0, ShowInfoBox: false, AddGyro: true, GyroEnabled: false, GyroButton: true,
    LittlePlanetIntro: false, AddVrMode: true, AddGallery: true, GalleryButtons: 0, GalleryPosition: 1, GalleryThumbnailVisible: false,
    AddMap: true, MapPosition: 0, MapType: 3, MapZoom: 12, GmAPIKey: 'offline-test-key', MapVisible: false, MapRadar: true,
    AddOrientation: true, OrientationElement: 0, OrientationElementPosition: 0, PositionNorth: true,
    HotspotsButton: true, ShowArrowButtons: true, ShowZoomButtons: true, PlayButton: true, AddAudioButton: true, ShowToolbarFullscreen: true,
    AddContextMenu: true, BackgroundColor: 0x202020 }, overrides || {});
}

// --- parameter and gallery files ------------------------------------------------

// The settings of the parameter file as the library starts every export.
const parameterDefaults = { TextColor: 0xffffff, ShadowColor: 0, ShowHotspots: true, MouseMode: 1, TouchMode: 1, ZoomMode: 0,
  AutoPlay: false, PanRate: 2, TiltRate: 0, ZoomRate: 1, Restart: 5, AudioAutoplay: true, AudioLoop: true, AudioGlobal: false,
  InfoGlobal: false, VrGamepadEnabled: true, VrDisplayType: 0, Title: '', ShortDescription: '', InfoHTML: '', SoundFile: '',
  LogoFile: '', LogoURL: '' };

const messageBoxStyles = [
  'min-width: 25%; text-shadow: none; line-height: 100%; color:#ffffff; font-family: Arial,Helvetica,Sans-Serif; font-size: 15px; font-weight: 100; text-align:left; box-shadow: 4px 4px 1px 0px rgba(0,0,0,0.33);background: rgba(0,0,0,0.66);',
  'min-width: 25%; text-shadow: none; line-height: 100%; color:#000; font-family: Arial,Helvetica,Sans-Serif; font-size: 15px; font-weight: 400; text-align:left; border-radius: 3px; border: rgba(0,0,0,0.66) solid 1px; box-shadow: 2px 2px 3px 0px rgba(0,0,0,0.66);background: rgba(255,255,255,0.75);',
  'min-width: 25%; text-shadow: none; line-height: 100%; color:#444; font-family: Arial,Helvetica,Sans-Serif; font-size: 15px; font-weight: 100; text-align:left; border: #666 solid 1px; box-shadow: inset 0 2px 3px rgba(255,255,255,0.4), 2px 4px 8px 0px rgba(0,0,0,0.8); border-radius: 5px; background: linear-gradient(#f4f0f2, #b0aa9b);',
  'min-width: 25%; text-shadow: none; line-height: 100%; color:#444; font-family: Arial,Helvetica,Sans-Serif; font-size: 15px; font-weight: 100; text-align:left; border: #666 solid 1px; box-shadow: inset 0 2px 3px rgba(255,255,255,0.4), 2px 4px 8px 0px rgba(0,0,0,0.8); border-radius: 5px; background: linear-gradient(#c0baab,#f4f0f2);',
  'min-width: 25%; text-shadow: none; line-height: 100%; color:#000; font-family: Arial,Helvetica,Sans-Serif; font-size: 15px; font-weight: 100; text-align:left; border-radius: 3px; border: white solid 2px; box-shadow: 0px 0px 1px 1px rgba(0,0,0,1), inset 0px 0px 1px 1px rgba(0,0,0,1); background-color: rgba(255,255,255,0.6);',
  'min-width: 25%; text-shadow: none; line-height: 100%; color:#fff; font-family: Arial,Helvetica,Sans-Serif; font-size: 15px; font-weight: 100; text-align:left; border: rgba(70,70,70,0.6) solid 1px; box-shadow: inset 0 2px 3px rgba(255,255,255,0.4), 2px 4px 8px 0px rgba(0,0,0,0.8); border-radius: 5px; background: linear-gradient( #575c65 0%,#575c65 21%,#404c4e 31%,#0e222b 63%,#102129 100%);',
  'min-width: 25%; text-shadow: none; line-height: 100%; color:#000; font-family: Arial,Helvetica,Sans-Serif; font-size: 15px; font-weight: 100; text-align:left; box-shadow: #05306B 2px 2px 1px 0px; background-color: #0F4FA8;',
  'min-width: 25%; text-shadow: none; line-height: 100%; color:#ffffff; font-family: Arial,Helvetica,Sans-Serif; font-size: 15px; font-weight: 100; text-align:left; border-radius: 10px; border: white solid 1px; box-shadow: 0px 0px 8px 6px rgba(255,255,255,0.5);background: rgba(0,0,0,0.66);'];
const boxStyle0 = messageBoxStyles[0] + ' transform-origin : 0% 0% 0px; transform: translate(0px, 0px) translateZ(10000px);';
const linkColours = (n, link, hover) => `<div style='padding: 16px;' class='zentrelViewerText${n}'><style>div.zentrelViewerText${n} a, a:visited {color: ${link};} div.zentrelViewerText${n} a:hover, a:active {color: ${hover};}</style>`;
const plainOpening = "<div style='padding: 16px;'>";
const textOpenings = [linkColours(1, '#FDB815', '#EFF517'), plainOpening, plainOpening, plainOpening, plainOpening,
  linkColours(6, '#FFF', '#FFF'), linkColours(7, '#FDB815', '#EFF517'), linkColours(8, '#FDB815', '#EFF517')];

// A message box in the looks of a toolbar design (0..7).
function messageBox(id, text, design) {
  design = design === undefined ? 7 : design;
  return { id, captureMouse: true, checkHover: true, align: 'center', xoff: 0, yoff: -30, maxwidth: '66%', onclick: "function(){ this.viewer.action('hideMessage'); } ",
    style: design === 0 ? boxStyle0 : messageBoxStyles[design], text: textOpenings[design] + text + '</div>' };
}

const hex6 = (v) => (v & 0xffffff).toString(16).padStart(6, '0');
const RAD = Math.PI / 180;

// Normalised hotspot position to degrees: a spherical panorama linearly,
// a cylinder by the tangent of its tilt.
function unitToDeg(x, y, linear, extent, upper, lower, width) {
  const pan = x * extent;
  if (linear) return [pan, upper + (lower - upper) * y];
  const f = width / (extent * RAD);
  const top = f * Math.tan(upper * RAD);
  const v = (f * Math.tan(lower * RAD) - top) * y;
  return [pan, v > -top ? Math.atan((top + v) / f) / RAD : -Math.atan((-top - v) / f) / RAD];
}

// The node's hotspot entries and lens flares. A hotspot names its picture by
// file name ("bitmap"); the copy takes one name for one picture.
function hotspotEntries(list, ctx) {
  const hotspots = [], lensFlares = [];
  list.forEach((h, n) => {
    const type = h.type || 0;
    const place = () => unitToDeg(h.x || 0, h.y || 0, ctx.linear, ctx.extent, ctx.upper, ctx.lower, ctx.width);
    if (type >= 7 && type <= 13 && !ctx.flat) {
      const [pan, tilt] = place();
      lensFlares.push({ pan, tilt, type: type - 7, brightening: 1.0, scale: 1.0 });
    }
    if (type >= 7 && type !== 14) return;
    if (!h.bitmap) return; // outlines and shapes: the program draws them
    const e = { bitmap: h.bitmap };
    if (h.embedded) {
      const w = Math.fround(h.embeddedWidth || 0);
      e.embeddedwidth = ctx.flat ? w : w * ctx.extent;
      e.rotate = Math.fround(h.rotate || 0);
    } else e.bitmapscale = type === 14 ? '1.0' : '1.0;1.1';
    e.opacity = ((100 - (h.opacity1 || 0)) / 100).toFixed(2) + ';' + ((100 - (h.opacity2 || 0)) / 100).toFixed(2);
    e.bitmaptype = h.embedded ? 'embedded' : 'floating';
    const [pan, tilt] = ctx.flat ? [h.x || 0, h.y || 0] : place();
    e.position = pan.toFixed(4) + ',' + tilt.toFixed(4);
    e.unit = ctx.flat ? 'norm' : 'deg';
    const click = h.clickAction || 0;
    if (click === 1) {
      e.href = 'javascript:';
      if (h.info) {
        e.onclick = "function(){ this.viewer.action('toggleMessage',this.hsinfo); }";
        e.hsinfo = messageBox('hsinfo' + n, h.info, ctx.design);
      }
    } else if (click === 0) {
      const effect = h.openEffect || 0;
      if (effect === 0 || (effect & 3)) e.transition = ['', 'blend,2', 'zoomin,2', 'zoomin,2;blend,2'][effect & 3];
      e.href = h.href || '';
      e.target = h.target || '';
    }
    if (h.text) e.textbox = { text: h.text, align: 'top', style: 'color:#ffffff; font-family: Arial, Helvetica, sans-serif; font-size: 12px; font-weight: normal; text-align:center; display: inline;' };
    if (type === 14 && (h.frameCount || 0) >= 2) {
      const a = { width: h.frameWidth || 0, height: h.frameHeight || 0, frames: h.frameCount, duration: h.duration || 0 };
      if (h.mouseOver) {
        a.mouseover = true;
        if (h.startFrame > 0) a.frameOffset = h.startFrame;
      } else {
        if (h.delay > 0) a.delay = h.delay;
        if (h.cycleCount > 0) a.iterations = h.cycleCount;
      }
      e.animation = a;
    }
    hotspots.push(e);
  });
  return { hotspots, lensFlares };
}

// The parameter file of an export named base (its parameter file
// base + '.json'). e: { panorama: { panStart, panEnd, tiltMin, tiltMax,
// spherical }, width (output pixels), view: { pan, tilt, hfov, hfovMin,
// hfovMax }, image (the member the tile writer adds), location (what the
// program knows of the place), hotspots }. Returns the object and the
// location the gallery entry carries.
function parameterObject(base, design, st, flat, e, files) {
  st = Object.assign({}, parameterDefaults, st);
  design = Math.min(Math.max(design | 0, 0), 7);
  const p = e.panorama, v = e.view, root = { version: '4.1' }, node = {};
  node.view = flat ? { mode: 'fitInWindow' } : { pan: v.pan, tilt: v.tilt, hfov: v.hfov };
  if (st.ShortDescription) node.view.shortdescription = st.ShortDescription;
  if (e.image) node.image = e.image;
  node.id = base;
  node.camera = { minpan: p.panStart, maxpan: Math.min(360, p.panEnd), mintilt: Math.max(-90, p.tiltMin), maxtilt: Math.min(90, p.tiltMax) };
  if (v.hfovMin !== 5) node.camera.minhfov = v.hfovMin;
  if (v.hfovMax !== 140) node.camera.maxhfov = v.hfovMax;
  const extent = p.panEnd - p.panStart;
  const fullSphere = !flat && extent >= 359.99 && Math.abs(p.tiltMax - p.tiltMin) >= 179.99;
  const list = e.hotspots || [];
  if (list.length) node.hotspots = { visible: st.ShowHotspots };
  const { hotspots, lensFlares } = hotspotEntries(list, { flat, extent, upper: Math.max(-90, p.tiltMin), lower: Math.min(90, p.tiltMax),
    width: e.width, linear: p.spherical !== 0, design });
  if (hotspots.length) node.hotspot = hotspots;
  if (lensFlares.length) node.lensflare = lensFlares;
  root.control = { mousemode: st.MouseMode === 0 ? 'move' : 'drag', touchmode: st.TouchMode === 0 ? 'move' : 'drag' };
  if (st.ZoomMode !== 0) root.control.zoomtocursor = false;
  if (fullSphere && st.AddVrMode) Object.assign(root.control, { enablevrcontroller: st.VrGamepadEnabled, vrdisplay: st.VrDisplayType === 1 ? 'splitscreen' : 'auto' });
  node.autoplay = Object.assign({ status: st.AutoPlay ? 'on' : 'off' }, flat ? { x: st.PanRate / 100, y: st.TiltRate / 100 } : { pan: st.PanRate, tilt: st.TiltRate },
    { zoom: st.ZoomRate, restart: st.Restart });
  const globalData = {}, localData = {};
  if (st.InfoHTML) (st.InfoGlobal ? globalData : localData).infoTextBox = messageBox('infobox', st.InfoHTML, design);
  globalData.messageBoxStyle = messageBoxStyles[design];
  root.data = Object.assign(globalData, { id: 'globalData' });
  if (Object.keys(localData).length) node.data = Object.assign(localData, { id: 'localData' });
  if (st.Title) {
    const t = hex6(st.TextColor), s = hex6(st.ShadowColor);
    node.textbox = [{ text: st.Title, align: 'top', yoff: '4px',
      style: ` color:#${t}; font-family: Arial,Helvetica,sans-serif; text-shadow: 0px 0px 3.8px #${s}, 0px 0px 2.5px #${s}, 0px 0px 1.7px #${s}; font-size: 12px; font-weight: bold; text-align:center;` }];
  }
  if (st.LogoFile) root.logo = { src: st.LogoFile, href: st.LogoURL, target: '_blank', style: 'max-width: 80%;' };
  if (st.SoundFile) (st.AudioGlobal ? root : node).audio = { id: st.AudioGlobal ? 'gAudio' : 'lAudio', src: st.SoundFile, loop: st.AudioLoop, autoplay: st.AudioAutoplay };
  // The place as the program gives it: the position when the map shows it,
  // the heading when a compass or the map's radar does.
  let location = {};
  if (st.AddOrientation || st.AddMap) {
    const heading = !flat && (st.AddOrientation || (st.AddMap && st.MapRadar));
    Object.keys(e.location || {}).forEach((k) => { if (k === 'heading' ? heading : st.AddMap) location[k] = e.location[k]; });
    node.location = location;
  }
  root.node = node;
  files = files || {};
  root.include = [{ src: files.controls || base + '_controls.json' }];
  if (st.AddGallery || st.AddMap) root.include.push({ src: files.gallery || 'zentrelViewerGallery.json' });
  return { params: root, location };
}

// One entry of a gallery file: the export's parameter file, its thumbnail,
// its short description and its place when it has them.
function galleryEntry(file, text, location) {
  const base = file.replace(/\.[^.]*$/, '');
  const entry = { thumbnail: `${base}_tiles/${base}_thumb.jpg`, href: file };
  if (text) entry.text = text;
  if (location && Object.keys(location).length) entry.location = location;
  return entry;
}

// The page as the export writes it (full-window template).
function pageText(base, ext, title) {
  return '<!DOCTYPE HTML>\n  \t   <html><head>\n\t    <meta http-equiv="content-type" content="text/html; charset=UTF-8">\n' +
    `\t\t<meta property="og:image" content="${base}_tiles/${base}_thumb.jpg">\n\t\t<title>${title}</title>\n\t\t</head>\n\t\t<body>\n` +
    '\t\t\t \t<div align="center" style="height: 100%; overflow:hidden;">\n' +
    '\t\t\t\t<noscript><div style="color: red; width: 30%; border: 1px solid red; padding: 4px; font-family: sans-serif;">ERROR: Your web browser must have JavaScript enabled to show this panorama.</div></noscript>\n' +
    '\t\t\t\t<div id="zentrelViewerID" style="position: absolute; left: 0px; top: 0px; width: 100% ; height: 100% ;"></div>\n' +
    '\t\t\t\t<script type="text/javascript" src="zentrelViewer.js"></script>\n' +
    `\t\t\t\t<script type="text/javascript">zentrelViewer.insert("zentrelViewerID","${base}${ext}",{viewport_fit_cover});</script>\n` +
    '\t\t\t</div>\n\t\t</body></html>\n';
}

function writeText(dir, name, text) { fs.writeFileSync(path.join(dir, name), text); }

module.exports = { configText, galleryText, controlsObject, parameterObject, galleryEntry, fullSettings, messageBox, pageText, writeText };
