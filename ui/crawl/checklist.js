// checklist.js: the check list at the left of a category screen: its
// summary of Must Fix, Review and checks run, the sort row, the line said
// when nothing is flagged, the Must Fix and Review groups, the foldable
// groups after them, and the rail of dots it folds to while a page is
// inspected on a wide window. Publishes `ZeltoCheckList`: `draw` (key,
// checks, notRun box) → the list's node, `sorted`, `wire`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const SORT_KEY = 'zelto-issue-sort';
const RAIL_KEY = 'zelto-rail-open';
// A window this wide folds the list to dots while a page is inspected.
const RAIL_WIDTH = 1180;
// [key, label, title, whether the crawl has the data]
const SORTS = [
  ['urls', 'URLs', 'The checks with the most URLs first', () => true],
  [
    'clicks', 'Clicks',
    'The checks whose flagged URLs get the most Google Search Console clicks first',
    () => App.hasClicks
  ],
  [
    'visits', 'Visits', 'The checks whose flagged URLs get the most Microsoft Clarity visits first',
    () => App.hasVisits
  ],
  [
    'sessions', 'Sessions',
    'The checks whose flagged URLs get the most Google Analytics organic sessions first',
    () => App.hasSessions
  ],
  [
    'keyev', 'Key Events',
    'The checks whose flagged URLs get the most Google Analytics key events first',
    () => App.hasKeyEv
  ],
];
// The foldable groups after Must Fix and Review: [group, label].
const FOLDED = [
  ['ai', 'AI Review, Unverified'],
  ['resolved', 'Resolved vs. Previous Crawl'],
  ['none', 'Passed'],
  ['na', 'Not Applicable'],
  ['cant', 'Not Run'],
];
// Groups a category with nothing flagged opens by itself.
const AUTO_OPEN = new Set(['none', 'cant']);

function shell() { return window.ZeltoShell || {}; }
function groupOf(c) {
  const g = shell().hgroup(c);
  return g === 'render' ? 'cant' : g;
}
function isNew(c) { return !!(App.diff && App.diff.newSet && App.diff.newSet.has(c.check_id)); }

// The sort chosen, when the crawl has the data it needs.
function sortKey() {
  const chosen = App.issueSort || K.get(SORT_KEY, 'urls');
  const row = SORTS.find((s) => s[0] === chosen);
  return row && row[3]() ? chosen : 'urls';
}

// [fields compared in turn, descending] of each sort.
const SORT_FIELDS = {
  keyev: ['keyev', 'sessions', 'count'],
  sessions: ['sessions', 'count'],
  visits: ['visits', 'count'],
  clicks: ['clicks', 'count'],
  urls: ['count', 'aiCount'],
};

function sorted(checks, key) {
  const fields = SORT_FIELDS[key || sortKey()] || SORT_FIELDS.urls;
  return checks.slice().sort((a, b) => {
    for (const f of fields) {
      const d = (Number(b[f]) || 0) - (Number(a[f]) || 0);
      if (d) return d;
    }
    return 0;
  });
}

// ---- Rows ---------------------------------------------------------------------------

function indexableCount(c) {
  const urls = K.checkUrls(App, c.check_id);
  let n = 0;
  for (const u of urls)
    if (((App.byUrl || {})[u] || {}).indexability === 'Indexable') n++;
  return n;
}

function pctText(flagged, judged) {
  const t = window.ZeltoFlagTable;
  return t ? t.pctText(flagged, judged) : '';
}

// The figures at the right of a flagged check's row, and their title.
function flagFigures(c) {
  const flagged = Number(c.count || c.aiCount) || 0;
  const judged = Number(c.judged) || 0;
  const byClicks = sortKey() === 'clicks' && App.hasClicks;
  const idx = indexableCount(c);
  const share = pctText(flagged, judged);
  const title = judged ? `${K.n(flagged)} / ${K.n(judged)} URLs checked are flagged (${share})` :
                         `${K.n(flagged)} URLs flagged`;
  const pill = isNew(c) ?
      K.el('span', {class: 'ktag bad', title: 'Not flagged in the previous crawl'}, 'New') :
      typeof window.changePill === 'function' ? window.changePill(c) :
                                                null;
  return K.el(
      'span', {class: 'cfig'},
      K.el(
          'span', {title},
          judged ? K.el('b', {}, `${K.n(flagged)} / ${K.n(judged)}`) : K.count(flagged, 'URL')),
      byClicks ?
          [
            ' · ',
            K.el(
                'span', {title: 'Google Search Console clicks on the URLs this check flags'},
                K.count(c.clicks, 'click'))
          ] :
          null,
      ' ',
      K.el(
          'span', {
            class: 'knone',
            title: `${K.n(idx)} / ${
                K.n(flagged)} flagged URLs indexable: status 2xx, no noindex, canonical to itself or none`
          },
          K.count(idx, 'indexable', 'indexable')),
      pill ? [' ', pill] : null);
}

function rightOf(c, g) {
  const needs = window.ZeltoNeeds;
  const need = shell().needOf(c);
  if (needs && needs.notYet(c.needs)) return K.el('span', {class: 'cfig'}, 'Not available yet');
  if (need) return K.el('span', {class: 'cfig'}, needs ? needs.short(need.kind) : need.label);
  if (g === 'resolved') return K.el('span', {class: 'cfig'}, `was ${K.n(c.was)}`);
  if (g === 'none') return K.el('span', {class: 'cfig'}, 'Passed');
  if (g === 'na') return K.el('span', {class: 'cfig'}, 'Not Applicable');
  if (g === 'ai') return K.el('span', {class: 'cfig'}, K.count(c.aiCount, 'URL'));
  return flagFigures(c);
}

// A state mark before a row's name: a dot for flags, a dash for not
// applicable, a clock for could not run, nothing for passed.
function markOf(g) {
  if (g === 'fix') return K.el('span', {class: 'kdot bad', 'aria-hidden': 'true'});
  if (g === 'rev') return K.el('span', {class: 'kdot warn', 'aria-hidden': 'true'});
  if (g === 'ai') return K.el('span', {class: 'kdot', 'aria-hidden': 'true'});
  if (g === 'na') return K.el('span', {class: 'cmark', 'aria-hidden': 'true'}, '–');
  if (g === 'cant') return K.el('span', {class: 'cmark cclock', 'aria-hidden': 'true'});
  return null;
}

function checkRow(c, group) {
  const g = group || groupOf(c);
  const open = App.issue === c.check_id;
  const flagged = Number(c.count) || 0;
  const label = flagged ?
      `${c.title || c.check_id}: ${K.n(flagged)} / ${K.n(c.judged || 0)} URLs flagged / checked` :
      c.title || c.check_id;
  return K.el(
      'div', {
        class: ['ccheck', g, open ? 'open' : ''],
        'data-check': c.check_id,
        'aria-current': open ? 'true' : undefined,
        tabindex: 0,
        role: 'button',
        title: label,
        'aria-label': label,
      },
      markOf(g), ' ', K.el('span', {class: 'cname'}, c.title || c.check_id),
      !flagged && g !== 'resolved' && isNew(c) ?
          [
            ' ',
            K.el('span', {class: 'ktag bad', title: 'Not flagged in the previous crawl'}, 'New')
          ] :
          null,
      ' ', rightOf(c, g));
}

// ---- Groups -------------------------------------------------------------------------

function isOpen(g, auto) {
  const state = (App.closedGroups || {})[g];
  if (state === true) return false;
  if (state === false) return true;
  return auto && AUTO_OPEN.has(g);
}

function flagGroup(g, label, rows) {
  if (!rows.length) return null;
  return K.el(
      'section', {class: ['cgroup', g], 'data-group': g},
      K.el(
          'h3', {class: 'cgroup-h'}, K.el('span', {}, label), ' ',
          K.el('span', {class: 'knone'}, 'URLs Flagged / Checked')),
      K.el('div', {class: 'clist'}, rows.map((c) => checkRow(c, g))));
}

function foldGroup(g, label, rows, auto) {
  if (!rows.length) return null;
  const open = isOpen(g, auto);
  return K.el(
      'section', {class: ['cgroup', g, open ? 'open' : 'shut'], 'data-group': g},
      K.el(
          'button', {
            type: 'button',
            class: 'cfold',
            'data-fold-group': g,
            'aria-expanded': String(open),
          },
          K.el('span', {class: 'cchev'}, K.chevron(open ? 'down' : 'right')), ' ', label, ' ',
          K.el('span', {class: 'knone'}, K.n(rows.length))),
      K.el(
          'div', {class: 'clist', hidden: open ? undefined : ''}, rows.map((c) => checkRow(c, g))));
}

// The checks flagged in the previous crawl and not in this one, as rows.
function resolvedRows() {
  const fixed = (App.diff && App.diff.comparable && App.diff.fixed) || [];
  return fixed.map(([id, title, was]) => ({check_id: id, title, was, count: 0}));
}

// The line said when nothing in the list is flagged.
function emptyLine(checks, stats) {
  if (!checks.length) return 'No checks in this category.';
  const notRun = stats.cant + (stats.aiWaiting || 0);
  if (stats.ran === 0 && notRun > 0) return 'No checks in this category ran on this crawl.';
  if (notRun > 0)
    return `No flags in the ${K.n(stats.ran)} checks that ran. ${
        K.n(notRun)} checks did not run: see below.`;
  return 'No flags in this category.';
}

// ---- Summary, sort row, rail ----------------------------------------------------------

function railWide() {
  const w = typeof window.innerWidth === 'number' ? window.innerWidth : 0;
  return !!(App.sel && w > RAIL_WIDTH);
}
function railOpen() { return K.get(RAIL_KEY, '0') === '1'; }

// The pills set the checks of this list flagging now against the previous
// crawl's flagged checks among them, both over the checks both crawls ran.
function summary(key, checks, stats, allFlags) {
  const before = typeof window.prevSevOf === 'function' ? window.prevSevOf(checks) : null;
  const pill = (now, was) =>
      before && typeof window.delta === 'function' ? window.delta(now, was) : null;
  const applies = stats.all - stats.na;
  let run = null;
  if (!allFlags && stats.all) {
    run = applies > 0 ? K.el(
                            'span', {
                              class: 'csum-run',
                              title: `${K.n(stats.all)} checks in this category, ${
                                  K.n(stats.na)} not applicable to this crawl`
                            },
                            K.el('b', {}, `${K.n(stats.ran)} / ${K.n(applies)} Checks Run`),
                            K.info('ovCatRun', true)) :
                        K.el('span', {class: 'csum-run'}, 'Not Applicable');
  }
  const waiting = !allFlags && stats.aiReview ?
      K.el(
          'span', {
            class: 'csum-run csum-ai',
            title:
                'Checks that need the AI review are counted apart, as their flags are the AI reader\'s guesses: the AI review did not run on this crawl.'
          },
          K.el(
              'b', {},
              K.count(stats.aiReview, 'AI Review Check Not Run', 'AI Review Checks Not Run'))) :
      null;
  return K.el(
      'div', {class: 'csum'},
      K.el(
          'span', {}, K.el('b', {}, K.count(stats.fix, 'Must Fix Check', 'Must Fix Checks')),
          K.info('ovCatFix', true), before ? [' ', pill(before.now.fix, before.fix)] : null),
      K.el(
          'span', {}, K.el('b', {}, K.count(stats.rev, 'Review Check', 'Review Checks')),
          K.info('ovCatRev', true), before ? [' ', pill(before.now.rev, before.rev)] : null),
      run, waiting,
      K.btn('Fold to Dots', {'data-rail': '0', class: ['btn', 'small', 'crail-fold']}));
}

function sortRow(flagged, allFlags) {
  const offered = SORTS.filter((s) => s[3]());
  if (!allFlags && (!flagged || offered.length < 2)) return null;
  const current = sortKey();
  const views = allFlags ?
      K.el(
          'label', {class: 'csort-v'}, 'View ',
          K.el(
              'select', {'data-flagview': ''},
              [['list', 'List'], ['category', 'By Category']].map(
                  ([v, l]) =>
                      K.el('option', {value: v, selected: (App.flagView || 'list') === v}, l)))) :
      null;
  return K.el(
      'div', {class: 'csort'}, K.el('span', {class: 'knone'}, 'Sort By'),
      K.el(
          'div', {class: 'seg', role: 'group', 'aria-label': 'Sort By'},
          offered.map(
              ([k, l, title]) => K.el(
                  'button', {
                    type: 'button',
                    'data-issue-sort': k,
                    class: k === current ? 'on' : null,
                    'aria-pressed': String(k === current),
                    title
                  },
                  l))),
      views);
}

// The rail the list folds to: the dots of Must Fix and Review checks.
function rail(stats) {
  return K.el(
      'div', {class: 'crail'},
      K.el(
          'span', {class: 'crail-n bad', title: `${K.n(stats.fix)} Must Fix Checks`},
          K.el('span', {class: 'kdot bad'}), K.n(stats.fix)),
      K.el(
          'span', {class: 'crail-n warn', title: `${K.n(stats.rev)} Review Checks`},
          K.el('span', {class: 'kdot warn'}), K.n(stats.rev)),
      K.el(
          'button', {
            type: 'button',
            class: ['btn', 'small', 'crail-open'],
            'data-rail': '1',
            title: 'Show the Check Names',
            'aria-label': 'Show the Check Names'
          },
          '›'));
}

// The list of a category's checks (`allFlags`: the All Flags list, with
// its resolved group and its By Category view).
function draw(key, checks, stats, notRun, allFlags) {
  const by = {fix: [], rev: [], ai: [], none: [], na: [], cant: []};
  for (const c of checks) (by[groupOf(c)] || by.none).push(c);
  for (const g of Object.keys(by)) by[g] = sorted(by[g]);
  const flagged = by.fix.length + by.rev.length;
  const auto = !flagged && !allFlags;
  const resolved = allFlags ? resolvedRows() : [];
  const folded = FOLDED.map(
      ([g, label]) => foldGroup(g, label, g === 'resolved' ? resolved : by[g] || [], auto));
  let head;
  if (allFlags && App.flagView === 'category') {
    const topics = shell().TOPICS || [];
    head = topics.map(([k, label]) => {
      const rows = [...by.fix, ...by.rev].filter((c) => shell().topicOf(c) === k);
      return flagGroup(`cat-${k}`, label, rows);
    });
  } else {
    head = [flagGroup('fix', 'Must Fix', by.fix), flagGroup('rev', 'Review', by.rev)];
  }
  return K.el(
      'div', {class: ['tlist', railClass()]}, rail(stats), summary(key, checks, stats, allFlags),
      sortRow(flagged, allFlags), notRun,
      K.el(
          'div', {class: 'cscroll'},
          flagged ? null : K.el('p', {class: 'knone cnone'}, emptyLine(checks, stats)), head,
          folded));
}

// The rail's state: folded to dots, or open beside an inspected page.
function railClass() {
  if (!railWide()) return null;
  return railOpen() ? 'railopen' : 'railed';
}

// Folds or opens every check list on screen as the selection, the window's
// width and the kept choice say, without drawing it again.
function applyRail() {
  const doc = window.document;
  if (!doc) return;
  const cls = railClass();
  doc.querySelectorAll('.tlist').forEach((list) => {
    list.classList.toggle('railed', cls === 'railed');
    list.classList.toggle('railopen', cls === 'railopen');
  });
}

// The detail pane opening or closing (its hidden state) and the window's
// resizing fold the list.
function hookRail() {
  const doc = window.document;
  const detail = doc && doc.getElementById('detail');
  if (detail && typeof window.MutationObserver === 'function')
    new window.MutationObserver(applyRail).observe(
        detail, {attributes: true, attributeFilter: ['hidden']});
  if (window.addEventListener) window.addEventListener('resize', applyRail);
}

// The list's own controls: folds, sorts, the rail and the view.
function wire(root, redraw) {
  root.querySelectorAll('[data-fold-group]').forEach((b) => b.addEventListener('click', (ev) => {
    ev.stopPropagation();
    const g = b.getAttribute('data-fold-group');
    App.closedGroups = App.closedGroups || {};
    App.closedGroups[g] = b.getAttribute('aria-expanded') === 'true';
    redraw();
  }));
  root.querySelectorAll('[data-issue-sort]').forEach((b) => b.addEventListener('click', (ev) => {
    ev.stopPropagation();
    App.issueSort = b.getAttribute('data-issue-sort');
    K.set(SORT_KEY, App.issueSort);
    redraw();
  }));
  root.querySelectorAll('[data-rail]').forEach((b) => b.addEventListener('click', (ev) => {
    ev.stopPropagation();
    K.set(RAIL_KEY, b.getAttribute('data-rail'));
    applyRail();
  }));
  root.querySelectorAll('[data-flagview]').forEach((s) => s.addEventListener('change', () => {
    App.flagView = s.value === 'category' ? 'category' : 'list';
    redraw();
  }));
}

if (window.document && window.document.readyState === 'loading')
  window.document.addEventListener('DOMContentLoaded', hookRail);
else
  hookRail();

window.ZeltoCheckList = {
  draw,
  applyRail,
  sorted,
  wire,
  emptyLine,
  SORTS
};
})();
