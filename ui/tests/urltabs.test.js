// The rules of the URL tabs, page groups, ticket sentences, the Overview's
// next actions and the change pills, over small hand-made rows.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

// Values of the stand-in window's realm, as plain JSON values.
const plain = (v) => JSON.parse(JSON.stringify(v));

function load(app) {
  return loadWindow(
      [...KIT, 'crawl/urltabs.js', 'crawl/families.js', 'crawl/overview-cards.js'],
      {dom: true, App: Object.assign({byUrl: {}, issues: [], data: null, run: 'r1'}, app)});
}

const PAGES = [
  {
    url: 'https://s.test/',
    status: 200,
    content_type: 'text/html; charset=utf-8',
    robots: 'noindex, nofollow'
  },
  {url: 'https://s.test/a', status: 404, content_type: 'text/html'},
  {url: 'https://s.test/b', status: 301, content_type: ''},
  {url: 'https://s.test/c.css', status: 200, content_type: 'text/css'},
  {url: 'https://s.test/d.png', status: 200, content_type: 'image/png'},
  {url: 'https://s.test/e', status: 503, content_type: 'text/html'},
  {url: 'https://s.test/f', status: null, content_type: null},
  {url: 'https://s.test/g.pdf', status: 200, content_type: 'application/pdf'},
];

test('each filter key keeps the pages its rule names', () => {
  const T = load().ZeltoTabs;
  const cases = [
    ['html200', ['https://s.test/']],
    ['4', ['https://s.test/a']],
    ['err', ['https://s.test/a', 'https://s.test/e']],
    ['3', ['https://s.test/b']],
    ['t:HTML', ['https://s.test/', 'https://s.test/a', 'https://s.test/e']],
    ['t:No response', ['https://s.test/b', 'https://s.test/f']],
    ['t:CSS', ['https://s.test/c.css']],
    ['t:PDF', ['https://s.test/g.pdf']],
    ['noindex', ['https://s.test/']],
  ];
  for (const [key, want] of cases)
    assert.deepEqual(plain(PAGES.filter(T.testOf(key)).map((p) => p.url)), want, key);
  assert.equal(T.testOf('5')({status: 'x'}), false, 'a page without a status is in no class');
});

test('the Noindex and Nofollow filters read robots "none" as both', () => {
  const T = load().ZeltoTabs;
  const rows = [
    {url: 'https://s.test/none', robots: 'none'},
    {url: 'https://s.test/agent', robots: 'googlebot: None'},
    {url: 'https://s.test/follow', robots: 'NOFOLLOW'},
    {url: 'https://s.test/rule', robots: 'index, max-image-preview:none'},
    {url: 'https://s.test/word', robots: 'nonesuch'},
  ];
  const cases = [
    ['noindex', ['https://s.test/none', 'https://s.test/agent']],
    ['nofollow', ['https://s.test/none', 'https://s.test/agent', 'https://s.test/follow']],
  ];
  for (const [key, want] of cases)
    assert.deepEqual(plain(rows.filter(T.testOf(key)).map((p) => p.url)), want, key);
});

test('All URLs offers only the content kinds the crawl holds', () => {
  const win = load({data: {pages: PAGES, checks: [], changes: {}}});
  const keys =
      win.ZeltoTabs.filtersOf('internal').map(([k]) => k).filter((k) => k.startsWith('t:'));
  assert.deepEqual(plain(keys), ['t:HTML', 't:Images', 't:CSS', 't:PDF', 't:No response']);
  const noPdf = load({
    data: {pages: PAGES.filter((p) => !/pdf/.test(p.content_type || '')), checks: [], changes: {}}
  });
  assert.ok(!noPdf.ZeltoTabs.filtersOf('internal').some(([k]) => k === 't:PDF'));
});

test(
    'a check filter lists each flagged page once, its evidence joined, and counts the judged',
    () => {
      const data = {
        pages: PAGES,
        checks: [{check_id: 'ON-036', title: 'Missing Title (No <title>)', pages_judged: 40}],
        findings: [
          {check_id: 'ON-036', url: 'https://s.test/', evidence: 'no title'},
          {check_id: 'ON-036', url: 'https://s.test/', evidence: 'empty head'},
          {check_id: 'ON-036', url: 'https://elsewhere.test/x', evidence: 'gone'},
        ],
        changes: {},
      };
      const win = load({data, byUrl: Object.fromEntries(PAGES.map((p) => [p.url, p]))});
      const T = win.ZeltoTabs;
      assert.deepEqual(
          plain(T.filtersOf('titles').find(([k]) => k === 'c:ON-036')),
          ['c:ON-036', 'Missing Title']);
      const rows = T.rowsOf('titles', 'c:ON-036', '');
      assert.deepEqual(
          plain(rows.map((r) => [r.url, r.evidence])),
          [['https://s.test/', 'no title; empty head'], ['https://elsewhere.test/x', 'gone']]);
      assert.deepEqual(
          plain(T.rowsOf('titles', 'c:ON-036', 'EMPTY').map((r) => r.url)), ['https://s.test/']);
      assert.equal(T.totalOf('titles', 'c:ON-036'), 40);
      assert.equal(T.countLine('titles', 'c:ON-036', 2, 40, true), '2 / 40 URLs');
      assert.equal(T.countLine('titles', 'all', 1, 1, true), '1 HTML Page');
      assert.equal(T.countLine('internal', 'html200', 1, 8, true), '1 HTML page');
    });

test('a template without a known name is named by its example URL', () => {
  const win = load({data: {templates: []}});
  const cases = [
    ['t1', 'https://s.test/shop/tea/green/', '/shop/tea/…'],
    ['t2', 'https://s.test/search?q=tea&p=2', '/search?q…'],
    ['t3', 'https://s.test/?page=2', '/?page…'],
    ['t4', 'https://s.test/about', '/about'],
    ['t5', 'https://s.test/', '/'],
    ['a1b2c3d4e5f6', '', 'Page group a1b2c3d4'],
  ];
  for (const [name, example, want] of cases)
    assert.equal(win.famPath(name, example), want, example);
  assert.equal(win.fam('single-post', 1), 'blog posts');
  assert.equal(win.fam('/shop/*/', 0), '/shop/*/', 'an address group keeps its pattern');
});

test('a ticket reads as a sentence, its verb agreeing with one URL', () => {
  const win = load({data: {templates: [{name: 'post', pages: 4}]}});
  const cases = [
    [{check_id: 'ON-036', template: 'post', urls: 1}, '1 blog post has no title'],
    [{check_id: 'ON-036', template: 'post', urls: 3}, '3 blog posts have no title'],
    [
      {check_id: 'IN-016', template: 'post', urls: 1},
      '1 blog post points its canonical at another page'
    ],
    [
      {check_id: 'DU-006', template: 'page', urls: 1},
      '1 static page shares its title with another page'
    ],
    // An address group reads as the pages in it, the site's root too.
    [
      {check_id: 'ON-038', template: '/', urls: 82},
      '82 pages in / have a title under 30 characters'
    ],
    [
      {check_id: 'ON-038', template: '/blog/*', urls: 1},
      '1 page in /blog/* has a title under 30 characters'
    ],
  ];
  for (const [ticket, want] of cases) assert.equal(win.sentence(ticket), want);
});

test('page groups never read alike, and the ticket builder\'s name comes first', () => {
  const page = (path, group) => ({url: `https://s.test${path}`, group});
  const data = {
    pages: [
      page('/a/x', 't-big'),
      page('/b/y', 't-big'),
      page('/c/z', 't-big'),
      page('/blog/x', 't-small'),
      page('/news/y', 't-small'),
      page('/p/1', '/*/*'),
      page('/shop/a', 't-named'),
      page('/shop/b', 't-named'),
    ],
    templates: [
      {name: 't-big', pages: 3, example: 'https://s.test/a/x'},
      {name: 't-small', pages: 2, example: 'https://s.test/blog/x'},
      {name: '/*/*', pages: 1, example: 'https://s.test/p/1'},
      {name: 't-named', pages: 2, example: 'https://s.test/shop/a', label: '/shop/…'},
    ],
  };
  const win = load({data});
  const names = data.templates.map((t) => win.fam(t.name, 0));
  assert.equal(new Set(names).size, names.length, names.join(', '));
  assert.ok(!names.some((n) => n.startsWith('t-')), names.join(', '));
  assert.equal(win.fam('t-named', 0), '/shop/…');
  assert.equal(win.fam('/*/*', 0), '/*/*');
});

test('page groups sum their templates and keep the most telling open ticket', () => {
  const win = load({});
  const data = {
    templates:
        [{name: 'post', pages: 10}, {name: 'single-post', pages: 5}, {name: 'page', pages: 0}],
    tickets: [
      {check_id: 'ON-018', template: 'post', severity: 'review', urls: 9, state: 'open'},
      {check_id: 'ON-036', template: 'single-post', severity: 'fail', urls: 2, state: 'open'},
      {check_id: 'ON-004', template: 'post', severity: 'fail', urls: 1, state: 'closed'},
    ],
  };
  const groups = win.groupFlags(data);
  assert.deepEqual(plain(Object.keys(groups)), ['Blog Posts']);
  const g = groups['Blog Posts'];
  assert.equal(g.pages, 15);
  assert.deepEqual(plain([...g.fix]), ['ON-036']);
  assert.deepEqual(plain([...g.rev]), ['ON-018']);
  assert.equal(g.top.check_id, 'ON-036');
});

test('next actions name the one thing to set up and say why each need waits', () => {
  const win = load();
  const C = win.ZeltoOverviewCards;
  const cases = [
    ['Connect…', ['bing'], 'Connect Bing Webmaster Tools…'],
    ['Configure…', ['external'], 'Configure External Link Checks…'],
    ['Configure…', ['log'], 'Configure…'],
    ['Connect…', ['google', 'bing'], 'Connect…'],
    ['Re-Crawl…', ['render'], 'Re-Crawl…'],
  ];
  for (const [label, kinds, want] of cases) assert.equal(C.actionLabel(label, kinds), want);
  win.ZeltoNeeds = {
    why: (kind) => ({log: 'Requires a server log', render: 'Requires JavaScript Rendering'})[kind]
  };
  const line = C.reasonLine(['log', 'render'], 3);
  assert.equal(
      line.textContent,
      'Not run: Requires a server log · Requires JavaScript Rendering · 3 checks');
  // Each need's sentence is a text of its own, as the translator finds it.
  assert.deepEqual(
      [...line.querySelectorAll('span')].map((s) => s.textContent),
      ['Requires a server log', 'Requires JavaScript Rendering']);
});

test('a change pill says Same, or the difference with its sign', () => {
  const C = load().ZeltoOverviewCards;
  const cases =
      [[5, 5, 'Same', 'same'], [7, 5, '+2', 'up'], [3, 5, '−2', 'down'], [1200, 0, '+1,200', 'up']];
  for (const [now, before, text, tone] of cases) {
    const pill = C.delta(now, before);
    assert.equal(pill.textContent, text);
    assert.ok(pill.classList.contains(tone), `${now} against ${before}`);
  }
  assert.equal(C.delta(3, null), null, 'no pill without a previous value');
  assert.ok(C.delta(7, 5, true).classList.contains('same'), 'a neutral pill has no direction');
});
