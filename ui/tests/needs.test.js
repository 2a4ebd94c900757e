// What a check needs to run: classifying needs texts in the kinds' order,
// reasons, and the counts over the needs map the build writes from the
// check catalogue (and every count empty without it). Every needs text of
// the catalogue classifies as a kind, never as "other".
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {loadWindow} = require('./support/window');
const {generatedFolder} = require('./support/generated');

const plain = (x) => JSON.parse(JSON.stringify(x === undefined ? null : x));

function load(extra, withMap = true) {
  const scripts = ['crawl/needs.js'];
  const win = loadWindow(scripts, extra);
  if (withMap) {
    const vm = require('node:vm');
    const map = fs.readFileSync(path.join(generatedFolder(), 'needs-map.js'), 'utf8');
    vm.runInContext(map, win, {filename: 'needs-map.js'});
  }
  return win;
}

test('needs texts classify in the order of the kinds table', () => {
  const {ZeltoNeeds: N} = load();
  const cases = [
    // Analytics data imported without a column: the file, not a connection.
    [
      'GA4 organic landing pages with 10 or more sessions; 3 pages without their bounce rate ' +
          '(the imported file has no bounce rate column: add Bounce rate to the Analytics report)',
      'column', 'yours'
    ],
    ['Needs Google Search Console data', 'google', 'connect'],
    ['GA4 sessions and Search Console clicks, or DataForSEO', 'google', 'connect'],
    ['Bing Webmaster Tools', 'bing', 'connect'],
    // The connected-data checks' own reasons name their source's word.
    ['not connected: this crawl holds no gsc data', 'google', 'connect'],
    ['not connected: this crawl holds no bing data', 'bing', 'connect'],
    // Bing read, its AI Performance export not added: only the export lets
    // these run, so the need is a file of the person's, not the connection.
    ['Bing Webmaster Tools AI Performance (its CSV export, not added)', 'bingai', 'yours'],
    ['Bing AI Performance cited pages', 'bingai', 'yours'],
    ['not connected: this crawl holds no clarity data', 'clarity', 'connect'],
    ['the DataForSEO connection', 'dataforseo', 'connect'],
    ['Google Cloud Natural Language key', 'entities', 'connect'],
    ['your IndexNow key file', 'indexnow', 'connect'],
    ['the AI reader (Ollama)', 'ai', 'ai'],
    ['embeddings of the page texts', 'ai', 'ai'],
    ['JavaScript rendering and Lighthouse', 'lighthouse', 'setting'],
    // Lighthouse ran; the field data of the page could not be read.
    [
      'Lighthouse on 1 sampled pages and CrUX field data; not checkable on 1 page, whose CrUX ' +
          'field data was not read: the Chrome UX Report refused the key (401)',
      'crux', 'connect'
    ],
    // Asked for, left unrun by a stop before its step: Resume runs it.
    [
      'Lighthouse (asked for, did not run: the crawl was stopped before its Lighthouse step; ' +
          'Resume runs it)',
      'lhstopped', 'crawl'
    ],
    [
      'Lighthouse (not run on this crawl: turn it on in Settings, Expert, Lighthouse)',
      'lighthouse', 'setting'
    ],
    ['JavaScript rendering', 'render', 'setting'],
    // Asked for, ended before its first page: the setting is on already.
    [
      'raw + rendered HTML (rendering in Chrome, asked for, was skipped by the user before its ' +
          'first page)',
      'renderleft', 'crawl'
    ],
    [
      'rendered pages (rendering in Chrome, asked for, was ended as stuck before its first page)',
      'renderleft', 'crawl'
    ],
    ['raw + rendered HTML (rendering was off for this crawl)', 'render', 'setting'],
    ['the rendered DOM', 'render', 'setting'],
    ['links to other hosts (--external)', 'external', 'setting'],
    // The AI bot view is a test of its own on a crawl, never one of the
    // extra requests a crawl setting turns on.
    ['the AI bot view (AI bots tab), not run for this crawl', 'botview', 'crawl'],
    ['the extra requests after the crawl', 'probes', 'setting'],
    ['responses + http probe', 'probes', 'setting'],
    ['the previous complete crawl', 'compare', 'crawl'],
    ['an image on another host', 'offhost', 'crawl'],
    ['images on other hosts', 'external', 'setting'],
    ['the crawl was stopped before its end', 'stopped', 'crawl'],
    ['a sample of the site', 'full', 'crawl'],
    ['sitemaps listed in robots.txt', 'sitemaps', 'crawl'],
    ['the XML sitemaps', 'other', 'setting'],
    ['a server log file', 'log', 'yours'],
    ['your decisions.json', 'decision', 'yours'],
    ['', 'other', 'setting'],
    [null, 'other', 'setting'],
    [undefined, 'other', 'setting'],
    ['something no kind names', 'other', 'setting'],
    // The catalogue writes kind names; each is its own kind.
    ['google', 'google', 'connect'],
    ['clarity', 'clarity', 'connect'],
    ['Stopped', 'stopped', 'crawl'],
  ];
  for (const [text, kind, family] of cases) {
    const got = N.of(text);
    assert.deepEqual([got.kind, got.family], [kind, family], String(text));
  }
  assert.equal(N.of('').label, 'Needs configuration');
  assert.equal(N.of('Lighthouse audits').label, 'Enable Lighthouse');
});

test('reasons name what is missing, or a connection made since', () => {
  const off = load();
  const on =
      load({ZeltoConnections: {each: () => [{key: 'bing', on: true}, {key: 'google', on: false}]}});
  const cases = [
    [off, 'google', 'Not run: requires Google Search Console or Google Analytics 4'],
    [off, 'render', 'Not run: requires JavaScript Rendering'],
    [off, 'dataforseo', 'Not run: requires DataForSEO'],
    [off, 'lighthouse', 'Not run: requires Lighthouse'],
    [on, 'bing', 'Not run: Bing Webmaster Tools was connected after this crawl'],
    [on, 'google', 'Not run: requires Google Search Console or Google Analytics 4'],
    [on, 'render', 'Not run: requires JavaScript Rendering'],
  ];
  for (const [win, kind, want] of cases) assert.equal(win.ZeltoNeeds.reason(kind), want, kind);
  const N = off.ZeltoNeeds;
  assert.deepEqual(
      [N.family('crawl'), N.family('ai'), N.family('nothing'), N.bucket('ai'), N.bucket('log')],
      ['crawl', 'ai', 'setting', 'setting', 'yours']);
  assert.deepEqual(
      [N.short('render'), N.short('nothing'), N.label('nothing')],
      ['JavaScript Rendering', 'Configuration', 'nothing']);
});

// A failed read is the reason of the checks it left, by the engine's list,
// and of none of the others of its kind; a plain crawl of a site connected to
// DataForSEO long before says what makes a crawl read it.
test('a failure is the reason of its own checks; DataForSEO says what makes it read', () => {
  const meta = {
    sources_read: ['gsc', 'ga4'],
    sources_failed: [{
      source: 'gsc',
      name: 'Google Search Console',
      said: 'the read failed: 401',
      checks: ['OR-001', 'TE-014']
    }],
  };
  const win = load({
    crawlMeta: () => meta,
    ZeltoConnections: {each: () => [{key: 'google', on: true}, {key: 'dataforseo', on: true}]},
  });
  const N = win.ZeltoNeeds;
  const ga4 = 'not connected: this crawl holds no ga4 data';
  const cases = [
    ['google', '', 'OR-001', 'Not run: Google Search Console failed on this crawl'],
    ['google', '', 'TE-014', 'Not run: Google Search Console failed on this crawl'],
    ['google', ga4, 'OR-002', `Not run: ${ga4}`],
    [
      'dataforseo', '', 'TE-005',
      'Not run: DataForSEO is read only by a crawl with Use DataForSEO in This Crawl turned on, in New Crawl'
    ],
  ];
  for (const [kind, stated, id, want] of cases)
    assert.equal(N.reason(kind, stated, id), want, `${kind} ${id}`);
  assert.equal(plain(N.failureOf('TE-014')).source, 'gsc');
  assert.equal(N.failureOf('OR-002'), null);
});

test('counts over the needs map agree with each other', () => {
  const {ZeltoNeeds: N, ZELTO_NEEDS: map} = load();
  const n = Object.keys(map).length;
  assert.equal(N.total(), n);
  const box = plain(N.outOfBox());
  assert.equal(Object.values(box).reduce((a, b) => a + b, 0), n);
  assert.equal(N.free(), box.crawl);
  const ai = Object.values(map).filter((e) => e[1] === 'ai').length;
  assert.equal(box.ai, ai);

  const cats = N.CATEGORIES.map((c) => c[0]);
  const allOff = plain(N.tally(cats, () => true));
  assert.deepEqual([allOff.run, allOff.off], [0, n]);
  const crawlOnly = plain(N.tally([], () => false));
  const waiting = Object.values(crawlOnly.wait).reduce((a, b) => a + b, 0);
  assert.equal(crawlOnly.run, Object.values(map).filter((e) => e[1] === 'crawl').length);
  assert.equal(crawlOnly.run + waiting, n);

  const per = plain(N.byCategory([], () => true));
  const counted = Object.values(per).reduce((a, c) => a + c.all, 0);
  assert.equal(counted, n - ai, 'byCategory never counts an AI entry');
  assert.ok(Object.values(per).every((c) => c.run === c.all));
  for (const [cat] of N.CATEGORIES) {
    assert.equal(N.inCategory(cat).length, (per[cat] || {all: 0}).all, cat);
  }
});

test('without the needs map every count is empty and a crawl counts its own checks', () => {
  const {ZeltoNeeds: N} = load({}, false);
  assert.equal(N.total(), 0);
  assert.deepEqual(plain(N.tally([], () => true)), {run: 0, off: 0, wait: {}});
  assert.deepEqual(plain(N.byCategory([], () => true)), {});
  assert.deepEqual(plain(N.outOfBox()), {crawl: 0, setting: 0, connect: 0, ai: 0, yours: 0});
  const data = {
    checks: [
      {check_id: 'A', state: 'found'}, {check_id: 'B', state: 'cant'},
      {check_id: 'C', state: 'clean'}
    ]
  };
  assert.deepEqual(plain(N.ofCrawl(data)), {total: 3, ran: 2, cant: 1, ai: 0, off: 0});
});

test('a crawl\'s checks count AI checks apart and the summary first', () => {
  const {ZeltoNeeds: N, ZELTO_NEEDS: map} = load();
  const aiIds = Object.keys(map).filter((id) => map[id][1] === 'ai');
  const crawlIds = Object.keys(map).filter((id) => map[id][1] === 'crawl');
  const data = {
    checks: [
      {check_id: aiIds[0], state: 'found'},
      {check_id: aiIds[1], state: 'cant'},
      {check_id: crawlIds[0], state: 'clean'},
      {check_id: crawlIds[1], state: 'cant'},
    ],
  };
  const total = N.total();
  assert.deepEqual(plain(N.ofCrawl(data)), {
    total,
    ran: 2 - 1 + 1,
    cant: 1,
    ai: aiIds.length - 1,
    off: total - aiIds.length - 2,
  });
  data.summary = {checks: 400, not_run: 30};
  assert.deepEqual(
      plain(N.ofCrawl(data)),
      {total, ran: 400 - 30 + 1, cant: 30, ai: aiIds.length - 1, off: total - aiIds.length - 400});
});

test('every needs text of the catalogue names a kind', () => {
  const {ZeltoNeeds: N, ZELTO_NEEDS: map} = load();
  const other = Object.entries(map)
                    .filter(([, e]) => e[1] !== 'crawl' && N.of(e[1]).kind === 'other')
                    .map(([id, e]) => `${id}: ${e[1]}`);
  assert.deepEqual(other, []);
});

test('a needs text saying its part is not available yet is no need', () => {
  const {ZeltoNeeds: N} = load();
  const cases = [
    ['a site-level reading check (not available yet)', true],
    ['Not available yet: the link graph comes with the graph view.', true],
    ['Google Search Console', false],
    [null, false],
  ];
  for (const [text, want] of cases) assert.equal(N.notYet(text), want, String(text));
});
