// The link viewer's own tabs over the second half of the generated copies
// (support/viewer-copies.js; the first half is viewer-records-fuzz):
// showing the property and opening each of its tabs never throws, and
// every text of the copy stays text.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {COPIES, showCopies} = require('./support/viewer-copies');

test('the later generated copies show every tab without throwing, their texts as text', () => {
  assert.deepEqual(showCopies(COPIES / 2, COPIES), []);
});
