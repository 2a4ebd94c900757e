// The Backlinks view's rules without a page: the URL choices and the limit
// they settle on, the two sets, and the rating label after the provider.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

function load() { return loadWindow([...KIT, 'tools/backlinks.js'], {App: {}}).ZeltoBacklinks; }
const plain = (x) => JSON.parse(JSON.stringify(x));

test('the URL choices and the limit follow the size of the crawl', () => {
  const B = load();
  const cases = [
    // [page records, limit before, choices, limit after]
    [450, undefined, [100, 0], 0],
    [5000, undefined, [100, 500, 1000, 0], 500],
    [500, undefined, [100, 0], 0],
    [800, 1000, [100, 500, 0], 500],
    [800, 0, [100, 500, 0], 0],
  ];
  for (const [n, before, values, after] of cases) {
    B.state.limit = before;
    assert.deepEqual(plain(B.choices(n).map((c) => c[0])), values, `${n}`);
    B.settleLimit(n);
    assert.equal(B.state.limit, after, `${n} from ${before}`);
  }
  assert.equal(B.choices(5000)[3][1], 'All 5,000 URLs');
});

test('looked-up URLs fall in Most Linked or To Reclaim by status and type', () => {
  const B = load();
  const data = {
    pages: [
      {url: 'a', status: 200, content_type: 'text/html; charset=utf-8', bl_refdomains: 3},
      {url: 'pdf', status: 200, content_type: 'application/pdf', bl_refdomains: 9},
      {url: 'gone', status: 404, content_type: '', bl_refdomains: 0, bl_backlinks: 4},
      {url: 'none', status: '', bl_refdomains: 3},
      {url: 'moved', status: 301, bl_refdomains: 1},
      {url: 'never', status: 200, content_type: 'text/html'},
      {url: 'upper', status: 200, content_type: 'TEXT/HTML', bl_refdomains: 1},
    ],
  };
  assert.deepEqual(
      plain(B.looked(data).map((p) => p.url)), ['a', 'pdf', 'gone', 'none', 'moved', 'upper']);
  assert.deepEqual(plain(B.mostLinked(data).map((p) => p.url)), ['a']);
  assert.deepEqual(plain(B.toReclaim(data).map((p) => p.url)), ['none', 'moved']);
  assert.equal(B.ratingLabel(data), 'Link Rating');
  assert.equal(
      B.ratingLabel({backlinks: {name: 'Majestic', rating: 'Trust Flow'}}),
      'Trust Flow (Majestic)');
});
