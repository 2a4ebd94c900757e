// Kit tables: sort order, grouping, nesting, pins, paging and the header
// click cycle, from the markup the table builds.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

function kit(storage) { return loadWindow([...KIT], {storage, dom: true}).K; }

const COLS = [
  {k: 'url', l: 'URL'},
  {k: 'ms', l: 'Time', n: true},
];

// The markup of a table the kit drew, to read it as text.
function drawn(node) { return node.outerHTML; }

function keys(K, o) { return Array.from(K.orderRows(o).rows, (r) => r.url); }

test('sorting', () => {
  const K = kit();
  const rows = [
    {url: 'b', ms: 10},
    {url: 'a', ms: null},
    {url: 'c', ms: 300},
    {url: 'item10', ms: ''},
    {url: 'item9', ms: 5},
  ];
  const cases = [
    ['the first column ascending by default', {}, ['a', 'b', 'c', 'item9', 'item10']],
    [
      'numbers descending, empties last', {sort: {k: 'ms', dir: -1}},
      ['c', 'b', 'item9', 'a', 'item10']
    ],
    [
      'numbers ascending, empties still last', {sort: {k: 'ms', dir: 1}},
      ['item9', 'b', 'c', 'a', 'item10']
    ],
    [
      'text descending with numeric awareness', {sort: {k: 'url', dir: -1}},
      ['item10', 'item9', 'c', 'b', 'a']
    ],
    ['top rows first', {top: (r) => r.url === 'c'}, ['c', 'a', 'b', 'item9', 'item10']],
    ['pinned rows last', {pin: (r) => r.url === 'a'}, ['b', 'c', 'item9', 'item10', 'a']],
  ];
  for (const [why, extra, expected] of cases) {
    assert.deepEqual(keys(K, Object.assign({id: 't', cols: COLS, rows}, extra)), expected, why);
  }
});

test('a stored sort wins over the default when its column exists', () => {
  const K = kit({
    'zelto-sort:t': JSON.stringify({k: 'ms', dir: -1}),
    'zelto-sort:u': JSON.stringify({k: 'gone', dir: 1})
  });
  const rows = [{url: 'a', ms: 1}, {url: 'b', ms: 2}];
  assert.deepEqual(keys(K, {id: 't', cols: COLS, rows}), ['b', 'a']);
  assert.deepEqual(keys(K, {id: 'u', cols: COLS, rows, sort: {k: 'ms', dir: -1}}), ['b', 'a']);
});

test('groups keep together and nested rows follow their parent', () => {
  const K = kit();
  const rows = [
    {url: 'a', g: 'x'},
    {url: 'b', g: 'y'},
    {url: 'c', g: 'x'},
    {url: 'd', g: 'z'},
  ];
  const group = {of: (r) => ({id: r.g}), last: 'x'};
  assert.deepEqual(keys(K, {id: 'g', cols: COLS, rows, group}), ['b', 'd', 'a', 'c']);
  const nested = [
    {url: 'child', parent: 'root'},
    {url: 'root'},
    {url: 'orphan', parent: 'missing'},
  ];
  assert.deepEqual(
      keys(K, {id: 'n', cols: COLS, rows: nested, under: 'parent', key: 'url'}),
      ['orphan', 'root', 'child']);
});

test('paging', () => {
  const rows = (n) =>
      Array.from({length: n}, (_, i) => ({url: `u${String(i).padStart(3, '0')}`, ms: i}));
  let K = kit();
  assert.doesNotMatch(
      drawn(K.table({id: 'p', cols: COLS, rows: rows(10)})), /kpager/, 'ten rows: no pager');
  const eleven = drawn(K.table({id: 'p', cols: COLS, rows: rows(11)}));
  assert.match(eleven, /1-11 \/ 11 · Page 1 \/ 1/, 'eleven rows: one page of 25');
  assert.match(eleven, /data-kper="25" class="on"/);
  K = kit({'zelto-kper:p': '10'});
  assert.match(drawn(K.table({id: 'p', cols: COLS, rows: rows(23)})), /1-10 \/ 23 · Page 1 \/ 3/);
  assert.equal(kit({'zelto-kper:p': '33'}).perOf('p'), 25);
});

test('the bar, the empty table and numbers', () => {
  const K = kit();
  const html = drawn(K.table({
    id: 'b',
    cols: COLS,
    rows: [{url: 'x', ms: 1234}],
    count: ['URL', 'URLs'],
    file: 'a.csv',
    pin: () => false
  }));
  assert.match(html, /<span class="ktcount">1 URL<\/span>/);
  assert.match(html, /Export CSV/);
  assert.match(html, /<td class="n">1,234<\/td>/);
  const none =
      drawn(K.table({id: 'e', cols: COLS, rows: [], count: ['page', 'pages'], file: 'a.csv'}));
  assert.match(none, /No pages match/);
  assert.doesNotMatch(none, /Export CSV/);
  assert.match(drawn(K.table({id: 'e2', cols: COLS, rows: []})), /No rows match/);
});

test('header clicks', () => {
  const K = kit();
  const o = {id: 'h', cols: COLS, rows: []};
  const cases = [
    ['a numeric column starts descending', 'ms', {k: 'ms', dir: -1}],
    ['a text column starts ascending', 'url', {k: 'url', dir: -1}],
  ];
  // The table starts sorted on url ascending, so a click on url flips it.
  for (const [why, key, expected] of cases)
    assert.deepEqual(JSON.parse(JSON.stringify(K.nextSort(o, key))), expected, why);
  // A default sort on a key that is no column: a click back to the starting
  // direction forgets the stored sort.
  const K2 = kit({'zelto-sort:d': JSON.stringify({k: 'ms', dir: 1})});
  const d = {id: 'd', cols: COLS, rows: [], sort: {k: 'rank', dir: 1}};
  assert.equal(K2.nextSort(d, 'ms'), null);
});

test('every text drawn into a table is escaped', () => {
  const K = kit();
  const evil = '<img src=x onerror=alert(1)>';
  const table = K.table({
    id: 'x',
    cols: [{k: 'url', l: '<b>URL</b>', tip: '"><script>'}, {k: 't', l: 'T', title: (r) => r.t}],
    rows: [{url: evil, t: '" onmouseover="alert(1)'}],
    count: '<i>row</i>',
  });
  assert.equal(table.querySelectorAll('img, script, b, i, [onmouseover]').length, 0);
  assert.match(table.textContent, /<b>URL<\/b>/);
  assert.equal(table.querySelector('th').getAttribute('title'), '"><script>');
});

test('text that looks escaped is shown as written', () => {
  const K = kit();
  const cases = [
    ['&lt;b&gt;', '&amp;lt;b&amp;gt;'],
    ['Tea & cake', 'Tea &amp; cake'],
    ['&amp;', '&amp;amp;'],
    ['&#39;', '&amp;#39;'],
    ['<&>', '&lt;&amp;&gt;'],
  ];
  for (const [text, html] of cases) assert.equal(K.esc(text), html, text);
  const table = K.table({id: 'e', cols: COLS, rows: [{url: '&lt;b&gt;', ms: 1}]});
  assert.match(drawn(table), /&amp;lt;b&amp;gt;/, 'a cell keeps its ampersand');
});

test('menus: dangerous items last, stray separators dropped', () => {
  const K = kit();
  const a = {l: 'Open'};
  const b = {l: 'Delete', danger: true};
  const c = {l: 'Copy'};
  const items = K.menuItems(['sep', a, null, b, 'sep', 'sep', c, 'sep']);
  assert.deepEqual(
      Array.from(items, (i) => (i === 'sep' ? '-' : i.l)), ['Open', '-', 'Copy', '-', 'Delete']);
});

test('busy elapsed line', () => {
  const K = kit();
  const cases = [
    [2999, ''],
    [3000, 'Elapsed 3 s'],
    [59000, 'Elapsed 59 s'],
    [60000, 'Elapsed 1 min 0 s'],
    [125000, 'Elapsed 2 min 5 s'],
  ];
  for (const [ms, text] of cases) assert.equal(K.elapsedText(ms), text);
});

test('check library links', () => {
  const K = kit();
  assert.equal(K.checkUrl('TI-001'), 'https://zelto.app/checks/id/TI-001');
  assert.equal(K.checkUrl('bad id'), '');
  assert.equal(K.checkLink('nope'), null);
  const lib = loadWindow([...KIT], {
                ZELTO_LIBRARY: {'TI-001': {}, 'MX-002': {aliases: ['OLD-1']}},
                ZELTO_LIBRARY_SITE: 'https://lib.test///',
                dom: true,
              }).K;
  assert.equal(lib.checkUrl('OLD-1'), 'https://lib.test/checks/id/OLD-1');
  assert.equal(lib.checkUrl('ZZ-999'), '');
  assert.match(lib.checkLink('TI-001').title, /opens in your browser/);
});
