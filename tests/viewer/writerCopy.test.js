'use strict';
// The browser tests write their exports with exportWriter.js, a JavaScript
// copy of the export library's writer. This test holds the copy to the
// library: the library has written the exports of the cases in
// writerCases.json into ZENTREL_WRITER_COPY_OUT (webexport_WriterCopyTest),
// one after the other into one folder, and the copy writes the same cases.
// Each case's controls, parameter and gallery files must be equal byte for
// byte, so that the copy cannot drift from what users export. Nothing is
// normalised: the parts of an export that the application and not the
// library gives (the tile writer's "image" member, the place of the
// panorama) are taken by both from the cases file.

const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const W = require('./exportWriter');

const folder = process.env.ZENTREL_WRITER_COPY_OUT;
const all = JSON.parse(fs.readFileSync(path.join(__dirname, 'writerCases.json'), 'utf8'));
const { cases } = all;
const noLibrary = !folder && 'no library output (ZENTREL_WRITER_COPY_OUT)';

// A case's export: its own members, the rest from the defaults of its kind.
function exportOf(k) {
  const kind = k.flat ? 'flat' : k.fullSphere ? 'sphere' : 'partial';
  return Object.assign({}, all.exportDefaults[kind], k.export || {});
}

function settingsOf(k) {
  return Object.assign({}, k.settings, exportOf(k).settings);
}

function parameters(k) {
  return W.parameterObject(k.name, k.design, settingsOf(k), k.flat, exportOf(k), { controls: k.name + '_controls.json', gallery: k.name + '_gallery.json' });
}

// The gallery of the case at index i: its own entry first, then those of
// the exports already in the folder (the cases before it), by file name
// without regard to case, as the library's folder scan finds them.
function galleryOf(i) {
  const k = cases[i];
  const own = W.galleryEntry(k.name + '.json', settingsOf(k).ShortDescription, parameters(k).location);
  const earlier = cases.slice(0, i).map((c) => {
    const node = parameters(c).params.node;
    return { file: c.name + '.json', entry: W.galleryEntry(c.name + '.json', node.view.shortdescription, node.location) };
  });
  earlier.sort((a, b) => (a.file.toLowerCase() < b.file.toLowerCase() ? -1 : a.file.toLowerCase() > b.file.toLowerCase() ? 1 : 0));
  return [own, ...earlier.map((e) => e.entry)];
}

// The file the library wrote against the copy's text; on a difference the
// first line that differs is named, the whole texts would drown it.
function assertSameText(file, copy) {
  const library = fs.readFileSync(path.join(folder, file), 'utf8');
  if (copy === library) return;
  const a = library.split('\n'), b = copy.split('\n');
  let i = 0;
  while (i < a.length && a[i] === b[i]) i++;
  assert.fail(`${file}: line ${i + 1} differs\n library: ${a[i]}\n copy:    ${b[i]}`);
}

test('the default settings of the copy are those of the cases', () => {
  assert.deepStrictEqual(W.fullSettings(), cases[0].settings);
});

test('the cases cover every toolbar design, a flat image, a partial panorama and the parameter file\'s parts', () => {
  assert.deepStrictEqual([...new Set(cases.map((k) => k.design))].sort(), [0, 1, 2, 3, 4, 5, 6, 7]);
  assert.ok(cases.some((k) => k.flat));
  assert.ok(cases.some((k) => !k.flat && !k.fullSphere));
  const kinds = new Set();
  cases.forEach((k) => {
    const { params } = parameters(k);
    const { node } = params;
    Object.keys(params).forEach((key) => kinds.add(key));
    Object.keys(node).forEach((key) => kinds.add('node.' + key));
    (node.hotspot || []).forEach((h) => Object.keys(h).forEach((key) => kinds.add('hotspot.' + key)));
    if (exportOf(k).panorama.spherical === 0 && node.hotspot) kinds.add('cylinder hotspot');
  });
  for (const part of ['audio', 'logo', 'data', 'node.audio', 'node.data', 'node.textbox', 'node.lensflare', 'node.location',
    'hotspot.hsinfo', 'hotspot.animation', 'hotspot.embeddedwidth', 'hotspot.transition', 'hotspot.textbox', 'cylinder hotspot'])
    assert.ok(kinds.has(part), part);
});

test('the copy writes the library\'s controls files', { skip: noLibrary }, () => {
  for (const k of cases) assertSameText(k.name + '_controls.json', W.configText(W.controlsObject(k.design, k.settings, k.flat, k.fullSphere)));
});

test('the copy writes the library\'s parameter files', { skip: noLibrary }, () => {
  for (const k of cases) assertSameText(k.name + '.json', W.configText(parameters(k).params));
});

test('the copy writes the library\'s gallery files', { skip: noLibrary }, () => {
  cases.forEach((k, i) => assertSameText(k.name + '_gallery.json', W.galleryText(galleryOf(i))));
});
