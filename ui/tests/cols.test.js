// The grid tools: filter conditions by operator, all or any, the visible
// columns of a grid from its defaults, its rows and its saved choice, the
// CSV file name and saved views.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const plain = (x) => JSON.parse(JSON.stringify(x === undefined ? null : x));

function load(extra) {
  return loadWindow(
      [...KIT, 'crawl/cols.js', 'crawl/cols-keys.js'], Object.assign({App: {}}, extra));
}

const ROWS = [
  {url: 'https://s.test/', title: 'Home', ms: 120, status: 200},
  {url: 'https://s.test/shop/tea?sort=1', title: 'Tea Shop', ms: 900, status: 200},
  {url: 'https://s.test/shop/', title: '', ms: null, status: 301},
  {url: 'https://s.test/blog/post', title: 'A post about TEA', ms: 45, status: 404},
];
const urlsOf = (rows) => rows.map((r) => r.url.replace('https://s.test', ''));

test('a condition keeps the rows its operator admits', () => {
  const {ZeltoGrid: G} = load();
  const cases = [
    [{k: 'title', op: 'has', v: 'tea'}, ['/shop/tea?sort=1', '/blog/post']],
    [{k: 'title', op: 'not', v: 'tea'}, ['/', '/shop/']],
    [{k: 'title', op: 'eq', v: 'home'}, ['/']],
    [{k: 'title', op: 'ne', v: 'home'}, ['/shop/tea?sort=1', '/shop/', '/blog/post']],
    [{k: 'title', op: 'sw', v: 'a p'}, ['/blog/post']],
    [{k: 'title', op: 'ew', v: 'SHOP'}, ['/shop/tea?sort=1']],
    [{k: 'title', op: 'rx', v: '^(home|tea)'}, ['/', '/shop/tea?sort=1']],
    // An invalid expression fails every row, and raises nothing.
    [{k: 'title', op: 'rx', v: '(unclosed'}, []],
    [{k: 'title', op: 'empty'}, ['/shop/']],
    [{k: 'title', op: 'full'}, ['/', '/shop/tea?sort=1', '/blog/post']],
    // Numbers compare as numbers; an empty value fails any comparison.
    [{k: 'ms', op: '>=', v: '120'}, ['/', '/shop/tea?sort=1']],
    [{k: 'ms', op: '<', v: '1000'}, ['/', '/shop/tea?sort=1', '/blog/post']],
    [{k: 'ms', op: '!=', v: '45'}, ['/', '/shop/tea?sort=1']],
    [{k: 'ms', op: '=', v: 'abc'}, []],
    [{k: 'ms', op: 'empty'}, ['/shop/']],
    [{k: 'status', op: '>', v: '299'}, ['/shop/', '/blog/post']],
    // The derived columns of URL grids.
    [{k: 'path', op: 'sw', v: '/shop/'}, ['/shop/tea?sort=1', '/shop/']],
    [{k: 'folder', op: 'eq', v: '/blog'}, ['/blog/post']],
    [{k: 'path', op: 'eq', v: '/'}, ['/']],
    // A condition without a value is not active.
    [{k: 'title', op: 'has', v: ''}, ['/', '/shop/tea?sort=1', '/shop/', '/blog/post']],
  ];
  for (const [cond, want] of cases) {
    G.state('g').list = [cond];
    assert.deepEqual(urlsOf(G.apply('g', ROWS)), want, JSON.stringify(cond));
    assert.equal(G.hasConds('g'), cond.v !== '', JSON.stringify(cond));
  }
});

test('conditions hold all together, or any of them, and clear', () => {
  const {ZeltoGrid: G} = load();
  const s = G.state('g');
  s.list = [{k: 'title', op: 'has', v: 'tea'}, {k: 'status', op: '=', v: '200'}];
  assert.deepEqual(urlsOf(G.apply('g', ROWS)), ['/shop/tea?sort=1']);
  s.any = true;
  assert.deepEqual(urlsOf(G.apply('g', ROWS)), ['/', '/shop/tea?sort=1', '/blog/post']);
  G.clear('g');
  assert.equal(G.hasConds('g'), false);
  assert.equal(G.apply('g', ROWS).length, 4);
});

test('the state of every grid is kept under one key and read back', () => {
  const first = load();
  first.ZeltoGrid.state('urls:internal:url').list = [{k: 'title', op: 'has', v: 'x'}];
  first.ZeltoGrid.save();
  const stored = first.localStorage.getItem('zelto-grid');
  const again = load({storage: {'zelto-grid': stored}});
  assert.equal(again.ZeltoGrid.hasConds('urls:internal:url'), true);
  // Unreadable storage reads as no state at all.
  const broken = load({storage: {'zelto-grid': '{not json'}});
  assert.equal(broken.ZeltoGrid.hasConds('urls:internal:url'), false);
});

test('the visible columns: defaults with values, flat ones hidden, a saved choice first', () => {
  const pages = [
    {url: 'https://s.test/a', title: 'A', link_score: 1, canonical: ''},
    {url: 'https://s.test/b', title: 'B', link_score: 1, canonical: ''},
  ];
  const {ZeltoGrid: G} = load({App: {data: {pages}}});
  const defaults = ['title', 'url', 'canonical', 'link_score', 'render_need'];
  // url first; canonical has no value; link_score is the same on every
  // page; render_need is hidden unless chosen.
  assert.deepEqual(plain(G.keys('g', defaults, pages, 'url')), ['url', 'title']);
  // On a one-page crawl a flat column shows.
  assert.deepEqual(
      plain(G.keys('g', defaults, pages.slice(0, 1), 'other')), ['url', 'title', 'link_score']);
  // A saved empty list uses the defaults; a saved list drops unknown keys
  // and keeps the URL column first.
  G.state('g').cols = [];
  assert.deepEqual(plain(G.keys('g', defaults, pages, 'url')), ['url', 'title']);
  G.state('g').cols = ['title', 'gone_column', 'url', 'render_need'];
  assert.deepEqual(plain(G.keys('g', defaults, pages, 'url')), ['url', 'title', 'render_need']);
  // The chooser offers the URL grid's columns with values, and path and
  // folder for conditions.
  const offered = plain(G.columns('g')).map((c) => c.k);
  assert.deepEqual(offered, ['title', 'url', 'link_score', 'path', 'folder']);
});

test('a grid\'s own columns and numeric keys are offered to its conditions', () => {
  const {ZeltoGrid: G} = load();
  const rows = [{check: 'A', flagged: 3}, {check: 'B', flagged: 12}];
  G.keys(
      'checks', ['check', 'flagged'], rows, 'check', {check: 'Check', flagged: 'URLs'},
      ['flagged']);
  assert.deepEqual(plain(G.columns('checks')), [
    {k: 'check', l: 'Check', n: false},
    {k: 'flagged', l: 'URLs', n: true},
  ]);
  // Numeric, so "12" is more than "3".
  G.state('checks').list = [{k: 'flagged', op: '>', v: '5'}];
  assert.deepEqual(plain(G.apply('checks', rows)), [{check: 'B', flagged: 12}]);
});

test('the toolbar counts active conditions and a chosen preset, and escapes what it shows', () => {
  const {ZeltoGrid: G} = load({dom: true});
  G.state('g').list = [{k: 'title', op: 'has', v: 'a'}, {k: 'title', op: 'has', v: ''}];
  const node = G.bar(
      {id: 'g', kind: 'url', preset: 'err', setQ: () => {}, q: '"><img src=x>', count: '3 URLs'});
  assert.equal(node.querySelector('[data-gfilter]').textContent, 'Filter 2');
  assert.equal(node.getAttribute('data-grid'), 'g');
  assert.equal(node.querySelector('img'), null);
  assert.equal(node.querySelector('[data-gq]').value, '"><img src=x>');
  const plainBar = G.bar({id: 'h', kind: 'check'});
  assert.equal(plainBar.querySelector('[data-gfilter]').textContent, 'Filter');
  assert.equal(plainBar.querySelector('[data-gq]'), null, 'no search box without a search setter');
});

test('the CSV file name: host, file part and day', () => {
  const {ZeltoGrid: G} = load({App: {data: {site: 'https://www.s.test/shop'}}});
  assert.match(
      G.fileName('urls:internal:url', 'All URLs!'), /^www\.s\.test-all-urls-\d{4}-\d\d-\d\d$/);
  assert.match(
      G.fileName('issues:checks', '  --Check: Title?? '),
      /^www\.s\.test-check-title-\d{4}-\d\d-\d\d$/);
});

test('a saved view replaces one of the same name whatever its capitals', () => {
  const {ZeltoGrid: G} = load();
  assert.equal(G.saveView('  ', {urlset: 'internal'}), false);
  G.saveView('Slow pages', {urlset: 'internal', q: 'a'});
  G.saveView('Other', {urlset: 'internal'});
  G.saveView('SLOW PAGES', {urlset: 'internal', q: 'b'});
  assert.deepEqual(
      plain(G.views()).map((v) => [v.name, v.q || '']), [['Other', ''], ['SLOW PAGES', 'b']]);
});
