// engine.js is the page's one door to the desktop program: no other page
// script or page names the injected bridge, so a change to the bridge is
// made and tested in one place.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {pageFiles, UI} = require('../dev/page-files');

const DOOR = 'engine.js';

test('only engine.js names window.__ZELTO__', () => {
  const files = [...pageFiles('.js', {vendor: true}), ...pageFiles('.html')];
  assert.ok(files.includes(DOOR) && files.includes('pets/pets.js'), files.join(', '));
  const naming = files.filter(
      (f) => f !== DOOR && fs.readFileSync(path.join(UI, f), 'utf8').includes('__ZELTO__'));
  assert.deepEqual(naming, [], 'reach the bridge through window.engine instead');
});
