// The crawl queue (`ZeltoQueue`): crawls asked for that cannot start yet,
// started one after another as crawl slots, the sites and memory allow.
// The engine host decides whether a site is free (its per-site lock holds
// for crawls from the window, the terminal, the MCP server and schedules
// alike): a start it refuses because the site is crawling stays queued with
// that reason instead of failing. The queue is kept in local storage under
// "zelto-queue" and never holds a typed secret (the wizard's options carry
// none).
(function() {
'use strict';

const QUEUE_KEY = 'zelto-queue';
const AT_ONCE_KEY = 'zelto-crawls-at-once';
const AT_ONCE_DEFAULT = 2;
const SLOTS_WAIT_MS = 15000;
const RETRY_MS = 10000;
const PASS_STALE_MS = 90000;
const PASS_TURNS = 12;
const GATE_WAIT_MS = 15000;
const SITE_REFUSED = /A crawl of .+ is already running/;

function app() { return window.App || {}; }
function K() { return window.K; }
// A site key; a run folder's host ("127.0.0.1_8000") names its port after
// an underscore, which reads as the address "127.0.0.1:8000".
function key(host) {
  const h = String(host === undefined || host === null ? '' : host).replace(/_(\d+)$/, ':$1');
  return typeof window.siteKey === 'function' ? window.siteKey(h) :
                                                h.toLowerCase().replace(/^www\./, '');
}
// A count as the window writes numbers (the kit's, when loaded).
function num(v) { return K() && K().n ? K().n(v) : String(v); }
function plural(n, one, many) { return `${n} ${n === 1 ? one : many}`; }
function ordinal(n) {
  const s = n % 100 >= 11 && n % 100 <= 13 ? 'th' : {1: 'st', 2: 'nd', 3: 'rd'}[n % 10] || 'th';
  return `${n}${s}`;
}
function toast(text, ms, action) {
  if (K() && K().toast) K().toast(text, ms, action);
}
function goProgress() {
  if (window.ZeltoShell && window.ZeltoShell.go) window.ZeltoShell.go('progress');
}
const IN_PROGRESS = {
  label: 'In Progress',
  fn: goProgress
};

// ---- The list ---------------------------------------------------------------

function load() {
  let list = [];
  try {
    list = JSON.parse(window.localStorage.getItem(QUEUE_KEY) || '[]');
  } catch (e) {
    list = [];
  }
  list = (Array.isArray(list) ? list : []).filter((e) => e && e.host && (e.opts || e.resume));
  // A connections question open when the window closed is asked again.
  for (const e of list) delete e.asking;
  return list;
}

function save() {
  try {
    window.localStorage.setItem(QUEUE_KEY, JSON.stringify(queue()));
  } catch (e) {
    // Kept in memory until the program quits.
  }
}

function queue() {
  const a = app();
  if (!Array.isArray(a.queue)) a.queue = load();
  return a.queue;
}

function newId() {
  return Date.now().toString(36) + Math.random().toString(36).slice(2, 6).padEnd(4, '0');
}

// An entry for a new crawl: the wizard's crawl request, with overrides.
function fromForm(request, overrides) {
  const opts = Object.assign({}, request, overrides || {});
  return {id: newId(), host: key(opts.url), at: Date.now(), opts};
}

function kindOf(entry) {
  if (entry.resume) {
    const meta = typeof window.crawlMeta === 'function' ? window.crawlMeta(entry.resume) : null;
    return meta && K() && K().crawlDate ? `Resume: Crawl of ${K().crawlDate(meta)}` : 'Resume';
  }
  const o = entry.opts || {};
  if (o.onlyList) return 'URL List';
  if (o.kind === 'sample')
    return `Sample Crawl: ${plural(Number(o.sample) || 1, 'URL', 'URLs')} per page group`;
  if (o.kind === 'sections') return `Specific Folders Crawl: ${(o.sections || []).join(', ')}`;
  return 'Full Site Crawl';
}

// ---- Slots ------------------------------------------------------------------

function atOnce() {
  if (window.ZELTO_ONLINE) return 1;
  const n = parseInt(window.localStorage.getItem(AT_ONCE_KEY), 10);
  return Number.isFinite(n) ? Math.min(4, Math.max(1, n)) : AT_ONCE_DEFAULT;
}

function localSlots() {
  return {
    at_once: atOnce(),
    running: [],
    free_mb: null,
    need: {on: 0, off: 0},
    reserve_mb: 0,
    critical: false
  };
}

async function refreshSlots() {
  const eng = window.engine;
  if (window.ZELTO_ONLINE || !eng) return (app().slots = localSlots());
  try {
    let timer = null;
    const late = new Promise((_, no) => {
      timer = setTimeout(() => no(new Error('slots: no answer')), SLOTS_WAIT_MS);
    });
    const answer = await Promise.race([eng.store('slots', 'get', String(atOnce())), late])
                       .finally(() => clearTimeout(timer));
    app().slots = answer;
    app().slotsAt = Date.now();
  } catch (e) {
    if (!app().slots) app().slots = localSlots();
  }
  return app().slots;
}

function lives() { return app().lives || []; }

// Crawls running on this computer that this window did not start.
function others() {
  const mine = new Set(lives().map((r) => r.run).filter(Boolean));
  return ((app().slots && app().slots.running) || []).filter((r) => !mine.has(r.run));
}

function running() { return lives().length + others().length; }
function slotFree() { return running() < atOnce(); }

function siteBusy(host) {
  const k = key(host);
  return lives().some((r) => key(r.url) === k) || others().some((r) => key(r.host) === k);
}

function busy() {
  return typeof window.busyBlocks === 'function' ? !!window.busyBlocks() : !!app().busy;
}

function canStart(host) { return !busy() && slotFree() && !siteBusy(host); }

function needsBrowser(entry) {
  if (entry.resume) return false;
  const o = entry.opts || {};
  return (o.render && o.render !== 'off') || !!o.chrome;
}

function memoryAllows(entry) {
  const s = app().slots;
  if (!s || s.free_mb === null || s.free_mb === undefined) return true;
  const need = (s.need && (needsBrowser(entry) ? s.need.on : s.need.off)) || 0;
  return !s.critical && s.free_mb - need >= (s.reserve_mb || 0);
}

// ---- Texts ------------------------------------------------------------------

function waitSay(wait) {
  if (!wait) return '';
  if (wait.why === 'memory') {
    return `Waiting for memory: ${Math.round(wait.free)} MB free, this crawl needs about ${
        Math.round(wait.need)} MB. Zelto keeps ${
        Math.round(
            wait.reserve)} MB free for this computer and the crawls running now. It starts when there is enough.`;
  }
  if (wait.why === 'slots') {
    return wait.running === 1 ?
        `Waiting for a free slot: ${num(wait.running)} crawl running, Crawls at Once is ${
            num(wait.at)}. It starts when one ends.` :
        `Waiting for a free slot: ${num(wait.running)} crawls running, Crawls at Once is ${
            num(wait.at)}. It starts when one ends.`;
  }
  if (wait.why === 'site') {
    return `Waiting for the crawl of ${
        wait.host} running now: never two crawls of one site at once. It starts when that one ends.`;
  }
  if (wait.why === 'gate') {
    return `Waiting for you: the connections of ${wait.host} need a look. Start Now tries again.`;
  }
  if (wait.why === 'busy') return 'Waiting for the current job to end. It starts then.';
  return '';
}

function said(entry) {
  const list = queue();
  const at = list.findIndex((e) => e.id === entry.id);
  if (at < 0 || (canStart(entry.host) && (lives().length || app().queueStarted))) {
    return `Starting beside the crawl running now: ${entry.host}.`;
  }
  return `Added to the queue (${ordinal(at + 1)}): ${entry.host}` +
      (running() ? '. It starts when the crawl running now ends.' :
                   '. Start the queue when you are ready.');
}

// ---- Changes ----------------------------------------------------------------

function redraw() {
  if (typeof window.drawAll === 'function') window.drawAll();
}

function add(entry) {
  const list = queue();
  const k = key(entry.host);
  const at = list.findIndex((e) => key(e.host) === k);
  if (at >= 0) {
    toast(
        `${entry.host} is already in the queue, number ${at + 1}. In Progress shows the queue.`,
        7000, IN_PROGRESS);
    return false;
  }
  if (!entry.resume && lives().some((r) => key(r.url) === k)) {
    toast(`${entry.host} is crawling now.`, 7000, IN_PROGRESS);
    return false;
  }
  list.push(entry);
  save();
  redraw();
  if (lives().length || app().queueStarted) setTimeout(() => fill(false), 0);
  return true;
}

function remove(id) {
  const a = app();
  a.queue = queue().filter((e) => e.id !== id);
  save();
  redraw();
}

function clear() {
  app().queue = [];
  app().queueWait = null;
  save();
  redraw();
}

// ---- Starting ---------------------------------------------------------------

// Starts an entry whose connections check has passed. One the user started
// (`asked`) is shown on its live screen, also while another crawl runs;
// one the queue starts on its own is shown only where no crawl is.
function start(entry, asked) {
  // Its job starts now: the live record shows it from here.
  app().starting = null;
  if (entry.resume) {
    return typeof window.resumeCrawl === 'function' ?
        window.resumeCrawl(entry.resume, Object.assign({queued: true}, entry.ropts || {})) :
        null;
  }
  const focus = Boolean(asked) || (!app().live && !app().browse);
  const started = typeof window.startCrawl === 'function' ?
      window.startCrawl(
          Object.assign({}, entry.opts, {focus, queueEntry: entry, gatePassed: true})) :
      null;
  return started;
}

function entryUrl(entry) {
  return entry.resume ? `https://${entry.host}/` : (entry.opts && entry.opts.url) || entry.host;
}

// The connections check of the entry's site. `ask`: the user is here (they
// started it, or pressed Start Now or Start the Queue), so the check may ask
// in its dialog. Otherwise nobody may be watching: a site whose connections
// need a look is held for the user (its rows say so, Start Now asks) and the
// queue goes on with the other sites. A check that does not answer in time
// lets the start go on, as a failed read of the connections does.
async function gatePasses(entry, ask) {
  const C = window.ZeltoConnections;
  if (entry.gatePassed || !C || typeof C.gate !== 'function') return true;
  const url = entryUrl(entry);
  let go;
  if (ask) {
    entry.asking = true;
    try {
      go =
          await C.gate(url, typeof window.gateKind === 'function' ? window.gateKind(url) : 'crawl');
    } finally {
      entry.asking = false;
    }
    if (!go && typeof window.dropPendingAudit === 'function') window.dropPendingAudit(url);
  } else {
    let timer = null;
    const late = new Promise((resolve) => {
      timer = setTimeout(() => resolve(false), GATE_WAIT_MS);
    });
    go = !(await Promise.race([C.held(url), late]).finally(() => clearTimeout(timer)));
  }
  entry.gateHeld = !go;
  if (go) entry.gatePassed = true;
  save();
  return go;
}

// The engine refused a start because the site is crawling (a terminal,
// scheduled or MCP crawl holds its lock): the entry goes back first in the
// queue with that reason, and does not count as failed. True when taken.
function refused(record, error) {
  const entry = record && record.queueEntry;
  if (!entry || !SITE_REFUSED.test(String(error || ''))) return false;
  const list = queue();
  if (!list.some((e) => e.id === entry.id)) list.unshift(entry);
  entry.reason = String(error).trim().split('\n').pop();
  app().queueWait = {why: 'site', host: entry.host};
  save();
  toast(`${entry.host}: ${waitSay(app().queueWait)}`, 7000);
  redraw();
  return true;
}

let pass = null;
let passAt = 0;
// The entry the last memory toast was about: a retry does not repeat it.
let memoryToldFor = null;
let again = false;

async function fill(force) {
  if (pass && Date.now() - passAt < PASS_STALE_MS) {
    again = true;
    return pass;
  }
  passAt = Date.now();
  pass = runPass(force).finally(() => {
    pass = null;
    if (again) {
      again = false;
      fill(false);
    }
  });
  return pass;
}

async function runPass(force) {
  const a = app();
  if (force) a.queueStarted = true;
  for (let turn = 0; turn < PASS_TURNS; turn++) {
    const list = queue();
    if (!list.length) {
      a.queueWait = null;
      a.queueStarted = false;
      break;
    }
    if (!lives().length && !a.queueStarted) {
      a.queueWait = busy() ? {why: 'busy'} : null;
      break;
    }
    if (busy()) {
      a.queueWait = {why: 'busy'};
      break;
    }
    await refreshSlots();
    if (running() >= atOnce()) {
      a.queueWait = {why: 'slots', running: running(), at: atOnce()};
      break;
    }
    // Only the pass the user asked for starts a site whose connections
    // check held it, asking them first.
    const forced = force && turn === 0;
    const free = list.filter((e) => !siteBusy(e.host) && !e.asking);
    const entry = free.find((e) => forced || !e.gateHeld);
    if (!entry) {
      const held = free.find((e) => e.gateHeld);
      a.queueWait = held ? {why: 'gate', host: held.host} : {why: 'site', host: list[0].host};
      break;
    }
    if (!memoryAllows(entry)) {
      const s = a.slots;
      a.queueWait = {
        why: 'memory',
        free: s.free_mb,
        need: (s.need && (needsBrowser(entry) ? s.need.on : s.need.off)) || 0,
        reserve: s.reserve_mb || 0,
        critical: !!s.critical,
        id: entry.id
      };
      if (memoryToldFor !== entry.id) {
        memoryToldFor = entry.id;
        toast(`${entry.host}: ${waitSay(a.queueWait)}`, 9000, IN_PROGRESS);
      }
      break;
    }
    if (!(await gatePasses(entry, forced))) continue;
    // The check may have taken a while: the entry may have gone meanwhile.
    if (!queue().includes(entry)) continue;
    a.queueWait = null;
    a.queue = queue().filter((e) => e !== entry);
    delete entry.reason;
    save();
    start(entry);
  }
  redraw();
}

// Starts the entry now when it can, else queues it; what the start gave,
// or null when queued.
// The start the user asked for shows at once (Home's card, the status
// bar's "Starting"), while the connections and this computer's room are
// read before its job: each is an answer of the engine, seconds on a busy
// computer.
async function begin(entry, options) {
  const a = app();
  const starting = {host: entry.host};
  a.starting = starting;
  redraw();
  try {
    return await beginNow(entry, options);
  } finally {
    if (a.starting === starting) {
      a.starting = null;
      redraw();
    }
  }
}

async function beginNow(entry, options) {
  const o = options || {};
  // The user is here now: the connections check asks once, before the
  // entry starts or waits, and the queue's own start of it later does not.
  if (!(await gatePasses(entry, true))) return null;
  if (busy() || siteBusy(entry.host)) {
    if (add(entry)) toast(said(entry), 6000);
    return null;
  }
  await refreshSlots();
  if (!slotFree() || siteBusy(entry.host)) {
    if (add(entry)) toast(said(entry), 6000);
    return null;
  }
  if (!memoryAllows(entry)) {
    const a = app();
    a.queue = [entry].concat(queue().filter((e) => key(e.host) !== key(entry.host)));
    a.queueStarted = true;
    const s = a.slots;
    a.queueWait = {
      why: 'memory',
      free: s.free_mb,
      need: (s.need && (needsBrowser(entry) ? s.need.on : s.need.off)) || 0,
      reserve: s.reserve_mb || 0,
      id: entry.id
    };
    save();
    memoryToldFor = entry.id;
    toast(`${entry.host}: ${waitSay(a.queueWait)}`, 9000, IN_PROGRESS);
    redraw();
    return null;
  }
  if (o.focus === false) entry.opts = Object.assign({}, entry.opts, {focus: false});
  return start(entry, o.focus === true);
}

const retry = setInterval(() => {
  const a = app();
  if (queue().length && a.queueWait && (lives().length || a.queueStarted)) fill(false);
}, RETRY_MS);
// Outside a browser (the tests) the timer must not keep the process alive.
if (retry && typeof retry.unref === 'function') retry.unref();

window.ZeltoQueue = {
  key,
  list: queue,
  save,
  newId,
  fromForm,
  add,
  remove,
  clear,
  said,
  begin,
  fill,
  next: () => fill(true),
  refused,
  refreshSlots,
  atOnce,
  slotFree,
  canStart,
  siteBusy,
  others,
  kindOf,
  waitSay,
  idle: () => !lives().length && !busy(),
};
})();
