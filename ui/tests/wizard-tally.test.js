// The New Crawl wizard's check tally against the check library maps the
// build writes: the need test of a crawl, the presets of turned-off
// categories, the rows of checks that will not run, the check lists behind
// them, and the words of sizes and paid-data prices.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const {KIT, loadWindow} = require('./support/window');
const {generatedFolder} = require('./support/generated');

function load() {
  const win = loadWindow([...KIT, 'crawl/needs.js', 'wizard/wizard-tally.js']);
  for (const name of ['needs-map.js', 'library-map.js']) {
    const code = fs.readFileSync(path.join(generatedFolder(), name), 'utf8');
    vm.runInContext(code, win, {filename: name});
  }
  return win;
}

const win = load();
const T = win.ZeltoWizardTally;
const MAP = win.ZELTO_NEEDS;
const CATEGORIES = JSON.parse(JSON.stringify(win.ZeltoNeeds.CATEGORIES.map(([key]) => key)));
const plain = (x) => JSON.parse(JSON.stringify(x));

// A spider of the whole site with nothing connected, on a computer with
// Chrome and Node.js but no local model.
function state(changes) {
  return Object.assign(
      {
        kind: 'site',
        level: 'crawl',
        scope: 'all',
        max: 0,
        reader: 'html',
        chrome: false,
        lighthouse: false,
        external: false,
        aiReview: false,
        log: '',
        info: {sitemap_urls: 12},
        off: new Set(),
      },
      changes);
}
const ENV = {
  chrome: true,
  node: true,
  model: false,
  toolsKnown: true,
  keys: {}
};

// Counted straight from the map, apart from the code under test.
function expected(off, met) {
  const out = {run: 0, off: 0, wait: {}};
  for (const [, [, need, category]] of Object.entries(MAP)) {
    if (off.includes(category))
      out.off++;
    else if (need === 'crawl' || met(need))
      out.run++;
    else
      out.wait[need] = (out.wait[need] || 0) + 1;
  }
  return out;
}

test('the library maps are there to count from', () => {
  assert.ok(Object.keys(MAP).length > 100, 'the needs map has the catalogue');
  assert.ok(Object.values(MAP).some((v) => v[1] === 'lighthouse'));
  assert.ok(Object.values(MAP).some((v) => v[1] === 'ai'));
});

test('the need test follows the crawl being set up', () => {
  const cases = [
    // [what, state changes, env changes, need, met]
    ['a full spider with no limit is complete', {}, {}, 'full', true],
    ['a URL limit makes it partial', {max: 500}, {}, 'full', false],
    ['a URL limit stops "stopped" checks too', {max: 500}, {}, 'stopped', false],
    ['a sample is partial', {scope: 'sample'}, {}, 'full', false],
    ['a URL list is partial', {kind: 'list'}, {}, 'full', false],
    ['sitemaps found by the analysis', {}, {}, 'sitemaps', true],
    ['no sitemap URLs found', {info: {sitemap_urls: 0}}, {}, 'sitemaps', false],
    ['a URL list reads no sitemaps', {kind: 'list'}, {}, 'sitemaps', false],
    ['HTML only does not render', {}, {}, 'render', false],
    ['rendering with Chrome', {reader: 'render'}, {}, 'render', true],
    ['rendering without Chrome', {reader: 'render'}, {chrome: false}, 'render', false],
    ['Fetch With Chrome renders', {chrome: true}, {}, 'render', true],
    ['Full Audit renders', {level: 'full'}, {}, 'render', true],
    [
      'Full Audit on a list does not force rendering', {kind: 'list', level: 'full'}, {}, 'render',
      false
    ],
    ['Lighthouse off', {}, {}, 'lighthouse', false],
    ['Lighthouse on', {lighthouse: true}, {}, 'lighthouse', true],
    ['Lighthouse without Node.js', {lighthouse: true}, {node: false}, 'lighthouse', false],
    ['Lighthouse without Chrome', {lighthouse: true}, {chrome: false}, 'lighthouse', false],
    ['Full Audit runs Lighthouse', {level: 'full'}, {}, 'lighthouse', true],
    ['external links off', {}, {}, 'external', false],
    ['Full Audit checks external links', {level: 'full'}, {}, 'external', true],
    ['AI Review without a model', {aiReview: true}, {}, 'ai', false],
    ['AI Review with a model', {aiReview: true}, {model: true}, 'ai', true],
    ['a model with AI Review off', {}, {model: true}, 'ai', false],
    ['probes always', {}, {}, 'probes', true],
    ['offhost always', {}, {}, 'offhost', true],
    ['no earlier finished crawl', {}, {}, 'compare', false],
    ['an earlier finished crawl', {}, {hasDone: true}, 'compare', true],
    ['Google not met', {}, {}, 'google', false],
    ['Google met', {}, {googleMet: true}, 'google', true],
    ['a Bing key', {}, {keys: {bing: true}}, 'bing', true],
    ['no DataForSEO key', {}, {keys: {bing: true}}, 'dataforseo', false],
    ['an IndexNow key', {}, {keys: {indexnow: true}}, 'indexnow', true],
    ['no server log', {}, {}, 'log', false],
    ['a server log', {log: '/tmp/access.log'}, {}, 'log', true],
    ['a written decision is never met here', {}, {}, 'decision', false],
  ];
  for (const [what, s, e, need, met] of cases) {
    const testFn = T.needTest(state(s), Object.assign({}, ENV, e));
    assert.equal(testFn(need), met, what);
  }
});

test('AI Review counts as on while the tools are not yet known', () => {
  const s = state({aiReview: true});
  assert.equal(T.switches(s, {toolsKnown: false, model: false}).ai, true);
  assert.equal(T.switches(s, {toolsKnown: true, model: false}).ai, false);
  assert.equal(T.switches(s, {toolsKnown: true, model: true}).ai, true);
});

test('presets turn off their categories and are found again from the set', () => {
  const cases = [
    ['all', []],
    [
      'tech',
      [
        'Content', 'Images', 'Accessibility', 'AI Search', 'Search Traffic', 'Log Files',
        'Visitor Behavior'
      ]
    ],
    ['content', CATEGORIES.filter((c) => c !== 'Content' && c !== 'Images')],
    ['ai', CATEGORIES.filter((c) => c !== 'AI Search')],
  ];
  for (const [key, off] of cases) {
    assert.deepEqual(plain(T.presetOff(key)).sort(), off.slice().sort(), key);
    assert.equal(T.presetOf(new Set(off)), key, `${key} is marked`);
  }
  assert.equal(T.presetOf(new Set(['Images'])), '', 'no preset turns off only Images');
});

test('the tally of each preset matches the library map', () => {
  const s = state({lighthouse: true, max: 0});
  const env = Object.assign({}, ENV, {keys: {bing: true}});
  const met = T.needTest(s, env);
  for (const [key] of T.PRESETS) {
    const off = T.presetOff(key);
    const got = plain(win.ZeltoNeeds.tally(off, met));
    assert.deepEqual(got, expected(off, met), key);
    assert.equal(
        got.run + got.off + T.notRun(got), Object.keys(MAP).length,
        `${key}: every check is counted once`);
  }
  const all = win.ZeltoNeeds.tally(T.presetOff('content'), met);
  const tech = win.ZeltoNeeds.tally(T.presetOff('tech'), met);
  assert.ok(all.run !== tech.run, 'the presets give different counts');
});

test('the rows of checks not run: "stopped" under "full", most first', () => {
  const rows = plain(T.waiting({wait: {stopped: 2, full: 3, log: 9, google: 5, bing: 5}}));
  assert.deepEqual(rows, [
    {need: 'log', count: 9},
    {need: 'full', count: 5},
    {need: 'bing', count: 5},
    {need: 'google', count: 5},
  ].sort((a, b) => b.count - a.count || a.need.localeCompare(b.need)));
  assert.equal(T.notRun({wait: {stopped: 2, full: 3, log: 9}}), 14);
  assert.deepEqual(plain(T.waiting({})), []);
});

test('a URL limit lists the full-site checks as not run', () => {
  const met = T.needTest(state({max: 100}), ENV);
  const rows = T.waiting(win.ZeltoNeeds.tally([], met));
  const full = rows.find((r) => r.need === 'full');
  const inMap = Object.values(MAP).filter((v) => v[1] === 'full' || v[1] === 'stopped').length;
  assert.ok(full, 'a row for the full crawl');
  assert.equal(full.count, inMap);
});

test('reasons read as capitalised titles', () => {
  const cases = [
    ['google', 'Requires Google Search Console or Google Analytics 4'],
    ['log', 'Requires a Server Log'],
    ['full', 'Requires a Full Crawl'],
    ['external', 'Requires External Link Checks'],
    ['ai', 'Requires AI Review (Ollama)'],
  ];
  for (const [need, text] of cases) assert.equal(T.reasonOf(need), text, need);
});

test('the check lists: turned-off categories, or one need outside them', () => {
  const off = ['Content', 'Images'];
  const met = T.needTest(state(), ENV);
  const offList = T.checksOf('off', off, met);
  const inOff = Object.values(MAP).filter((v) => off.includes(v[2])).length;
  assert.equal(offList.reduce((n, g) => n + g.checks.length, 0), inOff);
  assert.deepEqual(plain(offList.map((g) => g.label)).sort(), ['Content', 'Images']);
  const sizes = offList.map((g) => g.checks.length);
  assert.deepEqual(sizes, sizes.slice().sort((a, b) => b - a), 'largest group first');
  const log = T.checksOf('log', off, met);
  const logCount = Object.values(MAP).filter((v) => v[1] === 'log' && !off.includes(v[2])).length;
  assert.equal(log.reduce((n, g) => n + g.checks.length, 0), logCount);
  const first = log[0].checks;
  assert.deepEqual(
      first.map((c) => c.title), first.map((c) => c.title).sort((a, b) => a.localeCompare(b)));
  assert.notEqual(first[0].title, first[0].id, 'titles come from the library map');
  assert.equal(T.checksOf('external', [], T.needTest(state({external: true}), ENV)).length, 0);
  assert.equal(T.checksOf('lighthouse', [], T.needTest(state({lighthouse: true}), ENV)).length, 0);
  assert.ok(
      T.checksOf('lighthouse', [], T.needTest(state({lighthouse: false}), ENV)).length > 0,
      'Lighthouse off: its checks are listed as not run');
});

test('a category tile says how many of its checks run', () => {
  const by = {Links: {all: 10, run: 7}, Redirects: {all: 4, run: 4}};
  const cases = [
    ['Links', [], {on: true, run: 7, all: 10, partial: true, line: '3 checks not run'}],
    ['Redirects', [], {on: true, run: 4, all: 4, partial: false, line: 'All 4 checks run'}],
    ['Redirects', ['Redirects'], {on: false, run: 0, all: 4, partial: true, line: 'Turned off'}],
    // A category this engine has no check of yet.
    [
      'Local SEO', [], {on: true, run: 0, all: 0, partial: false, line: 'No checks in this version'}
    ],
  ];
  for (const [key, off, want] of cases) assert.deepEqual(plain(T.tileOf(by, off, key)), want);
});

test('sizes, prices and the spending cap read as the user expects', () => {
  const sizes = [
    [999999999, '1000 MB'], [1000000000, '1.0 GB'], [12, '1 MB'], [2540000, '3 MB'],
    [12345678901, '12.3 GB']
  ];
  for (const [bytes, text] of sizes) assert.equal(T.size(bytes), text, String(bytes));
  assert.equal(T.dfsCost(0.004), 'under $0.01');
  assert.equal(T.dfsCost(1.2), '$1.20');
  assert.equal(T.dfsCost(null), '');
  assert.equal(T.dfsUnit(0.0006), '$0.0006');
  assert.equal(T.dfsUnit(undefined), 'no price yet');
  assert.equal(
      T.capLine({rounded: 1.2}, 1),
      'The estimate is above this cap: the last calls (AI prompts first) are not made. $2 covers it.');
  assert.equal(
      T.capLine({total: 0.3}, 0.5),
      'Zelto stops asking DataForSEO once this crawl has spent this much.');
  assert.equal(
      T.capLine({total: 40}, 10),
      'The estimate is above this cap: the last calls (AI prompts first) are not made.');
  assert.equal(T.capLabel(0.5), '$0.50');
  assert.equal(
      T.dfsReview('up to $1.20; 40 requests'),
      'Up to $1.20 on your own DataForSEO account; 40 requests');
});
