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
const SEVERITY = {
  Fix: 'Must Fix',
  Review: 'Review'
};
// [key, label, numeric]
const COLUMNS = [
  ['ck_title', 'Check', false],
  ['ck_sev', 'Severity', false],
  ['ck_cat', 'Category', false],
  ['ck_urls', 'URLs', true],
  ['ck_pct', 'Flagged / Checked', true],
  ['check_id', 'Check ID', false],
];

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

function rowsOf(checks) {
  return (checks || []).map((c) => {
    const flagged = Number(c.count) || 0;
    const judged = Number(c.judged) || 0;
    const share = judged ? flagged / judged : 0;
    return {
      check_id: c.check_id,
      ck_title: c.title || c.check_id,
      ck_sev: SEVERITY[c.type] || c.type || '',
      ck_cat: categoryOf(c),
      ck_urls: flagged,
      // Sorts by URLs, then by the share.
      ck_pct: flagged + (share * 100) / 1000,
      flagged,
      judged,
    };
  });
}

function view() { return app().flagView === 'category' ? 'category' : 'list'; }

function columns(keys) {
  return keys.map((k) => {
    const [, l, n] = COLUMNS.find((c) => c[0] === k) || [k, k, false];
    const col = {k, l, n};
    if (k === 'ck_pct') {
      col.h = (r) =>
          [K.el('b', {}, `${K.n(r.flagged)} / ${K.n(r.judged)}`),
           ` ${pctText(r.flagged, r.judged)}`];
      col.title = (r) => `${K.n(r.flagged)} URLs flagged / ${K.n(r.judged)} URLs checked`;
      col.csv = (r) => `${r.flagged} / ${r.judged}`;
    }
    if (k === 'ck_sev') col.h = (r) => K.tag(r.ck_sev, r.ck_sev === 'Must Fix' ? 'bad' : 'warn');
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
  const defaults = COLUMNS.map((c) => c[0]).filter((k) => !(byCategory && k === 'ck_cat'));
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
    attrs: (r) => ({'data-check': r.check_id}),
  });
}

window.ZeltoFlagTable = {
  ID,
  rowsOf,
  table,
  pctText
};
})();
