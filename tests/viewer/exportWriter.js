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

function sortKeys(v) {
  if (Array.isArray(v)) return v.map(sortKeys);
  if (v && typeof v === 'object') {
    const o = {};
    Object.keys(v).sort().forEach((k) => { o[k] = sortKeys(v[k]); });
    return o;
  }
  return v;
}

function memberText(key, value, tab) {
  const compact = key === 'image';
  let t = JSON.stringify({ [key]: sortKeys(value) }, null, compact ? 0 : 4);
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
  return 'ZentrelViewerParams = {\n"zentrelViewer":\n' + JSON.stringify({ gallery: list.map(sortKeys) }, null, 4) + '\n\n}';
}

// --- skins -------------------------------------------------------------------

const glow = (c, p) => `shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,${c},${p});`;
const drop = (c, p) => `shadow(3,2,2,rgba(0,0,0,1));copy(defaultSkin,${c},${p});`;
const emboss = (c, p) => `shadow(1,0,-1,rgba(255,255,255,0.3));copy(defaultSkin,${c},${p});`;
const plain = (c, p) => `copy(defaultSkin,${c},${p});`;
const hoverDisc = 'dim(-10px,-10px,48px,48px,48,48);comp(0.5);copy(defaultSkin,0,128,64,64,0,0,48,48);comp(1.0);';
const pressDisc = 'dim(-10px,-10px,48px,48px,48,48);comp(0.9);copy(defaultSkin,0,128,64,64,0,0,48,48);comp(1.0);';

function skinTemplate(design, c) {
  switch (design) {
    case 0: return { skin: glow(c, '64,64,0,0,28,28') };
    case 1: return { skin: drop(c, '64,64,0,0,28,28') + glow(c, '64,64,0,0,28,28'), skinactive: glow(c, '64,64,1,1,28,28') };
    case 2: case 3: return { skin: emboss(c, '64,64,5,2,24,24,#444'), skinactive: emboss(c, '64,64,6,3,24,24,#333') };
    case 4: return { skin: glow(c, '64,64,5,5,24,24') + glow(c, '64,64,5,5,24,24'), skinactive: glow(c, '64,64,5,5,24,24') };
    case 5: return { skin: emboss(c, '64,64,5,2,24,24'), skinactive: emboss(c, '64,64,6,3,24,24') };
    case 6: return { skin: plain(c, '64,64,5,5,24,24') };
    case 7: return { skin: glow(c, '64,64,0,0,28,28'), skinhover: hoverDisc + glow(c, '64,64,10,10,28,28'), skinactive: pressDisc + glow(c, '64,64,10,10,28,28') };
    default: return {};
  }
}

function setButtonSkins(b, design, cell, openEnd, single4) {
  const s = skinTemplate(design, cell);
  if (design === 4 && single4) s.skin = s.skinactive;
  const open = openEnd === 'all' || (openEnd === '7' && design === 7);
  Object.keys(s).forEach((k) => { b[k] = open ? s[k].slice(0, -1) : s[k]; });
}

// --- toolbar buttons ------------------------------------------------------------

function galleryNavButton(design, next, index) {
  const b = { id: next ? 'navRightButton' : 'navLeftButton', align: next ? 'right' : 'left', xoff: 8, yoff: 0, index, priority: 2, visible: false,
    onclick: next ? 'function(){ var g = this.viewer.gallery(); if (!!g){ g.set(g.next());}}' : 'function(){ var g = this.viewer.gallery(); if (!!g){ g.set(g.previous());}}',
    oninit: 'function(){ var g = this.viewer.gallery(); if ((!!g) && g.length>1){ this.setVisible(true); } }' };
  setButtonSkins(b, design, next ? '128,384' : '192,384');
  return b;
}

function hideTBButton(design, st) {
  const b = { id: 'hideTbButton', align: 'left', xoff: 8, yoff: 0, index: 1, priority: 3 };
  if (design === 0) {
    b.oninit = st.ShowToolbar ? 'function(){ this.allowClick = true; }' : 'function(){ this.allowClick = false; }';
    b.onclick = "function(){ if (!this.allowClick) return; this.allowClick = false;" +
      " var tb = this.get('toolbar'); tb.style = 'transform-origin: 50% 100% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateX( 90deg ); background: rgba(0,0,0,0.5); transition: transform 500ms;', tb.updateStyles(); tb.tween({'delay': 0.5, 'time': 0.01, 'onComplete': function(a){ a.setVisible(false); a.get('showTbButton').allowClick = true; } }); var tbb = this.get('showTbButton');  tbb.setVisible(true); tbb.style ='transform-origin: 50% 100% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateX( 90deg ); transition: transform 500ms;'; tbb.updateStyles();  tbb.tween({'delay': 0.01, 'time': 0.01, 'onComplete': function(a){ a.style ='transform-origin: 50% 100% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateX( 0deg ); transition: transform 500ms;'; a.updateStyles(); } });" +
      (st.AddGallery ? "var btn = this.get('galleryBtnPrev'); if (btn&&this.viewer.hasGallery){ btn.style = 'transform-origin: -30% 50% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateY( 90deg ); transition: transform 500ms;'; btn.updateStyles(); btn.tween({ 'delay': 0.5, 'time' : 0.01, 'onComplete' : function(a){ a.setVisible(false); } }); }" +
        "var btn = this.get('galleryBtnNext'); if (btn&&this.viewer.hasGallery){ btn.style = 'transform-origin: 130% 50% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateY( 90deg ); transition: transform 500ms;'; btn.updateStyles(); btn.tween({ 'delay': 0.5, 'time' : 0.01, 'onComplete' : function(a){ a.setVisible(false); } }); }" : '') + '}';
  } else if (design >= 1 && design <= 7) {
    b.onclick = 'function(){ var tb = this.get(\'toolbar\'); if (tb.running) return; tb.running = true;' +
      (st.AddGallery ? "this.viewer.action('hideGallery'); " : '') + (st.AddMap ? " this.viewer.action('hideMap');" : '') +
      `tb.tween({'time': 0.75, 'yoff': ${design === 1 ? -52 : -70}, 'onInit': function(a){ a.style = 'opacity: 0.0;'; a.updateStyles(); }, 'onUpdate': function(a){ a.updateAlign(); },'onComplete': function(a){ a.setVisible(false); tb.running = false; } });` +
      `var ops=false; this.get('showTbButton').tween({ 'time': 0.75, 'yoff' : ${design === 4 ? 8 : 0}, 'onInit': function(a){ a.setVisible(true); }, 'onUpdate' : function(a) { if (!ops){a.style = 'opacity: 1.0;'; a.updateStyles(); ops=true;} a.updateAlign(); } }); ` +
      (st.AddGallery ? "var btn = this.get('galleryBtnPrev'); btn&&this.viewer.hasGallery&&btn.tween({ 'time': 0.75, 'xoff' : -40, 'onInit': function(a){ a.style = 'opacity: 0.0;'; a.updateStyles(); }, 'onComplete': function(a){ a.setVisible(false); }, 'onUpdate' : function(a){ a.updateAlign(); } });" +
        (design === 1 ? "btn = this.get('galleryBtnNext'); btn&&this.viewer.hasGallery&&btn.tween({ 'time': 0.75, 'xoff' : -40, 'onInit': function(a){ a.style = 'opacity: 0.0;'; a.updateStyles(); }, 'onComplete': function(a){ a.setVisible(false); }, 'onUpdate' : function(a){ a.updateAlign(); }});"
          : "btn = this.get('galleryBtnNext'); btn&& this.viewer.hasGallery&& btn.tween({ 'time': 0.75, 'xoff' : -40, 'onInit': function(a){ a.style = 'opacity: 0.0;'; a.updateStyles(); }, 'onComplete': function(a){ a.setVisible(false); }, 'onUpdate' : function(a) { a.updateAlign(); } }); ") : '') + '}';
  }
  setButtonSkins(b, design, '0,192');
  if (design === 7) {
    b.skinhover = b.skinhover.slice(0, -1);
    b.skinactive = pressDisc + glow('0,192', '64,64,11,11,28,28');
  }
  return b;
}

function simpleButton(design, id, align, index, priority, cell, handlers, visibleFalse, openEnd, single4) {
  const b = Object.assign({ id, align, xoff: align === 'center' ? 0 : 8, yoff: 0, index, priority }, handlers);
  if (visibleFalse) b.visible = false;
  setButtonSkins(b, design, cell, openEnd, single4);
  return b;
}

function infoButton(design, st) {
  return simpleButton(design, 'infobutton', 'center', 5, 3, '0,0', {
    onclick: "function(){ var d=this.viewer.get('localData'); d&&(d=d.infoTextBox); if(!d){ var d=this.viewer.get('globalData'); d&&(d=d.infoTextBox); } if (!!d){this.viewer.action('toggleMessage',d);} }",
    onscenechanged: st.ShowInfoBox
      ? "function(){ var d=this.viewer.get('localData'); var g=this.viewer.get('globalData'); var o=d&&d.infoTextBox||g&&g.infoTextBox; this.setVisible(!!o); if (!!o){ if (d&&d.infoTextBox) this.viewer.action('hideMessage'); this.viewer.action('showMessage',o); } }"
      : "function(){ var d=this.viewer.get('localData'); var g=this.viewer.get('globalData'); var o=d&&d.infoTextBox||g&&g.infoTextBox; this.setVisible(!!o); }"
  });
}

function arrowAndZoomButtons(design, list, arrows, zooms) {
  const add = (type, index, priority, cell, openSkin) => {
    const b = { align: 'center', xoff: 0, yoff: 0, index, priority, type };
    setButtonSkins(b, design, cell, null, true);
    if (openSkin && b.skin) b.skin = b.skin.slice(0, -1);
    list.push(b);
  };
  if (arrows) {
    add(1, 7, 0, '128,64', design === 7);
    add(2, 8, 0, '0,64', false);
    add(3, 9, 0, '192,64', true);
    add(4, 10, 0, '64,64', true);
  }
  if (zooms) { add(5, 11, 2, '192,128', true); add(6, 12, 2, '128,128', true); }
}

function gyroButton(design, actions) {
  const b = { id: 'gyrobutton', align: 'center', xoff: 0, yoff: 0, index: 18, priority: 3, visible: false,
    onclick: 'function(){ var enabled = this.viewer.enableGyroscope(!this.viewer.gyroscopeEnabled()); } ' };
  const cell = '64,128';
  const on = skinTemplate(design, cell), off = skinTemplate(design, cell);
  b.enabledskin = (on.skin || '').replace(/copy\(/g, 'comp(1.0);copy(');
  b.disabledskin = ((design >= 1 && design <= 5 ? off.skinactive : off.skin) || '').replace(/copy\(/g, 'comp(0.66);copy(');
  b.skin = (off.skin || '').replace(/copy\(/g, 'comp(0.66);copy(');
  if (design === 7) {
    b.enabledskinhover = hoverDisc + glow(cell, '64,64,10,10,28,28');
    b.enabledskinactive = pressDisc + glow(cell, '64,64,10,10,28,28');
    b.disabledskinhover = b.skinhover = hoverDisc + 'shadow(3,0,0,rgba(0,0,0,1));comp(0.66);copy(defaultSkin,64,128,64,64,10,10,28,28);';
    b.disabledskinactive = b.skinactive = pressDisc + 'shadow(3,0,0,rgba(0,0,0,1));comp(0.66);copy(defaultSkin,64,128,64,64,10,10,28,28);';
  }
  actions.push({ id: 'updateGyroButton', func: design === 7
    ? "function(){ var enabled = this.viewer.gyroscopeEnabled(); var gb = this.get('gyrobutton'); if (gb){ gb.skin = enabled?gb.enabledskin:gb.disabledskin;  gb.skinhover = enabled?gb.enabledskinhover:gb.disabledskinhover;  gb.skinactive = enabled?gb.enabledskinactive:gb.disabledskinactive; gb.updateSkins(); } }"
    : "function(){ var enabled = this.viewer.gyroscopeEnabled(); var gb = this.get('gyrobutton'); if (gb){ gb.skin = enabled?gb.enabledskin:gb.disabledskin; gb.updateSkins(); } }" });
  return b;
}

function audioButton(design) {
  const b = { id: 'audiobutton', align: 'right', index: 17, priority: 3, xoff: 8, yoff: 0,
    onscenechanged: "function(){ var o = this.get('gAudio')||this.get('lAudio'); this.setVisible(!!o); }",
    onclick: "function(){ var o = this.get('gAudio'); if (!o) o = this.get('lAudio'); if (!!o){ o.isPlaying()?o.pause():o.play(); }   }" };
  if (design === 1) {
    b.skin = 'dim(-2px,-2px,32px,32px,32,32);shadow(3,2,2,rgba(0,0,0,1));copy(defaultSkin,0,256,64,64,2,2,28,28);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,0,256,64,64,2,2,28,28);';
    b.skinactive = 'dim(-2px,-2px,32px,32px,32,32);shadow(3,2,2,rgba(0,0,0,1));copy(defaultSkin,0,256,64,64,3,3,28,28);';
    b.playskin = 'dim(-2px,-2px,32px,32px,32,32);shadow(3,2,2,rgba(0,0,0,1));copy(defaultSkin,64,256,64,64,2,2,28,28);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,64,256,64,64,2,2,28,28);';
    b.playskinactive = 'dim(-2px,-2px,32px,32px,32,32);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,64,256,64,64,3,3,28,28);';
    b.onscenechanged = "function(){ this.pauseskin = this.skin; this.pauseskinactive = this.skinactive; var o = this.get('gAudio')||this.get('lAudio'); this.setVisible(!!o); }";
    return b;
  }
  const cur = {}, play = {}, pause = {};
  setButtonSkins(cur, design, '0,256', null, true);
  setButtonSkins(play, design, '64,256', null, true);
  setButtonSkins(pause, design, '0,256', null, true);
  Object.keys(cur).forEach((k) => { b[k] = cur[k]; b['play' + k] = play[k]; b['pause' + k] = pause[k]; });
  return b;
}

// --- compass and radar ------------------------------------------------------------

function orientationElement(design, tbDesign, st, actions) {
  const inToolbar = design === 10 || design === 11;
  let S = { 0: 60, 1: 96, 2: 48, 3: 32, 4: 60, 5: 96, 6: 48, 7: 60, 8: 96, 9: 48 }[design];
  if (inToolbar) S = tbDesign === 4 || tbDesign === 6 ? 34 : 28;
  if (S === undefined) S = 72;
  const e = { xoff: 8 };
  const pos = st.OrientationElementPosition;
  if (pos === 0) { e.align = 'lefttop'; e.yoff = 8; } else if (pos === 1) { e.align = 'left'; e.yoff = -24; } else if (pos === 2) { e.align = 'right'; e.yoff = -24; }
  if (inToolbar) Object.assign(e, { id: 'compassbutton', priority: 2, index: 2, align: 'left', xoff: 8, yoff: 0 });
  else Object.assign(e, { id: 'compass', width: S, height: S });
  const rotateCanvas = { id: 'rotateCanvas', func: 'function(c){  c.translate(c.canvas.width/2.0,c.canvas.height/2.0); c.rotate(Math.PI); c.translate(-c.canvas.width/2.0,-c.canvas.height/2.0); }' };
  const drawDial = { id: 'drawDial', func: 'function(c){  c.beginPath(); c.arc(c.canvas.width/2.0,c.canvas.height/2.0,c.canvas.width/2.0,0,2*Math.PI); c.fill(); }' };
  if ([7, 8, 9, 11].includes(design)) {
    const A = S === 28 ? 11 : Math.floor(5 * S / 12), B = S === 28 ? 6 : Math.floor(S / 6);
    Object.assign(e, { type: 'radar', radius: 0.99,
      skinframe: `shadow(2,0,0,rgba(0,0,0,0.7));copy(defaultSkin,64,448,64,64,${A},${A},${B},${B});`,
      radarcontext: "function(c){ c.lineWidth = 1; if (!this.fillStyle){ var w = c.canvas.width/2; this.fillStyle=c.createRadialGradient(w,w,0,w,w,w); this.fillStyle.addColorStop(0,'rgba(255,255,255,0.5)');this.fillStyle.addColorStop(1,'rgba(255,255,255,0.1)');} c.fillStyle = this.fillStyle; if (!this.strokeStyle){ var w = c.canvas.width/2; this.strokeStyle=c.createRadialGradient(w,w,0,w,w,w); this.strokeStyle.addColorStop(0,'#aaa');this.strokeStyle.addColorStop(1,'rgba(160,160,160,0.7)');} c.strokeStyle = this.strokeStyle;  }" });
    if (tbDesign === 1) {
      e.skinframe = `shadow(6,0,0,rgb(0,0,0));copy(defaultSkin,64,448,64,64,${A},${A},${B},${B}); shadow(4,0,0,rgb(0,0,0));copy(defaultSkin,64,448,64,64,${A},${A},${B},${B});`;
      e.radarcontext = "function(c){ c.lineWidth = 1; if (!this.fillStyle){ var w = c.canvas.width/2; this.fillStyle='#ffffff'; } c.fillStyle = this.fillStyle; if (!this.strokeStyle){ var w = c.canvas.width/2; this.strokeStyle='rgba(255,255,255,0)'; } c.strokeStyle = this.strokeStyle;  }";
      e.skinneedle = 'shadow(3,0,0,rgba(0,0,0,1));';
    } else if (inToolbar && (tbDesign === 2 || tbDesign === 3)) {
      e.skinframe = 'shadow(2,0,-1,rgba(255,255,255,0.3));copy(defaultSkin,64,448,64,64,14,11,6,6,#444);';
      e.radarcontext = "function(c){ c.lineWidth = 1; if (!this.fillStyle){ var w = c.canvas.height/2; this.fillStyle=c.createRadialGradient(w,w,0,w,w,w); this.fillStyle.addColorStop(0,'rgba(64,64,64,0.8)');this.fillStyle.addColorStop(1,'rgba(64,64,64,0.4)');} c.fillStyle = this.fillStyle; if (!this.strokeStyle){ var w = c.canvas.height/2; this.strokeStyle='rgb(48,48,48)' } c.strokeStyle = this.strokeStyle;  }";
    }
  } else if (design === 3 || design === 10) {
    Object.assign(e, { type: 'compass', rotatedial: false,
      skindial: `comp(0.4); copy(defaultCompass,0,0,1,1,0,0,${S},${S},#000000,drawDial);`,
      skinneedle: `dim(-${S}px,0px,300%,100%,${3 * S},${S});shadow(3,0,0,rgba(0,0,0,1));copy(defaultCompass,128,0,128,128,0,0,${3 * S}, ${S}, #ffffff, rotateCanvas); copy(defaultCompass,128,0,128,128,0,0,${3 * S},${S},#ff0000); shadow(3,0,0,rgba(0,0,0,1)); copy(defaultCompass,128,0,128,128,0,0,${3 * S},${S},#ffffff,rotateCanvas);` });
    if (design === 10 && tbDesign === 6) e.skindial = 'comp(0.4); copy(defaultCompass,0,0,1,1,1,1,32,32,#000000,drawDial);';
    actions.push(rotateCanvas, drawDial);
  } else {
    Object.assign(e, { type: 'compass', rotatedial: [4, 5, 6].includes(design),
      skindial: `shadow(3,0,0,rgba(0,0,0,1));copy(defaultCompass,384,0,128,128,0,0,${S},${S});copy(defaultCompass,0,0,128,128,${Math.floor(S / 6)},${Math.floor(S / 6)},${Math.floor(2 * S / 3)},${Math.floor(2 * S / 3)});`,
      skinframe: `shadow(3,0,0,rgba(0,0,0,1));copy(defaultCompass,256,0,128,128,0,0,${S},${S});`,
      skinneedle: `shadow(3,0,0,rgba(0,0,0,1)); copy(defaultCompass,128,0,128,128,0,0,${S},${S},#ffffff,rotateCanvas); copy(defaultCompass,128,0,128,128,0,0,${S},${S},#ff0000); shadow(3,0,0,rgba(0,0,0,1)); copy(defaultCompass,128,0,128,128,0,0,${S},${S},#ffffff,rotateCanvas);` });
    actions.push(rotateCanvas);
  }
  if (st.PositionNorth) e.onclick = "function(){ this.viewer.panTo(180-this.viewer.location().heading,this.viewer.getView().tilt,this.viewer.getView().hfov,1.5,0,'easeInOutSine',false); }";
  return e;
}

// --- gallery strip and map ------------------------------------------------------------

function galleryElement(design, st, actions) {
  const open = st.GalleryThumbnailVisible;
  const e = { id: 'thumbnailGallery', style: open ? 'opacity: 1; transition: opacity 0.5s' : 'opacity: 0; transition: opacity 0.5s', visible: false };
  if (open) e.oninit = 'function(){ var g = this.viewer.gallery(); if ((!!g) && g.length>1){ this.setVisible(true); } }';
  Object.assign(e, { height: open ? '112px' : '0px', align: st.GalleryPosition === 0 ? 'lefttop' : 'leftbottom', edgeEffect: 'tilt',
    thumbnailHeight: 96, thumbnailWidth: 96, thumbnailPadding: 8,
    contentstyle: 'position: absolute; left: 4px; right: 4px; bottom: 4px; color:#ffffff; font-family: Arial, Helvetica, sans-serif; font-size: 11px; text-shadow: 0px 0px 2px #000, 0px 0px 2px #000; font-weight: normal; text-align:center; display: inline; overflow: hidden;' });
  if (design === 1) Object.assign(e, { thumbstyle: 'box-shadow: rgb(0, 0, 0) 1px 1px 3px 1.7px;', thumbstylehover: 'box-shadow: rgb(0, 0, 0) 1px 1px 3px 1.7px, 0px 0px 5px 4px rgba(255,255,255,0.5);', thumbnailHeight: 90, thumbnailWidth: 90, thumbnailPadding: 11 });
  if (design === 2) Object.assign(e, { thumbstyle: 'border-radius: 3px; box-shadow: rgb(0, 0, 0) 1px 1px 3px 1.7px;', thumbstylehover: 'border-radius: 3px; box-shadow: rgba(0, 0, 0, 0.8) 1px 1px 3px 1.2px;', selectionstyle: 'border-radius: 3px;' });
  actions.push({ id: 'toggleGallery', func: "function(a){ var d=this.viewer.get('thumbnailGallery');if (d&&!d.collapsing){d.collapsing = !0;if (!d.visible){ d.viewer.action('hideMap'); var th = (d.thumbnailHeight+2*d.thumbnailPadding); d.setVisible(true); d.style = 'opacity: 1.0;'; d.updateStyles(); var o = d.viewer.get('map'); if (!!o&&o.align==d.align){ d.height = o.height; d.updateSize(); } d.tween({'time': 0.3, 'transition': 'easeInOutSine', 'height': th, 'onUpdate': function(a){ a.updateSize(); },'onComplete': function(a){ a.collapsing = !1; a.height = th; a.updateSize(); } });} else { d.style = 'opacity: 0.0;'; d.updateStyles(); d.tween({'time': 0.3, 'transition': 'easeInOutSine', 'height': 0, 'onUpdate': function(a){ a.updateSize(); },'onComplete': function(a){ a.collapsing = !1; a.height = 0; a.updateSize(); a.setVisible(false); } });}}}" });
  actions.push({ id: 'hideGallery', func: "function(a){ var d=this.viewer.get('thumbnailGallery');if (d&&d.visible&&!d.collapsing){ d.collapsing = !0; d.style = 'opacity: 0.0;'; d.updateStyles(); d.tween({'time': 0.3, 'transition': 'easeInOutSine', 'height': 0, 'onUpdate': function(a){ a.updateSize();  },'onComplete': function(a){ a.collapsing = !1; a.height = 0; a.updateSize(); a.setVisible(false); }});}}" });
  return e;
}

function mapElement(design, st, actions) {
  if ((st.GmAPIKey || '').length < 10) return {};
  const open = st.MapVisible;
  const e = { align: st.MapPosition === 0 ? 'lefttop' : 'leftbottom', apikey: st.GmAPIKey, id: 'map', zoom: st.MapZoom, type: 'gmap',
    style: open ? 'opacity: 1; transition: opacity 0.5s' : 'opacity: 0; transition: opacity 0.5s', visible: open };
  if (open) e.oninit = "function(){ if (this.visible){ this.style = 'opacity: 1.0;'; this.updateStyles(); this.viewer.action('resizeMap'); } }";
  else e.height = '0px';
  e.gmapstype = ['hybrid', 'satellite', 'roadmap', 'osm'][st.MapType];
  Object.assign(e, { zoomcontrols: true, typecontrols: false,
    contentstyle: 'position: absolute; left: 4px; right: 4px; bottom: 4px; top: 4px; display: inline; overflow: hidden;',
    onmarkerclick: "function(){ this.viewer.action('hideMap',0.3); }",
    gmarker: "{ url: 'dud_marker_redorange.png', scaledSize: new google.maps.Size(30,48), anchor: new google.maps.Point(15, 42) }",
    gmarkeractive: "{ url: 'dud_marker_lima.png', scaledSize: new google.maps.Size(30,48), anchor: new google.maps.Point(15, 42) }" });
  if (st.MapRadar) e.radar = { radarcontext: "function(c){ c.lineWidth = 1; if (!this.fillStyle){ var w = c.canvas.width/2; this.fillStyle=c.createRadialGradient(w,w,0,w,w,w); this.fillStyle.addColorStop(0,'rgba(255,255,255,0.5)');this.fillStyle.addColorStop(1,'rgba(255,255,255,0.1)');} c.fillStyle = this.fillStyle; if (!this.strokeStyle){ var w = c.canvas.width/2; this.strokeStyle=c.createRadialGradient(w,w,0,w,w,w); this.strokeStyle.addColorStop(0,'#ccc');this.strokeStyle.addColorStop(1,'rgba(192,192,192,0.7)');} c.strokeStyle = this.strokeStyle;  }", radius: 0.99, width: 256 };
  actions.push({ id: 'toggleMap', func: "function(a){ var d = this.viewer.get('map'); if (d&&!d.collapsing){ d.collapsing = !0;  if (!d.visible){   d.viewer.action('hideGallery'); d.setVisible(true); d.style = 'opacity: 1.0;'; d.updateStyles();   var o = d.viewer.get('thumbnailGallery');   if (!!o&&o.align == d.align){ d.height = o.height; d.updateSize(); }   var dh = Math.min(Math.max(this.viewer.height()*0.6, 96), this.viewer.height() - 96);   d.tween({ 'time': 0.3, 'transition' : 'easeInOutSine', 'height' : dh, 'onUpdate' : function(a){ a.updateSize(); }, 'onComplete' : function(a){ a.collapsing = !1; a.height = dh; a.updateSize(); a.center(); } }); } else { d.style = 'opacity: 0.0;'; d.updateStyles(); d.tween({ 'time': 0.3, 'transition' : 'easeInOutSine', 'height' : 0, 'onUpdate' : function(a){ a.updateSize(); }, 'onComplete' : function(a){ a.collapsing = !1; a.height = 0; a.updateSize(); a.setVisible(false); } }); }}}" });
  actions.push({ id: 'hideMap', func: "function(delay){ var d=this.viewer.get('map'); if (d&&d.visible&&!d.collapsing){  d.collapsing = !0; d.updateStyles();  d.tween({'time': 0.5, 'delay': delay, 'transition': 'easeInOutSine', 'height': 0, 'onUpdate': function(a){ a.updateSize();  },'onComplete': function(a){ a.collapsing = !1; a.height = 0; a.updateSize(); a.setVisible(false); }});}}" });
  actions.push({ id: 'resizeMap', func: "function(){ var map = this.get('map'); if (map && map.visible){  var h = Math.min(Math.max(this.viewer.height()*0.6, 96),this.viewer.height()-96);  map.height = h; map.updateSize();}}" });
  return e;
}

// --- toolbar box, floating buttons, events, menu ---------------------------------------

const tbSizes = { 0: ['500px', 28, 28, 8, 0, 0], 1: ['500px', 28, 28, 8, 2, -52], 2: ['540px', 34, 28, 6, 10, -70], 3: ['540px', 34, 28, 6, 6, -70],
  4: ['540px', 34, 34, 8, 10, -70], 5: ['540px', 34, 28, 6, 10, -70], 6: ['580px', 34, 34, 8, 10, -70], 7: ['500px', 28, 28, 8, 10, -70] };

function toolbarBox(design, st, flat, fullSphere, actions) {
  const z = tbSizes[design];
  const tb = { id: 'toolbar', width: st.Position === 1 ? '100%' : z[0], height: design === 7 ? '44px' : '48px', buttonwidth: z[1], buttonheight: z[2], spacing: z[3],
    align: st.Position === 2 ? 'leftbottom' : st.Position === 3 ? 'rightbottom' : 'bottom', yoff: st.ShowToolbar ? z[4] : z[5], hidestyle: '',
    buttonstyle: 'border-radius: 50%; background-color: rgba(255,255,255,0.0); transition: background-color 150ms,box-shadow 150ms;',
    visible: design === 0 ? true : st.ShowToolbar };
  if (design !== 7) {
    tb.buttonstylehover = 'background-color: rgba(255,255,255,0.15);box-shadow: 0px 0px 9px 8px rgba(255,255,255,0.15);';
    tb.buttonstyleactive = 'background-color: rgba(255,255,255,0.25);box-shadow: 0px 0px 9px 8px rgba(255,255,255,0.25);';
  }
  const limit = st.Position === 1 ? '' : design === 7 ? 'max-width: 99%;' : 'max-width: 100%;';
  tb.style = limit + (design === 0
    ? `transform-origin: 50% 100% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateX( ${st.ShowToolbar ? 0 : 90}deg ); background: rgba(0,0,0,0.5); transition: transform 500ms;`
    : design === 6 ? 'background: #0F4FA8; opacity: 1.0; transition: opacity 0.75s;' : 'background: rgba(0,0,0,0.0); opacity: 1.0; transition: opacity 0.75s;');
  const b = [];
  if (st.AddGallery && st.GalleryButtons === 1) b.push(galleryNavButton(design, false, 0));
  b.push(hideTBButton(design, st));
  if (st.AddGallery) b.push(simpleButton(design, 'gallerybutton', 'left', 4, 3, '128,320', { oninit: 'function(){var g = this.viewer.gallery(); if ((!!g) && g.length>1){ this.setVisible(true);}}', onclick: "function(){ this.viewer.action('toggleGallery'); }" }, true));
  if (st.AddMap) b.push(simpleButton(design, 'mapbutton', 'left', 3, 3, '128,448', { oninit: 'function(){var m = this.viewer.map(); if (!!m){ this.setVisible(true);}}', onclick: "function(){ this.viewer.action('toggleMap'); }" }, true));
  if (st.AddOrientation && !flat && (st.OrientationElement === 10 || st.OrientationElement === 11)) b.push(orientationElement(st.OrientationElement, design, st, actions));
  b.push(infoButton(design, st));
  if (st.HotspotsButton) b.push(simpleButton(design, 'hotspotsButton', 'center', 6, 1, '128,256', { onclick: 'function(){ this.viewer.toggleHotspots(); }', onscenechanged: 'function(){ this.setVisible(this.viewer.hotspots()&&this.viewer.hotspots().length>0); } ' }));
  arrowAndZoomButtons(design, b, st.ShowArrowButtons, st.ShowZoomButtons);
  if (st.PlayButton) b.push(simpleButton(design, 'playbutton', 'center', 13, 1, '64,0', { onclick: 'function(){ if (this.viewer.isPlaying()) this.viewer.stopAutoPlay(); else this.viewer.startAutoPlay(); }' }, false, 'all', true));
  if (st.AddVrMode && fullSphere) b.push(simpleButton(design, 'vrButton', 'center', 14, 3, '192,256', { onclick: 'function(){ if (this.viewer.isVRModeEnabled()){ this.viewer.exitVRMode();} else { this.viewer.enterVRMode(); } } ' }, true, '7', true));
  if (st.GyroButton && st.AddGyro && !flat) b.push(gyroButton(design, actions));
  if (st.AddAudioButton) b.push(audioButton(design));
  if (st.ShowToolbarFullscreen) b.push(simpleButton(design, 'fullscreenButton', 'right', 16, 3, '192,0', { onclick: 'function(){ this.viewer.toggleFullscreen();  } ', oninit: "function(){ if (!this.viewer.fullscreenSupported()) this.viewer.remove('fullscreenButton');  } " }, false, null, true));
  if (st.AddGallery && st.GalleryButtons === 1) b.push(galleryNavButton(design, true, 15));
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
    b.oninit = st.ShowToolbar ? 'function(){ this.setVisible(false); this.allowClick = false; }' : 'function(){ this.setVisible(true); this.allowClick = true; }';
    b.style = st.ShowToolbar ? 'transform-origin: 50% 100% 0px; transform: translate(0px,0px) translateZ(10000px) perspective(800px) rotateX(90deg); transition: transform 500ms; '
      : 'transform-origin: 50% 100% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateX( 0deg ); transition: transform 500ms;';
    b.onclick = "function(){ if (!this.allowClick) return; this.allowClick = false; var tb = this.get('toolbar'); tb.setVisible(true); tb.style = 'transform-origin: 50% 100% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateX( 0deg ); background: rgba(0,0,0,0.5); transition: transform 500ms;'; tb.updateStyles(); this.tween({ 'delay': 0.5, 'time' : 0.01, 'onComplete' : function(a){ a.setVisible(false); a.get('hideTbButton').allowClick = true; } }); this.style = 'transform-origin: 50% 100% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateX( 90deg ); transition: transform 500ms;'; this.updateStyles(); " +
      (st.AddGallery ? "var btn = this.get('galleryBtnPrev'); if (btn&&this.viewer.hasGallery){ btn.setVisible(true); btn.style = 'transform-origin: -30% 50% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateY( 90deg ); transition: transform 500ms;'; btn.updateStyles(); btn.tween({ 'delay': 0.01, 'time' : 0.01, 'onComplete' : function(a){ a.style = 'transform-origin: -30% 50% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateY( 0deg ); transition: transform 500ms;'; a.updateStyles(); } }); }" +
        "var btn = this.get('galleryBtnNext'); if (btn&&this.viewer.hasGallery){ btn.setVisible(true); btn.style = 'transform-origin: 130% 50% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateY( 90deg ); transition: transform 500ms;'; btn.updateStyles(); btn.tween({ 'delay': 0.01, 'time' : 0.01, 'onComplete' : function(a){ a.style = 'transform-origin: 130% 50% 0px; transform: translate(0px,0px) translateZ(10000px) perspective( 800px ) rotateY( 0deg ); transition: transform 500ms;'; a.updateStyles(); } }); }" : '') + '}';
    return b;
  }
  b.skin = 'shadow(3,0,0,rgba(0,0,0,1));comp(1);copy(defaultSkin,128,192,64,64,0,0,24,24)';
  b.skinhover = 'dim(-4px,-4px,32px,32px,32,32);comp(0.35);copy(defaultSkin,0,128,64,64,0,0,30,30);shadow(3,0,0,rgba(0,0,0,1));comp(1);copy(defaultSkin,128,192,64,64,4,4,24,24)';
  b.style = 'transition: opacity 0.75s;';
  if (design === 4) { b.xoff = 8; b.width = 28; b.height = 28; }
  if (design === 1) b.width = 28;
  b.oninit = st.ShowToolbar ? 'function(){ this.setVisible(false);}' : "function(){ this.setVisible(true); this.style = 'opacity: 1.0;'; this.updateStyles();}";
  b.onclick = (design === 1
    ? "function(){ var tb = this.get('toolbar'); if (tb.running) return; tb.running = true; tb.tween({'time': 0.75, 'yoff': 2,'transition':'easeOutExpo' ,'onInit': function(a){ a.setVisible(true); a.style = 'opacity: 1.0;'; a.updateStyles(); }, 'onUpdate': function(a){ a.updateAlign(); } });"
    : "function(){ var tb = this.get('toolbar'); if (tb.running) return; tb.running = true; tb.tween({'time': 0.75, 'yoff': 10,'onInit': function(a){ a.setVisible(true); a.style = 'opacity: 1.0;'; a.updateStyles(); }, 'onUpdate': function(a){ a.updateAlign(); } });") +
    "this.tween({ 'time': 0.75, 'yoff' : -52,'onInit': function(a){ a.style = 'opacity: 0.0;'; a.updateStyles(); }, 'onUpdate' : function(a) { a.updateAlign(); }, 'onComplete': function(a){ a.setVisible(false);  tb.running = false; }}); " +
    (st.AddGallery ? "var ops=ops2=false; var btn = this.get('galleryBtnPrev'); btn&&this.viewer.hasGallery&&btn.tween({ 'time': 0.75, 'xoff' : 8, 'onInit': function(a){ a.setVisible(true); }, 'onUpdate' : function(a){ if (!ops){a.style = 'opacity: 1.0;'; a.updateStyles(); ops=true;} a.updateAlign(); } });" +
      "btn = this.get('galleryBtnNext'); btn&& this.viewer.hasGallery&& btn.tween({ 'time': 0.75, 'xoff' : 8, 'onInit': function(a){ a.setVisible(true); }, 'onUpdate' : function(a) { if (!ops2){a.style = 'opacity: 1.0;'; a.updateStyles(); ops2=true;} a.updateAlign(); } }); " : '') + '}';
  return b;
}

function vrButtons(design) {
  return ['leftStereoButton', 'rightStereoButton'].map((id, i) => ({ id, align: i ? 'bottom' : 'leftbottom', xoff: i ? 22 : 8, yoff: 8, width: 28, height: 28, visible: false,
    onclick: 'function(){ this.viewer.exitVRMode();  } ', style: 'opacity: 0.6;', stylehover: 'opacity: 0.8;',
    skin: 'shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,192,256,64,64,0,0,28,28);' }));
}

function borderNavButtons(design, st) {
  return [['galleryBtnPrev', 'left', '192,384', 'g.previous()'], ['galleryBtnNext', 'right', '128,384', 'g.next()']].map(([id, align, cell, call]) => {
    const b = { id, align, xoff: st.ShowToolbar || design === 0 ? 8 : -40, yoff: -24, width: 28, height: 28, visible: false,
      onclick: `function(){ var g = this.viewer.gallery(); if (!!g){ g.set(${call});}}`,
      oninit: st.ShowToolbar ? 'function(){ var g = this.viewer.gallery(); if ((!!g)&&g.length>1){this.setVisible(true);}}' : 'function(){ this.setVisible(false); }',
      skin: `shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,${cell},64,64,0,0,28,28);`, style: 'transition: opacity 0.75s;' };
    return b;
  });
}

function mainEvents(design, gyro, gyroOn, lpIntro, vr, actions) {
  const e = { id: 'mainEvents' };
  e.ongyroscopeavailable = gyroOn
    ? "function(available){ this.viewer.gyroAvailable = available; var o = this.get('gyrobutton'); if(!!o){ o.setVisible(available&&this.viewer.panoType()==0); available&&o.onclick(); } } "
    : "function(available){ this.viewer.gyroAvailable = available; var o = this.get('gyrobutton'); if(!!o){ o.setVisible(available&&this.viewer.panoType()==0); } } ";
  e.ongyroscopetoggle = "function(enabled){ this.viewer.action('updateGyroButton'); }";
  e.onscenechanged = 'function(){' + (gyro || vr ? " var o = this.get('gyrobutton'); if(!!o){ o.setVisible(this.viewer.gyroAvailable&&this.viewer.panoType()==0); this.viewer.gyroAvailable&&this.viewer.panoType()==0&&this.viewer.gyroWasEnabled&&o.onclick(); } if (this.viewer.isVRModeEnabled()){this.viewer.enableGyroscope(!0);}" : '') + '}';
  e.onexit = "function(){  var d=this.viewer.get('localData'); if (!!d&&d.infoTextBox){ this.viewer.action('hideMessage'); }" + (gyro || vr ? ' this.viewer.gyroWasEnabled = this.viewer.gyroAvailable&&this.viewer.gyroscopeEnabled();\t' : '') + '}';
  e.oninit = 'function(){ var g = this.viewer.gallery(); this.viewer.hasGallery = ((!!g) && g.length>1); ' + (gyro || vr ? 'this.viewer.checkForGyroscope();' : '') +
    (lpIntro ? " var v = this.viewer.getView(); this.viewer.action('littlePlanetIntro',v.pan,v.tilt,v.hfov); " : '') + ' }';
  e.onuseswebgl = "function(available){ this.viewer.webglAvailable = available; if (available){ var vr = this.get('vrButton'); vr&&vr.setVisible(true); } } ";
  if (vr) {
    e.onentervrmode = "function(){ this.viewer.action('hideMessage'); var tb = this.get('toolbar'); tb&&tb.setVisible(false); tb = this.get('galleryBtnPrev'); tb&&this.viewer.hasGallery&&tb.setVisible(false); tb = this.get('galleryBtnNext'); tb&&this.viewer.hasGallery&&tb.setVisible(false); tb = this.get('compass'); tb&&tb.setVisible(false); var lvrb = this.get('leftStereoButton'); lvrb&&lvrb.setVisible(true); var rvrb = this.get('rightStereoButton'); rvrb&&rvrb.setVisible(true); } ";
    e.onexitvrmode = "function(){  var tb = this.get('toolbar'); tb&&tb.setVisible(true); var g = this.viewer.gallery(); tb = this.get('galleryBtnPrev'); tb&&this.viewer.hasGallery&&tb.setVisible(g&&g.length>1); tb = this.get('galleryBtnNext'); tb&&this.viewer.hasGallery&&tb.setVisible(g&&g.length>1); tb = this.get('compass'); tb&&tb.setVisible(true); var lvrb = this.get('leftStereoButton'); lvrb&&lvrb.setVisible(false); var rvrb = this.get('rightStereoButton'); rvrb&&rvrb.setVisible(false); } ";
  }
  e.onresize = "function(){ this.viewer.action('resizeMap');  }";
  const play1 = "function(){ var o = this.get('playbutton'); if (!!o){ o.sbackup = o.skin; o.shbackup = o.skinhover; o.sabackup = o.skinactive; o.skin = 'shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,128,0,64,64,0,0,28,28)'; o.skinhover = 'dim(-10px,-10px,48px,48px,48,48);comp(0.5);copy(defaultSkin,0,128,64,64,0,0,48,48);comp(1.0);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,128,0,64,64,10,10,28,28)';\to.skinactive = 'dim(-10px,-10px,48px,48px,48,48);comp(0.9);copy(defaultSkin,0,128,64,64,0,0,48,48);comp(1.0);shadow(3,0,0,rgba(0,0,0,1));copy(defaultSkin,128,0,64,64,10,10,28,28)'; o.updateSkins(); } } ";
  const play3 = "function(){ var o = this.get('playbutton'); if (!!o){ o.sbackup = o.skin; o.sabackup = o.skinactive; o.skin = 'shadow(1,0,-1,rgba(255,255,255,0.3));copy(defaultSkin,128,0,64,64,5,2,24,24,#444)'; o.skinactive = 'shadow(1,0,-1,rgba(255,255,255,0.3));copy(defaultSkin,128,0,64,64,6,3,24,24,#333)'; o.updateSkins(); } } ";
  const stop1 = "function(){ var o = this.get('playbutton'); if (!!o){ o.skin = o.sbackup; o.skinhover = o.shbackup; o.skinactive = o.sabackup; o.updateSkins(); } } ";
  const stop3 = "function(){ var o = this.get('playbutton'); if (!!o){ o.skin = o.sbackup; o.skinactive = o.sabackup; o.updateSkins(); } } ";
  const start1 = "function(senderId){ if (senderId=='gAudio'||senderId=='lAudio'){var o = this.get('audiobutton'); if (!!o){ o.skin = o.playskin; o.skinhover = o.playskinhover; o.skinactive = o.playskinactive; o.updateSkins(); }} } ";
  const stopA1 = "function(senderId){ if (senderId=='gAudio'||senderId=='lAudio'){var o = this.get('audiobutton'); if (!!o){ o.skin = o.pauseskin; o.skinhover = o.pauseskinhover; o.skinactive = o.pauseskinactive; o.updateSkins(); }} } ";
  const one = design === 0 || design === 7;
  e.onplay = one ? play1 : play3; e.onstop = one ? stop1 : stop3; e.onstartaudio = start1; e.onstopaudio = stopA1;
  if (lpIntro) actions.push({ id: 'littlePlanetIntro', func: "function(pan,tilt,hfov){ this.viewer.setFisheyeDistortion(1.0); this.viewer.lock(); this.viewer.stopAutoPlay(); this.viewer.setView(pan,90,150);  this.viewer.panTo(pan||0,tilt||0,hfov||90,2.5,1.0,'easeInOutSine',true); this.tween({'time': 1.25, 'delay': 2.25, 'lp': 0.0, 'transition': 'easeInOutSine', 'onInit' : function(a,dstParams){ a.lp=a.viewer.fisheyeDistortion(); }, 'onUpdate': function(a){ a.viewer.setFisheyeDistortion(a.lp);}}); }" });
  return e;
}

function contextMenu(actions, translations, gyro) {
  const items = [
    { id: 'fullscreenItem', onclick: 'function(){ this.viewer.toggleFullscreen(); }', oninit: "function(){ this.caption = this.viewer.tr('Fullscreen'); if (!this.viewer.fullscreenSupported()) this.visible = false;  } " },
    { caption: '-' },
    { id: 'normalView', onclick: "function(){  if (this.viewer.fisheyeDistortion()!=0.0){ this.viewer.action('leaveLittlePlanet'); } }", oninit: "function(){  this.caption = this.viewer.tr('Normal View'); }" },
    { id: 'littlePlanetView', onclick: "function(){ if (this.viewer.fisheyeDistortion()!=1.0){ this.viewer.action('enterLittlePlanet'); } }", oninit: "function(){  this.caption = this.viewer.tr('LittlePlanet View'); }" },
    { caption: '-' }];
  let onshow = "function(){ var view1 = this.getItem('normalView'); if (view1){ view1.visible = (this.viewer.webglAvailable && this.viewer.fullEquirectangular()) ? true : false; } var view2 = this.getItem('littlePlanetView'); if (view2){ view2.visible = (this.viewer.webglAvailable && this.viewer.fullEquirectangular())?true:false; } ";
  if (gyro) {
    items.push({ id: 'gyroItem', onclick: "function(){  var gb = this.get('gyrobutton'); if (gb){ gb.onclick(); } else { this.viewer.enableGyroscope(!this.viewer.gyroscopeEnabled()); } }", oninit: "function(){  this.caption = this.viewer.tr('Gyroscope Control'); }" }, { caption: '-' });
    onshow += "var gyro = this.getItem('gyroItem'); if (gyro){ gyro.visible = this.viewer.gyroAvailable?true:false; } ";
  }
  items.push({ onclick: "function(){ this.viewer.showAbout(); }", oninit: "function(){  this.caption = this.viewer.tr('About Zentrel...'); }" });
  items.push({ id: 'customMenuItem', caption: 'Ansicht nach Norden', onclick: "function(){ this.viewer.setView(0,0,90);}" });
  actions.push({ id: 'leaveLittlePlanet', func: "function(){ if (!this.viewer.fullEquirectangular()) return; this.viewer.panTo(this.viewer.getView().pan,0,100,1.0,0,'easeInOutSine',true); this.tween({'time': 1.0, 'lp': 0.0, 'transition': 'easeInOutSine', 'onInit' : function(a,dstParams){ a.lp=a.viewer.fisheyeDistortion(); }, 'onUpdate': function(a){ a.viewer.setFisheyeDistortion(a.lp);}}); }" });
  actions.push({ id: 'enterLittlePlanet', func: "function(){ if (!this.viewer.fullEquirectangular()) return; this.viewer.panTo(this.viewer.getView().pan+90,90,150,1.0,0,'easeInOutSine',true); this.tween({'time': 1.0, 'lp': 1.0, 'transition': 'easeInOutSine', 'onInit' : function(a,dstParams){ a.lp=a.viewer.fisheyeDistortion(); }, 'onUpdate': function(a){ a.viewer.setFisheyeDistortion(a.lp);}}); }" });
  Object.assign(translations, { Fullscreen: 'Vollbild', 'Normal View': 'Normale Ansicht', 'LittlePlanet View': 'LittlePlanet-Ansicht', 'About Zentrel...': '&Uuml;ber Zentrel...' });
  if (gyro) translations['Gyroscope Control'] = 'Gyroskop-Steuerung';
  return { id: 'menu', style: 'background-color: rgba(255,255,255,0.8); box-shadow: 4px 4px 4px rgba(0,0,0,0.5); border-radius: 3px;', items, onshow: onshow + ' this.update(); }' };
}

// The controls object for a toolbar design and a set of settings.
function controlsObject(design, st, flat, fullSphere) {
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
  if (st.BackgroundColor) c.settings.backgroundcolor = '#' + st.BackgroundColor.toString(16).padStart(6, '0');
  return c;
}

function messageBox(id, text) {
  return { id, captureMouse: true, checkHover: true, align: 'center', xoff: 0, yoff: -30, maxwidth: '66%', onclick: "function(){ this.viewer.action('hideMessage'); } ",
    style: 'min-width: 25%; text-shadow: none; line-height: 100%; color:#ffffff; font-family: Arial,Helvetica,Sans-Serif; font-size: 15px; font-weight: 100; text-align:left; border-radius: 10px; border: white solid 1px; box-shadow: 0px 0px 8px 6px rgba(255,255,255,0.5);background: rgba(0,0,0,0.66);',
    text: "<div style='padding: 16px;' class='zentrelViewerText8'><style>div.zentrelViewerText8 a, a:visited {color: #FDB815;} div.zentrelViewerText8 a:hover, a:active {color: #EFF517;}</style>" + text + '</div>' };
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

module.exports = { configText, galleryText, controlsObject, fullSettings, messageBox, pageText, writeText };
