// The figures of the dashboard blocks over a property's kept data: the
// 28-day comparisons, the tracked searches' positions, the Core Web Vitals
// series, the action plan's progress and the clicks around an update.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const S = require('../dash/series.js');

// Days [date, clicks, impressions] ending at `last`, `n` of them, each day's
// clicks given by fn(k) with k counted back from `last` (0 is `last`).
function days(last, n, fn) {
  const out = [];
  for (let k = n - 1; k >= 0; k--) out.push([S.addDays(last, -k), fn(k), 10]);
  return out;
}

test('the last 28 days are compared only once the 28 before are all kept', () => {
  const cases = [
    {name: '55 days kept', rows: days('2026-12-10', 55, () => 1), now: 28, before: null},
    {
      name: '56 days kept',
      rows: days('2026-12-10', 56, (k) => (k < 28 ? 2 : 1)),
      now: 56,
      before: 28
    },
    {
      name: 'a day missing among the 28 before',
      rows: days('2026-12-10', 60, () => 1).filter((r) => r[0] !== '2026-11-01'),
      now: 28,
      before: null,
    },
    {
      name: 'a day without a figure among the 28 before',
      rows:
          days('2026-12-10', 56, () => 1).map((r) => (r[0] === '2026-11-01' ? [r[0], null, 1] : r)),
      now: 28,
      before: null,
    },
    {name: 'nothing kept', rows: [], now: null, before: null},
  ];
  for (const c of cases) {
    const got = S.compare28(c.rows, 1);
    assert.equal(got.now, c.now, c.name);
    assert.equal(got.before, c.before, c.name);
  }
});

test('tracked searches: position of 7 days weighted by impressions, its change and 28 days', () => {
  const last = '2026-12-10';
  const rows = [];
  for (let k = 0; k < 14; k++) {
    const day = S.addDays(last, -k);
    // "shoes": 4 the last week (a row without impressions weighs nothing), 8 before.
    if (k < 7) {
      rows.push([day, 'shoes', 1, 10, 4]);
      rows.push([day, 'shoes', 0, 0, 99]);  // no impressions: no weight
    } else {
      rows.push([day, 'shoes', 2, 20, 8]);
    }
    if (k >= 7) rows.push([day, 'boots', 0, 5, 3]);  // nothing in the last 7 days
    rows.push([day, 'socks', 0, 10, k < 7 ? 6.02 : 6.0]);
  }
  const tr = {queries: ['shoes', 'boots', 'socks', 'hats'], days: rows, to: last};
  const byQuery = Object.fromEntries(S.trackedRows(tr).map((r) => [r.query, r]));
  const cases = [
    {q: 'shoes', position: 4, change: 4, clicks: 7 + 14, impressions: 70 + 140},
    {q: 'boots', position: null, change: null, clicks: 0, impressions: 35},
    {q: 'socks', position: 6.02, change: 0, clicks: 0, impressions: 140},
    {q: 'hats', position: null, change: null, clicks: 0, impressions: 0},
  ];
  for (const c of cases) {
    const r = byQuery[c.q];
    if (c.position === null)
      assert.equal(r.position, null, c.q);
    else
      assert.ok(Math.abs(r.position - c.position) < 1e-9, `${c.q}: ${r.position}`);
    if (c.change === null)
      assert.equal(r.change, null, c.q);
    else
      assert.ok(Math.abs(r.change - c.change) < 1e-9, `${c.q}: ${r.change}`);
    assert.equal(r.clicks, c.clicks, c.q);
    assert.equal(r.impressions, c.impressions, c.q);
    assert.equal(r.trend.length, 90, c.q);
  }
  assert.equal(byQuery.boots.trend[89], null, 'a day without impressions is a gap in the line');
  assert.deepEqual(
      S.cleanSearches([' Blue Shoes ', 'blue shoes', '', 'Socks']), ['blue shoes', 'socks']);
});

test('Core Web Vitals: the weekly history when kept, else the snapshots', () => {
  const snap = (at, lcp) => ({
    at,
    rows: [{kind: 'origin', form: 'PHONE', state: 'ok', metrics: {largest_contentful_paint: lcp}}]
  });
  const cases = [
    {
      name: 'history and a snapshot',
      answer: {
        snapshots: [snap(1765000000, 2100)],
        history: [{
          kind: 'origin',
          form: 'PHONE',
          state: 'ok',
          ends: ['2026-11-01', '2026-11-08'],
          metrics: {largest_contentful_paint: [2600, 2400]}
        }]
      },
      weekly: true,
      now: 2100,
      values: [2600, 2400],
    },
    {
      name: 'snapshots only, oldest first',
      answer: {snapshots: [snap(1765600000, 1900), snap(1765000000, 2500)]},
      weekly: false,
      now: 1900,
      values: [2500, 1900],
    },
    {
      name: 'a history that failed is not a series',
      answer: {
        snapshots: [snap(1765000000, 3000)],
        history: [{kind: 'origin', form: 'PHONE', state: 'error 403', ends: [], metrics: {}}]
      },
      weekly: false,
      now: 3000,
      values: [3000],
    },
    {
      name: 'a newest snapshot without the metric takes the series\' last value',
      answer: {
        snapshots: [snap(1765000000, null)],
        history: [{
          kind: 'origin',
          form: 'PHONE',
          state: 'ok',
          ends: ['2026-11-01', '2026-11-08'],
          metrics: {largest_contentful_paint: [2600, null]}
        }]
      },
      weekly: true,
      now: 2600,
      values: [2600, null],
    },
    {name: 'nothing kept', answer: {}, weekly: false, now: null, values: []},
  ];
  for (const c of cases) {
    const got = S.cwvSeries(c.answer);
    assert.equal(got.weekly, c.weekly, c.name);
    const m = got.metrics.largest_contentful_paint;
    assert.equal(m.now, c.now, c.name);
    assert.deepEqual(m.values, c.values, c.name);
  }
});

test('the action plan: by status, by owner and done items still flagged', () => {
  const plan = {
    items: [
      {title: 'Titles', owner: 'Ann', status: 'done', check: 'ON-036'},
      {title: 'Redirects', owner: 'Ann', status: 'doing', check: 'TE-001'},
      {title: 'Speed', status: 'todo', check: 'PF-001'},
      {title: 'Copy', owner: 'Bo', done: true},
    ]
  };
  const checks = [{check_id: 'ON-036', findings: 3}, {check_id: 'TE-001', findings: 0}];
  const p = S.programOf(plan, checks);
  assert.deepEqual(p.count, {todo: 1, doing: 1, done: 2});
  assert.deepEqual(p.owners, [
    {owner: 'Ann', done: 1, all: 2}, {owner: '', done: 0, all: 1}, {owner: 'Bo', done: 1, all: 1}
  ]);
  assert.deepEqual(p.rows.map((r) => r.flags), [3, 0, undefined, null], 'flags, Not Run, No Check');
  assert.equal(p.stillFlagged, 1);
  assert.equal(S.programOf(null, checks).items, 0);
});

test('clicks around an update: before, after, too recent and not kept', () => {
  const kept = days('2026-12-10', 120, () => 10);  // 2026-08-13 to 2026-12-10
  const cases = [
    {
      name: 'ended with 28 days on either side',
      u: {begin: '2026-10-01', end: '2026-10-15'},
      rows: kept.map((r) => (r[0] > '2026-10-15' ? [r[0], 12, 1] : r)),
      before: 280,
      after: 336,
      change: 20,
      words: ['', ''],
    },
    {
      name: 'ended 10 days ago',
      u: {begin: '2026-11-20', end: '2026-11-30'},
      rows: kept,
      before: 280,
      after: null,
      change: null,
      words: ['', 'Too Recent'],
    },
    {
      name: 'still rolling out',
      u: {begin: '2026-12-01'},
      rows: kept,
      before: 280,
      after: null,
      change: null,
      words: ['', 'Not Ended'],
    },
    {
      name: 'before the archive began',
      u: {begin: '2026-08-20', end: '2026-08-25'},
      rows: kept,
      before: null,
      after: 280,
      change: null,
      words: ['Not Kept', ''],
    },
    {
      name: 'a change under 5 percent is neutral',
      u: {begin: '2026-10-01', end: '2026-10-15'},
      rows: kept.map((r) => (r[0] > '2026-10-15' ? [r[0], 10.3, 1] : r)),
      before: 280,
      after: 288.4,
      change: 3,
      words: ['', ''],
      neutral: true,
    },
  ];
  for (const c of cases) {
    const got = S.updateClicks(c.u, c.rows);
    const close = (a, b) => (a === null || b === null ? a === b : Math.abs(a - b) < 1e-6);
    assert.ok(close(got.before, c.before), `${c.name}: before ${got.before}`);
    assert.ok(close(got.after, c.after), `${c.name}: after ${got.after}`);
    assert.equal(got.change, c.change, c.name);
    assert.deepEqual([got.beforeWord, got.afterWord], c.words, c.name);
    if (c.neutral) assert.equal(got.neutral, true, c.name);
  }
});
