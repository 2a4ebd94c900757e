// flagtable.js: the table of All Flags under the grid tools: the checks with
// flags as rows (check, severity, category, URLs, flagged over checked,
// check id), the Filter popover's column conditions, the Columns popover,
// a "List" or "By Category" view, the count and the CSV export
// ("all-flags"). Publishes `ZeltoFlagTable`: `ID`, `rowsOf` (checks) →
// table rows, `table` (checks) → the table's node.
(function() {
'use strict';

const K = window.K;

const ID = 'issues:checks';
const VIEWS = [['list', 'List'], ['category', 'By Category']];
// [severity, tone] of a check's state group, and the order they sort in.
const SEVERITY = {
  fix: ['Must Fix', 'bad'],
  rev: ['Review', 'warn'],
  ai: ['AI Review', 'off'],
  resolved: ['Resolved', 'ok'],
  none: ['Passed', 'ok'],
  cant: ['Not Run', 'off'],
  render: ['Not Run', 'off'],
  na: ['Not Applicable', 'off'],
};
const SEV_ORDER =
    ['Must Fix', 'Review', 'AI Review', 'Resolved', 'Passed', 'Not Run', 'Not Applicable'];
// [key, label, numeric, tip, empty text]
const COLUMNS = [
  ['ck_title', 'Check', false],
  ['ck_sev', 'Severity', false],
  ['ck_cat', 'Category', false],
  ['ck_urls', 'URLs', true, '', 'No URLs: the check has no flags'],
  ['ck_pct', 'Flagged / Checked', true],
  ['ck_idx', 'Indexable', true, '', 'No URLs: the check has no flags'],
  ['ck_chg', 'vs. Previous Crawl', true, '', 'Not checked in the previous crawl'],
  [
    'ck_clicks', 'Clicks', true, 'Google Search Console clicks on the URLs this check flags',
    'No clicks: no flagged URL'
  ],
  [
    'ck_visits', 'Visits', true, 'Microsoft Clarity sessions on the URLs this check flags',
    'No visits in Microsoft Clarity on the flagged URLs'
  ],
  [
    'ck_sessions', 'Organic Sessions', true,
    'Google Analytics 4 organic sessions landing on the URLs this check flags',
    'No organic sessions in Google Analytics on the flagged URLs'
  ],
  [
    'ck_keyev', 'Key Events', true,
    'Google Analytics 4 key events in organic sessions on the URLs this check flags',
    'No key events in Google Analytics on the flagged URLs'
  ],
  ['ck_why', 'Reason', false],
  ['check_id', 'Check ID', false],
];
// The services' sums on a check: [row key, check field, whether the crawl has it].
const SUMS = [
  ['ck_clicks', 'clicks', 'hasClicks'],
  ['ck_visits', 'visits', 'hasVisits'],
  ['ck_sessions', 'sessions', 'hasSessions'],
  ['ck_keyev', 'keyev', 'hasKeyEv'],
];
// Filters whose rows carry a reason.
const WHY_FILTERS = new Set(['cant', 'na', 'resolved', 'every']);

function app() { return window.App || {}; }

function categoryOf(c) {
  const shell = window.ZeltoShell;
  if (!shell || typeof shell.topicOf !== 'function') return 'Other';
  const key = shell.topicOf(c);
  const row = (shell.TOPICS || []).find((t) => t[0] === key);
  if (row) return row[1];
  return key === 'log' ? 'Server Log' : 'Other';
}

// The share in whole per cent, "<1%" between 0 and 1.
function pctText(flagged, judged) {
  if (!judged) return '';
  const p = (flagged / judged) * 100;
  return p > 0 && p < 1 ? '<1%' : `${Math.round(p)}%`;
}

function groupOf(c) {
  if (c.resolved) return 'resolved';
  const shell = window.ZeltoShell;
  return shell && shell.hgroup ? shell.hgroup(c) :
      c.count > 0              ? (c.type === 'Fix' ? 'fix' : 'rev') :
                                 'none';
}

// The flagged URLs of a check that are indexable: as the checks list
// counted them where the entry is one of its own, else counted here.
function indexableOf(c) {
  if (typeof c.indexable === 'number') return c.indexable;
  const App = app();
  const urls = K.checkUrls(App, c.check_id);
  let n = 0;
  for (const u of urls)
    if (((App.byUrl || {})[u] || {}).indexability === 'Indexable') n++;
  return n;
}

// Why a check has no flags: its need's reason, or why it does not apply.
function whyOf(c, g) {
  if (c.resolved) return `On ${K.n(c.was)} URLs in the previous crawl`;
  const shell = window.ZeltoShell || {};
  if (g === 'cant' || g === 'render') {
    const need = shell.needOf ? shell.needOf(c) : null;
    const stated = String(c.needs || c.why || '').trim();
    if (!need || need.kind === 'other') return stated ? `Not run: ${stated}` : 'Not Run';
    return window.ZeltoNeeds ? window.ZeltoNeeds.reason(need.kind, stated, c.check_id) : need.label;
  }
  if (g === 'na') return String(c.why && c.why !== 'na' ? c.why : c.needs || '');
  return '';
}

function changeOf(c) {
  const App = app();
  const d = App.diff;
  if (!d || !d.comparable || !d.was_urls) return null;
  if (c.resolved) return -(Number(c.was) || 0);
  if (d.was_urls[c.check_id] === undefined && !(d.newSet && d.newSet.has(c.check_id))) return null;
  return (Number(c.count) || 0) - (Number(d.was_urls[c.check_id]) || 0);
}

function rowsOf(checks) {
  const App = app();
  return (checks || []).map((c) => {
    const g = groupOf(c);
    const flagged = Number(c.count) || Number(c.aiCount) || 0;
    const judged = Number(c.judged) || 0;
    const share = judged ? flagged / judged : 0;
    const row = {
      check_id: c.check_id,
      ck_title: c.title || c.check_id,
      ck_sev: (SEVERITY[g] || SEVERITY.none)[0],
      ck_tone: (SEVERITY[g] || SEVERITY.none)[1],
      ck_cat: categoryOf(c),
      ck_urls: flagged || null,
      // Sorts by URLs, then by the share.
      ck_pct: flagged + (share * 100) / 1000,
      ck_idx: flagged ? indexableOf(c) : null,
      ck_chg: changeOf(c),
      ck_new: !!(App.diff && App.diff.newSet && App.diff.newSet.has(c.check_id)),
      ck_why: whyOf(c, g),
      flagged,
      judged,
    };
    for (const [k, field, has] of SUMS)
      row[k] = App[has] && Number(c.count) > 0 ? Number(c[field]) || 0 : null;
    return row;
  });
}

function view() { return app().flagView === 'category' ? 'category' : 'list'; }

function columns(keys) {
  return keys.map((k) => {
    const [, l, n, tip, empty] = COLUMNS.find((c) => c[0] === k) || [k, k, false];
    const col = {k, l, n};
    if (tip) col.title = () => tip;
    if (empty) col.h = (r) => (r[k] === null || r[k] === undefined ? K.none(empty) : K.n(r[k]));
    if (k === 'ck_title') {
      col.h = (r) =>
          [r.ck_title, ' ', K.checkLink ? K.checkLink(r.check_id) : null,
           r.ck_new                              ? [' ', K.tag('New', 'bad')] :
               r.ck_chg !== null && window.delta ? [' ', window.delta(r.ck_chg, 0)] :
                                                   null];
      col.csv = (r) => r.ck_title;
    }
    if (k === 'ck_pct') {
      col.h = (r) =>
          (r.judged ?
               [
                 K.el('b', {}, `${K.n(r.flagged)} / ${K.n(r.judged)}`),
                 ` ${pctText(r.flagged, r.judged)}`
               ] :
               K.none('No URLs: the check has no flags'));
      col.title = (r) => `${K.n(r.flagged)} URLs flagged / ${K.n(r.judged)} URLs checked`;
      col.csv = (r) => `${r.flagged} / ${r.judged}`;
    }
    if (k === 'ck_idx') {
      col.title = (r) => (
          r.flagged ?
              `${K.n(r.ck_idx)} / ${
                  K.n(r.flagged)} flagged URLs indexable: status 2xx, no noindex, canonical to itself or none` :
              '');
    }
    if (k === 'ck_chg') {
      col.h = (r) =>
          (r.ck_chg === null ? K.none('Not checked in the previous crawl') :
               window.delta  ? window.delta(r.ck_chg, 0) :
                               K.n(r.ck_chg));
    }
    if (k === 'ck_sev') {
      col.h = (r) => K.tag(r.ck_sev, r.ck_tone);
      col.v = (r) => SEV_ORDER.indexOf(r.ck_sev);
      col.csv = (r) => r.ck_sev;
    }
    return col;
  });
}

// `filters`: the list's own choices ([key, label]) with the one chosen and
// how to choose another, offered in the Filter button's popover.
function table(checks, filters) {
  const f = filters || {};
  const grid = window.ZeltoGrid;
  const all = rowsOf(checks);
  const rows = grid ? grid.apply(ID, all) : all;
  const own = Object.fromEntries(COLUMNS.map(([k, l]) => [k, l]));
  const numeric = COLUMNS.filter((c) => c[2]).map((c) => c[0]);
  const byCategory = view() === 'category';
  const why = WHY_FILTERS.has(f.preset);
  const defaults = COLUMNS.map((c) => c[0])
                       .filter(
                           (k) => !(byCategory && k === 'ck_cat') && k !== 'ck_chg' &&
                               k !== 'check_id' && (why || k !== 'ck_why'));
  let keys = grid ? grid.keys(ID, defaults, rows, 'check', own, numeric) : defaults;
  if (byCategory) keys = keys.filter((k) => k !== 'ck_cat');
  const count = rows.length === all.length ?
      K.count(all.length, 'check') :
      `${K.n(rows.length)} / ${K.count(all.length, 'check')}`;
  const bar = grid ? grid.bar({
    id: ID,
    kind: 'check',
    views: VIEWS,
    view: view(),
    setView: (v) => {
      app().flagView = v === 'category' ? 'category' : 'list';
    },
    redraw: () => window.drawAll && window.drawAll(),
    count,
    urls: false,
    file: 'all-flags',
    presets: f.presets,
    preset: f.preset,
    setPreset: f.setPreset,
  }) :
                     '';
  const shown = byCategory ? rows.slice().sort((a, b) => a.ck_cat.localeCompare(b.ck_cat)) : rows;
  return K.table({
    id: ID,
    cols: columns(keys),
    rows: shown,
    bar,
    none: 'No checks match',
    sort: {k: 'ck_urls', dir: -1},
    file: grid ? grid.fileName(ID, 'all-flags') : 'all-flags',
    group: byCategory ? {of: (r) => ({id: r.ck_cat, label: r.ck_cat})} : undefined,
    rowKeys: true,
    attrs: (r) => ({'data-check': r.check_id}),
  });
}

// The table's rows, each one check.
const ROWS = `[data-ktable="${ID}"] tr[data-check]`;

// A row opens its check's page on All Flags, beside the list of every
// check, the filter and the type word kept for the way back.
function openCheck(tr) {
  const App = app();
  if (window.ZeltoShell)
    window.ZeltoShell.go(
        'issues', {issue: tr.dataset.check, filter: App.filter, flagType: App.flagType});
}

// By the keyboard as by a click: Enter or Space on a focused row opens its
// check, the arrows move between the rows.
if (window.document && window.document.addEventListener)
  window.document.addEventListener('keydown', (ev) => K.rowKey(ev, ROWS, openCheck));

window.ZeltoFlagTable = {
  ID,
  SEVERITY,
  rowsOf,
  indexableOf,
  table,
  openCheck,
  pctText
};
})();
