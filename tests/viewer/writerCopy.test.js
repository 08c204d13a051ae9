'use strict';
// The browser tests write their exports with exportWriter.js, a JavaScript
// copy of the export library's writer. This test holds the copy to the
// library: the library has written the controls files of the cases in
// writerCases.json into ZENTREL_WRITER_COPY_OUT (webexport_WriterCopyTest),
// and the copy writes the same cases; the texts must be equal, character
// for character, so that the copy cannot drift from what users export.

const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const W = require('./exportWriter');

const folder = process.env.ZENTREL_WRITER_COPY_OUT;
const { cases } = JSON.parse(fs.readFileSync(path.join(__dirname, 'writerCases.json'), 'utf8'));

test('the default settings of the copy are those of the cases', () => {
  assert.deepStrictEqual(W.fullSettings(), cases[0].settings);
});

test('the cases cover every toolbar design, a flat image and a partial panorama', () => {
  assert.deepStrictEqual([...new Set(cases.map((k) => k.design))].sort(), [0, 1, 2, 3, 4, 5, 6, 7]);
  assert.ok(cases.some((k) => k.flat));
  assert.ok(cases.some((k) => !k.flat && !k.fullSphere));
});

test('the copy writes the library\'s controls files', { skip: !folder && 'no library output (ZENTREL_WRITER_COPY_OUT)' }, () => {
  for (const k of cases) {
    const library = fs.readFileSync(path.join(folder, k.name + '_controls.json'), 'utf8');
    const copy = W.configText(W.controlsObject(k.design, k.settings, k.flat, k.fullSphere));
    if (copy === library) continue;
    // Name the first line that differs; the whole texts would drown it.
    const a = library.split('\n'), b = copy.split('\n');
    let i = 0;
    while (i < a.length && a[i] === b[i]) i++;
    assert.fail(`${k.name}: line ${i + 1} differs\n library: ${a[i]}\n copy:    ${b[i]}`);
  }
});
