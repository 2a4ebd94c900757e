// The property view's rules that draw nothing: the change mark, the Core
// Web Vitals ratings, readings and trend heads, the Search Console month
// bars, the comparable earlier crawl, and the strip of counts.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const plain = (x) => JSON.parse(JSON.stringify(x === undefined ? null : x));
const DAY = 86400;
const T0 = 1797500000;

function load(app, dom) {
  const win = loadWindow(
      [
        ...KIT, 'property/sites.js', 'property/property.js', 'property/property-head.js',
        'property/property-cards.js'
      ],
      {
        App: Object.assign({sites: [], lives: []}, app || {}),
        engine: {notYet: () => null},
        dom: !!dom
      });
  return win;
}

test('the change mark says Same, or the size and whether it went the better way', () => {
  const {ZeltoProperty: P} = load();
  const cases = [
    [10, 10, 'down', {text: 'Same', cls: 'same'}],
    [8, 10, 'down', {text: '▼ 2', cls: 'better'}],
    [12, 10, 'down', {text: '▲ 2', cls: 'worse'}],
    [12, 10, 'up', {text: '▲ 2', cls: 'better'}],
    [12, 10, '', {text: '▲ 2', cls: 'same'}],
    [0.1234, 0.1, 'down', {text: '▲ 0.023', cls: 'worse'}],
    [1.0001, 1, 'down', {text: 'Same', cls: 'same'}],
    [null, 10, 'down', null],
    ['x', 10, 'down', null],
    [10, undefined, 'down', null],
  ];
  for (const [now, before, better, want] of cases) {
    const got = plain(P.chg(now, before, better));
    assert.deepEqual(got && {text: got.text, cls: got.cls}, want, `${now} vs ${before}`);
  }
});

test('Core Web Vitals values are rated and shown as the metric table says', () => {
  const {ZeltoProperty: P} = load();
  const cases = [
    ['largest_contentful_paint', 2500, 'good', '2.5 s'],
    ['largest_contentful_paint', 2501, 'ni', '2.5 s'],
    ['largest_contentful_paint', 4001, 'poor', '4.0 s'],
    ['interaction_to_next_paint', 200, 'good', '200 ms'],
    ['interaction_to_next_paint', 499.6, 'ni', '500 ms'],
    ['interaction_to_next_paint', 501, 'poor', '501 ms'],
    ['cumulative_layout_shift', 0.1, 'good', '0.10'],
    ['cumulative_layout_shift', 0.25, 'ni', '0.25'],
    ['cumulative_layout_shift', 0.3, 'poor', '0.30'],
    ['cumulative_layout_shift', null, null, 'No Data'],
    ['cumulative_layout_shift', undefined, null, 'No Data'],
  ];
  for (const [field, v, rating, shown] of cases) {
    assert.equal(P.rate(field, v), rating, `${field} ${v}`);
    assert.equal(P.showValue(field, v), shown, `${field} ${v}`);
  }
});

test('readings come from the origin phone rows and the crawls; the shown one has data', () => {
  const {ZeltoProperty: P} = load();
  const answer = {
    snapshots: [
      {
        at: T0 + 2 * DAY,
        rows: [
          {kind: 'url', form: 'PHONE', metrics: {cumulative_layout_shift: 0.9}},
          {kind: 'origin', form: 'DESKTOP', metrics: {cumulative_layout_shift: 0.8}},
          {kind: 'origin', form: 'PHONE', metrics: {cumulative_layout_shift: 0.05}},
        ]
      },
      {at: T0 + 3 * DAY, rows: []},
    ],
    crawls: [{at: T0, metrics: {largest_contentful_paint: 3000}}],
  };
  const readings = plain(P.cwvReadings(answer));
  assert.deepEqual(
      readings.map((r) => [r.at, r.snapshot]),
      [[T0, false], [T0 + 2 * DAY, true], [T0 + 3 * DAY, true]]);
  assert.deepEqual(readings[1].metrics, {cumulative_layout_shift: 0.05});
  const shown = plain(P.shownReading(P.cwvReadings(answer)));
  assert.equal(shown.at, T0 + 2 * DAY, 'the newest with data, not the newest');
  assert.equal(plain(P.shownReading(P.cwvReadings({snapshots: [{at: T0, rows: []}]}))).at, T0);
  assert.equal(P.shownReading(P.cwvReadings({})), null);
});

test('two readings on one day show their times in the trend heads', () => {
  const {ZeltoProperty: P, K} = load();
  const heads = plain(P.trendHeads([{at: T0}, {at: T0 + 60}, {at: T0 + DAY}]));
  assert.equal(heads[0], `${K.day(T0)} ${K.time(T0)}`);
  assert.equal(heads[1], `${K.day(T0 + 60)} ${K.time(T0 + 60)}`);
  assert.equal(heads[2], K.day(T0 + DAY));
});

test('a month chart needs more than two months with clicks', () => {
  const {ZeltoProperty: P} = load();
  const month = (m, clicks, complete) => ({month: m, clicks, impressions: clicks * 10, complete});
  assert.equal(P.monthBars([month('2026-01', 5), month('2026-02', 9), month('2026-03', 0)]), null);
  const bars =
      plain(P.monthBars([month('2026-01', 5), month('2026-02', 100), month('2026-03', 1, false)]));
  assert.deepEqual(bars.map((b) => [b.height, b.partial]), [[5, false], [100, false], [3, true]]);
  assert.equal(bars[2].tip, '2026-03: 1 clicks, 10 impressions (month not complete)');
  const many = Array.from({length: 20}, (_, i) => month(`m${i}`, i + 1));
  assert.equal(P.monthBars(many).length, 16, 'the last 16 months');
});

test(
    'the comparable earlier crawl: newest earlier that ran to its end, not import, sizes within twice',
    () => {
      const {ZeltoProperty: P} = load();
      const c = (run, at, o) => Object.assign(
          {run, started_at: T0 + at, html200: 100, state: 'done', kind: 'crawl'}, o || {});
      const latest = c('now', 100);
      const cases = [
        [[c('a', 10), c('b', 20)], 'b'],
        [[c('a', 10), c('b', 20, {kind: 'import'})], 'a'],
        [[c('a', 10), c('b', 20, {state: 'blocked'})], 'a'],
        [[c('a', 10, {state: 'empty'}), c('b', 20, {state: 'running'})], null],
        [[c('b', 20, {html200: 49})], null],
        [[c('b', 20, {html200: 50})], 'b'],
        [[c('b', 20, {html200: 201})], null],
        [[c('b', 200)], null],
        // Only a crawl that ran to its end is compared with.
        [[c('a', 10), c('b', 20, {state: 'limit', whole: false})], 'a'],
        [[c('a', 10), c('b', 20, {state: 'stopped'})], 'a'],
        [[c('b', 20, {state: 'interrupted'})], null],
      ];
      for (const [list, want] of cases) {
        const got = P.comparableBefore(latest, [latest, ...list]);
        assert.equal(got ? got.run : null, want, JSON.stringify(list.map((x) => x.run)));
      }
    });

test('the strip: live counts, checks not run, and the comparison with the earlier crawl', () => {
  const run = (o) => Object.assign(
      {run: 'r2', host: 'shop.test', state: 'done', urls: 7, findings: 3, checks: 2}, o);
  const issues = [{type: 'Fix', count: 2}, {type: 'Fix', count: 0}, {type: 'Review', count: 1}];
  const {ZeltoProperty: P} =
      load({issues, diff: {new: ['a', 'b'], fixed: ['c'], comparable: true}});
  const m = run({});
  const cells = (items) => plain(items).map((i) => [i.l, i.v, i.tone || '']);
  // Each label is a whole English text of the tables, and what the crawl is
  // compared with is its own line, so that a language translates both
  // (labels put together from pieces kept "Check" and "vs." in English).
  const tiles = plain(P.stripItems(m, m, null));
  assert.deepEqual(tiles.map((i) => [i.l, i.sub || '', i.v, i.tone || '']), [
    ['URLs (Latest Crawl)', '', 7, ''],
    ['Must Fix Checks', '', 1, 'bad'],
    ['Review Checks', '', 1, 'warn'],
    ['Checks Newly Flagged', 'vs. Previous Crawl', 2, 'bad'],
    ['Check Resolved', 'vs. Previous Crawl', 1, 'ok'],
  ]);
  const sources = new Set(require('../i18n/lang/en.json'));
  for (const t of tiles) {
    assert.ok(sources.has(t.l), `an English source: ${t.l}`);
    if (t.sub) assert.ok(sources.has(t.sub), `an English source: ${t.sub}`);
  }
  const blocked = run({state: 'blocked'});
  const notRun = cells(P.stripItems(blocked, run({run: 'r3'}), null));
  assert.deepEqual(notRun.slice(0, 3), [
    ['URLs (This Crawl)', 7, ''],
    ['Must Fix Checks', 'Not Run', ''],
    ['Review Checks', 'Not Run', ''],
  ]);
  const live = cells(P.stripItems(m, m, {fetched: 42}));
  assert.deepEqual(live.map((c) => c[1]), [42, 'After the Crawl', 'After the Crawl']);
});

test('the selection bar offers the older stopped crawls, and delete only with a selection', () => {
  const {ZeltoProperty: P} = load({}, true);
  const c = (run, at, state, o) => Object.assign({run, started_at: T0 + at, state}, o || {});
  const list = [
    c('new', 50, 'stopped'),
    c('a', 40, 'interrupted'),
    c('b', 30, 'empty'),
    c('c', 20, 'stopped', {saving: true}),
    c('d', 10, 'done'),
    c('e', 5, 'limit'),
  ];
  // Each button of the bar as [its data-pbar, its text, disabled].
  const buttons = (bar) =>
      Array.from(bar || [], (b) => b)
          .filter(Boolean)
          .map((b) => [b.getAttribute('data-pbar'), b.textContent, b.disabled]);
  assert.deepEqual(buttons(P.pickBar(list)), [
    ['older', 'Select Older Stopped and Interrupted (2)', false],
    ['delete', 'Delete Selected…', true],
  ]);
  assert.equal(P.pickBar([list[0]]), null, 'no bar for one crawl');
  assert.deepEqual(buttons(P.pickBar([list[0], list[4]])).map((b) => b[0]), ['delete']);
});

test(
    'the Search Console and Competitors cards name the site by its address, not its folder key',
    () => {
      const {ZeltoProperty: P} = load({}, true);
      const pc = {gsc: {}, conn: {value: {google: {connected: true}, sites: {}}}};
      const cases = [
        [P.gscCard('127.0.0.1_41791', pc), /property of 127\.0\.0\.1:41791\./],
        [P.competitorsCard('127.0.0.1_41791'), /compared with 127\.0\.0\.1:41791 side by side/],
      ];
      for (const [card, want] of cases) {
        assert.match(card.textContent, want);
        assert.doesNotMatch(card.textContent, /127\.0\.0\.1_41791/);
      }
    });
