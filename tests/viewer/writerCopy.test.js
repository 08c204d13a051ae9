'use strict';
// The browser tests write their exports with exportWriter.js, a JavaScript
// copy of the export library's writer. This test holds the copy to the
// library: the library has written the controls files of the cases in
// writerCases.json into ZENTREL_WRITER_COPY_OUT (webexport_WriterCopyTest),
// and the copy writes the same cases. Where the copy still differs from the
// library, the lines are listed in writerCopyDrift.json (the library's lines
// the copy lacks and the copy's lines the library does not write): any
// change of that drift fails, a new difference as well as a mended one,
// whose entry must then go. WRITER_COPY_RECORD=1 writes the list anew.

const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const W = require('./exportWriter');

const folder = process.env.ZENTREL_WRITER_COPY_OUT;
const { cases } = JSON.parse(fs.readFileSync(path.join(__dirname, 'writerCases.json'), 'utf8'));
const driftFile = path.join(__dirname, 'writerCopyDrift.json');

// Lines of a that b does not hold (as many times as a holds them more), sorted.
function missing(a, b) {
  const count = new Map();
  b.forEach((l) => count.set(l, (count.get(l) || 0) + 1));
  const out = [];
  a.forEach((l) => { const n = count.get(l) || 0; if (n) count.set(l, n - 1); else out.push(l.trim()); });
  return out.sort();
}

function driftOf(k) {
  const library = fs.readFileSync(path.join(folder, k.name + '_controls.json'), 'utf8').split('\n');
  const copy = W.configText(W.controlsObject(k.design, k.settings, k.flat, k.fullSphere)).split('\n');
  return { library: missing(library, copy), copy: missing(copy, library) };
}

test('the default settings of the copy are those of the cases', () => {
  assert.deepStrictEqual(W.fullSettings(), cases[0].settings);
});

test('the copy writes the library\'s controls files, but for the recorded drift', { skip: !folder && 'no library output (ZENTREL_WRITER_COPY_OUT)' }, () => {
  const drift = {};
  for (const k of cases) {
    const d = driftOf(k);
    if (d.library.length || d.copy.length) drift[k.name] = d;
  }
  if (process.env.WRITER_COPY_RECORD) fs.writeFileSync(driftFile, JSON.stringify(drift, null, 1) + '\n');
  const recorded = JSON.parse(fs.readFileSync(driftFile, 'utf8'));
  for (const k of cases) {
    assert.deepStrictEqual(drift[k.name] || { library: [], copy: [] }, recorded[k.name] || { library: [], copy: [] },
      `${k.name}: the copy's difference from the library changed`);
  }
});
