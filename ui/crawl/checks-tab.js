// checks-tab.js: the Checks tab of All Flags: every check of the open crawl,
// with or without flags, and how much of the crawl it judged. Opening a
// check lists its flagged URLs under a bar that leads back to All Flags.
// Publishes `ZeltoChecksTab`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const ID = 'issues:all';
const PERCENT_DIGITS = 1;
// Words of the states in which a check judged no page.
const NOT_RUN = {
  cant: 'Not Run',
  na: 'Not Applicable',
  not_run: 'Not Run',
  not_applicable: 'Not Applicable',
};

function doc() { return window.document || null; }
function byId(id) { return doc() ? doc().getElementById(id) : null; }
function tabs() { return window.ZeltoTabs; }

function none(text) { return K.el('span', {class: 'knone', title: text}, '–'); }

// Every check of the crawl as a row: its flagged URLs from the checks list
// the app derives, its judged and not checkable pages from the engine.
function rowsOf(data) {
  const listed = new Map((App.issues || []).map((c) => [c.check_id, c]));
  return ((data && data.checks) || []).map((c) => {
    const seen = listed.get(c.check_id) || {};
    // A guess check's URLs are the AI reader's, counted apart but listed.
    const urls = Number(seen.count) || Number(seen.aiCount) || 0;
    const judged = Number(c.pages_judged) || 0;
    return {
      check_id: c.check_id,
      ck_title: tabs().checkLabel(c),
      ck_sev: urls ? seen.type : '',
      ck_urls: urls,
      ck_judged: judged,
      ck_pct: judged ? (urls / judged) * 100 : null,
      ck_not: Number(c.not_checkable) || 0,
      state: c.state,
      why: c.needs || c.why || '',
    };
  });
}

function notRunCell(r) {
  const word = NOT_RUN[r.state];
  if (word) return K.el('span', {class: 'knone', title: r.why || word}, word);
  if (r.ck_not) return K.el('span', {title: r.why || undefined}, K.count(r.ck_not, 'URL'));
  return none('Run on every URL it applies to');
}

function percentCell(r) {
  if (r.ck_pct === null) return none('No URL checked');
  return `${r.ck_pct.toFixed(PERCENT_DIGITS)}%`;
}

const COLS = [
  {k: 'check_id', l: 'ID'},
  {k: 'ck_title', l: 'Check', w: 340},
  {
    k: 'ck_sev',
    l: 'Severity',
    h: (r) => (r.ck_sev ? tabs().severityTag(r.ck_sev) : none('No flags on this crawl'))
  },
  {k: 'ck_urls', l: 'URLs', n: true},
  {k: 'ck_judged', l: 'URLs Checked', n: true},
  {k: 'ck_pct', l: '% of URLs', n: true, h: percentCell},
  {k: 'ck_not', l: 'Not Run On', w: 160, h: notRunCell},
];

// The flagged URLs of one check, under the bar back to All Flags.
function openCheck(data, row) {
  const rows = tabs().rowsOf('internal', `c:${row.check_id}`, '', data);
  const back = K.btn('All Flags', {'data-checks-back': true});
  const line = `${row.ck_title}: ${K.n(row.ck_urls)} of ${K.count(row.ck_judged, 'URL')} checked`;
  return K.el(
      'div', {class: 'ckopen'}, K.el('div', {class: 'ckbar'}, back, K.el('span', {}, line)),
      rows.length ? K.table({
        id: `${ID}:urls`,
        cols: ['url', 'evidence', 'status'].map((k) => tabs().colOf(k)),
        rows,
        count: 'URL',
        attrs: (r) => ({'data-url': r.url}),
      }) :
                    K.el('p', {class: 'knone'}, 'No flags on this crawl.'));
}

// The tab's table, or the open check's flagged URLs.
function table(data) {
  const rows = rowsOf(data);
  const open = rows.find((r) => r.check_id === App.checksOpen);
  if (open) return openCheck(data, open);
  if (!rows.length) {
    return K.el(
        'div', {class: 'kstate'}, K.el('h3', {}, 'No Checks Yet'),
        K.el('p', {}, 'The checks did not run on this crawl.'));
  }
  return K.table({
    id: ID,
    cols: COLS,
    rows,
    count: 'check',
    attrs: (r) => ({'data-allcheck': r.check_id, tabindex: 0}),
  });
}

function redraw() { K.callGlobal('drawAll'); }

// A row opens its check; the bar's button goes back to All Flags.
function onGridClick(ev) {
  if (App.section !== 'issues' || App.tab !== 'issues') return;
  if (ev.target.closest('[data-checks-back]')) {
    App.checksOpen = null;
    if (window.ZeltoShell) window.ZeltoShell.go('issues', {tab: 'hints', filter: 'all'});
    return;
  }
  if (ev.target.closest('a,button,input,select,.kgrip')) return;
  const tr = ev.target.closest('tr[data-allcheck]');
  if (!tr) return;
  App.checksOpen = tr.dataset.allcheck;
  redraw();
}

function onGridKey(ev) {
  if (ev.key !== 'Enter' && ev.key !== ' ') return;
  if (!ev.target.matches || !ev.target.matches('tr[data-allcheck]')) return;
  ev.preventDefault();
  onGridClick(ev);
}

function wire() {
  const grid = byId('grid');
  if (!grid) return;
  grid.addEventListener('click', onGridClick);
  grid.addEventListener('keydown', onGridKey);
}

window.ZeltoChecksTab = {
  ID,
  rowsOf,
  table
};

if (doc()) {
  if (doc().readyState === 'loading')
    doc().addEventListener('DOMContentLoaded', wire);
  else
    wire();
}
})();
