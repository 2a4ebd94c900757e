// The inspector's logic: which tabs a URL shows, the header's URL form, the
// search-result preview's length tags, link rows and their note, the find
// in the source with its cap, export names, JSON-LD blocks and the page
// answers it keeps.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

function load(extra) {
  const App = {byUrl: {}, findingsByUrl: {}, data: {pages: []}};
  return loadWindow(
      [...KIT, 'crawl/inspector.js', 'crawl/inspector-tabs.js'], Object.assign({URL, App}, extra));
}
const plain = (x) => JSON.parse(JSON.stringify(x === undefined ? null : x));

test('tabs: all for an HTML page, fewer for a file, two outside the crawl', () => {
  const {ZeltoInspector: I} = load();
  const all = [
    'details', 'inlinks', 'outlinks', 'findings', 'headers', 'source', 'images', 'schema', 'serp'
  ];
  const cases = [
    ['HTML page', {content_type: 'text/html; charset=utf-8'}, {pages: []}, all],
    ['no content type', {}, {pages: []}, all],
    [
      'PDF file', {content_type: 'application/pdf'}, {pages: []},
      ['details', 'inlinks', 'findings', 'headers']
    ],
    ['not in the crawl', null, {pages: []}, ['details', 'inlinks']],
    [
      'with search data', {content_type: 'text/html'}, {pages: [{impressions: 3}]},
      ['details', 'search', ...all.slice(1)]
    ],
  ];
  for (const [name, row, data, want] of cases)
    assert.deepEqual(plain(I.tabsFor(row, data)), want, name);
});

test('header URL: path and query, or host and path', () => {
  const {ZeltoInspector: I} = load();
  const cases = [
    ['https://shop.test/tea/?c=1', 'shop.test', 'path', '/tea/?c=1'],
    ['https://www.shop.test/tea/', 'shop.test', 'path', '/tea/'],
    ['https://shop.test/', 'shop.test', 'path', 'shop.test/'],
    ['https://other.test/a?b=1', 'shop.test', 'path', 'other.test/a?b=1'],
    // A copy of a page that adds a query is never headed as its bare page.
    ['https://shop.test/a?b=1', 'shop.test', 'full', 'shop.test/a?b=1'],
    ['not a url', 'shop.test', 'path', 'not a url'],
    // A site with a port, named by its key as the crawl names it: its own
    // pages by their path, another port's as another site.
    ['http://127.0.0.1:8000/tea/', '127.0.0.1_8000', 'path', '/tea/'],
    ['http://127.0.0.1:9000/tea/', '127.0.0.1_8000', 'path', '127.0.0.1:9000/tea/'],
    ['http://127.0.0.1/tea/', '127.0.0.1_8000', 'path', '127.0.0.1/tea/'],
  ];
  for (const [url, host, form, want] of cases)
    assert.equal(I.headerUrl(url, host, form), want, url);
});

test('SERP tags warn outside 30 to 60 and 70 to 155 characters', () => {
  const {ZeltoInspector: I} = load();
  const cases = [
    ['title', 29, true],
    ['title', 30, false],
    ['title', 60, false],
    ['title', 61, true],
    ['description', 69, true],
    ['description', 70, false],
    ['description', 155, false],
    ['description', 156, true],
    ['title', 0, true],
  ];
  for (const [kind, n, warn] of cases) {
    const got = I.serpTag(kind, 'x'.repeat(n));
    assert.equal(got.warn, warn, `${kind} of ${n}`);
    assert.match(got.text, new RegExp(`: ${n} character`));
  }
  assert.equal(I.serpTag('title', null).text, 'Title: 0 characters');
});

test('link rows: internal by host without www, nofollow by rel, and the note', () => {
  const {ZeltoInspector: I} = load();
  const rows = plain(I.linkRows(
      [
        {url: 'https://www.shop.test/a', anchor: 'A', pos: 'menu', rel: ''},
        {url: 'https://shop.test/b', anchor: '', alt: 'Logo', pos: 'content', rel: 'nofollow ugc'},
        {url: 'https://elsewhere.test/', anchor: 'Out', rel: 'noopener'},
        {url: 'https://shop.test/b', anchor: 'B again', rel: ''},
      ],
      'https://shop.test/'));
  assert.deepEqual(rows.map((r) => [r.type, r.follow, r.text]), [
    ['Internal', 'Follow', 'A'],
    ['Internal', 'Nofollow', 'Logo'],
    ['External', 'Follow', 'Out'],
    ['Internal', 'Follow', 'B again'],
  ]);
  assert.equal(I.linkNote(rows, 4, true), '4 inlinks from 3 URLs');
  assert.equal(I.linkNote(rows, 4, false), '4 outlinks to 3 URLs (3 internal, 1 external)');
  assert.equal(I.linkNote(rows, 1200, true), '1,200 inlinks from 3 URLs. Showing the first 4.');
  assert.equal(I.linkNote([], 0, true), '0 inlinks from 0 URLs');
});

test('link rows of a site with a port: another port is another site', () => {
  const {ZeltoInspector: I} = load();
  const rows = plain(I.linkRows(
      [
        {url: 'http://127.0.0.1:8000/a', anchor: 'Same port'},
        {url: 'http://127.0.0.1:9000/a', anchor: 'Other port'},
        {url: 'http://127.0.0.1/a', anchor: 'No port'},
      ],
      'http://127.0.0.1:8000/'));
  assert.deepEqual(rows.map((r) => r.type), ['Internal', 'External', 'External']);
});

test('find marks case-insensitive matches, at most 2000, and counts them', () => {
  const {ZeltoInspector: I} = load();
  const cases = [
    ['<a>x</A>', 'a', [1, 6], false, '1 / 2'],
    ['aaaa', 'aa', [0, 2], false, '1 / 2'],
    ['none here', 'zz', [], false, 'No Matches'],
    ['text', '', [], false, 'No Matches'],
  ];
  for (const [text, q, at, more, counter] of cases) {
    const found = I.findMarks(text, q, 2000);
    assert.deepEqual(plain(found.at), at, `${q} in ${text}`);
    assert.equal(found.more, more);
    assert.equal(I.findCounter(0, found), counter);
  }
  const many = I.findMarks('<p>'.repeat(2500), '<P>', 2000);
  assert.equal(many.at.length, 2000);
  assert.equal(many.more, true);
  assert.equal(I.findCounter(0, many), '1 / 2,000+');
  const exact = I.findMarks('x'.repeat(2000), 'x', 2000);
  assert.equal(I.findCounter(1999, exact), '2,000 / 2,000');
});

test('export names: the short URL as a slug of at most 60 characters', () => {
  const {ZeltoInspector: I} = load();
  const cases = [
    ['https://shop.test/tea/green?c=1', 'shop-test-tea-green-c-1'],
    ['/', 'home'],
    ['', 'home'],
    ['/a/'.repeat(40), 'a-'.repeat(30).slice(0, 59)],
    ['/Grüner Tee/', 'Gr-ner-Tee'],
  ];
  for (const [url, want] of cases) assert.equal(I.pageSlug(url), want, url);
});

test('JSON-LD blocks: comment markers, @graph, full type names and broken JSON', () => {
  const {ZeltoInspector: I} = load();
  const cases = [
    ['plain', '{"@type":"Product"}', true, ['Product']],
    ['in comment markers', '<!-- {"@type":"Organization"} -->', true, ['Organization']],
    ['a list of types', '{"@type":["Product","Thing"]}', true, ['Product', 'Thing']],
    [
      '@graph as a list', '{"@graph":[{"@type":"WebSite"},{"@type":"BreadcrumbList"}]}', true,
      ['WebSite', 'BreadcrumbList']
    ],
    ['@graph holding one object', '{"@graph":{"@type":"LocalBusiness"}}', true, ['LocalBusiness']],
    [
      'full type names', '[{"@type":"https://schema.org/Offer"},{"@type":"schema:Brand"}]', true,
      ['Offer', 'Brand']
    ],
    ['no @type', '{"name":"x"}', true, []],
    ['broken', '{"@type": "Product",}', false, []],
  ];
  for (const [name, text, valid, types] of cases) {
    const b = I.jsonLdBlock(text);
    assert.equal(b.valid, valid, name);
    assert.deepEqual(plain(b.types), types, name);
  }
});

test('structured data flags go to the type they name, else nested, else the whole page', () => {
  const {ZeltoInspector: I} = load();
  const types = new Map(
      [['Product', {name: 'Product', formats: new Set(['JSON-LD']), errors: [], warnings: []}]]);
  I.assignFlags(types, [
    {
      check_id: 'RI-001',
      severity: 'fail',
      evidence: 'Product lacks offers; the Product has no image'
    },
    {check_id: 'RI-002', severity: 'warn', evidence: 'Offer lacks priceCurrency'},
    {check_id: 'RI-003', severity: 'warn', evidence: 'Two blocks disagree'},
  ]);
  const got = Object.fromEntries([...types.values()].map(
      (t) => [t.name, [t.errors.length, t.warnings.length, [...t.formats].join(',')]]));
  assert.deepEqual(plain(got), {
    Product: [2, 0, 'JSON-LD'],
    Offer: [0, 1, 'Nested'],
    'Whole Page': [0, 1, 'Nested'],
  });
});

test('page answers: asked once per run and URL, errors kept, only the last 50', async () => {
  const asked = [];
  const engine = {
    page: async (run, url) => {
      asked.push(`${run} ${url}`);
      if (url.endsWith('/broken'))
        throw new Error('engine said\nThe stored page could not be read.');
      return {url};
    },
    notYet: () => null,
  };
  const {ZeltoInspector: I} = load({engine});
  assert.deepEqual(plain(await I.pageAnswer('r1', 'https://s.test/a')), {url: 'https://s.test/a'});
  await I.pageAnswer('r1', 'https://s.test/a');
  await I.pageAnswer('r2', 'https://s.test/a');
  assert.equal(asked.length, 2, 'the same run and URL is asked once');
  const failed = await I.pageAnswer('r1', 'https://s.test/broken');
  assert.equal(failed.error, 'The stored page could not be read.');
  await I.pageAnswer('r1', 'https://s.test/broken');
  assert.equal(asked.length, 3, 'an error is kept, not asked again');

  for (let i = 0; i < 120; i++) await I.pageAnswer('r1', `https://s.test/p${i}`);
  assert.equal(I.cachedPages(), I.CACHE_LIMIT);
  const before = asked.length;
  await I.pageAnswer('r1', 'https://s.test/p119');
  assert.equal(asked.length, before, 'a recent answer is still kept');
  await I.pageAnswer('r1', 'https://s.test/a');
  assert.equal(asked.length, before + 1, 'an old answer was let go');
  I.clearPages();
  assert.equal(I.cachedPages(), 0);
});
