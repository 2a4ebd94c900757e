// allflags.js: what the All Flags screen shows of the crawl's checks: the
// filter choices (with flags, each severity, new and resolved against the
// previous crawl, every state), the checks each choice keeps, and the strip
// of figures above the table that sets the filter, and the Group filter
// over the checks' type words (`App.flagType`, '' for all). Publishes
// `ZeltoAllFlags`: `choices`, `checksOf` (filter) → checks, `types`,
// `ofType` (checks) → checks, `groupFilter`, `strip`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

// Days of Search Console data a crawl reads when its record does not say.
const FILTER_LABELS = {
  all: 'With flags',
  fix: 'Must Fix',
  rev: 'Review',
  new: 'New vs. Previous Crawl',
  resolved: 'Resolved vs. Previous Crawl',
  ai: 'AI Review, Unverified',
  none: 'Passed',
  na: 'Not Applicable',
  cant: 'Not Run',
  every: 'All Checks',
};
const EVERY_ORDER = ['fix', 'rev', 'ai', 'none', 'cant', 'na'];
const ALL_TYPES = 'All groups';

function shell() { return window.ZeltoShell || {}; }
function groupOf(c) {
  const g = shell().hgroup ? shell().hgroup(c) : c.count > 0 ? 'rev' : 'none';
  return g === 'render' ? 'cant' : g;
}
function compared() { return !!(App.diff && App.diff.comparable); }
function isNew(c) { return !!(compared() && App.diff.newSet && App.diff.newSet.has(c.check_id)); }

// The filter choices the crawl offers: [key, label].
function choices() {
  const checks = App.issues || [];
  const has = (g) => checks.some((c) => groupOf(c) === g);
  const keys = ['all'];
  if (has('fix')) keys.push('fix');
  if (has('rev')) keys.push('rev');
  if (compared()) keys.push('new', 'resolved');
  if (has('ai')) keys.push('ai');
  keys.push('none', 'na', 'cant', 'every');
  return keys.map((k) => [k, FILTER_LABELS[k]]);
}

// The checks flagged in the previous crawl and not now, as check records.
function resolvedChecks() {
  if (!compared()) return [];
  const byId = new Map((App.issues || []).map((c) => [c.check_id, c]));
  return (App.diff.fixed || [])
      .map(
          ([id, title, was]) => Object.assign(
              {}, byId.get(id) || {check_id: id},
              {title: title || id, count: 0, aiCount: 0, was, resolved: true}));
}

// The checks the filter keeps, in its order.
function checksOf(filter) {
  const checks = App.issues || [];
  const of = (g) => checks.filter((c) => groupOf(c) === g);
  if (filter === 'resolved') return resolvedChecks();
  if (filter === 'every') return EVERY_ORDER.flatMap(of);
  if (filter === 'new') return [...of('fix'), ...of('rev')].filter(isNew);
  if (FILTER_LABELS[filter] && filter !== 'all') return of(filter);
  return [...of('fix'), ...of('rev')];
}

// The type words of the crawl's checks in alphabetical order, each with its
// number of flagged checks: [word, n].
function types() {
  const counts = new Map();
  for (const c of App.issues || []) {
    const word = K.checkType(c.check_id);
    counts.set(word, (counts.get(word) || 0) + (Number(c.count) > 0 ? 1 : 0));
  }
  return [...counts].sort((a, b) => a[0].localeCompare(b[0]));
}

// The chosen type word, or '' for every type (also when the crawl has none of it).
function chosenType() {
  const word = App.flagType || '';
  return types().some(([w]) => w === word) ? word : '';
}

// The checks of the chosen type word.
function ofType(checks) {
  const word = chosenType();
  return word ? checks.filter((c) => K.checkType(c.check_id) === word) : checks;
}

// The "Group" choice over the type words; choosing one narrows the table.
function groupFilter() {
  const word = chosenType();
  const select = K.el(
      'select', {'data-flagtype': ''}, K.el('option', {value: '', selected: !word}, ALL_TYPES),
      types().map(
          ([w, n]) =>
              K.el('option', {value: w, selected: w === word}, `${K.drawn(w)} (${K.n(n)})`)));
  select.addEventListener('change', () => {
    App.flagType = select.value;
    if (typeof window.drawAll === 'function') window.drawAll();
  });
  return K.el('label', {class: 'aftype'}, K.el('span', {}, 'Group'), select);
}

// The pages that got no status: timeouts, DNS and connection errors.
function unanswered() {
  return ((App.data && App.data.pages) || []).filter((p) => !Number(p.status)).length;
}

// The distinct URLs flagged by checks that are not a model's reading.
function flaggedUrls() {
  const urls = new Set();
  for (const c of App.issues || []) {
    if (!(Number(c.count) > 0) || c.guess) continue;
    for (const u of K.checkUrls(App, c.check_id)) urls.add(u);
  }
  return urls;
}

function clickDays() {
  const gsc = (App.data && App.data.gsc) || {};
  const n = Number(gsc.days || gsc.window_days || 0);
  return n > 0 ? n : 0;
}

// One figure of the strip: singular label for one.
function figure(n, one, many, more) { return Object.assign({v: n, l: n === 1 ? one : many}, more); }

// The strip of figures above the table; `setFilter` sets the filter.
function strip() {
  const checks = App.issues || [];
  const fix = checks.filter((c) => groupOf(c) === 'fix').length;
  const rev = checks.filter((c) => groupOf(c) === 'rev').length;
  const flags = checks.filter((c) => !c.guess).reduce((n, c) => n + (Number(c.count) || 0), 0);
  const before = typeof window.prevSev === 'function' ? window.prevSev() : null;
  const pill = (now, was) =>
      (was !== null && was !== undefined && window.delta ? window.delta(now, was) : undefined);
  const urls = flaggedUrls();
  const items = [
    figure(fix, 'Must Fix Check', 'Must Fix Checks', {
      tone: fix ? 'bad' : null,
      info: 'ovMustFix',
      go: 'flagshow:fix',
      sub: before ? pill(before.now.fix, before.fix) : undefined
    }),
    figure(rev, 'Review Check', 'Review Checks', {
      tone: rev ? 'warn' : null,
      info: 'ovReview',
      go: 'flagshow:rev',
      sub: before ? pill(before.now.rev, before.rev) : undefined
    }),
    figure(flags, 'Flag', 'Flags', {
      info: 'ovFlags',
      go: 'flagshow:all',
      sub: compared() && before ? pill(before.now.flags, App.diff.was_flags) : undefined
    }),
  ];
  if (App.hasClicks) {
    const X = window.ZeltoExtras;
    const clicks = K.figureSum([...urls].map((u) => X.flaggedRow(u)), 'gsc', 'clicks');
    const days = clickDays();
    const distinct = urls.size;
    items.push({
      v: clicks,
      l: days ? `Clicks on Flagged URLs (Google Search Console, Last ${K.n(days)} Days)` :
                'Clicks on Flagged URLs (Google Search Console)',
      title: `Google Search Console clicks summed over the ${K.n(distinct)} distinct flagged URLs`,
      info: 'afClicks',
    });
  } else {
    items.push(figure(urls.size, 'URL With Flags', 'URLs With Flags', {info: 'afUrls'}));
  }
  items.push(
      figure(unanswered(), 'No Response', 'No Response', {sub: 'Timeouts, DNS, connection'}));
  if (compared()) {
    const fresh = checksOf('new').length;
    const fixed = resolvedChecks().length;
    items.push(
        figure(fresh, 'New Check', 'New Checks', {
          tone: fresh ? 'bad' : null,
          sub: 'vs. Previous Crawl',
          info: 'ovNew',
          go: 'flagshow:new'
        }),
        figure(fixed, 'Resolved Check', 'Resolved Checks', {
          tone: fixed ? 'ok' : null,
          sub: 'vs. Previous Crawl',
          info: 'ovResolved',
          go: 'flagshow:resolved'
        }));
  }
  // The figures set the filter here, so they are not section links.
  const node = K.strip(items);
  node.classList.add('afstrip');
  node.querySelectorAll('[data-go^="flagshow:"]').forEach((b) => {
    const key = b.getAttribute('data-go').slice('flagshow:'.length);
    b.removeAttribute('data-go');
    b.setAttribute('data-flagshow', key);
    b.addEventListener('click', () => {
      App.filter = key;
      if (typeof window.drawAll === 'function') window.drawAll();
    });
  });
  return node;
}

window.ZeltoAllFlags = {
  FILTER_LABELS,
  choices,
  checksOf,
  resolvedChecks,
  types,
  ofType,
  groupFilter,
  flaggedUrls,
  strip
};
})();
