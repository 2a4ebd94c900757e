// grids.js: the open crawl's URL and flag tables in the main grid: the URL
// filters, the filter bar, the tables themselves and the redraw of every
// view. Adds `wireFilterBar`, `redraw` and `drawAll` to `ZeltoApp` (app.js
// publishes `drawAll` on `window`).
(function() {
'use strict';

const K = window.K;
const base = window.ZeltoApp;
if (!base || !window.App) return;
const App = window.App;
const {ROW_LIMIT, gridState} = base;

function doc() { return window.document || null; }
function byId(id) { return doc() ? doc().getElementById(id) : null; }
function call(name, ...args) { return K.callGlobal(name, ...args); }
function count(n, singular, plural) { return K.count(n, singular, plural); }

// ---- The URL and flag tables ----------------------------------------------------------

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

// The filter choice and the count of the filter bar. Over a grid that draws
// its own toolbar (`gridded`: its Filter button holds these choices and
// its count), the bar keeps only the search box, so no grid shows two
// Filter controls or two counts.
function filterBar(filters, shown, total, noun, line, gridded) {
  const strip = byId('filterbar');
  if (strip) strip.classList.toggle('gridded', !!gridded);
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
      line || (shown === total ? K.count(total, noun) : [K.n(shown), ' / ', K.count(total, noun)]));
}

// The URL tab shown on All URLs: its rows under the filter and search, its
// columns (the grid's choice of them) and its filters.
function urlTable() {
  const tabs = window.ZeltoTabs;
  const grid = window.ZeltoGrid;
  if (!tabs) return K.notYetState({what: 'The URL tabs', capability: 'their script'});
  const tab = tabs.currentTab() || 'internal';
  const unit = String(App.filter).startsWith('c:') ? 'URL' : tabs.URL_TABS[tab].unit;
  const id = `urls:${tab}:url`;
  const filters = tabs.filtersOf(tab);
  if (!filters.some(([key]) => key === App.filter)) App.filter = 'all';
  let rows = tabs.rowsOf(tab, App.filter, App.q);
  if (grid) rows = grid.apply(id, rows);
  const total = tabs.totalOf(tab, App.filter);
  const plain = !String(App.q || '').trim() && !(grid && grid.hasConds(id));
  const line = tabs.countLine(tab, App.filter, rows.length, total, plain);
  filterBar(filters, rows.length, total, 'URL', line, !!grid);
  const defaults = tabs.colsOf(tab, App.filter);
  const keys = grid ? grid.keys(id, defaults, rows, 'url') : defaults;
  const bar = grid ? grid.bar({
    id,
    kind: 'url',
    preset: App.filter,
    presets: filters,
    setPreset: (key) => {
      App.filter = key;
      App.sel = null;
    },
    file: tab === 'internal' ? 'all-urls' : `urls-${tab}`,
    redraw,
  }) :
                     '';
  // Every row goes to the table, which sorts them all and pages through
  // them: the count, the pages and a sort by any column are over the
  // whole crawl, not its first rows.
  const cols = keys.map(tabs.colOf);
  // A CSV names whose stored row each connected figure is, so a copy's
  // borrowed figure is not summed as its own.
  const figuresOf = tabs.figuresOfCols ? tabs.figuresOfCols(keys) : [];
  return K.table({
    id,
    cols,
    csvCols: figuresOf.length ? [...cols, ...figuresOf] : undefined,
    rows,
    count: unit,
    bar,
    none: 'No URLs match',
    file: grid ? grid.fileName(id, tab === 'internal' ? 'all-urls' : `urls-${tab}`) : undefined,
    attrs: (r) =>
        ({'data-url': r.url, class: App.sel && App.sel.key === r.url ? 'sel' : undefined}),
  });
}

function flagTable() {
  const all = window.ZeltoAllFlags;
  if (window.ZeltoNotRun.applies()) {
    filterBar(FLAG_FILTERS, 0, 0, 'check', undefined, !!window.ZeltoGrid);
    return window.ZeltoNotRun.state();
  }
  if (all && window.ZeltoFlagTable) return allFlagsTable(all);
  const checks = App.issues || [];
  const filters = flagFilters();
  const test = (filters.find(([key]) => key === App.filter) || filters[0])[2];
  const q = String(App.q || '').toLowerCase();
  const rows = checks.filter(
      (c) => c.count > 0 && test(c) && (matches(c.title, q) || matches(c.check_id, q)));
  filterBar(filters, rows.length, checks.filter((c) => c.count > 0).length, 'check');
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

// All Flags: the strip of figures and the Group choice over the table of
// the checks the filter and the type word keep, searched over their title,
// category and reason.
function allFlagsTable(all) {
  const filters = all.choices();
  if (!filters.some(([key]) => key === App.filter)) App.filter = 'all';
  const checks = all.ofType(all.checksOf(App.filter));
  const q = String(App.q || '').toLowerCase();
  const kept = checks.filter((c) => {
    if (!q) return true;
    const row = window.ZeltoFlagTable.rowsOf([c])[0];
    return [row.ck_title, row.ck_cat, row.ck_why, c.check_id].some((t) => matches(t, q));
  });
  // Counted against the flagged checks, or, for the states without flags,
  // against every check of the crawl.
  const flagging = ['all', 'fix', 'rev', 'new'].includes(App.filter);
  const total = all.checksOf(flagging ? 'all' : 'every').length;
  filterBar(
      filters, kept.length, Math.max(total, kept.length), 'check', undefined, !!window.ZeltoGrid);
  const table = window.ZeltoFlagTable.table(kept, {
    presets: filters,
    preset: App.filter,
    setPreset: (key) => {
      App.filter = key;
      App.limit = ROW_LIMIT;
    },
  });
  return K.el('div', {class: 'afscreen'}, all.strip(), all.groupFilter(), table);
}

function wireFilterBar() {
  const select = byId('filter');
  const q = byId('q');
  if (select)
    select.addEventListener('change', () => {
      App.filter = select.value;
      App.limit = ROW_LIMIT;
      K.firstPages(byId('grid'));
      redraw();
    });
  let timer = null;
  if (q)
    q.addEventListener('input', () => {
      clearTimeout(timer);
      timer = setTimeout(() => {
        App.q = q.value;
        App.limit = ROW_LIMIT;
        K.firstPages(byId('grid'));
        redraw();
      }, 200);
    });
}

// A late answer (a category's page facts, a crawl ending elsewhere) draws
// the grid again while someone types in its search: the field keeps the
// focus and the text typed, which the grid reads only after a pause.
function drawGrid() {
  const grid = byId('grid');
  if (grid) K.keepFocus(grid, () => drawGridNow(grid), true);
}

function drawGridNow(grid) {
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
  K.fill(grid, sectionTable());
  K.wireTable(grid);
}

// The table of the section: All Flags (its list, tickets or alerts) or a
// URL tab.
function sectionTable() {
  const tabs = window.ZeltoTabs;
  if (App.section !== 'issues') return urlTable();
  if (tabs && App.tab === 'tickets') return tabs.ticketsTable(App.data);
  if (tabs && App.tab === 'alerts') return tabs.alertsTable(App.data);
  if (App.tab === 'issues' && window.ZeltoChecksTab) return window.ZeltoChecksTab.table(App.data);
  return flagTable();
}

// Redraws through the published entry point, which the navigation wraps.
function redraw() { (typeof window.drawAll === 'function' ? window.drawAll : drawAll)(); }

// The base redraw; the navigation wraps it to dispatch by section.
function drawAll() {
  if (!doc()) return;
  if (window.ZeltoTabs) window.ZeltoTabs.drawTabs();
  (typeof window.drawGrid === 'function' ? window.drawGrid : drawGrid)();
  call('drawDetail');
  call('drawStatus');
  call('setButtons');
}

Object.assign(base, {wireFilterBar, redraw, drawAll});
// Published so the tools' frame can draw after it (tools/extras.js).
window.drawGrid = drawGrid;
})();
