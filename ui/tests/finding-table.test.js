// An open crawl's findings held as columns (kit/finding-table.js) read as
// the answer's array of findings does, and derive's views of them by check
// and by URL give each key's findings as the old maps of arrays did; the
// distinct URLs of a check come without making its findings.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const plain = (x) => JSON.parse(JSON.stringify(x === undefined ? null : x));

const PAGES = [{url: 'https://a.test/'}, {url: 'https://a.test/b'}, {url: 'https://a.test/c'}];
// The answer's findings: two checks, one URL flagged twice by one check, an
// address that is no page of the crawl, and an alias counted under its
// primary (ON-001A under ON-001).
const FINDINGS = [
  {check_id: 'IN-001', url: 'https://a.test/b', evidence: '404', severity: 'fail'},
  {check_id: 'IN-001', url: 'https://a.test/gone', evidence: '404', severity: 'fail'},
  {check_id: 'ON-001', url: 'https://a.test/', evidence: 'no title', severity: 'review'},
  {check_id: 'ON-001', url: 'https://a.test/c', evidence: 'no title', severity: 'review'},
  {check_id: 'ON-001', url: 'https://a.test/c', evidence: 'empty title', severity: 'review'},
  {check_id: 'ON-001A', url: 'https://a.test/b', evidence: null, severity: 'review'},
];

function load() {
  return loadWindow([...KIT, 'crawl/derive.js'], {
    App: {},
    ZeltoApp: {},
    ZELTO_LIBRARY_ALIASES: {'ON-001A': 'ON-001'},
  });
}

test('the table reads as the array of findings it holds', () => {
  const {K} = load();
  const table = K.findingTable(FINDINGS.map((f) => Object.assign({}, f)), PAGES);
  const cases = [
    ['length', (t) => t.length, FINDINGS.length],
    ['iteration', (t) => [...t], FINDINGS],
    ['JSON', (t) => JSON.parse(JSON.stringify(t)), FINDINGS],
    [
      'filter', (t) => t.filter((f) => f.severity === 'fail').map((f) => f.url),
      ['https://a.test/b', 'https://a.test/gone']
    ],
    [
      'map with index', (t) => t.map((f, i) => `${i}:${f.check_id}`),
      FINDINGS.map((f, i) => `${i}:${f.check_id}`)
    ],
    [
      'some', (t) => [t.some((f) => f.evidence === null), t.some((f) => f.url === 'x')],
      [true, false]
    ],
    ['every', (t) => t.every((f) => typeof f.check_id === 'string'), true],
    ['find', (t) => t.find((f) => f.check_id === 'ON-001A'), FINDINGS[5]],
    ['reduce', (t) => t.reduce((n, f) => n + (f.severity === 'review' ? 1 : 0), 0), 4],
    [
      'forEach',
      (t) => {
        const seen = [];
        t.forEach((f) => seen.push(f.evidence));
        return seen;
      },
      FINDINGS.map((f) => f.evidence)
    ],
  ];
  for (const [what, read, want] of cases) assert.deepEqual(plain(read(table)), plain(want), what);
  // A finding's URL is its page's own string.
  assert.equal(table.at(0).url, PAGES[1].url);
});

test('derive\'s views by check and by URL, the checks list and each page\'s flags', () => {
  const {ZeltoApp, K} = load();
  const data = {
    pages: PAGES.map((p) => Object.assign({}, p)),
    findings: FINDINGS.map((f) => Object.assign({}, f)),
    checks: [
      {check_id: 'IN-001', title: 'Broken', pages_judged: 3},
      {check_id: 'ON-001', title: 'Title', pages_judged: 3},
      {check_id: 'ON-001A', title: 'Title (alias)', pages_judged: 3},
    ],
    counted: {'IN-001': 'must_fix', 'ON-001': 'review'},
    guesses: [],
  };
  const d = ZeltoApp.derive(data, {});
  assert.ok(data.findings instanceof K.FindingTable);
  const urls = (list) => (list || []).map((f) => f.url);
  const cases = [
    ['byCheck IN-001', urls(d.byCheck['IN-001']), ['https://a.test/b', 'https://a.test/gone']],
    [
      'byCheck ON-001, the alias under its primary', urls(d.byCheck['ON-001']),
      ['https://a.test/', 'https://a.test/c', 'https://a.test/c', 'https://a.test/b']
    ],
    ['byCheck of a check without flags', d.byCheck['XX-1'], undefined],
    ['the checks flagged', Object.keys(d.byCheck).sort(), ['IN-001', 'ON-001']],
    [
      'findingsByUrl of a page', d.findingsByUrl['https://a.test/c'].map((f) => f.evidence),
      ['no title', 'empty title']
    ],
    [
      'findingsByUrl of an address no page has', urls(d.findingsByUrl['https://a.test/gone']),
      ['https://a.test/gone']
    ],
    ['findingsByUrl of an unflagged address', d.findingsByUrl['https://a.test/none'], undefined],
    ['the URLs flagged', Object.keys(d.findingsByUrl).length, 4],
    [
      'a check\'s distinct URLs', [...K.checkUrls(d, 'ON-001')],
      ['https://a.test/', 'https://a.test/c', 'https://a.test/b']
    ],
    [
      'asked again', [...K.checkUrls(d, 'ON-001')],
      ['https://a.test/', 'https://a.test/c', 'https://a.test/b']
    ],
    [
      'each page\'s flags and fixes', data.pages.map((p) => [p.flags, p.fixes]),
      [[1, 0], [2, 1], [2, 0]]
    ],
    [
      'the checks list', d.issues.map((c) => [c.check_id, c.type, c.count, c.flags]),
      [['IN-001', 'Fix', 2, 2], ['ON-001', 'Review', 3, 4]]
    ],
  ];
  for (const [what, got, want] of cases) assert.deepEqual(plain(got), plain(want), what);
  // Without derive's table, a check's URLs come from its findings by check.
  assert.deepEqual(
      [...K.checkUrls({byCheck: {'IN-001': [{url: 'u'}, {url: 'u'}]}}, 'IN-001')], ['u']);
});
