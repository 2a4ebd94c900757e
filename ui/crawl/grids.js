// grids.js: the open crawl's URL and flag tables in the main grid: the URL
// filters, the filter bar, the tables themselves and the redraw of every
// view. Adds `wireFilterBar`, `redraw` and `drawAll` to `ZeltoApp` (app.js
// publishes `drawAll` on `window`), with the helpers app.js shares as
// `ZeltoApp.parts`.
(function() {
'use strict';

const K = window.K;
const base = window.ZeltoApp;
if (!base || !base.parts) return;
const {run, App, ROW_LIMIT, doc, byId, call, count, share, gridState} = base.parts;

// ---- The URL and flag tables ----------------------------------------------------------

const URL_FILTERS = [
  ['all', 'All URLs', () => true],
  [
    'html200', 'HTML Pages With Status 200',
    (p) => Number(p.status) === 200 && /^text\/html/i.test(p.content_type || '')
  ],
  ['err', 'URLs With 4xx or 5xx', (p) => /^[45]\d\d$/.test(String(p.status))],
  ['noindex', 'Non-Indexable URLs', (p) => p.indexability !== 'Indexable'],
  ['flagged', 'URLs With Flags', (p) => p.flags > 0],
  ['chg', 'Changed URLs', (p) => !!p.chg && p.chg !== 'new'],
  ['new', 'New URLs', (p) => p.chg === 'new'],
  ['rn:server', 'Server-Rendered', (p) => p.render_need === 'server'],
  ['rn:javascript', 'Needs JavaScript', (p) => p.render_need === 'javascript'],
  ['rn:partial', 'Hydrated', (p) => p.render_need === 'partial'],
];
const FLAG_FILTERS = [
  ['all', 'All Flags', () => true],
  ['fix', 'Must Fix', (c) => c.type === 'Fix'],
  ['rev', 'Review', (c) => c.type === 'Review'],
];
// With a comparable earlier crawl: the checks flagged now and not then, and
// those flagged then and not now (their count here is 0).
const DIFF_FILTERS = [
  ['new', 'New Checks', (c) => App.diff.newSet.has(c.check_id)],
  ['resolved', 'Resolved Checks', (c) => (App.diff.fixed || []).some((f) => f[0] === c.check_id)],
];

function flagFilters() {
  return App.diff && App.diff.comparable ? [...FLAG_FILTERS, ...DIFF_FILTERS] : FLAG_FILTERS;
}

function matches(text, q) { return !q || String(text || '').toLowerCase().includes(q); }

// The filter choice and the count of the filter bar.
function filterBar(filters, shown, total, noun) {
  const select = byId('filter');
  if (select) {
    if (!filters.some(([key]) => key === App.filter)) App.filter = 'all';
    K.fill(
        select,
        filters.map(
            ([key, label]) => K.el('option', {value: key, selected: key === App.filter}, label)));
  }
  const q = byId('q');
  if (q && q.value !== App.q) q.value = App.q || '';
  K.fill(
      byId('count'),
      shown === total ? K.count(total, noun) : `${K.n(shown)} / ${K.count(total, noun)}`);
}

// The internal URL list's own columns; others come from the grid catalogue.
const URL_TABLE_COLS = [
  {k: 'url', l: 'URL', w: 360},
  {k: 'status', l: 'Status Code', n: true},
  {k: 'indexability', l: 'Indexability'},
  {k: 'indexability_status', l: 'Indexability Status'},
  {k: 'content_type', l: 'Content Type'},
  {k: 'title', l: 'Title', w: 260},
  {k: 'depth', l: 'Crawl Depth', n: true},
  {k: 'flags', l: 'Flags', n: true},
];
const URL_GRID = 'urls:internal:url';

function urlTable() {
  const pages = App.data.pages || [];
  const grid = window.ZeltoGrid;
  const test = (URL_FILTERS.find(([key]) => key === App.filter) || URL_FILTERS[0])[2];
  const q = String(App.q || '').toLowerCase();
  let rows = pages.filter((p) => test(p) && (matches(p.url, q) || matches(p.title, q)));
  if (grid) rows = grid.apply(URL_GRID, rows);
  filterBar(URL_FILTERS, rows.length, pages.length, 'URL');
  const defaults = URL_TABLE_COLS.map((c) => c.k);
  const keys = grid ? grid.keys(URL_GRID, defaults, rows, 'url') : defaults;
  const cols = keys.map(
      (k) => URL_TABLE_COLS.find((c) => c.k === k) ||
          {k, l: grid.COL[k] ? grid.COL[k].l : k, n: !!(grid.COL[k] && grid.COL[k].n)});
  const bar = grid ? grid.bar({
    id: URL_GRID,
    kind: 'url',
    preset: App.filter,
    presets: URL_FILTERS.map(([key, label]) => [key, label]),
    setPreset: (key) => {
      App.filter = key;
      App.sel = null;
    },
    file: 'all-urls',
    redraw,
  }) :
                     '';
  return K.table({
    id: URL_GRID,
    cols,
    rows: rows.slice(0, App.limit),
    count: 'URL',
    bar,
    file: grid ? grid.fileName(URL_GRID, 'all-urls') : undefined,
    attrs: (r) =>
        ({'data-url': r.url, class: App.sel && App.sel.key === r.url ? 'sel' : undefined}),
  });
}

function flagTable() {
  const checks = App.issues || [];
  const filters = flagFilters();
  const test = (filters.find(([key]) => key === App.filter) || filters[0])[2];
  const q = String(App.q || '').toLowerCase();
  const resolved = App.filter === 'resolved' && filters !== FLAG_FILTERS;
  const rows = checks.filter(
      (c) =>
          (c.count > 0 || resolved) && test(c) && (matches(c.title, q) || matches(c.check_id, q)));
  filterBar(filters, rows.length, checks.filter((c) => c.count > 0).length, 'check');
  if (!window.checksRan || !window.checksRan(App.data)) {
    return K.el(
        'div', {class: 'kstate'}, K.el('h3', {}, 'No Flags Yet'),
        K.el(
            'p', {},
            'The checks did not run on this crawl. Run the Checks Again in the Crawl menu runs them on the URLs fetched.'));
  }
  if (window.ZeltoFlagTable) return window.ZeltoFlagTable.table(rows);
  return K.table({
    id: 'flags',
    cols: [
      {k: 'type', l: 'Type'},
      {k: 'title', l: 'Check', w: 360},
      {k: 'check_id', l: 'Check ID'},
      {k: 'count', l: 'URLs', n: true},
      {k: 'share', l: 'Share of URLs Checked'},
      {k: 'judged', l: 'URLs Checked', n: true},
    ],
    rows,
    count: 'check',
    attrs: (r) => ({'data-check': r.check_id}),
  });
}

function wireFilterBar() {
  const select = byId('filter');
  const q = byId('q');
  if (select)
    select.addEventListener('change', () => {
      App.filter = select.value;
      App.limit = ROW_LIMIT;
      redraw();
    });
  let timer = null;
  if (q)
    q.addEventListener('input', () => {
      clearTimeout(timer);
      timer = setTimeout(() => {
        App.q = q.value;
        App.limit = ROW_LIMIT;
        redraw();
      }, 200);
    });
}

function drawGrid() {
  const grid = byId('grid');
  if (!grid) return;
  if (App.live && typeof window.drawLive === 'function') {
    window.drawLive();
    return;
  }
  const state = gridState();
  if (state) {
    K.fill(grid, state);
    return;
  }
  if (typeof window.drawCategory === 'function' && window.drawCategory(grid)) return;
  if (window.ZeltoRenderView && window.ZeltoRenderView.draw(grid)) return;
  K.fill(grid, App.section === 'issues' ? flagTable() : urlTable());
  K.wireTable(grid);
}

// Redraws through the published entry point, which the navigation wraps.
function redraw() { (typeof window.drawAll === 'function' ? window.drawAll : drawAll)(); }

// The base redraw; the navigation wraps it to dispatch by section.
function drawAll() {
  if (!doc()) return;
  drawGrid();
  call('drawDetail');
  call('drawStatus');
  call('setButtons');
}

Object.assign(base, {wireFilterBar, redraw, drawAll});
})();
