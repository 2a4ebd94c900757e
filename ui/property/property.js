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

// Held by property-head.js, reached when called.
const crawlRest = K.later('ZeltoProperty', 'crawlRest');
const notYetToast = K.later('ZeltoProperty', 'notYetToast');
const head = K.later('ZeltoProperty', 'head');
const stripOf = K.later('ZeltoProperty', 'stripOf');
const issues = K.later('ZeltoProperty', 'issues');
const stripItems = K.later('ZeltoProperty', 'stripItems');
const stateBanner = K.later('ZeltoProperty', 'stateBanner');

// Held by property-cards.js, reached when called.
const card = K.later('ZeltoProperty', 'card');
const crawlsCard = K.later('ZeltoProperty', 'crawlsCard');
const historyCard = K.later('ZeltoProperty', 'historyCard');
const gscCard = K.later('ZeltoProperty', 'gscCard');
const cwvCard = K.later('ZeltoProperty', 'cwvCard');
const topicCard = K.later('ZeltoProperty', 'topicCard');
const planCard = K.later('ZeltoProperty', 'planCard');
const competitorsCard = K.later('ZeltoProperty', 'competitorsCard');
const analysisCard = K.later('ZeltoProperty', 'analysisCard');
const schedulesCard = K.later('ZeltoProperty', 'schedulesCard');
const filesCard = K.later('ZeltoProperty', 'filesCard');
const routesCard = K.later('ZeltoProperty', 'routesCard');
const clientCard = K.later('ZeltoProperty', 'clientCard');

const LIVE_REFRESH_MS = 2000;
const DELETE_TOAST_MS = 5000;
const DELETE_FAILED_TOAST_MS = 9000;
const ERROR_TOAST_MS = 6000;
const STOPPED_STATES = ['stopped', 'interrupted', 'empty'];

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
function info(key) { return K.info(key); }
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


// The earlier crawl a crawl is compared with (K.comparedCrawl: the newest
// earlier one that ran to its end), or null: both with HTML pages, and
// neither count more than twice the other.
function comparableBefore(c, list) {
  const earlier = K.comparedCrawl(c, list);
  if (!earlier) return null;
  const a = Number(c.html200);
  const b = Number(earlier.html200);
  if (!(a > 0) || !(b > 0) || a > 2 * b || b > 2 * a) return null;
  return earlier;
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

// The analyst section's answer, else the engine's own answer for its data
// (its not-yet line while that capability is not built).
function quoril(name, host, word) {
  const Q = window.ZeltoQuoril;
  if (Q && typeof Q[name] === 'function') return () => Q[name](host);
  return () => window.engine.store(word, 'get', host).then(() => {
    throw new Error('Not available yet: The analyst section comes with a later version of Zelto.');
  });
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
    an: quoril('analysesOf', host, 'analysis'),
    plan: quoril('planFor', host, 'plan'),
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
        (c.html200 === undefined || c.html200 === null ? K.none('Not Known') : K.n(c.html200)),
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
             K.el(
                 'span', {class: 'knone', title: 'No tickets computed for this crawl'},
                 'Not Computed') :
             K.n(c.open)),
  };
}

// What a flags mark sets against what: both counts over the checks both
// crawls judged, and the flags set apart because they stand on pages one
// crawl did not read (neither counted).
function flagsTip(d, before) {
  const was = Number(d.was_flags) || 0;
  const date = K.crawlDate(before);
  const apart = (d.set_apart || []).reduce((n, row) => n + (Number(row[2]) || 0), 0);
  if (!apart) {
    return `${K.count(was, 'flag')} in the crawl of ${date}, ${
        K.n(d.flags)} now, over the checks both crawls judged`;
  }
  return `${K.count(was, 'flag')} in the crawl of ${date}, ${
      K.n(d.flags)} now, over the checks both crawls judged; ${
      K.n(apart)} more set apart, standing on pages one crawl did not read`;
}

// A crawl's flags, marked with their change against the crawl it is
// compared with as the engine's comparison counts them (K.crawlDiff: the
// flags of the checks both crawls judged, on the pages both reached), drawn
// once it is known.
function flagsCell(c, list) {
  if (K.notRun(c)) return K.flags(c);
  const before = comparableBefore(c, list);
  const mark = before && !K.notRun(before) ?
      K.diffSlot(
          c.run, before.run, `${c.findings}|${before.findings}`,
          (d) => {
            const m = chg(d.flags, d.was_flags, 'down', flagsTip(d, before));
            return m ? K.el('span', {class: ['pchg', m.cls], title: m.tip || null}, m.text) : null;
          }) :
      null;
  return [
    mark,
    K.el(
        'button', {
          type: 'button',
          class: 'klink',
          'data-pact': 'flags',
          'aria-label': `Open All Flags of the crawl of ${K.crawlDate(c)}`
        },
        K.n(c.findings)),
  ];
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
        const off = running(c);
        return K.el('input', {
          type: 'checkbox',
          'data-pick': c.run,
          'aria-label': `Select the crawl of ${K.crawlDate(c)}`,
          checked: selection.has(c.run),
          disabled: off,
          title: off ? 'The crawl is running: stop it first' : null
        });
      },
    },
    {
      k: 'date',
      l: 'Crawl',
      info: 'crCrawl',
      v: (c) => Number(c.started_at) || 0,
      h: (c) => [K.crawlDate(c)],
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
          return K.el(
              'button', {
                type: 'button',
                class: 'klink',
                'data-pact': 'urls',
                'aria-label': `Open All URLs of the crawl of ${K.crawlDate(c)}`
              },
              K.n(c.urls));
        return K.n(c.urls);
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
      h: (c) => flagsCell(c, all),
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
        return [
          resume ? K.btn(K.resumeLabel(c), {'data-pact': 'resume'}, true) :
                   K.btn('Open', {'data-pact': 'open'}),
          ' ',
          K.el(
              'button', {
                type: 'button',
                class: 'kmore',
                'data-pact': 'menu',
                'aria-haspopup': 'menu',
                'aria-label': `More for the crawl of ${K.crawlDate(c)}`
              },
              '⋯'),
        ];
      },
    },
  ];
}

function openOverview(run, section) {
  if (typeof window.loadCrawl === 'function' && App.run !== run) window.loadCrawl(run);
  if (window.ZeltoShell) window.ZeltoShell.go(section || 'overview');
}

// The export sheet of a crawl of the table, opened once that crawl is.
async function exportRun(run) {
  if (App.run !== run && typeof window.loadCrawl === 'function') await window.loadCrawl(run);
  if (typeof window.exportPanel === 'function') window.exportPanel();
}

function crawlMenu(c, anchor, ev, redraw) {
  const saving = !!c.saving;
  const runningNow = running(c);
  const busy = App.busy;
  const items = [{l: 'Open Overview', fn: () => openOverview(c.run)}];
  items.push({
    l: 'Export…',
    off: runningNow ? 'The crawl is running: export it when it ends' : null,
    fn: () => exportRun(c.run),
  });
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
             share.open({runs: [c.run]}) :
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

// The selection bar of a crawl list.
function pickBar(list) {
  if (list.length < 2) return null;
  const older = olderStopped(list);
  const picked = list.filter((c) => selection.has(c.run)).length;
  return [
    older.length ?
        K.btn(
            `Select Older Stopped and Interrupted (${K.n(older.length)})`, {'data-pbar': 'older'}) :
        null,
    picked ? K.btn('Clear Selection', {'data-pbar': 'clear'}) : null,
    picked ?
        K.btn(`Delete Selected (${K.n(picked)})…`, {'data-pbar': 'delete', class: 'btn kdanger'}) :
        K.btn('Delete Selected…', {'data-pbar': 'delete', disabled: true}),
  ];
}

// ---- Deleting crawls ------------------------------------------------------------------

async function afterDelete(gone, wasOpen, redraw) {
  // The screen it was deleted from is drawn again unless the user moved on
  // while the crawls were read.
  const moves = App.moves;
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
  if (redraw && App.moves === moves) redraw();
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
  const sure = await window.engine.confirmDestructive(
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
  const sure = await window.engine.confirmDestructive(
      picked.length === 1 ? `Move ${K.n(picked.length)} crawl of ${
                                host} to the Trash? Put Back in the Trash restores it.` :
                            `Move ${K.n(picked.length)} crawls of ${
                                host} to the Trash? Put Back in the Trash restores each one.`,
      'Delete');
  if (!sure) return;
  doc().querySelectorAll('[data-pbar="delete"]').forEach((b) => {
    b.disabled = true;
    K.fill(
        b, K.el('span', {class: 'kspin', 'aria-hidden': 'true'}),
        picked.length === 1 ? ` Moving ${K.n(picked.length)} crawl to the Trash…` :
                              ` Moving ${K.n(picked.length)} crawls to the Trash…`);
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
  let text = gone.length === 1 ? `${K.n(gone.length)} crawl in the Trash.` :
                                 `${K.n(gone.length)} crawls in the Trash.`;
  if (failed.length) text += ` Not deleted: ${failed.join('; ')}`;
  K.toast(text, failed.length ? DELETE_FAILED_TOAST_MS : DELETE_TOAST_MS);
  await afterDelete(gone, gone.includes(App.run) ? host : null, redraw);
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

function busyLine(text) { return K.busy(text); }

async function draw() {
  const studio = byId('studio');
  if (!studio) return;
  App.view = 'technical';
  const tabs = byId('tabs');
  if (tabs) tabs.hidden = true;
  const work = doc().querySelector('main.content .work');
  if (work) work.hidden = true;
  studio.hidden = false;
  // The centre alone.
  if (typeof window.studioLayout === 'function')
    window.studioLayout(studio);
  else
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
             busyLine(`Reading Core Web Vitals, Google Search Console and the schedules of ${
                 K.siteAddress(host)}`)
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
    nodes.push(...(stateBanner(m, latest) || []));
    const steps = endedSteps(m);
    if (steps) nodes.push(card('pp-steps', 'Crawl Steps', {}, steps));
  }
  const strip = stripOf(stripItems(m, latest, live));
  strip.classList.add('ppstrip');
  nodes.push(strip);
  nodes.push(K.el('div', {class: 'ppgrid'}, [
    clientCard(),
    filesCard(host, pc),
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

// The ended steps of a crawl that recorded them or stopped after its
// fetching, as the growth view draws them; null otherwise.
function endedSteps(m) {
  const G = window.ZeltoGrow;
  if (!m || !G || typeof G.endedHtml !== 'function') return null;
  return G.endedHtml(m) || null;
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
  comparableBefore,
  // What the head and the cards draw with.
  crawlsOf,
  running,
  meta,
  btn,
  notYetLine,
  ERROR_TOAST_MS,
};
})();
