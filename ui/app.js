// app.js: the page's one state object `App`, reading the properties and
// opening a crawl (with what every view derives from it), the busy jobs
// that act on an open crawl, the menu of actions on it, and the start row
// of a new crawl in the New Crawl sheet.
//
// Everything drawn here is built as DOM nodes (K.el): a crawled title or
// an engine error is always a text, never markup. Without a document (the
// logic tests' window) the state and its derivations work and nothing draws.
(function() {
'use strict';

const K = window.K;

// Held by grids.js, reached when called.
const wireFilterBar = window.K.later('ZeltoApp', 'wireFilterBar');
const redraw = window.K.later('ZeltoApp', 'redraw');
const drawAll = window.K.later('ZeltoApp', 'drawAll');

// Held by jobs.js, reached when called.
const busyBlocks = window.K.later('ZeltoApp', 'busyBlocks');
const releaseBusy = window.K.later('ZeltoApp', 'releaseBusy');
const run = window.K.later('ZeltoApp', 'run');
const startFromRow = window.K.later('ZeltoApp', 'startFromRow');
const failedResult = window.K.later('ZeltoApp', 'failedResult');
const recheckCrawl = window.K.later('ZeltoApp', 'recheckCrawl');
const panel = window.K.later('ZeltoApp', 'panel');

// ---- State ---------------------------------------------------------------

const App = {
  sites: [],
  run: null,
  data: null,
  tab: 'hints',
  filter: 'all',
  q: '',
  sort: {},
  sel: null,
  dtab: 'details',
  limit: 1000,
  busy: false,
  lastJob: null,
  log: [],
  siteCache: {},
  lives: [],
  browse: false,
  loaded: false,
  loadError: null,
  byUrl: {},
  byCheck: {},
  findingsByUrl: {},
  issues: [],
  diff: null,
  prevRun: null,
  section: 'home',
};
let shownLive = null;
// The shown live crawl reads as none while the user browses stored crawls.
Object.defineProperty(App, 'live', {
  get: () => (App.browse ? null : shownLive),
  set: (record) => {
    shownLive = record || null;
  },
  enumerable: true,
});
Object.defineProperty(App, 'liveRecord', {get: () => shownLive});

const ROW_LIMIT = 1000;
const ISSUEDIFF_FACTOR = 2;
const VARIANTS_WAIT_MS = 700;
const OFFER_SAVED_MS = 1500;
const QUEUE_AFTER_CHECKS_MS = 1500;

function doc() { return window.document || null; }
function byId(id) { return doc() ? doc().getElementById(id) : null; }
function call(name, ...args) { return window.K.callGlobal(name, ...args); }
// The translation, or the English text when there is none.
function tr(text) {
  const lang = window.ZeltoLang;
  return (lang && typeof lang.tr === 'function' && lang.tr(text)) || text;
}
function lastLine(error) { return K.lastLine(error); }
function count(n, singular, plural) { return K.count(n, singular, plural); }

// ---- Site keys -------------------------------------------------------------

// The comparable key of a site: lower case, no scheme, no leading "www.",
// no path, query or fragment, no port 80 or 443.
function siteKey(address) {
  let s = String(address === undefined || address === null ? '' : address).trim().toLowerCase();
  s = s.replace(/^[a-z][a-z0-9+.-]*:\/\//, '');
  s = s.replace(/[/?#].*$/, '');
  s = s.replace(/^.*@/, '');
  s = s.replace(/:(80|443)$/, '');
  return s.replace(/^www\./, '');
}

// ---- Derived fields --------------------------------------------------------

// The reason a page cannot be indexed, or '' when it can (first rule wins).
function indexabilityReason(page) {
  const status = Number(page.status) || 0;
  if (!status) return 'No response';
  if (status >= 500) return 'Server error';
  if (status >= 400) return 'Client error';
  if (status >= 300) return 'Redirected';
  if (/noindex/i.test(String(page.robots || ''))) return 'Noindex';
  if (page.canonical && page.canonical !== page.url) return 'Canonicalized';
  return '';
}

function textLength(text) {
  return text === undefined || text === null ? null : String(text).length;
}

const GUESS_NEEDS = /(the ai reader|local model)|^embeddings of/i;
function isGuess(check) {
  if (check.guess !== undefined && check.guess !== null) return check.guess === true;
  return GUESS_NEEDS.test(String(check.needs || '').trim());
}

function share(countValue, judged) {
  if (!judged) return '';
  const pct = (countValue / judged) * 100;
  if (pct > 0 && pct < 1) return '<1%';
  return `${Math.round(pct)}%`;
}

// The engine's word for each counted check (crawl-data's `counted`, by
// primary id), or null for an answer without it.
function countedOf(data) {
  const c = data.counted;
  return c && typeof c === 'object' && !Array.isArray(c) ? c : null;
}

// The check an id counts as: an alias's primary, else the id itself.
function primaryOf(id) {
  const aliases = window.ZELTO_LIBRARY_ALIASES || {};
  return typeof aliases[id] === 'string' ? aliases[id] : id;
}

// The check a crawl's finding counts under, by its stored id: with the
// engine's counted checks an alias's primary, else the stored id.
function countedKey(data) { return countedOf(data) ? primaryOf : (id) => id; }

// The state of a check's entry as the engine counted it.
const COUNTED_STATE = {
  not_run: 'cant',
  not_applicable: 'na'
};

// The checks list of an open crawl: one entry per check with flagged URLs
// (or that ran without flags), Fix before Review, then most URLs first.
// With the engine's counted checks, the list holds exactly those (an alias
// under its primary, its URLs with them) plus the AI reader's guesses;
// Must Fix, Review and the ending are the engine's, so the list counts as
// the crawl's counts do.
function checksList(data) {
  const counted = countedOf(data);
  const guesses = new Set(Array.isArray(data.guesses) ? data.guesses : []);
  const key = countedKey(data);
  const urlsOf = new Map();
  const failOf = new Set();
  const flagsOf = new Map();
  for (const f of data.findings || []) {
    const id = key(f.check_id);
    if (!urlsOf.has(id)) urlsOf.set(id, new Set());
    urlsOf.get(id).add(f.url);
    flagsOf.set(id, (flagsOf.get(id) || 0) + 1);
    if (f.severity === 'fail') failOf.add(id);
  }
  const byId = new Map();
  for (const c of data.checks || []) {
    const id = key(c.check_id);
    const said = counted ? counted[id] : undefined;
    const guess = counted ? guesses.has(c.check_id) : isGuess(c);
    if (counted && said === undefined && !guess) continue;
    const urls = urlsOf.has(id) ? urlsOf.get(id).size : 0;
    if (guess && !urls) continue;
    // A primary's own row wins over its aliases'.
    if (byId.has(id) && c.check_id !== id) continue;
    byId.set(id, {
      check_id: id,
      title: c.title,
      acceptance: c.acceptance,
      source: c.source,
      type: (said ? said === 'must_fix' : failOf.has(id)) ? 'Fix' : 'Review',
      count: guess ? 0 : urls,
      aiCount: guess ? urls : 0,
      flags: guess ? 0 : flagsOf.get(id) || 0,
      judged: c.pages_judged,
      share: share(urls, Number(c.pages_judged) || 0),
      not_checkable: c.not_checkable,
      needs: c.needs,
      state: COUNTED_STATE[said] || c.state,
      why: c.why,
      guess,
    });
  }
  const list = [...byId.values()];
  list.sort((a, b) => (a.type === b.type ? b.count - a.count : a.type === 'Fix' ? -1 : 1));
  return list;
}

// Adds the derived page fields and the lookup maps to a crawl's answer.
function derive(data, meta) {
  if (meta && meta.state === 'blocked') {
    data.findings = [];
    data.tickets = [];
    data.checks = (data.checks || []).map((c) => Object.assign({}, c, {
      state: 'cant',
      findings: 0,
      why: 'blocked',
      needs: 'the site blocked the crawl',
    }));
  }
  const changes = data.changes || {};
  const newSet = new Set(Array.isArray(changes.new) ? changes.new : []);
  const changed = changes.changed && typeof changes.changed === 'object' ? changes.changed : {};
  const byUrl = {};
  const byCheck = {};
  const findingsByUrl = {};
  const key = countedKey(data);
  const guessed = new Set(
      Array.isArray(data.guesses) ? data.guesses :
                                    (data.checks || []).filter(isGuess).map((c) => c.check_id));
  for (const f of data.findings || []) {
    (byCheck[key(f.check_id)] = byCheck[key(f.check_id)] || []).push(f);
    (findingsByUrl[f.url] = findingsByUrl[f.url] || []).push(f);
  }
  for (const p of data.pages || []) {
    p.title_len = textLength(p.title);
    p.description_len = textLength(p.description);
    p.h1_len = textLength(p.h1);
    const clicks = Number(p.clicks) || 0;
    p.ctr = Number(p.impressions) > 0 ? clicks / Number(p.impressions) : null;
    p.indexability_status = indexabilityReason(p);
    p.indexability = p.indexability_status ? 'Non-Indexable' : 'Indexable';
    p.chg = newSet.has(p.url) ? 'new' : (changed[p.url] || []).join(';');
    const own = (findingsByUrl[p.url] || []).filter((f) => !guessed.has(f.check_id));
    p.flags = own.length;
    p.fixes = own.filter((f) => f.severity === 'fail').length;
    byUrl[p.url] = p;
  }
  return {byUrl, byCheck, findingsByUrl, issues: checksList(data)};
}

// ---- Properties --------------------------------------------------------------

function allCrawls() {
  return (App.sites || [])
      .flatMap((s) => (s.crawls || []).map((c) => Object.assign({host: s.host}, c)));
}

function crawlMeta(run) {
  const want = run === undefined ? App.run : run;
  if (!want) return null;
  for (const site of App.sites || []) {
    const c = (site.crawls || []).find((x) => x.run === want);
    if (c) return Object.assign({host: site.host}, c);
  }
  return null;
}

function pickerText(c) {
  const text = String(c.label || K.crawlDate(c) || c.run).replace(/^Zelto /, '');
  return text.charAt(0).toUpperCase() + text.slice(1);
}

function fillPicker() {
  const select = byId('crawl');
  if (!select) return;
  const groups =
      (App.sites || [])
          .map(
              (site) => K.el(
                  'optgroup', {label: site.host},
                  (site.crawls || [])
                      .map(
                          (c) => K.el(
                              'option', {value: c.run, title: c.label || c.run}, pickerText(c)))));
  K.fill(select, groups);
  if (App.run) select.value = App.run;
}

let offered = false;
async function loadSites() {
  try {
    const sites = await window.engine.sites();
    App.sites = Array.isArray(sites) ? sites : [];
    App.sitesAt = Date.now();
    App.sitesError = null;
  } catch (e) {
    App.sitesError = window.engine.notYet(e) ? e : lastLine(e);
  }
  App.loaded = true;
  fillPicker();
  call('drawNav');
  if (!offered) {
    offered = true;
    setTimeout(() => call('offerSaved'), OFFER_SAVED_MS);
  }
  return App.sites;
}

// ---- Opening a crawl -----------------------------------------------------------

function previousCrawl(meta) {
  const site = (App.sites || []).find((s) => s.host === meta.host);
  if (!site) return null;
  const before = (site.crawls || [])
                     .filter(
                         (c) => c.kind === 'crawl' && c.run !== meta.run && !c.stopped &&
                             !['running', 'interrupted', 'blocked', 'stopped'].includes(c.state) &&
                             Number(c.started_at) < Number(meta.started_at));
  before.sort((a, b) => Number(b.started_at) - Number(a.started_at));
  return before[0] || null;
}

function comparable(a, b) {
  const x = Number(a && a.html200);
  const y = Number(b && b.html200);
  if (!(a && b) || a.html200 == null || b.html200 == null) return false;
  if (!x || !y) return x === y;
  return x <= ISSUEDIFF_FACTOR * y && y <= ISSUEDIFF_FACTOR * x;
}

async function askIssueDiff(meta, run) {
  const prev = previousCrawl(meta);
  App.prevRun = prev ? prev.run : null;
  App.prevMeta = prev;
  if (!prev) return;
  try {
    const diff = await window.engine.store('issuediff', 'get', `${run}\t${prev.run}`);
    if (App.run !== run || !diff || diff.known !== true) return;
    diff.newSet = new Set((diff.new || []).map((n) => n[0]));
    diff.comparable = comparable(meta, prev);
    App.diff = diff;
    redraw();
  } catch (e) {
    // The comparison is extra: the crawl shows without it.
  }
}

async function loadCrawl(run) {
  App.run = run;
  const picker = byId('crawl');
  if (picker) picker.value = run;
  Object.assign(App, {
    data: null,
    sel: null,
    issue: null,
    loadError: null,
    diff: null,
    prevMeta: null,
    limit: ROW_LIMIT,
    byUrl: {},
    byCheck: {},
    findingsByUrl: {},
    issues: [],
  });
  redraw();
  let data;
  try {
    data = await window.engine.crawlData(run);
  } catch (e) {
    if (App.run !== run) return;
    App.loadError = {run, why: lastLine(e), notYet: window.engine.notYet(e)};
    redraw();
    return;
  }
  if (App.run !== run) return;
  const meta = crawlMeta(run) || {run};
  Object.assign(App, derive(data, meta));
  App.data = data;
  if (window.ZeltoVerify) window.ZeltoVerify.loaded(run);
  const url = byId('url');
  if (url && !url.value && data.site) url.value = siteKey(data.site);
  redraw();
  askIssueDiff(meta, run);
}

// ---- Redraw ----------------------------------------------------------------------

// What the central grid shows when no view draws the section: the start
// states, the load error, or the open crawl's URLs.
function gridState() {
  if (App.loadError && App.loadError.run === App.run) {
    if (App.loadError.notYet) return K.notYetState(App.loadError.notYet);
    const meta = crawlMeta();
    const who = meta ? `The crawl of ${meta.host} from ${K.crawlDate(meta)}` : 'This crawl';
    const why = App.loadError.why ? `: ${App.loadError.why}` : '';
    return K.el(
        'div', {class: 'kstate kerr', role: 'alert'},
        K.el('h3', {}, 'This Crawl Could Not Be Read'),
        K.el(
            'p', {},
            `${who} could not be read from this computer${why}. Try Again reads it ` +
                'once more; if it still fails, open another crawl in the sidebar.'),
        K.el(
            'button',
            {type: 'button', class: 'btn go', on: {click: () => window.loadCrawl(App.run)}},
            'Try Again'));
  }
  if (!App.loaded) return K.el('p', {class: 'empty'}, 'Reading the crawls on this computer…');
  if (App.sitesError && window.engine.notYet(App.sitesError)) {
    return K.notYetState(window.engine.notYet(App.sitesError));
  }
  if (App.sitesError) {
    return K.el(
        'div', {class: 'kstate kerr', role: 'alert'},
        K.el('h3', {}, 'The Crawls Could Not Be Read'), K.el('p', {}, App.sitesError));
  }
  if (!App.sites.length) {
    return K.el(
        'div', {class: 'kstate'}, K.el('h3', {}, 'No Crawls Yet'),
        K.el(
            'p', {},
            'Crawl a site, or import a crawl from Screaming Frog, Sitebulb or ' +
                'SiteOne. The crawl and everything in it stay on this computer.'),
        K.el(
            'button', {type: 'button', class: 'btn go', on: {click: () => newCrawl()}},
            'New Crawl…'),
        ' ',
        K.el(
            'button', {type: 'button', class: 'btn', on: {click: () => call('openImport')}},
            'Import a Crawl…'));
  }
  if (!App.run) {
    return K.el(
        'div', {class: 'kstate'}, K.el('h3', {}, 'No Crawl Open'),
        K.el('p', {}, 'Choose a property in the sidebar to open its latest crawl.'));
  }
  if (!App.data) {
    const meta = crawlMeta();
    return K.el(
        'p', {class: 'empty'},
        meta ? `Reading ${meta.host}, ${K.crawlName(meta)} from this computer…` :
               'Reading the crawl from this computer…');
  }
  return null;
}

// ---- Actions on the open crawl ----------------------------------------------------

function refetchCount(which) {
  const pages = (App.data && App.data.pages) || [];
  const test = {
    failed: (p) => !Number(p.status),
    '5xx': (p) => Number(p.status) >= 500,
    '4xx': (p) => Number(p.status) >= 400 && Number(p.status) < 500,
  }[which];
  return pages.filter(test).length;
}

function refetch(which, urls) {
  const meta = crawlMeta() || {};
  const n = urls ? urls.length : refetchCount(which);
  const title = n === 1 ? `Re-fetching 1 URL of ${meta.host}` :
                          `Re-fetching ${K.n(n)} ${which} URLs of ${meta.host}`;
  return run(
      'refetch', title, (onLine) => window.engine.refetch(App.run, which, urls || [], onLine));
}

async function deleteCrawl() {
  const meta = crawlMeta();
  if (!meta) return;
  const ok = await window.engine.confirm(
      `Move the crawl of ${K.crawlDate(meta)} to the Trash? Put Back in the Trash brings it back.`,
      'Delete');
  if (!ok) return;
  try {
    const answer = await window.engine.store('crawldelete', 'delete', meta.run);
    if (!answer || answer.ok !== true) {
      K.toast((answer && answer.error) || 'The crawl could not be moved to the Trash.', 6000);
      return;
    }
  } catch (e) {
    const notYet = window.engine.notYet(e);
    K.toast(notYet ? notYet.text : lastLine(e), 6000);
    return;
  }
  K.toast('The crawl is in the Trash.', 5000);
  App.run = null;
  App.data = null;
  await loadSites();
  redraw();
}

// The menu's items: [label, line, action, disabled, dangerous].
function actionItems() {
  const meta = crawlMeta();
  const crawling = (App.lives || []).length > 0;
  const whileCrawling = crawling ? 'Available when the crawl running now ends' : null;
  const items = [
    ['New Crawl…', 'Full site, sample, folders or URL list', newCrawl, false],
    [
      'Import a Crawl…',
      'From Screaming Frog, Sitebulb, Ahrefs, Semrush, Lumar and other crawlers, or any CSV',
      openImport, false
    ],
  ];
  if (!meta) return items;
  items.push([
    'Export…', 'The PDF report, the workbook, the pages as Markdown and more', openExport, !App.data
  ]);
  if (window.ZeltoShare) {
    items.push([
      'Share as a Zelto File…', 'One file another computer with Zelto installs',
      () => window.ZeltoShare.open({runs: [meta.run]}), false
    ]);
  }
  if (meta.kind === 'import') {
    items.push(['note', 'An imported crawl cannot be re-crawled. Use New Crawl.']);
    return items;
  }
  if (K.resumable(meta)) {
    const left = Number(meta.left) || 0;
    items.push([
      K.pastLimit(meta) ? 'Continue Past the Limit…' : 'Resume This Crawl',
      whileCrawling ||
          (left ? `${count(left, 'URL')} left in its queue, then the checks run again` :
                  K.resumeSay(meta).replace(/^\S+\s/, '')),
      () => call('resumeCrawl', meta.run, {focus: true}), crawling
    ]);
  }
  const host = K.siteAddress(siteKey(meta.start || meta.host));
  items.push([
    `Re-Crawl ${host}…`, 'A new crawl from the start, with the property\'s crawl settings',
    () => newCrawl(meta.start || `https://${meta.host}/`), false
  ]);
  const siteCrawls = !!call('liveOf', meta.start || meta.host);
  items.push([
    'Run the Checks Again', 'On the URLs this crawl fetched: nothing is fetched again',
    () => recheckCrawl(meta.run), App.busy || siteCrawls
  ]);
  for (const [which, label, some, none] of [
           [
             'failed', 'Re-Fetch Failed URLs', 'No response: timeouts, DNS and connection errors',
             'No failed URLs in this crawl'
           ],
           ['5xx', 'Re-Fetch 5xx URLs', 'Server errors', 'No 5xx URLs in this crawl'],
           ['4xx', 'Re-Fetch 4xx URLs', 'Client errors (404, 410…)', 'No 4xx URLs in this crawl'],
  ]) {
    const n = refetchCount(which);
    items.push([
      `${label} (${K.n(n)})`, whileCrawling || (n ? some : none), () => refetch(which),
      crawling || !n || App.busy
    ]);
  }
  items.push(['note', 'Re-fetched URLs are updated in this crawl, then all checks run again.']);
  items.push([
    'Delete This Crawl…', whileCrawling || 'To the Trash, where Put Back brings it back',
    deleteCrawl, crawling, true
  ]);
  return items;
}

function drawActionsMenu() {
  const menu = byId('rcmenu');
  if (!menu) return;
  K.fill(menu, actionItems().map(([label, line, action, disabled, danger]) => {
    if (label === 'note') return K.el('p', {class: 'knone'}, line);
    return K.el(
        'button', {
          type: 'button',
          role: 'menuitem',
          class: danger ? 'bad' : null,
          disabled: !!disabled,
          on: {
            click: () => {
              menu.hidden = true;
              action();
            }
          }
        },
        K.el('span', {}, label), K.el('small', {}, line));
  }));
}

// ---- The start row and the New Crawl sheet ------------------------------------------

const DOMAIN = /^[a-z0-9-]+(\.[a-z0-9-]+)*\.[a-z]{2,}$/i;
const SAMPLE_CHOICES = [1, 2, 3, 5, 10, 15, 20, 25, 50, 100];

// Moves a typed scheme and "www." into their choices; drops the trailing
// slash of a bare host. Returns {scheme, sub, rest} (null when unchanged).
function absorb(typed, sub) {
  let text = String(typed);
  let scheme = null;
  let newSub = null;
  const m = /^(https?):\/\//i.exec(text);
  if (m) {
    scheme = `${m[1].toLowerCase()}://`;
    text = text.slice(m[0].length);
    if (sub === 'www.') newSub = '';
  }
  if (/^www\./i.test(text)) {
    text = text.slice(4);
    newSub = 'www.';
  }
  if (/^[^/]+\/$/.test(text)) text = text.slice(0, -1);
  return {scheme, sub: newSub, rest: text};
}

// The start address from the row's parts.
function startAddress(parts) {
  const sub = parts.sub === 'other' ? `${String(parts.subname || '').replace(/\.+$/, '')}.` :
                                      parts.sub || '';
  const slash = String(parts.rest || '').indexOf('/');
  const host = slash < 0 ? parts.rest : parts.rest.slice(0, slash);
  const path = slash < 0 ? '/' : parts.rest.slice(slash);
  return `${parts.scheme || 'https://'}${sub === '.' ? '' : sub}${host}${path}`;
}

// Folders typed as "blog, /shop" become ["/blog/", "/shop/"].
function folders(text) {
  return String(text || '').split(/[\s,]+/).filter(Boolean).map((entry) => {
    let f = entry.startsWith('/') ? entry : `/${entry}`;
    if (!f.endsWith('/') && !/\.[a-z0-9]{2,5}$/i.test(f)) f += '/';
    return f;
  });
}

function rowParts() {
  return {
    scheme: byId('u-scheme').value,
    sub: byId('u-sub').value,
    subname: byId('u-subname').value,
    rest: byId('url').value.trim(),
  };
}

let variantsTimer = null;
let variantsAsked = '';
function variantLine(answer, chosen) {
  const said = byId('u-said');
  if (!said) return;
  const v = ((answer && answer.variants) || []).find((x) => x.url === chosen) || null;
  if (!v) {
    K.fill(said, K.el('span', {class: 'bad'}, 'no answer'));
    return;
  }
  const status = Number(v.status) || 0;
  const tone = status === 200 ? 'ok' : status && status < 400 ? 'warn' : 'bad';
  let text = status === 200 ? '200' : status ? String(status) : 'no answer';
  if (status >= 300 && status < 400 && v.location) text += ` to ${v.location}`;
  const title = v.error || (v.location ? `redirects to ${v.location}` : `answers ${status}`);
  K.fill(
      said,
      K.el('span', {class: tone, title}, text + (v.ms != null ? `, ${Math.round(v.ms)} ms` : '')));
}

async function askVariants(force) {
  const parts = rowParts();
  const host = parts.rest.split('/')[0];
  if (!DOMAIN.test(host) || (!force && host === variantsAsked)) return;
  variantsAsked = host;
  K.fill(byId('u-said'), 'asking…');
  let answer;
  try {
    answer = await window.engine.variants(host);
  } catch (e) {
    if (variantsAsked === host) K.fill(byId('u-said'), 'no answer');
    return;
  }
  if (variantsAsked !== host) return;
  if (answer && answer.pick && byId('u-sub').value !== 'other') {
    const pick = /^(https?:\/\/)(www\.)?/i.exec(answer.pick);
    if (pick) {
      byId('u-scheme').value = pick[1].toLowerCase();
      byId('u-sub').value = pick[2] ? 'www.' : '';
    }
  }
  const chosen = startAddress(Object.assign(rowParts(), {rest: host}));
  variantLine(answer, chosen);
}

function onAddressInput(now) {
  const input = byId('url');
  const parts = absorb(input.value, byId('u-sub').value);
  if (parts.scheme) byId('u-scheme').value = parts.scheme;
  if (parts.sub !== null && byId('u-sub').value !== 'other') byId('u-sub').value = parts.sub;
  if (parts.rest !== input.value) input.value = parts.rest;
  clearTimeout(variantsTimer);
  if (now)
    askVariants(false);
  else
    variantsTimer = setTimeout(() => askVariants(false), VARIANTS_WAIT_MS);
}

function scopeKind() {
  const on = doc().querySelector('#scope-kind [data-k].on');
  return on ? on.dataset.k : 'all';
}

function setScopeKind(kind) {
  doc().querySelectorAll('#scope-kind [data-k]').forEach((b) => {
    b.classList.toggle('on', b.dataset.k === kind);
    b.setAttribute('aria-pressed', String(b.dataset.k === kind));
  });
  byId('scope').hidden = kind !== 'sample';
  byId('sections').hidden = kind !== 'sections';
  if (kind === 'sections' && !byId('sections').value) {
    const rest = byId('url').value;
    const slash = rest.indexOf('/');
    if (slash > 0 && rest.length > slash + 1) byId('sections').value = rest.slice(slash);
  }
}

// The start row's crawl request, read by the crawl controls.
function startRow() {
  const kind = scopeKind();
  const scope = byId('scope').value;
  return {
    url: startAddress(rowParts()),
    rps: byId('rps').value,
    max: byId('max').value,
    kind,
    sample: kind === 'sample' ? Number(scope) || 5 : 0,
    sections: kind === 'sections' ? folders(byId('sections').value) : [],
    ...(window.ZeltoAccess ? window.ZeltoAccess.crawlArgs() : {}),
    ...(window.ZeltoRendering ? {render: window.ZeltoRendering.current()} : {}),
  };
}

function openSheet(address) {
  const nm = byId('nm');
  if (!nm) return;
  const url = byId('url');
  url.value = '';
  K.fill(byId('u-said'));
  variantsAsked = '';
  if (address) {
    url.value = address;
    onAddressInput(true);
  }
  nm.classList.add('on');
  url.focus();
}

function closeSheet() {
  const nm = byId('nm');
  if (nm) nm.classList.remove('on');
}

// New Crawl: the crawl wizard when it is there, else the New Crawl sheet.
function newCrawl(address) {
  if (busyBlocks()) {
    K.toast('Available when the current job ends');
    return;
  }
  const wizard = window.ZeltoWizard;
  // A site key ("127.0.0.1_8000") opens as its address.
  const start =
      typeof address === 'string' && !address.includes('/') ? K.siteAddress(address) : address;
  if (wizard && typeof wizard.open === 'function')
    wizard.open(start);
  else
    openSheet(start);
}

function wireStartRow() {
  const scope = byId('scope');
  K.fill(
      scope,
      SAMPLE_CHOICES.map((n) => K.el('option', {value: String(n)}, `${n} of each page group`)));
  scope.value = '5';
  byId('url').addEventListener('input', () => onAddressInput(false));
  byId('url').addEventListener('change', () => onAddressInput(true));
  byId('url').addEventListener('keydown', (ev) => {
    if (ev.key === 'Enter' && !byId('b-start').disabled) startFromRow();
  });
  byId('u-sub').addEventListener('change', () => {
    byId('u-subname').hidden = byId('u-sub').value !== 'other';
    askVariants(true);
  });
  byId('u-scheme').addEventListener('change', () => askVariants(true));
  doc().querySelectorAll('#scope-kind [data-k]').forEach((b) => {
    b.addEventListener('click', () => setScopeKind(b.dataset.k));
  });
  byId('b-start').addEventListener('click', startFromRow);
  const nm = byId('nm');
  byId('nc-x').addEventListener('click', closeSheet);
  K.backdropClose(nm, closeSheet);
  doc().addEventListener('keydown', (ev) => {
    if (ev.key === 'Escape' && nm.classList.contains('on')) closeSheet();
    if ((ev.metaKey || ev.ctrlKey) && !ev.shiftKey && ev.key.toLowerCase() === 'n') {
      ev.preventDefault();
      if (!busyBlocks()) newCrawl();
    }
  });
}

function wireFrame() {
  wireStartRow();
  const menuButton = byId('b-recrawl');
  const menu = byId('rcmenu');
  menuButton.addEventListener('click', (ev) => {
    ev.stopPropagation();
    if (menu.hidden) drawActionsMenu();
    menu.hidden = !menu.hidden;
  });
  doc().addEventListener('click', (ev) => {
    if (!menu.hidden && !menu.contains(ev.target)) menu.hidden = true;
  });
  for (const id of ['sw-new', 'b-new']) {
    const b = byId(id);
    if (b) b.addEventListener('click', () => newCrawl());
  }
  byId('crawl').addEventListener('change', (ev) => window.loadCrawl(ev.target.value));
  for (const [id, [what, capability]] of Object.entries(LATER_PANELS)) {
    const b = byId(id);
    if (b) b.addEventListener('click', () => notYetPanel(what, capability));
  }
  for (const [id, open] of Object.entries(OWN_PANELS)) {
    const b = byId(id);
    if (b) b.addEventListener('click', () => open());
  }
  byId('st-log').addEventListener('click', () => call('showLog'));
  byId('st-many').addEventListener('click', () => {
    const lives = App.lives || [];
    if (lives.length === 1)
      call('focusLive', lives[0], true);
    else if (window.ZeltoShell)
      window.ZeltoShell.go('progress');
  });
  wireSwitcher();
  wireFilterBar();
}

// ---- Panels of parts still to come --------------------------------------------------

// The neutral not-yet state in the central panel, with a way to close it.
function notYetPanel(what, capability) {
  panel(K.el(
      'div', {class: 'knotyetpanel'}, K.notYetState({what, capability}),
      K.el('button', {type: 'button', class: 'btn', id: 'p-cancel'}, 'Close')));
}

// Share Progress (b-share) is wired by its own script, follow.js.
const LATER_PANELS = {};

// The panels whose scripts come after this one: the import panel and the
// export sheet, reached when pressed.
function openImport() {
  const imp = window.ZeltoImport;
  if (imp && typeof imp.open === 'function') return imp.open();
  return notYetPanel('Importing a crawl', 'crawl import');
}

function openExport() {
  if (typeof window.exportPanel === 'function') return window.exportPanel();
  return notYetPanel('Exporting a crawl', 'the export module');
}

// The install dialog of Zelto files; the switcher's popover goes first.
function openInstall() {
  const pop = byId('swpop');
  if (pop) pop.hidden = true;
  if (window.ZeltoShare) return window.ZeltoShare.install();
  return notYetPanel('Installing a Zelto file', 'share files');
}

// The share link dialog, for the host of the open crawl (without "www.").
function openLinks() {
  const links = window.ZeltoLinks;
  if (!links || typeof links.open !== 'function')
    return notYetPanel('A shared link', 'encrypted share links');
  const site = String((App.data && App.data.site) || '');
  const m = /^[a-z]+:\/\/([^/:?#]+)/i.exec(site);
  const host = m ? m[1].toLowerCase().replace(/^www\./, '') : '';
  return links.open(host ? {hosts: [host]} : {});
}

const OWN_PANELS = {
  'b-install': openInstall,
  'b-import': openImport,
  'b-export': openExport,
  'b-publish': openLinks,
};

// ---- The property switcher -----------------------------------------------------------

function drawSwitcher() {
  const tree = byId('tree');
  if (!tree) return;
  K.fill(tree, (App.sites || []).map((site) => {
    const latest = (site.crawls || [])[0];
    return K.el(
        'button', {
          type: 'button',
          class: 'swrow',
          'data-host': site.host,
          disabled: !latest,
          on: {
            click: () => {
              byId('swpop').hidden = true;
              call('browseAway');
              window.loadCrawl(latest.run);
              const wanted = App.wantSec || 'overview';
              App.wantSec = null;
              if (window.ZeltoShell) window.ZeltoShell.go(wanted);
            }
          }
        },
        window.ZeltoSites ? window.ZeltoSites.favicon(site.host) : '', ' ',
        K.el('b', {}, site.host), ' ',
        latest ? K.el('small', {}, K.crawlDate(Object.assign({host: site.host}, latest))) : '');
  }));
  if (!(App.sites || []).length)
    K.fill(tree, K.el('p', {class: 'knone'}, 'No property yet: New Crawl adds one.'));
}

function wireSwitcher() {
  const pop = byId('swpop');
  byId('sw').addEventListener('click', (ev) => {
    ev.stopPropagation();
    if (pop.hidden) {
      if (window.ZeltoTree)
        window.ZeltoTree.draw();
      else
        drawSwitcher();
    }
    pop.hidden = !pop.hidden;
  });
  doc().addEventListener('click', (ev) => {
    if (!pop.hidden && !pop.contains(ev.target) && !byId('sw').contains(ev.target))
      pop.hidden = true;
  });
}

// ---- Companion heartbeat ----------------------------------------------------------------

const HEARTBEAT_FIRST_MS = 60000;
const HEARTBEAT_CHECK_MS = 30000;
const HEARTBEAT_RUNNING_MS = 120000;
const HEARTBEAT_IDLE_MS = 900000;
let heartbeatAt = 0;

function heartbeat() {
  heartbeatAt = Date.now();
  window.engine.store('companion', 'send').catch(() => {});
}

function startHeartbeat() {
  setTimeout(heartbeat, HEARTBEAT_FIRST_MS);
  setInterval(() => {
    const running = (App.lives || []).some((r) => !r.paused);
    const every = running ? HEARTBEAT_RUNNING_MS : HEARTBEAT_IDLE_MS;
    if (heartbeatAt && Date.now() - heartbeatAt >= every) heartbeat();
  }, HEARTBEAT_CHECK_MS);
}

// ---- Start of the page ------------------------------------------------------------

async function start() {
  wireFrame();
  startHeartbeat();
  K.set('zelto-section', 'home');
  App.section = 'home';
  redraw();
  await loadSites();
  redraw();
}

Object.assign(window, {
  App,
  siteKey,
  anyCrawl: () => (App.lives || []).length > 0,
  loadSites,
  loadCrawl,
  crawlMeta,
  drawAll,
  run,
  busyBlocks,
  releaseBusy,
  recheckCrawl,
  panel,
  newCrawl,
  openSheet,
  heartbeat,
  failedResult,
  notYetPanel,
  openImport,
  startRow,
  closeSheet,
  allCrawls,
});
// The pure pieces, for the views and the tests.
window.ZeltoApp = {
  indexabilityReason,
  checksList,
  countedKey,
  derive,
  absorb,
  startAddress,
  folders,
  comparable,
  isGuess,
  actionItems
};
// What jobs.js and grids.js draw with.
window.ZeltoApp.parts = {
  App,
  QUEUE_AFTER_CHECKS_MS,
  byId,
  call,
  tr,
  lastLine,
  crawlMeta,
  loadSites,
  loadCrawl,
  redraw,
  refetch,
  start,
  run,
  ROW_LIMIT,
  doc,
  count,
  share,
  gridState
};

if (doc()) {
  if (doc().readyState === 'loading')
    doc().addEventListener('DOMContentLoaded', start);
  else
    setTimeout(start, 0);
}
})();
