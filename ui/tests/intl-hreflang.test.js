// The International topic's rules that draw nothing: which pages form one
// hreflang set, the state of each code's URL, which codes get a column, and
// the Markets rows.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const {ZeltoHreflang: H} = loadWindow([...KIT, 'tools/intl-hreflang.js'], {App: {}, URL});
const plain = (x) => JSON.parse(JSON.stringify(x === undefined ? null : x));

const u = (p) => `https://s.test${p}`;
const ok = (p, extra) => Object.assign(
    {url: u(p), status: 200, indexability: 'Indexable', indexability_status: ''}, extra);
function crawled(...pages) { return Object.fromEntries(pages.map((p) => [p.url, p])); }
const cellsOf = (m) => m.rows.map(
    (r) => Object.fromEntries(
        Object.entries(r.cells).map(([c, x]) => [c, x.why ? `${x.state}: ${x.why}` : x.state])));

test('pages naming each other form one set; a target not crawled is its own cell', () => {
  const facts = {
    hreflang: {
      [u('/en/')]: [['en', u('/en/')], ['de', u('/de/')], ['fr', u('/fr/')]],
      [u('/de/')]: [['de', u('/de/')], ['en', u('/en/')], ['fr', u('/fr/')]],
      [u('/other/')]: [['en', u('/other/')]],
    }
  };
  const byUrl = crawled(ok('/en/'), ok('/de/'), ok('/other/'));
  assert.deepEqual(
      plain(H.sets(facts, byUrl)).map((s) => s.sort()), [[u('/de/'), u('/en/')], [u('/other/')]]);
  const m = plain(H.matrix(facts, byUrl));
  assert.deepEqual(cellsOf(m), [{en: 'ok', de: 'ok', fr: 'notcrawled'}, {en: 'ok'}]);
  assert.deepEqual(m.rows.map((r) => [r.hm_langs, r.hm_issues]), [[3, 1], [1, 0]]);
});

test('each cell says what is wrong with its URL', () => {
  const cases = [
    [
      'a target that names nothing back', {
        [u('/a/')]: [['en', u('/a/')], ['de', u('/b/')]],
        [u('/b/')]: [['de', u('/b/')]],
      },
      [ok('/a/'), ok('/b/')], {en: `noreturn: not listed back by ${u('/b/')}`, de: 'ok'}
    ],
    [
      'a target with no annotations of its own', {
        [u('/a/')]: [['en', u('/a/')], ['de', u('/b/')]],
      },
      [ok('/a/'), ok('/b/')], {
        en: `noreturn: not listed back by ${u('/b/')}`,
        de: 'noreturn: carries no hreflang of its own'
      }
    ],
    [
      'a target answering 404', {
        [u('/a/')]: [['en', u('/a/')], ['de', u('/b/')]],
      },
      [ok('/a/'), ok('/b/', {status: 404})], {en: 'ok', de: '404'}
    ],
    [
      'a noindex target', {
        [u('/a/')]: [['en', u('/a/')], ['de', u('/b/')]],
        [u('/b/')]: [['de', u('/b/')], ['en', u('/a/')]],
      },
      [ok('/a/'), ok('/b/', {indexability: 'Non-Indexable', indexability_status: 'Noindex'})],
      {en: 'ok', de: 'noindex'}
    ],
    [
      'a canonicalized target', {
        [u('/a/')]: [['EN', u('/a/')], ['de', u('/b/')]],
        [u('/b/')]: [['de', u('/b/')], ['en', u('/a/')]],
      },
      [ok('/a/'), ok('/b/', {indexability: 'Non-Indexable', indexability_status: 'Canonicalized'})],
      {en: 'ok', de: 'canon'}
    ],
  ];
  for (const [name, hreflang, pages, want] of cases)
    assert.deepEqual(cellsOf(plain(H.matrix({hreflang}, crawled(...pages))))[0], want, name);
});

test('the row is named by its x-default, and only the 30 most used codes get a column', () => {
  const hreflang = {};
  const pages = [];
  // 32 sets: each names code c0 … c31 at most once, c0 the most used.
  for (let i = 0; i < 32; i++) {
    const page = `/p${i}/`;
    pages.push(ok(page));
    hreflang[u(page)] = [['x-default', u(page)]];
    for (let c = 0; c <= 31 - i; c++)
      hreflang[u(page)].push([`c${String(c).padStart(2, '0')}`, u(page)]);
  }
  const m = plain(H.matrix({hreflang}, crawled(...pages)));
  assert.equal(m.codes.length, 30);
  assert.equal(m.codes[0], 'c00');
  assert.ok(!m.codes.includes('x-default'), 'x-default goes last and is cut');
  const two = plain(H.matrix(
      {hreflang: {[u('/en/')]: [['en', u('/en/')], ['x-default', u('/home/')]]}},
      crawled(ok('/en/'), ok('/home/'))));
  assert.equal(two.rows[0].url, u('/home/'));
  assert.deepEqual(two.codes, ['en', 'x-default']);
});

test('a version is served in another market when a page of it carries HR-900', () => {
  const answer = {
    gsc: true,
    ga4: false,
    versions: [
      {
        code: 'de-de',
        region: 'de',
        urls: [u('/de/')],
        pages: 1,
        indexable: 1,
        clicks: 50,
        own_clicks: 10,
        clicks_by: [['at', 40], ['de', 10]]
      },
      {code: 'en', urls: [u('/en/')], pages: 1, indexable: 1, clicks: 30, clicks_by: [['us', 30]]},
      {code: 'fr', urls: [u('/fr/')], pages: 1, indexable: 1, clicks: 3, clicks_by: [['fr', 3]]},
    ],
  };
  const rows = plain(H.marketRows(answer, {'HR-900': [{url: u('/de/')}]}));
  assert.deepEqual(rows.map((r) => [r.mk_code, r.mk_top, r.mk_own, r.mk_flag]), [
    ['de-de', 'AT 40, DE 10', '20% (DE)', 'Another Version\'s Market'],
    ['en', 'US 30', '', 'Own Market'],
    ['fr', 'FR 3', '', ''],
  ]);
});
