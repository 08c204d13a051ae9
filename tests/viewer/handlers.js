'use strict';
// Runs every handler of the controls file an opened export page loaded:
// clicks on every element, every menu entry, every named function and
// every main event. Answers how many ran; the viewer keeps the failures in
// handlerErrors.

async function runAllHandlers(page) {
  return page.evaluate(async () => {
    const v = zentrelViewer.instances[0];
    const wait = (ms) => new Promise((r) => setTimeout(r, ms));
    let n = 0;
    v.fire('ongyroscopeavailable', true); v.gyro.available = true; n++;
    const clickAll = async () => {
      for (const el of v.elements.slice()) {
        if (typeof el.onclick === 'function' && el.node && el.node.isConnected) { el.node.dispatchEvent(new MouseEvent('click', { bubbles: true })); n++; await wait(5); }
      }
    };
    await clickAll();
    await wait(1000);
    await clickAll();
    if (v.menu) {
      v.showMenu({ preventDefault() {}, clientX: 100, clientY: 100 });
      for (const it of v.menu.items) if (typeof it.onclick === 'function' && !/window\.open/.test(String(it.onclick))) { v.guard(it.onclick, it, []); n++; }
    }
    // The message-box actions take a box: the export's info box, or one of our own.
    const box = (v.get('globalData') || {}).infoTextBox || { id: 'probeBox', text: 'Probe' };
    for (const [id] of v.actions) {
      if (id === 'rotateCanvas' || id === 'drawDial') { v.callNamed(id, v.events, [document.createElement('canvas').getContext('2d')]); n++; continue; }
      v.action(id, id === 'hideMap' ? 0.3 : box, 10, 90); n++;
    }
    v.enterVRMode(); v.exitVRMode(); v.startAutoPlay(); v.stopAutoPlay();
    v.fire('onstartaudio', 'gAudio'); v.fire('onstopaudio', 'gAudio'); v.fire('onresize'); v.fire('onexit'); v.fire('onscenechanged');
    v.enableGyroscope(true); v.enableGyroscope(false);
    await wait(1300);
    return n;
  });
}

module.exports = { runAllHandlers };
