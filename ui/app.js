// app.js: the page's one state object `App`, reading the properties and
// opening a crawl (with the previous crawl it compares with), what the
// central grid shows before a crawl is open, the frame's wiring, the
// property switcher and the companion heartbeat. What a crawl derives is
// derive.js's, the busy jobs jobs.js's, the Crawl menu actions.js's and
// New Crawl new-crawl.js's (each under crawl/, adding to `ZeltoApp`).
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
const failedResult = window.K.later('ZeltoApp', 'failedResult');
const recheckCrawl = window.K.later('ZeltoApp', 'recheckCrawl');
const panel = window.K.later('ZeltoApp', 'panel');

// Held by derive.js, reached when called.
const derive = window.K.later('ZeltoApp', 'derive');

// Held by actions.js, reached when called.
const notYetPanel = window.K.later('ZeltoApp', 'notYetPanel');
const openImport = window.K.later('ZeltoApp', 'openImport');
const wireMenu = window.K.later('ZeltoApp', 'wireMenu');
const wirePanels = window.K.later('ZeltoApp', 'wirePanels');

// Held by new-crawl.js, reached when called.
const newCrawl = window.K.later('ZeltoApp', 'newCrawl');
const openSheet = window.K.later('ZeltoApp', 'openSheet');
const startRow = window.K.later('ZeltoApp', 'startRow');
const closeSheet = window.K.later('ZeltoApp', 'closeSheet');
const wireStartRow = window.K.later('ZeltoApp', 'wireStartRow');

// ---- State ---------------------------------------------------------------

const App = {
  sites: [],
  run: null,
  data: null,
  tab: 'hints',
  filter: 'all',
  flagType: '',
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
  // How many times a screen was chosen: what ran while an answer was
  // awaited compares it to know whether the user moved meanwhile.
  moves: 0,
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
const OFFER_SAVED_MS = 1500;

function doc() { return window.document || null; }
function byId(id) { return doc() ? doc().getElementById(id) : null; }
function call(name, ...args) { return window.K.callGlobal(name, ...args); }
function lastLine(error) { return K.lastLine(error); }

// ---- Site keys -------------------------------------------------------------

// The comparable form of a site: its address (K.siteAddress), lower case,
// no scheme, "www.", path, query, fragment or usual port.
function siteKey(address) { return K.siteAddress(address); }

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

// What of a crawl's entry in the property list changes when the crawl
// changes on disk (a resume, a continuation past its limit, the checks run
// again): the data read under another stamp is stale.
function crawlStamp(meta) {
  if (!meta) return '';
  return JSON.stringify(
      [meta.state, meta.urls, meta.left, meta.finished_at, meta.findings, meta.checks]);
}

// Whether the open crawl's data is that of crawl `run` as the property
// list last read it: a crawl that went on since was read before it ended.
function crawlCurrent(run) {
  return !!run && App.run === run && !!App.data && App.dataStamp === crawlStamp(crawlMeta(run));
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
                  'optgroup', {label: K.siteAddress(site.host)},
                  (site.crawls || [])
                      .map(
                          (c) => K.el(
                              'option', {value: c.run, title: c.label || c.run}, pickerText(c)))));
  K.fill(select, groups);
  if (App.run) select.value = App.run;
}

// The property list is read again by whatever changed it (a crawl ending,
// a deletion, a share installed, a pull): the list asked for last is the
// one kept, whichever answer comes back last.
const askSites = K.newestWins();
let offered = false;
function loadSites() { return askSites(readSites); }

async function readSites(current) {
  let sites;
  let error = null;
  try {
    sites = await window.engine.sites();
  } catch (e) {
    error = e;
  }
  if (!current()) return App.sites;
  if (error) {
    App.sitesError = window.engine.notYet(error) ? error : lastLine(error);
  } else {
    App.sites = Array.isArray(sites) ? sites : [];
    App.sitesAt = Date.now();
    App.sitesError = null;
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

// The crawl the open crawl is compared with (K.comparedCrawl).
function previousCrawl(meta) {
  const site = (App.sites || []).find((s) => s.host === meta.host);
  return site ? K.comparedCrawl(meta, site.crawls) : null;
}

function comparable(a, b) {
  const x = Number(a && a.html200);
  const y = Number(b && b.html200);
  if (!(a && b) || a.html200 == null || b.html200 == null) return false;
  if (!x || !y) return x === y;
  return x <= ISSUEDIFF_FACTOR * y && y <= ISSUEDIFF_FACTOR * x;
}

// `mine()` says whether the crawl read it follows is still the newest.
async function askIssueDiff(meta, run, mine) {
  const prev = previousCrawl(meta);
  App.prevRun = prev ? prev.run : null;
  App.prevMeta = prev;
  if (!prev) return;
  try {
    const diff = await window.engine.store('issuediff', 'get', `${run}\t${prev.run}`);
    if (!mine() || !diff || diff.known !== true) return;
    diff.newSet = new Set((diff.new || []).map((n) => n[0]));
    diff.comparable = comparable(meta, prev);
    App.diff = diff;
    redraw();
  } catch (e) {
    // The comparison is extra: the crawl shows without it.
  }
}

// A sheet of one property in the panel (its schedules, `data-sheet-site`)
// closes when a crawl of another property opens under it.
function closeOtherSiteSheet() {
  const el = byId('panel');
  const sheet = el && !el.hidden ? el.querySelector('[data-sheet-site]') : null;
  const meta = crawlMeta();
  if (sheet && (!meta || K.siteKey(meta.host) !== sheet.getAttribute('data-sheet-site')))
    panel(null);
}

// A crawl is read again when it changed (it ended behind another screen,
// its checks ran again) and another may be chosen meanwhile: only the
// crawl read asked for last fills the screens.
const askCrawl = K.newestWins();
function loadCrawl(run) { return askCrawl(readCrawl, run); }

async function readCrawl(current, run) {
  App.run = run;
  closeOtherSiteSheet();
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
    checkUrls: null,
    issues: [],
  });
  redraw();
  // The data read now is at least as new as the property list read before.
  const stamp = crawlStamp(crawlMeta(run));
  const mine = () => current() && App.run === run;
  let data;
  try {
    data = await window.engine.crawlData(run);
  } catch (e) {
    if (!mine()) return;
    // A crawl the engine refused for the memory it would take: its reason
    // says what to do, so the page adds no advice of its own.
    const refused = e && typeof e === 'object' && typeof e.refused === 'string';
    App.loadError = refused ? {run, why: e.refused, refused: true} :
                              {run, why: lastLine(e), notYet: window.engine.notYet(e)};
    redraw();
    return;
  }
  if (!mine()) return;
  const meta = crawlMeta(run) || {run};
  Object.assign(App, derive(data, meta));
  App.data = data;
  App.dataStamp = stamp;
  if (window.ZeltoVerify) window.ZeltoVerify.loaded(run);
  const url = byId('url');
  if (url && !url.value && data.site) url.value = siteKey(data.site);
  redraw();
  askIssueDiff(meta, run, mine);
}

// ---- Redraw ----------------------------------------------------------------------

// What the central grid shows when no view draws the section: the start
// states, the load error, or the open crawl's URLs.
function gridState() {
  if (App.loadError && App.loadError.run === App.run) {
    if (App.loadError.notYet) return K.notYetState(App.loadError.notYet);
    const meta = crawlMeta();
    const who =
        meta ? `The crawl of ${K.siteAddress(meta.host)} from ${K.crawlDate(meta)}` : 'This crawl';
    const why = App.loadError.why ? `: ${App.loadError.why}` : '';
    // A refusal's reason says what to do; any other failure gets the advice.
    const said = App.loadError.refused ?
        `${who} could not be read from this computer${why}.` :
        `${who} could not be read from this computer${why}. Try Again reads it ` +
            'once more; if it still fails, open another crawl in the sidebar.';
    return K.el(
        'div', {class: 'kstate kerr', role: 'alert'},
        K.el('h3', {}, 'This Crawl Could Not Be Read'), K.el('p', {}, said),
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
            'Crawl a site, or import a crawl from Screaming Frog, Sitebulb or SiteOne. The crawl and everything in it stay on this computer.'),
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
        meta ? `Reading the crawl of ${K.crawlDate(meta)} from this computer` :
               'Reading the crawl from this computer…');
  }
  return null;
}

// ---- The frame -----------------------------------------------------------------------

function wireFrame() {
  wireStartRow();
  wireMenu();
  for (const id of ['sw-new', 'b-new']) {
    const b = byId(id);
    if (b) b.addEventListener('click', () => newCrawl());
  }
  byId('crawl').addEventListener('change', (ev) => window.loadCrawl(ev.target.value));
  wirePanels();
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
  // A press outside the popup closes it, seen before any other handler can
  // keep it from the document; so does an action of its foot (a dialog
  // opens in its place; the Presentation Mode switch stays) and Escape.
  doc().addEventListener('click', (ev) => {
    if (!pop.hidden && !pop.contains(ev.target) && !byId('sw').contains(ev.target))
      pop.hidden = true;
  }, true);
  pop.addEventListener('click', (ev) => {
    const action = ev.target.closest('.swfoot button');
    if (action && action.id !== 't-present') pop.hidden = true;
  });
  doc().addEventListener('keydown', (ev) => {
    if (ev.key !== 'Escape' || pop.hidden) return;
    pop.hidden = true;
    byId('sw').focus();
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
  // The crawls this program runs, when the page loaded again while they ran.
  await call('restoreJobs');
}

Object.assign(window, {
  App,
  siteKey,
  anyCrawl: () => (App.lives || []).length > 0,
  loadSites,
  loadCrawl,
  crawlCurrent,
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
// What the views, the tests and the scripts that add to it reach: the
// comparison of two crawls, the grid's state before a crawl is open and
// the grid's row limit.
window.ZeltoApp = {
  comparable,
  gridState,
  ROW_LIMIT
};

if (doc()) {
  if (doc().readyState === 'loading')
    doc().addEventListener('DOMContentLoaded', start);
  else
    setTimeout(start, 0);
}
})();
