// The link viewer's own tabs over many generated copies
// (support/viewer-copies.js): showing the property and opening each of its
// tabs never throws, and every text of the copy stays text. The first half
// of the copies is shown here, the second in viewer-records-fuzz-2; the
// link indexes are listed here.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {COPIES, ENTRY, mutate, random, showCopies, viewer} = require('./support/viewer-copies');

test('generated copies show every tab without throwing, their texts as text', () => {
  assert.deepEqual(showCopies(0, COPIES / 2), []);
});

test('generated link indexes list their properties without throwing', () => {
  const win = viewer();
  const V = win.ZeltoViewer;
  const next = random();
  const index = {name: 'Shop', packed_on: 'March 3, 2025', sites: [ENTRY, ENTRY]};
  for (let i = 0; i < COPIES; i++) {
    const odd = mutate(index, next);
    assert.doesNotThrow(() => V.hub(odd), JSON.stringify(odd));
  }
});
