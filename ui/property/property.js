// property.js: the property view, one site across its crawls. A head with
// the property's actions, the state of the open crawl, a strip of counts,
// and cards: the crawls table (open, resume, re-check, delete one or a
// selection), historical data, Search Console, Core Web Vitals, the check
// categories, the plan, competitors, analysis and schedules. Answers the
// engine does not give yet show the kit's not-yet state. Publishes
// `ZeltoProperty`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

const LIVE_REFRESH_MS = 2000;
const DELETE_TOAST_MS = 5000;
const DELETE_FAILED_TOAST_MS = 9000;
const ERROR_TOAST_MS = 6000;
const TREND_READINGS = 6;
const CHART_MONTHS = 16;
const TOP_URLS = 3;
const COMPETITORS_SHOWN = 5;
const PLAN_SHOWN = 3;
const STOPPED_STATES = ['stopped', 'interrupted', 'empty'];

// Field, label, shown as, good up to, needs improvement up to.
const CWV_METRICS = [
  ['largest_contentful_paint', 'LCP', (v) => `${(v / 1000).toFixed(1)} s`, 2500, 4000, 'cwvLcp'],
  ['interaction_to_next_paint', 'INP', (v) => `${Math.round(v)} ms`, 200, 500, 'cwvInp'],
  ['cumulative_layout_shift', 'CLS', (v) => Number(v).toFixed(2), 0.1, 0.25, 'cwvCls'],
];
const RATINGS = {
  good: 'Good',
  ni: 'Needs Improvement',
  poor: 'Poor'
};

// The tips behind the view's "i" marks, added to the open table of tips.
const TIPS = {
  btnPropSettings: [
    'Property Settings',
    'The property\'s color, portfolio, code, its own crawl settings and its schedules.'
  ],
  btnAudit: [
    'Full Audit',
    'The crawl, the connected data, Core Web Vitals, the competitors, the Action Plan, the analysis and the PDF, in one run.'
  ],
  btnResume: [
    'Resume',
    'Goes on with the latest crawl where it stopped, with the same settings, or past its URL limit.'
  ],
  btnRest: ['Crawl the Rest', 'Fetches what the sample left out, in the same crawl.'],
  btnRecrawl: [
    'Re-Crawl',
    'A new crawl of the site with its crawl settings. The crawls before it stay in Historical Data.'
  ],
  prUrls: ['URLs', 'The URLs of the crawl shown. Press to list them.'],
  prMustFix: ['Must Fix Checks', 'Checks that failed on at least one URL of the crawl shown.'],
  prReview:
      ['Review Checks', 'Checks that flagged at least one URL for a look, without failing it.'],
  prNewChecks: [
    'Checks Newly Flagged',
    'Checks that flag URLs in this crawl and flagged none in the crawl compared with.'
  ],
  prResolved:
      ['Checks Resolved', 'Checks that flagged URLs in the crawl compared with and flag none now.'],
  hiCrawls: [
    'Stored Crawls',
    'Every crawl of the property kept on this computer, newest first. Press a row to open its Overview.'
  ],
  crCrawl: ['Crawl', 'When the crawl started.'],
  crType: ['Type', 'A full site, a sample, folders, a URL list or an import.'],
  crStatus: ['Status', 'How the crawl ended.'],
  crUrls: ['URLs', 'The URLs the crawl fetched. Press to list them.'],
  crHtml: ['HTML Pages', 'The HTML pages that answered 200.'],
  crFlags: [
    'Flags',
    'One per URL and check that flagged it, with the change against the earlier crawl of a comparable size.'
  ],
  crTickets: ['Open Tickets', 'Tickets of the crawl that are not closed.'],
  historical: [
    'Historical Data',
    'What Zelto keeps for the property over time: crawls, archived months of Google data, Core Web Vitals snapshots, robots.txt versions and changes.'
  ],
  hiGsc: [
    'Search Console Months',
    'Months of Google Search Console data archived on this computer, past Google\'s 16.'
  ],
  hiGa4: ['Analytics Months', 'Months of Google Analytics 4 data archived on this computer.'],
  hiCwv: ['Core Web Vitals Snapshots', 'Readings of the Chrome UX Report kept for the property.'],
  hiRobots: ['robots.txt Versions', 'The different robots.txt files the crawls found.'],
  hiChanges:
      ['Changes Across Crawls', 'URLs added, removed or changed from one crawl to the next.'],
  gsc: ['Google Search Console', 'Clicks, impressions and queries per URL, read-only.'],
  prGscClicks: ['Clicks', 'Clicks from Google Search on the URLs of this crawl.'],
  prGscImpr: ['Impressions', 'How often Google Search showed the URLs of this crawl.'],
  prGscFlagged: [
    'Clicks on Flagged URLs',
    'Clicks on URLs that at least one check flagged: where a fix matters most.'
  ],
  gscMonClicks: ['Clicks per Month', 'Clicks from Google Search in an archived month.'],
  gscMonImpr: ['Impressions per Month', 'Impressions in Google Search in an archived month.'],
  gscMonUrls: ['URLs per Month', 'URLs with impressions in an archived month.'],
  crux: [
    'Core Web Vitals',
    'Field data of real Chrome users on phones over 28 days. Good up to 2.5 s LCP, 200 ms INP and 0.10 CLS; poor above 4.0 s, 500 ms and 0.25.'
  ],
  cwvLcp: [
    'LCP',
    'Largest Contentful Paint: how long the main content takes to show. Good up to 2.5 s, poor above 4.0 s.'
  ],
  cwvInp: [
    'INP',
    'Interaction to Next Paint: how fast the page answers a tap or a key. Good up to 200 ms, poor above 500 ms.'
  ],
  cwvCls: [
    'CLS',
    'Cumulative Layout Shift: how much the page moves while it loads. Good up to 0.10, poor above 0.25.'
  ],
  aisearch: ['AI Search', 'What AI crawlers may fetch and what they are served.'],
  prCatChecks: ['All Checks', 'Every check of the category on this crawl.'],
  actionplan:
      ['Action Plan', 'The fixes for the property, prioritized from the crawl and edited by you.'],
  prPlanItems: ['Items', 'Every item of the Action Plan.'],
  prPlanTodo: ['To Do', 'Items not done yet.'],
  prPlanDone: ['Done', 'Items marked done.'],
  competitors: [
    'Competitors',
    'Sites you compare the property with. Each is crawled once and compared side by side.'
  ],
  analysis: ['Analysis', 'A written review of the property, beyond the crawl data.'],
  schedules: [
    'Schedules',
    'Crawls, Core Web Vitals snapshots and archives of the property that run on their own.'
  ],
};

function doc() { return window.document || null; }
function byId(id) { return doc() ? doc().getElementById(id) : null; }
function call(name, ...args) { return window.K.callGlobal(name, ...args); }
function bare(host) { return window.K.siteKey(host); }
function sites() { return window.ZeltoSites; }
function markup(html) { return K.fromKitMarkup(html); }
function info(key) { return markup(K.info(key)); }
function btn(label, props, cls) {
  return K.el('button', Object.assign({type: 'button', class: ['btn', cls]}, props || {}), label);
}
function notYetLine(n) { return `${n.what} comes with ${n.capability}.`; }

// ---- The property and its crawls ----------------------------------------------------

function meta() { return typeof window.crawlMeta === 'function' ? window.crawlMeta() : null; }
function siteOf(host) { return (App.sites || []).find((s) => bare(s.host) === bare(host)) || null; }
function crawlsOf(host) {
  const site = siteOf(host);
  return site ? (site.crawls || []).map((c) => Object.assign({host: site.host}, c)) : [];
}
// The live crawl of the property: one of its runs, or a crawl of the same
// site (by the site key of its start address; the engine's host key
// writes a port with "_").
function liveOfHost(host) {
  const list = crawlsOf(host);
  const runs = new Set(list.map((c) => c.run));
  const key = (address) =>
      (typeof window.siteKey === 'function' ? window.siteKey(address) : bare(address));
  const keys = new Set(list.filter((c) => c.start).map((c) => key(c.start)));
  keys.add(bare(host));
  return (App.lives || []).find((r) => !r.ended && (runs.has(r.run) || keys.has(key(r.url)))) ||
      null;
}

function running(c) { return c.state === 'running' || !!K.liveCrawl(c); }

// ---- Change mark ------------------------------------------------------------------

// The change from old to new: "Same", or "▲ "/"▼ " and its size, classed
// better or worse by the direction the caller says is better ('up' or
// 'down'); null when either value is not a finite number.
function chg(now, before, better, tip) {
  const a = Number(now);
  const b = Number(before);
  if (now === null || before === null || now === undefined || before === undefined ||
      !isFinite(a) || !isFinite(b))
    return null;
  const diff = Math.round((a - b) * 1000) / 1000;
  if (!diff) return {text: 'Same', cls: 'same', tip: tip || ''};
  const up = diff > 0;
  const cls = !better ? 'same' : (up === (better === 'up')) ? 'better' : 'worse';
  return {text: `${up ? '▲' : '▼'} ${K.n(Math.abs(diff))}`, cls, tip: tip || ''};
}

function chgHtml(mark) {
  return mark ? `<span class="pchg ${K.esc(mark.cls)}"${
                    mark.tip ? ` title="${K.esc(mark.tip)}"` : ''}>${K.esc(mark.text)}</span> ` :
                '';
}

// The newest earlier crawl a crawl can be compared with, or null: not an
// import, not running, blocked or empty, both with HTML pages, and neither
// count more than twice the other.
function comparableBefore(c, list) {
  const earlier =
      list.filter(
              (x) => x.run !== c.run && Number(x.started_at) < Number(c.started_at) &&
                  x.kind !== 'import' && !['running', 'blocked', 'empty'].includes(x.state))
          .sort((a, b) => b.started_at - a.started_at)[0];
  if (!earlier) return null;
  const a = Number(c.html200);
  const b = Number(earlier.html200);
  if (!(a > 0) || !(b > 0) || a > 2 * b || b > 2 * a) return null;
  return earlier;
}

// ---- Core Web Vitals --------------------------------------------------------------

function rate(field, value) {
  const m = CWV_METRICS.find((x) => x[0] === field);
  if (!m || value === null || value === undefined || !isFinite(Number(value))) return null;
  const v = Number(value);
  return v <= m[3] ? 'good' : v <= m[4] ? 'ni' : 'poor';
}

function showValue(field, value) {
  const m = CWV_METRICS.find((x) => x[0] === field);
  if (!m || value === null || value === undefined || !isFinite(Number(value))) return 'No Data';
  return m[2](Number(value));
}

function hasData(r) {
  return CWV_METRICS.some(
      ([f]) => r.metrics && isFinite(Number(r.metrics[f])) && r.metrics[f] !== null);
}

// Readings from snapshots (the origin's phone row) and crawls, by time.
function cwvReadings(answer) {
  const a = answer || {};
  const out = [];
  for (const s of a.snapshots || []) {
    const row = (s.rows || []).find((r) => r.kind === 'origin' && r.form === 'PHONE');
    out.push({at: Number(s.at), metrics: (row && row.metrics) || {}, snapshot: true});
  }
  for (const c of a.crawls || [])
    out.push({at: Number(c.at), metrics: c.metrics || {}, snapshot: false});
  return out.sort((x, y) => x.at - y.at);
}

// The reading shown: the newest with any metric, else the newest.
function shownReading(readings) {
  for (let i = readings.length - 1; i >= 0; i--)
    if (hasData(readings[i])) return readings[i];
  return readings.length ? readings[readings.length - 1] : null;
}

// ---- Property cache -----------------------------------------------------------------

const cache = new Map();
const gathering = new Map();
const selection = new Set();

function forget() {
  cache.clear();
  const H = window.ZeltoHistory;
  if (H && typeof H.forget === 'function') H.forget();
}

// One answer: {value} or {notYet} or {failed}.
async function gather(ask) {
  try {
    return {value: await ask()};
  } catch (e) {
    const notYet = window.engine.notYet(e);
    return notYet ? {notYet} : {failed: K.lastLine(e)};
  }
}

function quoril(name, host) {
  const Q = window.ZeltoQuoril;
  if (Q && typeof Q[name] === 'function') return () => Q[name](host);
  return () => Promise.reject(
             'Not available yet: The analyst section comes with a later version of Zelto.');
}

async function gatherAll(host) {
  const E = window.engine;
  const asks = {
    cwv: () => E.store('cwv', 'get', host),
    sch: () => E.store('schedule', 'get'),
    gsc: () => E.store('gscarchive', 'get', host),
    ga4: () => E.store('ga4archive', 'get', host),
    conn: () => E.connections('status'),
    files: () => E.store('files', 'get', host),
    routes: () => E.store('exportroute', 'get', host),
    an: quoril('analysesOf', host),
    plan: quoril('planFor', host),
  };
  const keys = Object.keys(asks);
  const got = await Promise.all(keys.map((k) => gather(asks[k])));
  return Object.fromEntries(keys.map((k, i) => [k, got[i]]));
}

// ---- Crawls table ---------------------------------------------------------------------

function htmlCol() {
  return {
    k: 'html',
    l: 'HTML Pages',
    info: 'crHtml',
    n: true,
    v: (c) => (c.html200 === undefined || c.html200 === null ? null : Number(c.html200)),
    h: (c) =>
        (c.html200 === undefined || c.html200 === null ? K.none('Not Known') :
                                                         K.esc(K.n(c.html200))),
  };
}

function tixCol() {
  return {
    k: 'tickets',
    l: 'Open Tickets',
    info: 'crTickets',
    n: true,
    v: (c) => (c.open === undefined || c.open === null ? null : Number(c.open)),
    h: (c) =>
        (c.open === undefined || c.open === null ?
             `<span class="knone" title="No tickets computed for this crawl">Not Computed</span>` :
             K.esc(K.n(c.open))),
  };
}

function flagsHtml(c, list) {
  if (K.notRun(c)) return K.flags(c);
  const before = comparableBefore(c, list);
  const mark = before && !K.notRun(before) ?
      chg(c.findings, before.findings, 'down',
          `${K.n(before.findings)} flags in the crawl of ${K.crawlDate(before)}`) :
      null;
  return chgHtml(mark) +
      `<button type="button" class="klink" data-pact="flags" aria-label="Open All Flags of the crawl of ${
             K.esc(K.crawlDate(c))}">${K.esc(K.n(c.findings))}</button>`;
}

// The crawl table's columns, given the latest crawl, extra columns before
// and after the flags column, and the crawls to compare with.
function crawlCols(latest, before, after, list) {
  const all = list || [];
  return [
    {
      k: 'pick',
      l: '',
      nosort: true,
      nocsv: true,
      w: 34,
      h: (c) => {
        const date = K.esc(K.crawlDate(c));
        const off = running(c);
        return `<input type="checkbox" data-pick="${
            K.esc(c.run)}" aria-label="Select the crawl of ${date}"${
            selection.has(c.run) ?
                ' checked' :
                ''}${off ? ' disabled title="The crawl is running: stop it first"' : ''}>`;
      },
    },
    {
      k: 'date',
      l: 'Crawl',
      info: 'crCrawl',
      v: (c) => Number(c.started_at) || 0,
      h: (c) => K.esc(K.crawlDate(c)),
      csv: (c) => K.crawlDate(c),
    },
    {k: 'type', l: 'Type', info: 'crType', v: (c) => K.crawlType(c)},
    {
      k: 'status',
      l: 'Status',
      info: 'crStatus',
      v: (c) => K.crawlState(c),
      h: (c) => K.crawlTag(c),
    },
    {
      k: 'urls',
      l: 'URLs',
      info: 'crUrls',
      n: true,
      v: (c) => (c.urls === undefined || c.urls === null ? null : Number(c.urls)),
      h: (c) => {
        if (c.urls === undefined || c.urls === null) return K.none('Not Known');
        if (Number(c.urls) > 0 && !running(c))
          return `<button type="button" class="klink" data-pact="urls" aria-label="Open All URLs of the crawl of ${
              K.esc(K.crawlDate(c))}">${K.esc(K.n(c.urls))}</button>`;
        return K.esc(K.n(c.urls));
      },
    },
    htmlCol(),
    ...(before || []),
    {
      k: 'flags',
      l: 'Flags',
      info: 'crFlags',
      n: true,
      v: (c) => (K.notRun(c) ? null : Number(c.findings) || 0),
      h: (c) => flagsHtml(c, all),
    },
    ...(after || []),
    tixCol(),
    {
      k: 'act',
      l: '',
      nosort: true,
      nocsv: true,
      w: 130,
      h: (c) => {
        const resume = latest && c.run === latest.run && K.resumable(c) && !c.saving;
        return (resume ? `<button type="button" class="btn go" data-pact="resume">${
                             K.esc(K.resumeLabel(c))}</button>` :
                         '<button type="button" class="btn" data-pact="open">Open</button>') +
            ` <button type="button" class="kmore" data-pact="menu" aria-haspopup="menu" aria-label="More for the crawl of ${
                   K.esc(K.crawlDate(c))}">⋯</button>`;
      },
    },
  ];
}

function openOverview(run, section) {
  if (typeof window.loadCrawl === 'function' && App.run !== run) window.loadCrawl(run);
  if (window.ZeltoShell) window.ZeltoShell.go(section || 'overview');
}

function crawlMenu(c, anchor, ev, redraw) {
  const saving = !!c.saving;
  const runningNow = running(c);
  const busy = App.busy;
  const items = [{l: 'Open Overview', fn: () => openOverview(c.run)}];
  if (K.resumable(c)) {
    items.push({
      l: K.resumeLabel(c),
      off: saving ? 'Saving what it fetched: Resume once it is saved' : null,
      fn: () => call('resumeCrawl', c.run, {focus: true}),
    });
  }
  if (K.sampleRest(c)) {
    items.push({
      l: 'Crawl the Rest',
      off: saving ? 'Saving what it fetched: Crawl the Rest once it is saved' : null,
      fn: () => crawlRest(c),
    });
  }
  if (K.resumable(c)) {
    const R = window.ZeltoResumeOpts;
    items.push({
      l: 'Resume With Changes…',
      off: saving ? 'Saving what it fetched: Resume once it is saved' : null,
      fn: () =>
          (R && typeof R.open === 'function' ?
               R.open(c.run) :
               K.toast(
                   'Not available yet: resume options come with a later version of Zelto.', 5000)),
    });
  }
  items.push({
    l: 'Run the Checks Again',
    off: runningNow ? 'The crawl is running: stop it first' :
        busy        ? 'Available when the current job ends' :
                      null,
    fn: () => call('recheckCrawl', c.run),
  });
  const share = window.ZeltoShare;
  items.push({
    l: 'Share as a Zelto File…',
    off: runningNow ? 'The crawl is running: share it when it ends' : null,
    fn: () =>
        (share && typeof share.open === 'function' ?
             share.open(c.run) :
             K.toast(
                 'Not available yet: sharing crawls comes with a later version of Zelto.', 5000)),
  });
  items.push({
    l: 'Delete…',
    danger: true,
    off: runningNow ? 'The crawl is running: stop it first' : null,
    fn: () => deleteCrawl(c.run, redraw),
  });
  K.menu(anchor, `Crawl of ${K.crawlDate(c)}`, items, ev);
}

// Wires a crawl table: ticks, opening a row, its buttons and menus.
function wireCrawlRows(container, list, redraw) {
  if (!container) return;
  const byRun = new Map(list.map((c) => [c.run, c]));
  const rowOf = (el) => {
    const tr = el.closest('tr[data-run]');
    return tr ? byRun.get(tr.getAttribute('data-run')) : null;
  };
  container.querySelectorAll('tr[data-run]').forEach((tr) => {
    if (tr.__pwired) return;
    tr.__pwired = true;
    tr.addEventListener('click', (ev) => {
      const c = rowOf(tr);
      if (!c) return;
      const pick = ev.target.closest('[data-pick]');
      if (pick) {
        if (pick.checked)
          selection.add(c.run);
        else
          selection.delete(c.run);
        redraw();
        return;
      }
      const act = ev.target.closest('[data-pact]');
      const what = act ? act.getAttribute('data-pact') : 'row';
      if (what === 'menu') {
        crawlMenu(c, act, null, redraw);
      } else if (what === 'resume') {
        call('resumeCrawl', c.run, {focus: true});
      } else if (what === 'urls') {
        openOverview(c.run, 'urls');
      } else if (what === 'flags') {
        openOverview(c.run, 'issues');
      } else if (!ev.target.closest('button, input, a')) {
        openOverview(c.run);
      } else if (what === 'open') {
        openOverview(c.run);
      }
    });
    tr.addEventListener('keydown', (ev) => {
      if ((ev.key === 'Enter' || ev.key === ' ') && ev.target === tr) {
        ev.preventDefault();
        const c = rowOf(tr);
        if (c) openOverview(c.run);
      }
    });
    tr.addEventListener('contextmenu', (ev) => {
      const c = rowOf(tr);
      if (!c) return;
      ev.preventDefault();
      crawlMenu(c, tr, ev, redraw);
    });
  });
  container.querySelectorAll('[data-pbar]').forEach((b) => {
    if (b.__pwired) return;
    b.__pwired = true;
    b.addEventListener('click', () => {
      const what = b.getAttribute('data-pbar');
      if (what === 'older') olderStopped(list).forEach((c) => selection.add(c.run));
      if (what === 'clear') selection.clear();
      if (what === 'delete') {
        deleteSelected(list, redraw);
        return;
      }
      redraw();
    });
  });
}

function olderStopped(list) {
  const newest = list.slice().sort((a, b) => b.started_at - a.started_at)[0];
  return list.filter(
      (c) => c !== newest && STOPPED_STATES.includes(c.state) && !c.saving && !running(c));
}

// The selection bar's markup for a crawl list.
function pickBar(list) {
  if (list.length < 2) return '';
  const older = olderStopped(list);
  const picked = list.filter((c) => selection.has(c.run)).length;
  return (older.length ?
              `<button type="button" class="btn" data-pbar="older">Select Older Stopped and Interrupted (${
                  K.esc(K.n(older.length))})</button>` :
              '') +
      (picked ? '<button type="button" class="btn" data-pbar="clear">Clear Selection</button>' :
                '') +
      (picked ?
           `<button type="button" class="btn kdanger" data-pbar="delete">Delete Selected (${
               K.esc(K.n(picked))})…</button>` :
           '<button type="button" class="btn" data-pbar="delete" disabled>Delete Selected…</button>');
}

// ---- Deleting crawls ------------------------------------------------------------------

async function afterDelete(gone, wasOpen, redraw) {
  for (const run of gone) selection.delete(run);
  for (const site of App.sites || [])
    site.crawls = (site.crawls || []).filter((c) => !gone.includes(c.run));
  App.sites = (App.sites || []).filter((s) => (s.crawls || []).length);
  forget();
  call('drawNav');
  await call('loadSites');
  if (wasOpen) {
    const host = wasOpen;
    const left = crawlsOf(host).sort((a, b) => b.started_at - a.started_at)[0];
    if (left) {
      await window.loadCrawl(left.run);
      if (window.ZeltoShell)
        window.ZeltoShell.go(App.section === 'history' ? 'history' : 'property');
      return;
    }
    App.run = null;
    App.data = null;
    if (window.ZeltoShell) window.ZeltoShell.go('home');
    return;
  }
  if (redraw) redraw();
}

// Command+Backspace (Ctrl+Backspace where Ctrl stands for it) asks to
// delete the ticked crawls, else the crawl whose row has the focus.
function onDeleteKey(ev) {
  if (ev.key !== 'Backspace' || !ev.metaKey || ev.altKey || ev.shiftKey) return;
  if (App.section !== 'property' || doc().querySelector('.kdlg')) return;
  const t = ev.target;
  if (t && (t.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(t.tagName))) return;
  const bar = doc().querySelector('[data-card="pc-crawls"] [data-pbar="delete"]:not([disabled])');
  const row = t && t.closest ? t.closest('[data-card="pc-crawls"] tr[data-run]') : null;
  if (!bar && !row) return;
  ev.preventDefault();
  if (bar)
    bar.click();
  else
    deleteCrawl(row.getAttribute('data-run'), draw);
}

async function deleteCrawl(run, redraw) {
  const c = (typeof window.crawlMeta === 'function' && window.crawlMeta(run)) || null;
  if (!c) return;
  if (crawlsOf(c.host).length === 1) {
    await sites().deleteProperty(c.host);
    return;
  }
  const date = K.crawlDate(c);
  const sure = await window.engine.confirm(
      `Move the crawl of ${date} to the Trash? Put Back in the Trash restores it.`, 'Delete');
  if (!sure) return;
  try {
    await sites().deleteRun(run);
  } catch (e) {
    K.toast(K.lastLine(e && e.message ? e.message : e), ERROR_TOAST_MS);
    return;
  }
  K.toast(`The crawl of ${date} is in the Trash.`, DELETE_TOAST_MS);
  await afterDelete([run], App.run === run ? c.host : null, redraw);
}

async function deleteSelected(list, redraw) {
  const picked = list.filter((c) => selection.has(c.run) && !running(c));
  if (!picked.length) return;
  const host = bare(picked[0].host);
  if (picked.length === list.length) {
    if (await sites().deleteProperty(host)) selection.clear();
    return;
  }
  const sure = await window.engine.confirm(
      `Move ${K.count(picked.length, 'crawl')} of ${
          host} to the Trash? Put Back in the Trash restores each one.`,
      'Delete');
  if (!sure) return;
  doc().querySelectorAll('[data-pbar="delete"]').forEach((b) => {
    b.disabled = true;
    K.fill(
        b, K.el('span', {class: 'kspin', 'aria-hidden': 'true'}),
        ` Moving ${K.count(picked.length, 'crawl')} to the Trash…`);
  });
  const gone = [];
  const failed = [];
  for (const c of picked) {
    try {
      await sites().deleteRun(c.run);
      gone.push(c.run);
    } catch (e) {
      failed.push(`${K.crawlDate(c)}: ${K.lastLine(e && e.message ? e.message : e)}`);
    }
  }
  let text = `${K.count(gone.length, 'crawl')} in the Trash.`;
  if (failed.length) text += ` Not deleted: ${failed.join('; ')}`;
  K.toast(text, failed.length ? DELETE_FAILED_TOAST_MS : DELETE_TOAST_MS);
  await afterDelete(gone, gone.includes(App.run) ? host : null, redraw);
}

// ---- Head -----------------------------------------------------------------------------

function headActions(host, m, latest, live) {
  const S = sites();
  const acts = [];
  const set = K.el(
      'button', {
        type: 'button',
        class: 'btn',
        id: 'pp-set',
        title: `Color, portfolio, code, crawl settings and schedules of ${host}`,
      },
      K.el('span', {
        class: 'ppdot',
        'aria-hidden': 'true',
        style: typeof S.propColor === 'function' ? `background:${S.propColor(host)}` : null
      }),
      'Property Settings');
  set.addEventListener('click', () => settingsMenu(host, set));
  acts.push(set, info('btnPropSettings'));
  const blocked = m && m.state === 'blocked';
  const audit = btn('Run a Full Audit…', {
    id: 'pp-audit',
    disabled: blocked,
    title: blocked ?
        'The crawl was blocked: re-crawl with Chrome or another user agent first' :
        'Everything: the crawl, the connected data, Core Web Vitals, the competitors, the Action Plan, the analysis and the PDF',
    on: {click: () => askAudit(host)},
  });
  acts.push(audit, info('btnAudit'));
  acts.push(crawlButton(host, latest, live));
  const more = K.el(
      'button', {
        type: 'button',
        class: 'kmore',
        'aria-haspopup': 'menu',
        'aria-label': `More for ${host}`,
        title: `More for ${host}`,
      },
      K.el('span', {translate: 'no', 'aria-hidden': 'true'}, '⋯'));
  more.addEventListener('click', () => K.menu(more, host, [
    {l: 'Share a Link…', fn: () => notYetToast('Share links')},
    {l: 'Share This Property as a Zelto File…', fn: () => notYetToast('Sharing a property')},
    {l: 'Delete Property…', danger: true, fn: () => S.deleteProperty(host)},
  ]));
  acts.push(more);
  return acts;
}

// The crawl wizard for a site with preset choices, else New Crawl.
function openWizard(address, preset) {
  const W = window.ZeltoWizard;
  if (W && typeof W.open === 'function' && !App.busy)
    W.open(Object.assign({host: address}, preset || {}));
  else
    call('newCrawl', address);
}

// Fetching the rest of a sample, where the crawl controls offer it.
function crawlRest(c) {
  if (typeof window.crawlRest === 'function')
    window.crawlRest(c.run);
  else
    notYetToast('Crawling the rest of a sample');
}

function notYetToast(what) {
  K.toast(`Not available yet: ${what} comes with a later version of Zelto.`, 5000);
}

function askAudit(host) {
  const A = window.ZeltoAudit;
  if (A && typeof A.ask === 'function')
    A.ask(host);
  else
    notYetToast('The full audit');
}

function settingsMenu(host, anchor) {
  const S = sites();
  const folder = S.orgOf(host);
  K.menu(anchor, 'Property Settings', [
    {
      l: 'Color…',
      d: 'In the list, on its dashboard and in its charts',
      fn: () =>
          (typeof S.colorDialog === 'function' ? S.colorDialog(host, draw) :
                                                 notYetToast('Property colors')),
    },
    {
      l: folder ? `Portfolio: ${folder.name}…` : 'Portfolio: None…',
      d: 'The portfolio it is listed in',
      fn: () =>
          (typeof S.assignDialog === 'function' ? S.assignDialog(host, draw) :
                                                  notYetToast('The portfolio dialog')),
    },
    {
      l: 'Property Code…',
      d: 'Its tickets start with it',
      fn: () =>
          (typeof S.codeDialog === 'function' ? S.codeDialog(host, draw) :
                                                notYetToast('Property codes')),
    },
    'sep',
    {
      l: 'Crawl Settings…',
      d: 'Its own speed, limits, URL rules and rendering; the rest follows the defaults',
      fn: () => {
        const St = window.ZeltoSettings;
        if (St && typeof St.open === 'function')
          St.open('Crawl', host);
        else
          notYetToast('Crawl settings');
      },
    },
    {
      l: 'Schedules…',
      d: 'Crawls, snapshots and archives that run on their own',
      fn: () => {
        const card = doc().querySelector('[data-card="pc-sch"]');
        if (card) card.scrollIntoView({behavior: 'smooth', block: 'start'});
      },
    },
  ]);
}

function crawlButton(host, latest, live) {
  const recrawl = () => call('newCrawl', latest && latest.start ? latest.start : host);
  if (!live && latest && !latest.saving && (K.resumable(latest) || K.sampleRest(latest))) {
    const resumable = K.resumable(latest);
    const main =
        btn(resumable ? K.resumeLabel(latest) : 'Crawl the Rest', {
          id: 'pp-crawl',
          title: resumable ?
              (K.pastLimit(latest) ?
                   `The crawl of ${K.crawlDate(latest)} stopped at its URL limit with ${
                       K.n(latest.left)} URLs left: raise the limit and it goes on` :
                   `Goes on with the crawl of ${K.crawlDate(latest)} where it stopped`) :
                   K.sampleRestSay(latest),
          on: {
            click: () =>
                (resumable ? call('resumeCrawl', latest.run, {focus: true}) : crawlRest(latest))
          },
        },
            'go');
    const arrow = K.el(
        'button', {
          type: 'button',
          class: 'btn go',
          id: 'pp-crawlmore',
          'aria-haspopup': 'menu',
          'aria-label': 'Other Ways to Crawl',
          title: 'Other Ways to Crawl',
        },
        markup(K.chevron('down')));
    arrow.addEventListener('click', () => K.menu(arrow, 'Other Ways to Crawl', [
      resumable ? {
        l: K.resumeLabel(latest),
        d: K.pastLimit(latest) ? 'Raises the URL limit and goes on where it stopped' :
                                 'Goes on where it stopped, with the same settings',
        fn: () => call('resumeCrawl', latest.run, {focus: true}),
      } :
                  {
                    l: 'Crawl the Rest',
                    d: 'Fetches what this sample left out, in the same crawl',
                    fn: () => crawlRest(latest),
                  },
      resumable ? {
        l: 'Resume With Changes…',
        d: 'Other speed, limits or URL rules for the rest of this crawl',
        fn: () => {
          const R = window.ZeltoResumeOpts;
          if (R && typeof R.open === 'function')
            R.open(latest.run);
          else
            notYetToast('Resume options');
        },
      } :
                  null,
      {
        l: 'Re-Crawl…',
        d: 'A new crawl from the start; this one stays in Historical Data',
        fn: recrawl
      },
    ]));
    return K.el('span', {class: 'ksplit'}, main, arrow, info(resumable ? 'btnResume' : 'btnRest'));
  }
  return K.el(
      'span', {}, btn('Re-Crawl…', {
        id: 'pp-recrawl',
        title: latest ? `A new crawl of ${host} with its crawl settings; the crawl of ${
                            K.crawlDate(latest)} stays in Historical Data` :
                        `A new crawl of ${host}`,
        on: {click: recrawl},
      }),
      info('btnRecrawl'));
}

// The property code as a large chip, when the property has one.
function codeChip(host) {
  const S = sites();
  return typeof S.codeChip === 'function' ? S.codeChip(host, draw, {large: true, id: 'pp-code'}) :
                                            '';
}

function head(host, m, latest, live) {
  const tag = live ? K.tag(K.liveState(live), 'live') : latest ? K.crawlTag(latest) : '';
  return K.el(
      'div', {class: 'khead pphead'},
      K.el(
          'div', {class: 'khead-t'},
          K.el('h1', {}, sites().favicon(host), ' ', host, ' ', codeChip(host), ' ', markup(tag)),
          K.el(
              'p', {},
              'Everything Zelto keeps for this site: its crawls, connected data, competitors, analysis and plan. Overview covers one crawl.')),
      K.el('div', {class: 'khead-a'}, headActions(host, m, latest, live)));
}

// ---- Banners and strip ------------------------------------------------------------------

function stateBanner(m, latest) {
  const out = [];
  const status = typeof window.crawlStatus === 'function' ? window.crawlStatus(App.data, m) : null;
  if (status && status.code !== 'access') {
    const acts = [];
    if (K.resumable(m) && latest && m.run !== latest.run)
      acts.push(btn(
          K.resumeLabel(m), {on: {click: () => call('resumeCrawl', m.run, {focus: true})}}, 'go'));
    else if (status.code === 'blocked')
      acts.push(btn('Re-Crawl With Chrome…', {
        id: 'pp-chrome',
        on: {click: () => openWizard(m.start || m.host, {chrome: true, speed: 1})},
      }));
    else if (status.code === 'norun' && typeof window.crawlActions === 'function')
      acts.push(window.crawlActions(status, true));
    out.push(K.el(
        'div', {class: ['kbanner', status.tone], role: 'status'},
        K.el(
            'div', {class: 'kbanner-t'}, K.el('b', {}, status.title || ''), ' ',
            K.el('span', {}, status.line || '')),
        acts.length ? K.el('div', {class: 'kbanner-a'}, acts) : null));
  }
  if (latest && m.run !== latest.run) {
    out.push(K.el(
        'div', {class: 'kbanner', role: 'status'},
        K.el(
            'div', {class: 'kbanner-t'}, K.el('b', {}, `This is the crawl of ${K.crawlDate(m)}.`),
            ' ', K.el('span', {}, `The latest crawl is ${K.crawlDate(latest)}.`)),
        K.el('div', {class: 'kbanner-a'}, btn('Open Latest Crawl', {
               on: {
                 click: async () => {
                   await window.loadCrawl(latest.run);
                   draw();
                 }
               }
             }))));
  }
  return out;
}

// The kit's strip as a node. A cell that opens a view is a button, which
// cannot hold the tip's own button: such cells go without the mark.
function stripOf(items) {
  return markup(K.strip(items.map((it) => (it.go ? Object.assign({}, it, {info: null}) : it))))
      .firstElementChild;
}

function issues() { return Array.isArray(App.issues) ? App.issues : []; }

function stripItems(m, latest, live) {
  if (live) {
    const why = K.notRun(m || {state: 'running'}) || 'The checks run when the crawl ends';
    return [
      {v: live.fetched || 0, l: 'URLs Fetched (Crawling Now)', info: 'prUrls'},
      {v: 'After the Crawl', l: 'Must Fix Checks', info: 'prMustFix', title: why},
      {v: 'After the Crawl', l: 'Review Checks', info: 'prReview', title: why},
    ];
  }
  const urls = m.urls !== undefined && m.urls !== null ?
      Number(m.urls) :
      ((App.data && App.data.pages) || []).length;
  const isLatest = latest && latest.run === m.run;
  const items = [{
    v: urls,
    l: `${urls === 1 ? 'URL' : 'URLs'} (${isLatest ? 'Latest Crawl' : 'This Crawl'})`,
    info: 'prUrls',
    go: urls > 0 ? 'urls' : null,
  }];
  const why = K.notRun(m);
  if (why) {
    items.push({v: 'Not Run', l: 'Must Fix Checks', info: 'prMustFix', title: why});
    items.push({v: 'Not Run', l: 'Review Checks', info: 'prReview', title: why});
  } else {
    const fix = issues().filter((c) => c.count > 0 && c.type === 'Fix').length;
    const rev = issues().filter((c) => c.count > 0 && c.type !== 'Fix').length;
    items.push({
      v: fix,
      l: 'Must Fix Checks',
      tone: fix ? 'bad' : 'ok',
      info: 'prMustFix',
      go: fix ? 'issues' : null
    });
    items.push({
      v: rev,
      l: 'Review Checks',
      tone: rev ? 'warn' : 'ok',
      info: 'prReview',
      go: rev ? 'issues' : null
    });
  }
  const diff = App.diff;
  if (diff && diff.comparable !== false && Array.isArray(diff.new)) {
    const prev = typeof window.crawlMeta === 'function' && App.prevRun ?
        window.crawlMeta(App.prevRun) :
        null;
    const vs = prev ? `vs. ${K.crawlDate(prev)}` : 'vs. Previous Crawl';
    const n = diff.new.length;
    const fixed = Array.isArray(diff.fixed) ? diff.fixed.length : Number(diff.fixed) || 0;
    items.push({
      v: n,
      l: `${n === 1 ? 'Check' : 'Checks'} Newly Flagged ${vs}`,
      tone: n ? 'bad' : '',
      info: 'prNewChecks',
      go: 'compare'
    });
    items.push({
      v: fixed,
      l: `${fixed === 1 ? 'Check' : 'Checks'} Resolved ${vs}`,
      tone: fixed ? 'ok' : '',
      info: 'prResolved',
      go: 'compare'
    });
  }
  return items;
}

// ---- Cards --------------------------------------------------------------------------------

function card(id, title, opts, ...content) {
  const o = opts || {};
  return K.el(
      'section', {class: ['cbox', 'pcard', o.wide ? 'ppwide' : ''], 'data-card': id},
      K.el(
          'div', {class: 'pcard-h'}, K.el('h3', {}, o.logo ? sites().favicon(o.logo) : null, title),
          o.info ? info(o.info) : null,
          o.link ? K.el(
                       'button', {type: 'button', class: 'klink', 'data-go': o.link.go},
                       `${o.link.label} ›`) :
                   null),
      K.el('div', {class: 'pcard-b'}, content));
}

function notYetCard(id, title, answer, opts) {
  return card(id, title, opts, K.notYetState(answer.notYet));
}

function failedLine(answer) { return K.el('p', {class: 'knone'}, `Not read: ${answer.failed}`); }

function crawlsCard(host, m, latest) {
  const list = crawlsOf(host);
  const o = {
    id: 'pp-crawls',
    rows: list,
    cols: crawlCols(latest, [], [], list),
    sort: {k: 'date', dir: -1},
    attrs: (c) => ({
      'data-run': c.run,
      class: c.run === m.run ? 'kcur' : null,
      tabindex: '0',
    }),
    bar: pickBar(list),
    count: ['crawl', 'crawls'],
  };
  return card(
      'pc-crawls', 'Crawls',
      {info: 'hiCrawls', link: {go: 'history', label: 'Historical Data'}, wide: true},
      markup(K.table(o)));
}

function monthsCount(answer) {
  return answer && answer.value && Array.isArray(answer.value.months) ? answer.value.months.length :
                                                                        null;
}

// A row of the Historical Data card: its label and tip, and its value as
// the button that opens the history view at that part.
function histRow(label, tip, part, value, id) {
  return K.el(
      'div', {class: 'pphist', 'data-part': part, id: id || null},
      K.el('span', {}, label, info(tip)),
      K.el(
          'button', {
            type: 'button',
            class: 'klink',
            'aria-label': `${label}: open in Historical Data`,
            on: {click: () => openHistory(part)},
          },
          K.el('b', {}, value)));
}

function openHistory(part) {
  const H = window.ZeltoHistory;
  if (H && typeof H.open === 'function')
    H.open(part);
  else if (window.ZeltoShell)
    window.ZeltoShell.go('history');
}

function answerValue(answer, count) {
  if (answer.notYet) return 'Not Available Yet';
  if (answer.failed) return 'Not Read';
  return K.n(count === null ? 0 : count);
}

function historyCard(host, pc) {
  const cwvCount = pc.cwv.value ? (pc.cwv.value.snapshots || []).length : null;
  const H = window.ZeltoHistory;
  const histYet = !(H && typeof H.changes === 'function');
  return card(
      'pc-hist', 'Historical Data',
      {info: 'historical', link: {go: 'history', label: 'Historical Data'}},
      K.el(
          'div', {class: 'pphists'},
          histRow('Stored Crawls', 'hiCrawls', 'hc-crawls', K.n(crawlsOf(host).length)),
          histRow(
              'Google Search Console Months Archived', 'hiGsc', 'hc-gsc',
              answerValue(pc.gsc, monthsCount(pc.gsc))),
          histRow(
              'Google Analytics Months Archived', 'hiGa4', 'hc-ga4',
              answerValue(pc.ga4, monthsCount(pc.ga4))),
          histRow('Core Web Vitals Snapshots', 'hiCwv', 'hc-cwv', answerValue(pc.cwv, cwvCount)),
          histRow(
              'robots.txt Versions', 'hiRobots', 'hc-rob',
              histYet ? 'Not Available Yet' : 'Reading…', 'pp-rob'),
          histRow(
              'Changes Across Crawls', 'hiChanges', 'hc-chg',
              histYet ? 'Not Available Yet' : 'Reading…', 'pp-chg')));
}

function gscCard(host, pc) {
  const opts = {info: 'gsc', link: {go: 'searchconsole', label: 'Open'}};
  if (pc.gsc.notYet) return notYetCard('pc-gsc', 'Google Search Console', pc.gsc, opts);
  if (pc.conn.notYet) return notYetCard('pc-gsc', 'Google Search Console', pc.conn, opts);
  const conn = pc.conn.value || {};
  const siteConn = (conn.sites || {})[host] || (conn.sites || {})[`www.${host}`] || {};
  const signedIn = !!(conn.google && conn.google.connected);
  const parts = [];
  if (!siteConn.gsc && !signedIn) {
    parts.push(markup(K.tag('Not Connected', 'off')));
    parts.push(K.el(
        'p', {},
        'Clicks, impressions and queries per URL, read-only. Connected, every crawl shows clicks beside its flags and Zelto archives each month past Google’s 16.'));
    parts.push(btn('Connect…', {id: 'pp-conn', on: {click: () => connect(host)}}));
    return card('pc-gsc', 'Google Search Console', opts, parts);
  }
  if (!siteConn.gsc) {
    parts.push(markup(K.tag('Partial', 'warn')));
    parts.push(K.el(
        'p', {}, `Signed in to Google. Choose the Google Search Console property of ${host}.`));
    parts.push(btn('Choose Property…', {on: {click: () => connect(host)}}));
    return card('pc-gsc', 'Google Search Console', opts, parts);
  }
  parts.push(markup(K.tag('Connected', 'live')));
  const pages = ((App.data && App.data.pages) || []).filter((p) => Number(p.clicks) > 0);
  const months = pc.gsc.value && Array.isArray(pc.gsc.value.months) ? pc.gsc.value.months : [];
  if (pages.length) {
    const clicks = pages.reduce((n, p) => n + Number(p.clicks || 0), 0);
    const impr = (App.data.pages || []).reduce((n, p) => n + Number(p.impressions || 0), 0);
    const flagged =
        pages.filter((p) => Number(p.flags) > 0).reduce((n, p) => n + Number(p.clicks || 0), 0);
    parts.push(stripOf([
      {v: clicks, l: 'Clicks', info: 'prGscClicks'},
      {v: impr, l: 'Impressions', info: 'prGscImpr'},
      {
        v: flagged,
        l: 'Clicks on Flagged URLs',
        tone: flagged ? 'warn' : '',
        info: 'prGscFlagged',
        go: flagged ? 'issues' : null
      },
    ]));
    const top = pages.slice().sort((a, b) => b.clicks - a.clicks).slice(0, TOP_URLS);
    parts.push(K.el(
        'div', {class: 'pptop'},
        K.el(
            'div', {class: 'pptop-h'}, K.el('b', {}, 'Top URLs by Clicks'),
            K.el('b', {}, 'Clicks')),
        top.map(
            (p) => K.el(
                'div', {class: 'pptop-r'}, K.el('span', {}, p.url),
                K.el('span', {}, K.n(p.clicks))))));
  } else if (months.length) {
    const done = months.filter((x) => x.complete !== false);
    const mo = done.length ? done[done.length - 1] : months[months.length - 1];
    parts.push(stripOf([
      {v: Number(mo.clicks) || 0, l: 'Clicks', info: 'gscMonClicks'},
      {v: Number(mo.impressions) || 0, l: 'Impressions', info: 'gscMonImpr'},
      {v: Number(mo.pages) || 0, l: 'URLs', info: 'gscMonUrls'},
    ]));
    parts.push(K.el(
        'p', {},
        `Archived month ${
            mo.month}. This crawl holds no Google Search Console data: Re-Crawl pulls it.`));
  } else {
    parts.push(K.el(
        'p', {},
        'No data in this crawl yet. Re-Crawl pulls it; Archive Now keeps every month from 16 months back.'));
  }
  if (months.length) parts.push(K.el('p', {}, `${K.count(months.length, 'month')} archived.`));
  const chart = monthChart(months);
  if (chart) parts.push(chart);
  parts.push(
      btn('Archive Now', {id: 'pp-gsc', on: {click: (ev) => archive(ev.currentTarget, host)}}));
  return card('pc-gsc', 'Google Search Console', opts, parts);
}

// The bars of the last 16 archived months, or null with 2 or fewer months
// that have clicks.
function monthBars(months) {
  const last = (months || []).slice(-CHART_MONTHS);
  if (last.filter((m) => Number(m.clicks) > 0).length <= 2) return null;
  const top = Math.max(...last.map((m) => Number(m.clicks) || 0));
  return last.map((m) => ({
                    month: m.month,
                    height: Math.max(3, Math.round(((Number(m.clicks) || 0) / top) * 100)),
                    partial: m.complete === false,
                    tip: `${m.month}: ${K.n(m.clicks)} clicks, ${K.n(m.impressions)} impressions${
                        m.complete === false ? ' (month not complete)' : ''}`,
                  }));
}

function monthChart(months) {
  const bars = monthBars(months);
  if (!bars) return null;
  return K.el(
      'figure', {class: 'ppchart'},
      K.el('figcaption', {}, 'Clicks per Month', info('gscMonClicks')),
      K.el('div', {class: 'ppbars'}, bars.map((b) => K.el('span', {
        class: ['ppbar', b.partial ? 'part' : ''],
        title: b.tip,
        style: `height:${b.height}%`,
      }))),
      K.el(
          'div', {class: 'ppbars-x'}, K.el('span', {}, bars[0].month),
          K.el('span', {}, bars[bars.length - 1].month)));
}

function connect(host) {
  const C = window.ZeltoConnections;
  if (C && typeof C.open === 'function')
    C.open({
      label: 'Property',
      host,
      back: () => {
        forget();
        draw();
      }
    });
  else
    notYetToast('The connections panel');
}

async function archive(button, host) {
  const label = button.textContent;
  button.disabled = true;
  button.textContent = 'Archiving Google Search Console…';
  try {
    await window.engine.store('gscarchive', 'pull', host);
  } catch (e) {
    const n = window.engine.notYet(e);
    K.toast(n ? `Not available yet: ${notYetLine(n)}` : K.lastLine(e), ERROR_TOAST_MS);
    button.disabled = false;
    button.textContent = label;
    return;
  }
  K.toast('Google Search Console Archived');
  forget();
  draw();
}

function cwvCard(host, pc) {
  const opts = {info: 'crux', link: {go: 'performance', label: 'Performance'}};
  if (pc.cwv.notYet) return notYetCard('pc-cwv', 'Core Web Vitals', pc.cwv, opts);
  const answer = pc.cwv.value || {};
  const readings = cwvReadings(answer);
  const shown = shownReading(readings);
  const parts = [];
  if (shown) {
    parts.push(K.el('div', {class: 'pptiles'}, CWV_METRICS.map(([f, label, , , , tip]) => {
      const v = shown.metrics[f];
      const r = rate(f, v);
      return K.el(
          'div', {class: ['pptile', r]}, K.el('b', {}, showValue(f, v)),
          K.el('span', {}, label, info(tip)), K.el('small', {}, r ? RATINGS[r] : ''));
    })));
    if (!hasData(shown))
      parts.push(K.el(
          'p', {},
          'Google publishes field data only for sites with enough Chrome users; too few visited in those 28 days.'));
    parts.push(K.el(
        'p', {},
        `Mobile, 28 days of Chrome field data ending ${K.day(shown.at)}, from ${
            shown.snapshot ? 'a Core Web Vitals snapshot' : 'the crawl\'s Lighthouse step'}.`));
    const after = readings.filter((r) => r.at > shown.at && !hasData(r));
    if (after.length)
      parts.push(K.el(
          'p', {},
          `No field data since ${
              K.day(after[0].at)}: Google publishes it only for sites with enough Chrome users.`));
    const grid = trendGrid(readings.slice(-TREND_READINGS));
    if (grid) parts.push(grid);
  } else if (answer.key) {
    parts.push(markup(K.tag('Connected', 'live')));
    parts.push(K.el(
        'p', {},
        'No snapshot yet. A check reads the Chrome UX Report for the origin, the most linked URLs of each page group and the 10 most linked URLs, without a crawl.'));
  } else {
    parts.push(markup(K.tag('Not Connected', 'off')));
    parts.push(K.el(
        'p', {},
        'Field data from real Chrome users. Add a Chrome UX Report key to check this property, now or on a schedule, without a crawl.'));
  }
  if (answer.key)
    parts.push(
        btn('Run Snapshot', {id: 'pp-cwv', on: {click: (ev) => snapshot(ev.currentTarget, host)}}));
  else
    parts.push(btn('Connect…', {id: 'pp-conn2', on: {click: () => connect(host)}}));
  return card('pc-cwv', 'Core Web Vitals', opts, parts);
}

// Column heads of the trend grid: the day, and the time when two readings
// share a day.
function trendHeads(readings) {
  const days = readings.map((r) => K.day(r.at));
  return readings.map(
      (r, i) =>
          (days.filter((d) => d === days[i]).length > 1 ? `${days[i]} ${K.time(r.at)}` : days[i]));
}

function trendGrid(readings) {
  if (readings.length < 2) return null;
  const all = readings.every((r) => r.snapshot);
  const noun = all ? ['snapshot', 'snapshots'] : ['reading', 'readings'];
  const heads = trendHeads(readings);
  return K.el(
      'table', {class: 'pptrend'},
      K.el('caption', {}, `Last ${K.count(readings.length, noun[0], noun[1])}, mobile`),
      K.el(
          'thead', {},
          K.el(
              'tr', {}, K.el('th', {scope: 'col'}, 'Metric'),
              heads.map((h) => K.el('th', {scope: 'col'}, h)))),
      K.el(
          'tbody', {},
          CWV_METRICS.map(
              ([f, label]) =>
                  K.el('tr', {}, K.el('th', {scope: 'row'}, label), readings.map((r, i) => {
                    const v = r.metrics[f];
                    const cls = rate(f, v) || 'none';
                    return K.el('td', {}, K.el('span', {
                      class: ['ppdotc', cls],
                      role: 'img',
                      'aria-label':
                          `${label}, ${heads[i]}: ${cls === 'none' ? 'no data' : showValue(f, v)}`,
                      title:
                          `${label}, ${heads[i]}: ${cls === 'none' ? 'no data' : showValue(f, v)}`,
                    }));
                  })))));
}

async function snapshot(button, host) {
  const label = button.textContent;
  button.disabled = true;
  button.textContent = 'Reading the Chrome UX Report…';
  try {
    await window.engine.store('cwv', 'check', host);
  } catch (e) {
    const n = window.engine.notYet(e);
    K.toast(n ? `Not available yet: ${notYetLine(n)}` : K.lastLine(e), ERROR_TOAST_MS);
    button.disabled = false;
    button.textContent = label;
    return;
  }
  K.toast('Core Web Vitals Snapshot Saved');
  forget();
  draw();
}

function topicCard(id, title, view, line, tip) {
  const Sh = window.ZeltoShell;
  const m = meta();
  const why = K.notRun(m);
  let items;
  if (why) {
    items = [
      {v: 'Not Run', l: 'Must Fix Checks', title: why},
      {v: 'Not Run', l: 'Review Checks', title: why},
    ];
  } else {
    const stats = Sh && typeof Sh.topicStats === 'function' ? Sh.topicStats()[view] || {} : {};
    items = [
      {v: stats.fix || 0, l: 'Must Fix Checks', tone: stats.fix ? 'bad' : 'ok', go: view},
      {v: stats.rev || 0, l: 'Review Checks', tone: stats.rev ? 'warn' : 'ok', go: view},
      {v: stats.all || 0, l: 'All Checks', info: 'prCatChecks', go: view},
    ];
  }
  return card(
      id, title, {info: tip, link: {go: view, label: title}}, stripOf(items), K.el('p', {}, line));
}

function planCard(pc) {
  const opts = {info: 'actionplan', link: {go: 'plan', label: 'Action Plan'}};
  if (pc.plan.notYet) return notYetCard('pc-plan', 'Action Plan', pc.plan, opts);
  if (pc.plan.failed) return card('pc-plan', 'Action Plan', opts, failedLine(pc.plan));
  const items = (pc.plan.value && pc.plan.value.items) || [];
  if (!items.length)
    return card(
        'pc-plan', 'Action Plan', opts,
        K.el('p', {}, 'No action plan yet. Prioritized from the crawl, edited by you.'),
        K.el('button', {type: 'button', class: 'btn', 'data-go': 'plan'}, 'Open Action Plan'));
  const todo = items.filter((i) => !i.done);
  const done = items.length - todo.length;
  return card(
      'pc-plan', 'Action Plan', opts, stripOf([
        {v: items.length, l: items.length === 1 ? 'Item' : 'Items', info: 'prPlanItems'},
        {v: todo.length, l: 'To Do', tone: todo.length ? 'warn' : 'ok', info: 'prPlanTodo'},
        {v: done, l: 'Done', tone: done ? 'ok' : '', info: 'prPlanDone'},
      ]),
      K.el(
          'ol', {class: 'ppplan'},
          todo.slice(0, PLAN_SHOWN).map((i) => K.el('li', {}, i.title || 'Untitled'))));
}

function competitorsCard(host) {
  const opts = {info: 'competitors', link: {go: 'competitors', label: 'Competitors'}};
  const list = sites().competitorsOf(host);
  if (!list.length)
    return card(
        'pc-comp', 'Competitors', opts,
        K.el(
            'p', {},
            `No competitors listed yet. Each one is crawled once and compared with ${
                host} side by side.`),
        K.el(
            'button', {type: 'button', class: 'btn', 'data-go': 'competitors'},
            'Add Competitors…'));
  const rows = list.slice(0, COMPETITORS_SHOWN).map((h) => {
    const latest = crawlsOf(h)[0];
    return K.el(
        'li', {}, sites().favicon(h), ' ', h, ' ',
        markup(
            latest ? K.tag(`Crawled ${K.day(latest.started_at)}`, 'live') :
                     K.tag('Not Crawled', 'off')));
  });
  return card(
      'pc-comp', 'Competitors', opts, K.el('ul', {class: 'ppcomps'}, rows),
      list.length > COMPETITORS_SHOWN ?
          K.el('p', {}, `and ${K.n(list.length - COMPETITORS_SHOWN)} more`) :
          null);
}

function analysisCard(pc) {
  const opts = {info: 'analysis', link: {go: 'analysis', label: 'Analysis'}};
  if (pc.an.notYet) return notYetCard('pc-an', 'Analysis', pc.an, opts);
  if (pc.an.failed) return card('pc-an', 'Analysis', opts, failedLine(pc.an));
  const list = (pc.an.value && pc.an.value.analyses) || [];
  if (!list.length)
    return card(
        'pc-an', 'Analysis', opts,
        K.el('p', {}, 'No analysis yet. A written review of this property, beyond the crawl data.'),
        K.el(
            'button', {type: 'button', class: 'btn', 'data-go': 'analysis'},
            'Request an Analysis…'));
  return card(
      'pc-an', 'Analysis', opts,
      K.el('p', {}, K.el('b', {}, list[0].title || 'Untitled'), ` · ${K.day(list[0].added)}`),
      list.length > 1 ? K.el('p', {}, `and ${K.n(list.length - 1)} earlier`) : null);
}

function schedulesCard(host, pc) {
  const opts = {info: 'schedules', link: {go: 'calendar', label: 'Schedule'}};
  if (pc.sch.notYet) return notYetCard('pc-sch', 'Schedules', pc.sch, opts);
  const list =
      ((pc.sch.value && pc.sch.value.schedules) || []).filter((s) => bare(s.host) === host);
  const Sc = window.ZeltoSchedule;
  const edit = (s) =>
      (Sc && typeof Sc.open === 'function' ? Sc.open(s, host) : notYetToast('The schedule editor'));
  const rows = list.map(
      (s) => K.el(
          'li', {},
          K.el(
              'span', {}, K.scheduleKind ? K.scheduleKind(s.kind || 'crawl') : s.kind || 'crawl',
              ' · ', K.every ? K.every(s) : '',
              s.on !== false && s.next ? ` · Next ${K.dt(s.next)}` : ''),
          markup(K.tag(s.on === false ? 'Disabled' : 'Active', s.on === false ? 'off' : 'live')),
          btn('Edit…', {on: {click: () => edit(s)}})));
  return card(
      'pc-sch', 'Schedules', opts,
      rows.length ?
          K.el('ul', {class: 'ppsch'}, rows) :
          K.el(
              'p', {},
              'No schedules yet. Crawls and Core Web Vitals snapshots can run on a schedule.'),
      btn('New Schedule…', {
        id: 'pp-sch',
        on: {click: () => edit({host, every: 'weekly', day: 0, time: '06:00', notify: true})}
      }));
}

function filesCard(pc) {
  if (pc.files.notYet) return notYetCard('pc-files', 'Files', pc.files, {wide: true});
  const F = window.ZeltoFiles;
  if (F && typeof F.card === 'function') return F.card(pc.files.value);
  return card(
      'pc-files', 'Files', {wide: true},
      K.notYetState({what: 'The list of a crawl\'s files', capability: 'the files view'}));
}

function routesCard(pc) {
  if (pc.routes.notYet) return notYetCard('pc-routes', 'Export Routes', pc.routes, {wide: true});
  const R = window.ZeltoRoutes;
  if (R && typeof R.card === 'function') return R.card(pc.routes.value);
  return card(
      'pc-routes', 'Export Routes', {wide: true},
      K.notYetState({what: 'Export routes', capability: 'the export module'}));
}

function clientCard() {
  const P = window.ZeltoPack;
  if (P && typeof P.card === 'function') return P.card();
  return card(
      'pc-client', 'For the Client', {wide: true},
      K.notYetState({what: 'The client pack', capability: 'the client pack builder'}));
}

// ---- Drawing -----------------------------------------------------------------------------

let timer = null;

function stopTimer() {
  clearInterval(timer);
  timer = null;
}

function startTimer(host) {
  if (timer) return;
  timer = setInterval(() => {
    const live = liveOfHost(host);
    if (App.section !== 'property' || !doc()) {
      stopTimer();
      return;
    }
    if (!live) {
      stopTimer();
      draw();
      return;
    }
    const first = doc().querySelector('#studio .ppstrip .k b');
    if (first) first.textContent = K.n(live.fetched || 0);
  }, LIVE_REFRESH_MS);
}

function screenOf(nodes) { return K.el('div', {class: 'ppscreen'}, nodes); }

function busyLine(text) { return markup(K.busy(text)); }

async function draw() {
  const studio = byId('studio');
  if (!studio) return;
  App.view = 'technical';
  const tabs = byId('tabs');
  if (tabs) tabs.hidden = true;
  const work = doc().querySelector('main.content .work');
  if (work) work.hidden = true;
  studio.hidden = false;
  studio.classList.add('one');
  const m = meta();
  if (!m) {
    K.fill(
        studio,
        K.el(
            'div', {class: 'kstate'}, K.el('h3', {}, 'No Property Open'),
            K.el('p', {}, 'Choose a property on Home to see everything Zelto keeps for it.')));
    return;
  }
  const host = bare(m.host);
  const list = crawlsOf(host).sort((a, b) => b.started_at - a.started_at);
  const latest = list[0] || null;
  const live = liveOfHost(host);
  const top = head(host, m, latest, live);
  if (!App.data) {
    K.fill(
        studio,
        screenOf([top, busyLine(`Reading the crawl of ${K.crawlDate(m)} from this computer`)]));
    wireHead(studio);
    return;
  }
  const key = `${host}|${m.run}`;
  if (!cache.has(key)) {
    K.fill(studio, screenOf([
             top,
             busyLine(`Reading Core Web Vitals, Google Search Console and the schedules of ${host}`)
           ]));
    wireHead(studio);
    const run = m.run;
    // A draw while the answers are out waits for the same answers.
    if (!gathering.has(key)) gathering.set(key, gatherAll(host));
    const got = await gathering.get(key);
    gathering.delete(key);
    if (!cache.has(key)) cache.set(key, got);
    if (App.section !== 'property' || App.run !== run) return;
  }
  const pc = cache.get(key);
  const nodes = [top];
  if (live) {
    nodes.push(
        card('pp-steps', 'Crawl Steps', {}, K.el('div', {id: 'pp-steps-body'}, liveSteps(live))));
  } else {
    nodes.push(...stateBanner(m, latest));
    const steps = endedSteps(m);
    if (steps) nodes.push(card('pp-steps', 'Crawl Steps', {}, steps));
  }
  const strip = stripOf(stripItems(m, latest, live));
  strip.classList.add('ppstrip');
  nodes.push(strip);
  nodes.push(K.el('div', {class: 'ppgrid'}, [
    clientCard(),
    filesCard(pc),
    crawlsCard(host, m, latest),
    historyCard(host, pc),
    gscCard(host, pc),
    cwvCard(host, pc),
    topicCard(
        'pc-ai', 'AI Search', 'ai', 'What AI crawlers may fetch and what they are served.',
        'aisearch'),
    topicCard(
        'pc-content', 'Content', 'content',
        'Titles, descriptions, headings, duplicates, reading level.'),
    planCard(pc),
    competitorsCard(host),
    analysisCard(pc),
    schedulesCard(host, pc),
    routesCard(pc),
  ]));
  K.fill(studio, screenOf(nodes));
  wireHead(studio);
  K.wireTable(studio, draw);
  wireCrawlRows(studio, list, draw);
  fillHistory(host, m.run);
  if (live) startTimer(host);
  call('drawStatus');
  call('setButtons');
}

// The ended steps of a crawl that recorded them, as the growth view draws
// them; null when it recorded none.
function endedSteps(m) {
  const G = window.ZeltoGrow;
  if (!m || !(m.steps || m.stages) || !G || typeof G.endedHtml !== 'function') return null;
  const list = G.endedHtml(m);
  if (!list) return null;
  return typeof list === 'string' ? markup(list) : list;
}

function liveSteps(live) {
  const G = window.ZeltoGrow;
  if (G && typeof G.stepsNode === 'function') return G.stepsNode(live);
  return K.el('p', {}, live.lastSaid || K.liveState(live));
}

function wireHead(studio) { K.wire(studio); }

async function fillHistory(host, run) {
  const H = window.ZeltoHistory;
  if (!H || typeof H.changes !== 'function') return;
  let answer = null;
  try {
    answer = await H.changes(host);
  } catch (e) {
    answer = null;
  }
  if (App.run !== run || App.section !== 'property') return;
  const rob = byId('pp-rob');
  const changes = byId('pp-chg');
  const robots = answer && answer.robots ? answer.robots.length : null;
  if (rob) rob.querySelector('b').textContent = robots === null ? 'Not Read' : K.n(robots);
  if (changes)
    changes.querySelector('b').textContent = answer ? K.n(answer.changes_total || 0) : 'Not Read';
}

if (window.ZeltoInfo) {
  for (const [key, tip] of Object.entries(TIPS))
    if (!window.ZeltoInfo[key]) window.ZeltoInfo[key] = tip;
}

if (doc()) doc().addEventListener('keydown', onDeleteKey);

// A schedule saved or deleted elsewhere: the view reads its answers again.
if (typeof window.addEventListener === 'function') {
  window.addEventListener('zelto-schedules', () => {
    forget();
    if (App.section === 'property' && doc()) draw();
  });
}

window.ZeltoProperty = {
  draw,
  forget,
  crawlCols,
  wireCrawlRows,
  deleteCrawl,
  pickBar,
  chg,
  htmlCol,
  tixCol,
  cwvReadings,
  shownReading,
  rate,
  showValue,
  trendHeads,
  monthBars,
  comparableBefore,
  stripItems,
};
})();
