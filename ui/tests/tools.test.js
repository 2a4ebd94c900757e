// The tools' rules that draw nothing: stored extraction values, segments,
// the folders of Site Structure and their tree order, the crawl map's tree,
// classes and limits, and the evidence of an extraction.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const plain = (x) => JSON.parse(JSON.stringify(x === undefined ? null : x));

function load(extra) {
  return loadWindow(
      [
        ...KIT, 'tools/extras.js', 'tools/structure.js', 'tools/search.js', 'tools/map-model.js',
        'tools/map-layout.js', 'tools/map.js'
      ],
      Object.assign({App: {}, URL}, extra || {}));
}

test('stored extraction values read as numbers only when they are plain decimals', () => {
  const {ZeltoExtras: X} = load();
  assert.deepEqual(
      plain(['12', '3.5', '12a', '.5', '1.', null].map(X.valueOf)),
      [12, 3.5, '12a', '.5', '1.', null]);
});

test('a URL takes the first segment in list order whose regex matches', () => {
  const App = {
    data: {
      site: 'shop.test',
      pages: [
        {url: 'https://shop.test/blog/a'}, {url: 'https://shop.test/shop/b'},
        {url: 'https://shop.test/c'}
      ]
    }
  };
  const storage = {
    'zelto-segments:shop.test': JSON.stringify([
      {name: 'Blog', rx: '/blog/'}, {name: 'Broken', rx: '('}, {name: 'Any', rx: 'shop\\.test/'}
    ])
  };
  const {ZeltoExtras: X} = load({App, storage});
  X.assignSegments();
  assert.deepEqual(
      App.data.pages.map((p) => p.segment), ['Blog', 'Any', 'Any'],
      'a regex that does not compile is skipped');
});

test(
    'the flags sum the traffic of the distinct URLs they flag, only where the source is there',
    () => {
      const pages = [{url: 'a', clicks: 5, ga_sessions: 2}, {url: 'b', clicks: 1}];
      const App = {
        data: {pages, gsc: {matched: 2}},
        byUrl: {a: pages[0], b: pages[1]},
        byCheck: {'ON-001': [{url: 'a'}, {url: 'a'}, {url: 'b'}]},
        issues: [{check_id: 'ON-001'}],
      };
      const {ZeltoExtras: X} = load({App});
      X.issueSums();
      assert.deepEqual(
          plain(App.issues[0]),
          {check_id: 'ON-001', clicks: 6, visits: null, sessions: null, keyev: null});
    });

test('a folder at a level drops the file name and keeps the first segments', () => {
  const {ZeltoStructure: S} = load();
  const cases = [
    ['https://s.test/a/b/page.html', 1, '/a/'],
    ['https://s.test/a/b/page.html', 2, '/a/b/'],
    ['https://s.test/a/b/', 2, '/a/b/'],
    ['https://s.test/a/b/page.html', 3, '/a/b/'],
    ['https://s.test/page.html', 1, '/'],
    ['not a url', 1, '/'],
  ];
  for (const [url, level, want] of cases)
    assert.equal(S.folderAt(url, level), want, `${url} @${level}`);
  assert.deepEqual([0, 3, 4, 10, 11, 51, 900].map(S.bucketOf), [0, 3, 4, 6, 7, 9, 9]);
});

test('sorting the folder tree reorders siblings only; children stay under their parent', () => {
  const W = load();
  const page = (url, status) => ({url, status, content_type: 'text/html'});
  const rows = W.ZeltoStructure.tree([
    page('https://s.test/a/x/1', 200),
    page('https://s.test/a/y/1', 500),
    page('https://s.test/a/y/2', 500),
    page('https://s.test/b/1', 500),
    page('https://s.test/b/2', 200),
  ]);
  const o = {
    id: 't',
    cols: [{k: 'folder', l: 'Folder'}, {k: 'e5', l: '5xx', n: true}],
    rows,
    key: 'folder',
    under: 'parent',
    sort: {k: 'e5', dir: -1}
  };
  assert.deepEqual(
      plain(W.K.orderRows(o).rows.map((r) => r.folder)), ['/a/', '/a/y/', '/a/x/', '/b/']);
  const folders = Object.fromEntries(rows.map((r) => [r.folder, [r.html, r.e5, r.n]]));
  assert.deepEqual(
      plain(folders), {'/a/': [3, 2, 1], '/a/x/': [1, 0, 1], '/a/y/': [2, 2, 0], '/b/': [2, 1, 1]});
});

test('an extraction shows five values, then how many more the page has', () => {
  const {ZeltoSearch: S} = load();
  const hit = {count: 7, values: ['1', '2', '3', '4', '5']};
  assert.equal(S.evidence(hit, 'extract'), '1 · 2 · 3 · 4 · 5 (+2)');
  assert.equal(S.evidence({count: 3}, 'contains'), '3');
  assert.equal(S.evidence({count: 0}, 'absent'), 'Not Found');
});

test('the crawl map hangs unreached pages from the hub that says how they were found', () => {
  const {ZeltoMap: M} = load();
  const m = M.build(
      {
        nodes: [
          ['https://s.test/a', 1, 200, 'html', 3, -1, 'other'],
          ['https://s.test/b', 2, 200, 'html', 1, 0, ''],
          ['https://s.test/c', 1, 404, 'html', 0, 2, ''],
          ['https://s.test/d', 1, 200, 'html', 0, 9, 'sitemap'],
          ['https://s.test/e', 1, 301, 'other', 0, -1, 'https://s.test/far'],
        ]
      },
      {});
  assert.equal(m.root, 0, 'without a depth-0 node the first node is the root');
  const hubOf = (i) => m.nodes[m.nodes[i].parent].hub;
  assert.equal(hubOf(2), 'other', 'a node whose parent points to itself');
  assert.equal(hubOf(3), 'sitemap');
  assert.equal(hubOf(4), 'limit');
  assert.equal(m.nodes[1].parent, 0);
  assert.deepEqual(
      [1, 2, 3, 4].map((i) => M.classOf(m, i, 'depth')), ['d1', 'orph', 'orph', 'orph']);
  assert.deepEqual([0, 2, 4].map((i) => M.classOf(m, i, 'status')), ['2xx', '4xx', '3xx']);
  assert.equal(M.classOf(m, 4, 'flags'), 'nothtml');
  assert.equal(M.radiusOf(m, 0, 'inlinks'), 8, 'the root');
  assert.ok(Math.abs(M.radiusOf(m, 1, 'inlinks') - 2.7) < 1e-9);
  const L = M.layout(m, 'rings', 'inlinks');
  assert.equal(L.pos.length, m.nodes.length);
  assert.ok(L.pos.every(([x, y]) => Number.isFinite(x) && Number.isFinite(y)));
  const O = M.layout(m, 'organic', 'inlinks');
  assert.ok(O.pos.every(([x, y]) => Number.isFinite(x) && Number.isFinite(y)));
});

test('a stored clicks colouring without Search Console data reads as depth', () => {
  const {ZeltoMap: M} = load({storage: {'zelto-map-color': '"clicks"'}});
  const m = M.build({nodes: [['https://s.test/', 0, 200, 'html', 0, -1, '']]}, {});
  assert.equal(m.clicks, false);
  assert.equal(M.classOf(m, 0, 'depth'), 'd0');
});
