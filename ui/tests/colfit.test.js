// Fitted column widths: a header wraps to its widest word only when the
// content is narrower, the cap holds unless fitting on request, and the
// free width of a grid goes to the columns that want more (the URL first)
// while an overflow is taken from the text columns only.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const grid = () =>
    loadWindow([...KIT, 'crawl/cols.js', 'crawl/cols-keys.js', 'crawl/colfit.js'], {}).ZeltoGrid;
const plain = (x) => JSON.parse(JSON.stringify(x));

test('a column fits its header and its content within its cap', () => {
  const G = grid();
  const head = (full, word, words) => ({full, word, words});
  const cases = [
    ['content wider than the header', head(80, 80, 1), 150, 280, false, 150],
    ['content past the cap is cut to it', head(80, 80, 1), 900, 340, false, 340],
    ['fitted on request, past the cap', head(80, 80, 1), 900, 340, true, 900],
    ['a narrow content lets a two-word header wrap', head(160, 90, 2), 70, 280, false, 90],
    ['a one-word header never wraps', head(160, 160, 1), 70, 280, false, 160],
    ['never below 56', head(40, 40, 1), 10, 280, false, 56],
    ['the header\'s need beats a smaller cap', head(200, 200, 1), 10, 150, false, 200],
  ];
  for (const [name, h, content, cap, onRequest, want] of cases)
    assert.equal(G.fitOf(h, content, cap, onRequest), want, name);
});

test('free width goes first to the URL, then in proportion', () => {
  const G = grid();
  const cols = [
    {key: 'status', w: 80, full: 80, stored: false, head: 80},
    {key: 'url', w: 300, full: 700, stored: false, head: 60},
    {key: 'title', w: 200, full: 260, stored: false, head: 60},
  ];
  assert.deepEqual(plain(G.share(cols, 100)), [80, 400, 200], 'the URL takes what it wants first');
  assert.deepEqual(plain(G.share(cols, 460)), [80, 700, 260], 'then the others wanting more');
  const spread = plain(G.share(cols, 460 + 104));
  assert.deepEqual(spread, [88, 770, 286], 'what remains goes in proportion to the widths');
  // A stored width never moves.
  const stored = cols.map((c) => Object.assign({}, c, {stored: c.key === 'url'}));
  assert.equal(plain(G.share(stored, 500))[1], 300);
});

test('an overflow is taken from the text columns, then the URL, down to their floors', () => {
  const G = grid();
  const cols = [
    {key: 'url', w: 560, full: 560, stored: false, head: 60},
    {key: 'title', w: 340, full: 340, stored: false, head: 60},
    {key: 'description', w: 420, full: 420, stored: false, head: 120},
    {key: 'ms', w: 100, full: 100, stored: false, head: 100},
  ];
  // Room: title 340-200, description 420-200.
  assert.deepEqual(plain(G.share(cols, -180)), [560, 270, 310, 100]);
  // More overflow than the text columns hold: they stop at their floor, and
  // the URL gives the rest down to its own, so a wide grid fits its box.
  assert.deepEqual(plain(G.share(cols, -500)), [420, 200, 200, 100]);
  assert.deepEqual(plain(G.share(cols, -1000)), [320, 200, 200, 100]);
});
