// series.js: the figures the dashboard blocks draw from a property's kept
// data: day lines and their 28-day comparisons, the tracked searches'
// positions, the Core Web Vitals series, the action plan's progress and the
// clicks around Google's updates. Pure functions of the answers; publishes
// `ZeltoSeries` (and module.exports for the page tests).
(function(root) {
'use strict';

const DAY_MS = 86400000;
const WINDOW = 28;
const SHOWN_DAYS = 90;
const TRACK_WEEK = 7;
const SAME_BELOW = 0.05;
const NEED_DAYS = 21;
const NEUTRAL_CHANGE = 0.05;

function isoDay(ms) { return new Date(ms).toISOString().slice(0, 10); }
function dayMs(iso) { return Date.parse(String(iso).slice(0, 10) + 'T00:00:00Z'); }
function addDays(iso, n) { return isoDay(dayMs(iso) + n * DAY_MS); }
function num(v) { return v === null || v === undefined || v === '' ? null : Number(v); }

// Rows [date, figures…] as a map of date to row.
function byDate(rows) {
  const m = new Map();
  for (const r of rows || [])
    if (Array.isArray(r) && r.length) m.set(String(r[0]).slice(0, 10), r);
  return m;
}

// The sum of figure `i` over `n` days ending at `last`; null when a day is
// missing or has no such figure.
function sumDays(map, last, n, i) {
  let s = 0;
  for (let k = 0; k < n; k++) {
    const r = map.get(addDays(last, -k));
    const v = r ? num(r[i]) : null;
    if (v === null || !isFinite(v)) return null;
    s += v;
  }
  return s;
}

// The last 28 days of figure `i` against the 28 before: {now, before};
// `before` is null until those 28 days are all kept.
function compare28(rows, i) {
  const list = rows || [];
  if (!list.length) return {now: null, before: null};
  const map = byDate(list);
  const last = String(list[list.length - 1][0]).slice(0, 10);
  let now = 0;
  for (let k = 0; k < WINDOW; k++) {
    const r = map.get(addDays(last, -k));
    now += r ? Number(num(r[i])) || 0 : 0;
  }
  return {now, before: sumDays(map, addDays(last, -WINDOW), WINDOW, i)};
}

// The last 90 days' figure `i` and their dates, for a trend line.
function line(rows, i) {
  const list = (rows || []).slice(-SHOWN_DAYS);
  return {values: list.map((r) => num(r[i])), dates: list.map((r) => String(r[0]))};
}

// ---- Tracked searches ------------------------------------------------------

// The table rows of the tracked searches from the kept days [date, search,
// clicks, impressions, position]: position of the last 7 days weighted by
// impressions (null: not shown), its change against the 7 days before
// (positive: better), clicks and impressions of 28 days, and the position
// day by day over 90 days.
function trackedRows(tr) {
  const t = tr || {};
  const days = (t.days || []).filter((d) => Array.isArray(d) && d.length >= 5);
  let last = '';
  for (const d of days)
    if (String(d[0]) > last) last = String(d[0]);
  if (t.to && String(t.to) > last) last = String(t.to);
  const queries = (t.queries || []).map((q) => (typeof q === 'string' ? q : q.query));
  return queries.map((q) => {
    const mine = days.filter((d) => d[1] === q);
    const within = (from, to) => mine.filter((d) => String(d[0]) >= from && String(d[0]) <= to);
    const weighted = (rows) => {
      let w = 0;
      let imp = 0;
      for (const r of rows) {
        const i = Number(r[3]) || 0;
        if (i > 0 && isFinite(Number(r[4]))) {
          w += i * Number(r[4]);
          imp += i;
        }
      }
      return imp > 0 ? w / imp : null;
    };
    const week = last ? within(addDays(last, -(TRACK_WEEK - 1)), last) : [];
    const before =
        last ? within(addDays(last, -(2 * TRACK_WEEK - 1)), addDays(last, -TRACK_WEEK)) : [];
    const month = last ? within(addDays(last, -(WINDOW - 1)), last) : [];
    const position = weighted(week);
    const prev = weighted(before);
    let change = null;
    if (position !== null && prev !== null) {
      const diff = prev - position;
      change = Math.abs(diff) < SAME_BELOW ? 0 : diff;
    }
    const byDay = new Map(mine.map((d) => [String(d[0]), d]));
    const trend = [];
    const dates = [];
    if (last) {
      for (let k = SHOWN_DAYS - 1; k >= 0; k--) {
        const day = addDays(last, -k);
        const d = byDay.get(day);
        dates.push(day);
        trend.push(d && Number(d[3]) > 0 ? Number(d[4]) : null);
      }
    }
    return {
      query: q,
      position,
      change,
      clicks: month.reduce((s, d) => s + (Number(d[2]) || 0), 0),
      impressions: month.reduce((s, d) => s + (Number(d[3]) || 0), 0),
      trend,
      dates,
    };
  });
}

// The dialog's list: trimmed, lower case, each once, empty lines dropped.
function cleanSearches(list) {
  const out = [];
  for (const q of list || []) {
    const t = String(q).trim().toLowerCase();
    if (t && !out.includes(t)) out.push(t);
  }
  return out;
}

// ---- Core Web Vitals -------------------------------------------------------

const CWV_FIELDS =
    ['largest_contentful_paint', 'interaction_to_next_paint', 'cumulative_layout_shift'];

function originRow(snapshot) {
  return ((snapshot && snapshot.rows) || [])
      .find((r) => r.kind === 'origin' && (r.form === 'PHONE' || !r.form));
}

// For each metric: the current value (the newest snapshot's, else the
// series' last known one) and the points of the trend: the weekly history
// of the origin on phones when kept, else the snapshots. `weekly` tells
// which.
function cwvSeries(answer) {
  const a = answer || {};
  const snaps = (a.snapshots || []).slice().sort((x, y) => Number(x.at) - Number(y.at));
  const hist = (a.history || [])
                   .find(
                       (h) => h.kind === 'origin' && h.form === 'PHONE' && h.state === 'ok' &&
                           (h.ends || []).length);
  const newest = originRow(snaps[snaps.length - 1]);
  const out = {weekly: !!hist, metrics: {}};
  for (const f of CWV_FIELDS) {
    let values;
    let dates;
    if (hist) {
      values = ((hist.metrics || {})[f] || []).map(num);
      dates = hist.ends.slice(0, values.length);
    } else {
      const rows =
          snaps.map((s) => [s, originRow(s)]).filter(([, r]) => r && r.state !== 'no data');
      values = rows.map(([, r]) => num((r.metrics || {})[f]));
      dates = rows.map(([s]) => isoDay(Number(s.at) * 1000));
    }
    let now = newest && newest.metrics ? num(newest.metrics[f]) : null;
    if (now === null || !isFinite(now)) {
      const known = values.filter((v) => v !== null && isFinite(v));
      now = known.length ? known[known.length - 1] : null;
    }
    out.metrics[f] = {now, values, dates};
  }
  return out;
}

// ---- Action plan -----------------------------------------------------------

function status(item) {
  if (item.done || item.status === 'done') return 'done';
  return item.status === 'doing' ? 'doing' : 'todo';
}

// The plan's tallies: by status, by owner ({owner, done, all}), and the
// done items whose check still flags pages on the crawl.
function programOf(plan, checks) {
  const items = (plan && Array.isArray(plan.items)) ? plan.items : [];
  const flags = new Map((checks || []).map((c) => [c.check_id, Number(c.findings) || 0]));
  const count = {todo: 0, doing: 0, done: 0};
  const owners = new Map();
  let stillFlagged = 0;
  const rows = items.map((i) => {
    const s = status(i);
    count[s]++;
    const owner = String(i.owner || '').trim();
    const o = owners.get(owner) || {owner, done: 0, all: 0};
    o.all++;
    if (s === 'done') o.done++;
    owners.set(owner, o);
    const check = i.check || i.check_id || '';
    const f = check ? (flags.has(check) ? flags.get(check) : undefined) : null;
    if (s === 'done' && f > 0) stillFlagged++;
    return {item: i.title || i.text || i.name || '', owner, status: s, check, flags: f};
  });
  return {items: items.length, count, owners: [...owners.values()], rows, stillFlagged};
}

// ---- Google updates ----------------------------------------------------------

// Clicks in the 28 days before an update began and after it ended (each the
// mean of the archived days times 28, known with at least 21 of them), and
// the change in whole percent.
function updateClicks(update, days) {
  const map = byDate(days);
  const mean = (from, n) => {
    let s = 0;
    let k = 0;
    for (let i = 0; i < n; i++) {
      const r = map.get(addDays(from, i));
      if (r && isFinite(num(r[1]))) {
        s += Number(r[1]);
        k++;
      }
    }
    return k >= NEED_DAYS ? (s / k) * WINDOW : null;
  };
  const begin = String(update.begin || '').slice(0, 10);
  const end = update.end ? String(update.end).slice(0, 10) : '';
  const before = begin ? mean(addDays(begin, -WINDOW), WINDOW) : null;
  let after = null;
  let afterWord = '';
  if (!end) {
    afterWord = 'Not Ended';
  } else {
    after = mean(addDays(end, 1), WINDOW);
    if (after === null) afterWord = before !== null ? 'Too Recent' : 'Not Kept';
  }
  const change = before && after !== null ? Math.round((after / before - 1) * 100) : null;
  return {
    before,
    beforeWord: before === null ? 'Not Kept' : '',
    after,
    afterWord,
    change,
    neutral: change !== null && Math.abs(change) < NEUTRAL_CHANGE * 100,
  };
}

const api = {
  compare28,
  line,
  trackedRows,
  cleanSearches,
  cwvSeries,
  programOf,
  updateClicks,
  addDays,
  CWV_FIELDS
};
root.ZeltoSeries = api;
if (typeof module !== 'undefined' && module.exports) module.exports = api;
})(typeof window !== 'undefined' ? window : globalThis);
