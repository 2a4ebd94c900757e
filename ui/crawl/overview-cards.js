// overview-cards.js: the Overview's cards beyond its figures and top
// checks: By Category, Page Groups and Next Actions, the note on whether
// the site needs JavaScript, and the change pills that set a figure
// against the previous crawl. Publishes `ZeltoOverviewCards`, and `delta`,
// `countPill`, `changePill`, `prevSev` and `prevSevOf` on the window.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const GROUPS_SHOWN = 10;
const NEXT_SHOWN = 4;
const HALF = 0.5;
const PERCENT = 100;
// The one thing to set up, when every check of a next action waits for it.
const NAMED_ACTIONS = {
  google: 'Connect Google Search Console or Google Analytics 4…',
  bing: 'Connect Bing Webmaster Tools…',
  clarity: 'Connect Microsoft Clarity…',
  dataforseo: 'Connect DataForSEO…',
  entities: 'Connect a Google Cloud Key…',
  indexnow: 'Connect Your IndexNow Key…',
  lighthouse: 'Configure Lighthouse…',
  external: 'Configure External Link Checks…',
  probes: 'Configure Extra Requests…',
};

function shell() { return window.ZeltoShell || {}; }
function go(section, options) {
  if (shell().go) shell().go(section, options);
}
function isHtml200(p) {
  return Number(p.status) === 200 && /^text\/html/i.test(p.content_type || '');
}

// ---- Change pills --------------------------------------------------------------------

// "Same", "+{n}" or "−{n}" against the previous value; up or down marked.
function delta(now, before, neutral, tooltip) {
  if (before === null || before === undefined || !Number.isFinite(Number(before))) return null;
  const d = Number(now) - Number(before);
  const text = d === 0 ? 'Same' : d > 0 ? `+${K.n(d)}` : `−${K.n(-d)}`;
  const tone = d === 0 || neutral ? 'same' : d > 0 ? 'up' : 'down';
  return K.el('span', {class: ['kpill', tone], title: tooltip || null}, text);
}

// A count against the previous crawl's, with the previous crawl named;
// `both`: the two count only the checks both crawls ran.
function countPill(now, before, both) {
  const prev =
      App.prevRun && typeof window.crawlMeta === 'function' ? window.crawlMeta(App.prevRun) : null;
  if (!prev) return null;
  // The tip is one whole text whatever is counted (the tile names it), so
  // the window's language words it.
  return delta(
      now, before, true,
      both ? `Previous crawl: ${K.n(before)}, now ${
                 K.n(now)}, counting only the checks both crawls ran (${K.crawlDate(prev)})` :
             `Previous crawl: ${K.n(before)}, now ${K.n(now)} (${K.crawlDate(prev)})`);
}

// The previous crawl's side of the engine's comparison (App.diff): its
// Must Fix and Review checks and each check's flagged URLs, counted over
// the pages this crawl fetched and the checks it judged, so a pill and the
// New and Resolved lists give one figure; null without a comparison.
function prevCounts() {
  const d = App.diff;
  if (!d || !d.was) return null;
  return {urls: d.was_urls || {}, fix: Number(d.was.must_fix) || 0, rev: Number(d.was.review) || 0};
}

// The checks flagging now that the previous crawl ran too: those it
// flagged (each has its earlier count) and those it ran and found nothing
// with (the new ones). A check it never ran (Lighthouse off then, a source
// not connected) has nothing to be set against.
function ranBoth(d) {
  const ids = new Set(Object.keys(d.was_urls || {}));
  for (const n of d.new || []) ids.add(n[0]);
  return ids;
}

// This crawl's flagged checks by severity and its flags, counted over the
// checks both crawls ran, as the previous crawl's side is.
function nowCounts(d, checks = App.issues || []) {
  const ids = ranBoth(d);
  const now = {fix: 0, rev: 0, flags: 0};
  for (const c of checks) {
    if (!(Number(c.count) > 0) || !ids.has(c.check_id)) continue;
    now[c.type === 'Fix' ? 'fix' : 'rev'] += 1;
    if (!c.guess) now.flags += Number(c.count) || 0;
  }
  return now;
}

// The previous crawl's flagged checks by severity, and this crawl's over
// the checks both ran (`now`), or null.
function prevSev() {
  const p = prevCounts();
  return p ? {fix: p.fix, rev: p.rev, now: nowCounts(App.diff)} : null;
}

// The same over some checks only (a category's): the previous crawl's
// flagged checks among them by the side the engine counted each on, and
// this crawl's over those both ran, or null. A diff from before the engine
// named each check's side has only the whole crawl's counts: no pill then.
function prevSevOf(checks) {
  const d = App.diff;
  if (!prevCounts() || !d.was_severity) return null;
  const out = {fix: 0, rev: 0, now: nowCounts(d, checks)};
  for (const c of checks) {
    const was = d.was_severity[c.check_id];
    if (was) out[was === 'must_fix' ? 'fix' : 'rev'] += 1;
  }
  return out;
}

// A check's flagged URLs against the previous crawl's. A check the
// comparison set apart (not judged by both crawls, or one that judges a
// page by other pages a partial crawl never fetched) has no earlier count:
// it was not compared, so no pill, as the workbook leaves its change empty.
// A crawl stopped in a step after its fetching (rendering, Lighthouse…)
// judged part of its pages only, so fewer flags there are no fixes: no
// fall is shown. The pill sets the two crawls' flags on the pages both
// crawls' checks read (the engine's `counts`): a flag on a page one crawl
// could not read is no change, and the tip says both counts then.
function changePill(check) {
  const p = prevCounts();
  const meta =
      App.prevRun && typeof window.crawlMeta === 'function' ? window.crawlMeta(App.prevRun) : null;
  if (!p || !meta) return null;
  const earlier = p.urls[check.check_id];
  if (earlier === undefined || earlier === null) return null;
  const before = Number(earlier) || 0;
  const now = Number(check.count) || 0;
  const ground = (App.diff.counts || {})[check.check_id];
  const alike = ground ? Number(ground.urls) || 0 : now;
  const alikeBefore = ground ? Number(ground.was) || 0 : before;
  const open = typeof window.crawlMeta === 'function' ? window.crawlMeta() : null;
  const after = open && open.state === 'stopped' ? K.afterStage(open) : null;
  if (after && alike < alikeBefore) return null;
  const tip = alike === now && alikeBefore === before ?
      `${K.count(before, 'flag')} in the previous crawl, ${K.n(now)} now (previous crawl: ${
          K.crawlDate(meta)})` :
      `${K.count(before, 'flag')} in the previous crawl and ${
          K.n(now)} now; on the pages both crawls read, ${K.n(alikeBefore)} and ${
          K.n(alike)} (previous crawl: ${K.crawlDate(meta)})`;
  return delta(alike, alikeBefore, false, tip);
}

// ---- By Category ----------------------------------------------------------------------

function topCheck(checks) {
  const flagged = checks.filter((c) => c.count > 0);
  flagged.sort((a, b) => (a.type === b.type ? b.count - a.count : a.type === 'Fix' ? -1 : 1));
  return flagged[0] || null;
}

function categoryRow([key, label], checks, stats) {
  const s = stats[key] || {fix: 0, rev: 0, ran: 0, all: 0, cant: 0, na: 0};
  const top = topCheck(checks);
  let first;
  if (top) {
    first = K.el(
        'span', {title: top.title || top.check_id},
        K.el('span', {class: ['kdot', top.type === 'Fix' ? 'bad' : 'warn']}), ' ',
        top.title || top.check_id);
  } else if (!s.all) {
    first = K.none('No checks');
  } else if (s.na === s.all) {
    first = K.none('Not Applicable');
  } else if (s.ran === 0 && s.cant) {
    first = K.dash('No check in this category ran');
  } else {
    first = K.none('No Flags');
  }
  const nothing = s.ran === 0;
  return K.el(
      'tr', {'data-topic': key, tabindex: '0', class: 'ovcat'}, K.el('th', {scope: 'row'}, label),
      K.el('td', {}, first), K.el('td', {class: 'n'}, nothing ? K.dash('Not Run') : K.n(s.fix)),
      K.el('td', {class: 'n'}, nothing ? K.dash('Not Run') : K.n(s.rev)),
      K.el(
          'td', {
            class: 'n',
            title: nothing ? null :
                             `${K.n(s.ran)} of ${K.n(s.all)} checks run on this crawl; ${
                                 K.n(s.na)} not applicable`
          },
          nothing ? 'Not Run' : `${K.n(s.ran)} / ${K.n(s.ran + s.cant)}`));
}

function byCategory() {
  const sh = shell();
  if (!sh.TOPICS || !sh.topicStats || !sh.topicOf) return null;
  const issues = App.issues || [];
  const stats = sh.topicStats(issues);
  const topics = sh.TOPICS.map((t) => [t[0], t[1]]);
  // Every check the counts hold has its line, so the lines add up to them.
  if (stats.other && stats.other.all) topics.push(['other', 'Other']);
  if (stats.log && stats.log.all) topics.push(['log', 'Server Log']);
  const rows =
      topics.map((t) => categoryRow(t, issues.filter((c) => sh.topicOf(c) === t[0]), stats));
  // What the last column counts, in the words the PDF report's table
  // says it with.
  const said = K.el(
      'p', {class: 'knone ovcats-run'},
      'Checks Run: the checks that ran, of those that could run on this crawl; a check with nothing on the site to judge is left out.');
  return [table(rows), said];
}

function table(rows) {
  return K.el(
      'table', {class: 'ovtable ovcats'},
      K.el(
          'thead', {},
          K.el(
              'tr', {}, K.el('th', {scope: 'col'}, 'Category'),
              K.el('th', {scope: 'col'}, 'Top Check'),
              K.el('th', {scope: 'col', class: 'n'}, 'Must Fix'),
              K.el('th', {scope: 'col', class: 'n'}, 'Review'),
              K.el('th', {scope: 'col', class: 'n'}, 'Checks Run'))),
      K.el('tbody', {}, rows));
}

// ---- Page Groups -------------------------------------------------------------------------

function pageGroups(data, meta) {
  const groups =
      typeof window.groupFlags === 'function' ? Object.values(window.groupFlags(data)) : [];
  if (!groups.length) {
    const html = (data.pages || []).some(isHtml200);
    return K.el(
        'p', {class: 'knone'},
        meta && meta.kind === 'import' ?
            'No page groups on this crawl: an import carries no HTML to read them from.' :
            html ? 'No page groups on this crawl: its page templates were not read.' :
                   'No page groups: no HTML pages fetched.');
  }
  groups.sort((a, b) => b.pages - a.pages);
  const shown = App.famAll ? groups : groups.slice(0, GROUPS_SHOWN);
  const grouped = (data.pages || []).some((p) => p.group);
  const rows = shown.map(
      (g) => K.el(
          'tr', {'data-famgo': grouped ? g.label : null, tabindex: grouped ? '0' : null},
          K.el('th', {scope: 'row'}, g.label), K.el('td', {class: 'n'}, K.n(g.pages)),
          K.el('td', {class: 'n'}, K.n(g.fix.size)), K.el('td', {class: 'n'}, K.n(g.rev.size))));
  const more = groups.length > GROUPS_SHOWN ?
      K.el(
          'button', {
            type: 'button',
            class: 'klink',
            id: 'v-famall',
            on: {
              click: () => {
                App.famAll = !App.famAll;
                K.callGlobal('drawAll');
              }
            }
          },
          App.famAll ? 'Top 10 page groups ›' : `All ${K.n(groups.length)} page groups ›`) :
                       null;
  return [
    K.el(
        'table', {class: ['ovtable', 'ovgroups']},
        K.el(
            'thead', {},
            K.el(
                'tr', {}, K.el('th', {scope: 'col'}, 'Page Group'),
                K.el('th', {scope: 'col', class: 'n'}, 'HTML Pages'),
                K.el('th', {scope: 'col', class: 'n'}, 'Must Fix Checks'),
                K.el('th', {scope: 'col', class: 'n'}, 'Review Checks'))),
        K.el('tbody', {}, rows)),
    more
  ];
}

// ---- Next Actions -----------------------------------------------------------------------

// A next action's button: named after the need when it is one of the
// named ones and the action's only need.
function actionLabel(label, kinds) {
  if (!['Configure…', 'Connect…'].includes(label) || kinds.length !== 1) return label;
  return NAMED_ACTIONS[kinds[0]] || label;
}

// Why a next action's checks wait: each need's sentence (a failed read's,
// for the checks it left, `id` one of them; the checks' own words, `stated`,
// where the crawl read their source), then how many.
function reasonLine(kinds, n, id, stated) {
  const needs = window.ZeltoNeeds;
  const whys =
      needs && needs.why ? kinds.map((kind) => needs.why(kind, false, stated || '', id)) : [];
  const parts = whys.flatMap((w, i) => (i ? [' · ', K.el('span', {}, w)] : [K.el('span', {}, w)]));
  return K.el('span', {class: 'knone'}, 'Not run:', ' ', ...parts, ' · ', K.count(n, 'check'));
}

function nextGroups() {
  const sh = shell();
  if (!sh.needOf || !sh.actKey || !sh.ACT) return [];
  const byKey = new Map();
  for (const c of App.issues || []) {
    const need = sh.needOf(c);
    if (!need) continue;
    const key = sh.actKey(need);
    const act = sh.ACT[key];
    if (!act || !act[0]) continue;
    // The checks a failed read left are one action of their own, counted
    // as the engine lists that failure's checks.
    const N = window.ZeltoNeeds;
    const failure = N && N.failureOf ? N.failureOf(c.check_id) : null;
    // The checks of a source the crawl read that say what they lack
    // besides (DataForSEO read, no prompts given) are told by those words.
    const stated = String(c.needs || c.why || '').trim();
    const own = N && N.readWithOwnWords && N.readWithOwnWords(need.kind, stated, c.check_id);
    const group = failure ? `${key}\tfailed ${failure.source}` : own ? `${key}\t${stated}` : key;
    const g = byKey.get(group) ||
        {key, label: act[0], n: 0, kinds: [], id: c.check_id, stated: own ? stated : ''};
    g.n++;
    if (!g.kinds.includes(need.kind)) g.kinds.push(need.kind);
    byKey.set(group, g);
  }
  return [...byKey.values()].sort((a, b) => b.n - a.n).slice(0, NEXT_SHOWN);
}

function nextActions(meta) {
  const rows = nextGroups().map(
      (g) => K.el(
          'button', {
            type: 'button',
            class: 'ovnext',
            'data-need': g.key,
            on: {click: () => shell().needGo && shell().needGo(g.key)}
          },
          K.el(
              'span', {}, K.el('b', {}, actionLabel(g.label, g.kinds)),
              reasonLine(g.kinds, g.n, g.id, g.stated)),
          K.el('span', {class: 'ovnum'}, K.n(g.n)), K.chevron('right')));
  if (meta && meta.kind !== 'import' && window.ZeltoSchedule) {
    rows.push(K.el(
        'button', {
          type: 'button',
          class: 'ovnext',
          'data-next': 'schedule',
          on: {click: () => window.ZeltoSchedule.open(meta.host)}
        },
        K.el(
            'span', {}, K.el('b', {}, 'Schedule Crawl…'),
            K.el(
                'span', {class: 'knone'},
                'Daily, weekly or monthly, compared with the previous crawl.')),
        K.chevron('right')));
  }
  return rows.length ? rows : null;
}

// ---- The JavaScript note ---------------------------------------------------------------

function jsNote(data) {
  // Counted in one pass with no list of the pages made.
  const needs = {javascript: 0, partial: 0, server: 0};
  let html = 0;
  for (const p of data.pages || []) {
    if (!isHtml200(p)) continue;
    html++;
    if (Object.hasOwn(needs, p.render_need)) needs[p.render_need]++;
  }
  const {javascript: js, partial, server} = needs;
  if (!html || !(js + partial + server)) return null;
  const link = (text, kind) => K.el(
      'button', {
        type: 'button',
        class: 'klink',
        'data-rn': kind,
        on: {click: () => go('urls', {urlset: 'internal', filter: `rn:${kind}`})}
      },
      text);
  const share = (n) => Math.round((n / html) * PERCENT);
  const parts = [];
  if (js >= html * HALF) {
    parts.push(link(
        `Needs JavaScript: ${share(js)}% of HTML pages have their content rendered by the browser.`,
        'javascript'));
  } else {
    parts.push(link(
        `Server-rendered site: ${
            share(server + partial)}% of HTML pages carry their content in the HTML.`,
        partial > server ? 'partial' : 'server'));
    if (js) {
      const said = js === 1 ? `${K.n(js)} HTML page needs JavaScript.` :
                              `${K.n(js)} HTML pages need JavaScript.`;
      parts.push(' ', link(said, 'javascript'));
    }
  }
  return K.el('p', {class: 'ovjs'}, parts);
}

// A row of the Overview opens its screen as the sidebar does: at its top,
// the keyboard on its heading, whatever the Overview was scrolled to and
// although the row pressed has left the page with it.
function openFromRow(section, options) {
  go(section, options);
  if (!K.focusPage) return;
  K.focusPage();
  const head = window.document.activeElement;
  if (!head || !head.closest('main.content')) return;
  for (let el = head; el && el !== window.document.body; el = el.parentElement) {
    if (el.scrollTop) el.scrollTop = 0;
  }
}

function wire(root) {
  for (const row of root.querySelectorAll('[data-topic]')) {
    const open = () => openFromRow(row.getAttribute('data-topic'));
    row.addEventListener('click', open);
    row.addEventListener('keydown', (ev) => {
      if (ev.key === 'Enter' || ev.key === ' ') {
        ev.preventDefault();
        open();
      }
    });
  }
  for (const row of root.querySelectorAll('[data-famgo]')) {
    const open = () =>
        openFromRow('urls', {urlset: 'internal', filter: `g:${row.getAttribute('data-famgo')}`});
    row.addEventListener('click', open);
    row.addEventListener('keydown', (ev) => {
      if (ev.key === 'Enter' || ev.key === ' ') {
        ev.preventDefault();
        open();
      }
    });
  }
}

Object.assign(window, {delta, countPill, changePill, prevSev, prevSevOf});
window.ZeltoOverviewCards = {
  delta,
  countPill,
  changePill,
  prevSev,
  prevSevOf,
  byCategory,
  pageGroups,
  nextActions,
  jsNote,
  reasonLine,
  actionLabel,
  wire
};
})();
