// The JavaScript Rendering switch: stored modes as the crawl takes them, the
// line under the switch, and turning it off and on again keeping the mode.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

function load(stored) {
  const win = loadWindow([...KIT, 'crawl/rendering.js'], {});
  for (const [k, v] of Object.entries(stored || {})) win.localStorage.setItem(k, v);
  return win;
}

test('a stored mode reads as the crawl takes it', () => {
  const cases = [
    ['nothing stored', undefined, 'g5'],
    ['off', 'off', 'off'],
    ['every page', 'all', 'all'],
    ['ten per group', 'g10', 'g10'],
    ['the older "100"', '100', 'g5'],
    ['no count after g', 'g', 'g5'],
    ['zero per group', 'g0', 'g5'],
    ['anything else', 'yes', 'g5'],
  ];
  for (const [name, stored, want] of cases) {
    const win = load(stored === undefined ? {} : {'zelto-render': stored});
    assert.equal(win.ZeltoRendering.current(), want, name);
  }
});

test('the line says what the mode renders', () => {
  const cases = [
    ['all', 'All HTML pages are also rendered in Chrome.'],
    ['g3', '3 HTML pages per page group are also rendered in Chrome.'],
    ['off', 'Raw HTML only. Enable it to check what JavaScript adds.'],
  ];
  for (const [mode, want] of cases) {
    const win = load({'zelto-render': mode});
    assert.equal(win.ZeltoRendering.line().join(''), want, mode);
  }
});

test('turning rendering off and on again brings back the last mode', () => {
  const win = load({'zelto-render': 'all'});
  const R = win.ZeltoRendering;
  R.set('all');
  R.toggle();
  assert.equal(R.current(), 'off');
  assert.equal(win.localStorage.getItem('zelto-render-on'), 'all');
  R.toggle();
  assert.equal(R.current(), 'all');
  // Without a last mode, on means 5 pages per page group.
  const fresh = load({'zelto-render': 'off'});
  fresh.ZeltoRendering.toggle();
  assert.equal(fresh.ZeltoRendering.current(), 'g5');
});
