// controls.js: starting a crawl or resuming a stored one as a live record,
// the end of its job, and the controls on a running crawl: pause, what the
// Stop dialog's choices do, pausing for later and the crawls saved for
// later (stop-ask.js draws the Stop dialog, quit.js the dialogs of the
// quit flow).
(function() {
'use strict';

const K = window.K;
const App = window.App;

const SAVED_KEY = 'zelto-saved-later';
const CONFIRM_MS = 20000;
const TICK_MS = 1000;
const DELETE_POLL_MS = 500;
const RATE_DEFAULT = 3;
// The IndexNow toast follows the end toast by this much.
const INDEXNOW_TOAST_MS = 8200;
const RATE_MIN = 0.1;
const RATE_MAX = 3;
const RATE_MAX_OWN = 50;
const ADDRESS =
    /^https?:\/\/(localhost|\[[0-9a-f:.]+\]|\d{1,3}(\.\d{1,3}){3}|[a-z0-9_-]+(\.[a-z0-9_-]+)*\.[a-z0-9-]{2,})(:\d+)?\//i;

function doc() { return window.document || null; }
function byId(id) { return doc() ? doc().getElementById(id) : null; }
function call(name, ...args) { return window.K.callGlobal(name, ...args); }

// The title of a crawl the site blocked: one sentence with its status code.
function blockedTitle(host, status) {
  return status ? `${host} blocked the crawl (status code ${K.n(Number(status))})` :
                  `${host} blocked the crawl`;
}
function lastLine(e) { return K.lastLine(e); }
function tr(text) {
  const lang = window.ZeltoLang;
  const t = lang && typeof lang.tr === 'function' ? lang.tr(text) : null;
  if (t) return t;
  const platform = window.ZeltoPlatform;
  return platform && typeof platform.fix === 'function' ? platform.fix(text) : text;
}

// ---- Saved for later --------------------------------------------------------------

function savedRuns() {
  const list = K.getJson(SAVED_KEY, []);
  return Array.isArray(list) ? list.filter((r) => typeof r === 'string') : [];
}
function keepSaved(run) {
  if (!run) return;
  const list = savedRuns();
  if (!list.includes(run)) K.set(SAVED_KEY, list.concat(run));
}
function dropSaved(run) { K.set(SAVED_KEY, savedRuns().filter((r) => r !== run)); }
function savedCrawls() {
  const runs = new Set(savedRuns());
  return call('allCrawls').filter((c) => runs.has(c.run) && K.resumable(c));
}
function pruneSaved() {
  const keep = new Set(savedCrawls().map((c) => c.run));
  for (const r of App.lives)
    if (r.run) keep.add(r.run);
  K.set(SAVED_KEY, savedRuns().filter((r) => keep.has(r)));
}

// ---- Rate and address ------------------------------------------------------------

function rateOf(field, own) {
  const v = Number(field);
  if (!v) return RATE_DEFAULT;
  return Math.min(own ? RATE_MAX_OWN : RATE_MAX, Math.max(RATE_MIN, v));
}

function liveOf(address) {
  const key = window.siteKey(address);
  return App.lives.find((r) => !r.ended && window.siteKey(r.url) === key) || null;
}

// ---- Live records -----------------------------------------------------------------

function newRecord(fields) {
  return Object.assign(
      {
        rows: [],
        log: [],
        fetched: 0,
        queued: 1,
        found: 1,
        t0: Date.now(),
        paused: false,
        pausedMs: 0,
        pauseStart: 0,
        phase: 'Crawling',
        phaseAt: Date.now(),
        max: 0,
        sample: 0,
        sections: [],
        stopping: false,
        stops: 0,
        asked: RATE_DEFAULT,
        list: false,
        render: false,
        kind: 'crawl',
        agent: 'ZeltoBot',
        ticks: [],
        diffs: [],
        rates: [],
        notes: [],
        chk: null,
        rps: 0,
        kq: {},
        job: null,
        ready: false,
        ended: false,
        later: false,
        movedOn: false,
        resSkipped: false,
        lineAt: 0,
        urlAt: 0,
        lastSaid: '',
      },
      fields);
}

function confirmStart(record) {
  if (record.ready) return;
  record.ready = true;
  if (record.onReady) record.onReady(record);
}

let tick = null;
function startTick() {
  if (tick) return;
  tick = setInterval(() => {
    if (!App.lives.length) {
      clearInterval(tick);
      tick = null;
    }
    call('drawStatus');
    call('refreshLiveScreen');
  }, TICK_MS);
}

function show(record) {
  App.browse = false;
  call('showEnd', null);
  call('closeSheet');
  App.live = record;
  App.tab = 'internal';
  App.filter = 'all';
  App.sel = null;
  call('panel', null);
}

// Starts a live record with its job; resolves with the record once its
// start is confirmed (its "@RUN" line, 20 seconds, or its end).
function startLive(record, focus, starter) {
  const confirmed = new Promise((resolve) => {
    record.onReady = resolve;
  });
  const timer = setTimeout(() => confirmStart(record), CONFIRM_MS);
  if (focus || (!App.live && !App.browse)) show(record);
  App.lives.push(record);
  if (record.kind !== 'resume') addPickerEntry(record);
  call('drawAll');
  // The live screen replaced the one the crawl was started from: it has
  // the focus (Tab then goes on in it, Shift+Tab reaches Pause and Stop),
  // also where what started it is still drawn (the toolbar's Crawl menu, a
  // second crawl's New Crawl).
  if (App.live === record && K.focusPage) K.focusPage(!focus);
  startTick();
  const lines = (line) => call('onLine', line, record);
  const keepId = (id) => {
    record.job = id;
  };
  Promise.resolve()
      .then(() => starter(lines, keepId))
      .catch((e) => ({ok: false, error: lastLine(e)}))
      .then((end) => {
        clearTimeout(timer);
        endLive(record, end || {ok: false, error: 'The crawl ended without a word.'});
      });
  return confirmed;
}

function addPickerEntry(record) {
  const picker = byId('crawl');
  if (!picker) return;
  const option =
      K.el('option', {value: '', 'data-live': '1'}, `Crawling now: ${call('liveName', record)}`);
  picker.insertBefore(option, picker.firstChild);
  record.pickerOption = option;
  if (App.live === record) picker.value = '';
}

// A crawl job stopped on request (Stop, a pause for later, a terminal's
// TERM) ends with a stopped status and its result's "stopped" sentence,
// without an error: it ended as a stop, with what it fetched and checked.
function stoppedEnd(end) {
  const result = end && end.result;
  return !!(
      end && !end.ok && result && typeof result === 'object' && result.stopped && !result.error);
}

// The pet chosen in Settings tells how a crawl ended (`kind`: done,
// stopped, failed or blocked) in its bubble: the URLs fetched, the Must Fix
// checks against the crawl it is compared with, the error or the status
// code that blocked it. Without a pet, or with its speech off, nothing.
function tellPet(kind, record, run, meta, end) {
  const pets = window.ZeltoPets;
  if (!pets || typeof pets.event !== 'function') return;
  const counts = (meta && meta.checks_ran && meta.counts) || null;
  const was = meta && meta.compared_with ? call('crawlMeta', meta.compared_with) : null;
  const before = was && was.counts ? was.counts.must_fix : null;
  pets.event(kind, {
    host: call('liveName', record),
    run,
    urls: run ? K.urlsFetched(meta, record.fetched) : null,
    mustFix: counts ? counts.must_fix : null,
    before,
    reason: kind === 'failed' ? lastLine(end.error) : null,
    log: record.log.slice(),
    status: meta ? meta.blocked_status : null,
  });
}

// A crawl's end. While it is read (the sites, then the crawl's data), the
// screens drawn on the way (Home, where the crawl was started) do not take
// the keyboard from the live screen: the screen the end shows does.
async function endLive(record, ended) {
  const shown = App.liveRecord === record;
  if (shown) App.ending = true;
  try {
    await endShown(record, ended);
  } finally {
    if (shown) {
      App.ending = false;
      if (K.focusPage) K.focusPage(true);
    }
  }
}

async function endShown(record, ended) {
  // A screen the user chooses while the ended crawl is read stays shown.
  const moves = App.moves;
  const stopped = stoppedEnd(ended);
  const end = stopped ? ended : call('failedResult', ended) || ended;
  if (record.pickerOption) record.pickerOption.remove();
  record.ended = true;
  confirmStart(record);
  App.lives = App.lives.filter((r) => r !== record);
  // An open quit question no longer counts this crawl as running, and an
  // open Stop question of it goes.
  call('redrawQuitAsk');
  call('redrawStop', record);
  // A shared crawl's link says how it ended at once, not at the next tick.
  const follow = window.ZeltoFollow;
  if (record.run && follow && typeof follow.tick === 'function') follow.tick();
  const wasShown = App.liveRecord === record;
  const browsed = App.browse;
  if (wasShown) App.live = App.lives[0] || null;
  // The window keeps its promise: a crawl watched to its end opens its own
  // results, the crawls still running going on behind them; one that ends
  // while another crawl's live screen or a stored crawl is shown leaves
  // that screen and is offered with Open.
  const here = !browsed && (wasShown || !App.live);
  const run = record.run || (end.result && end.result.run) || null;
  const seconds = Math.round((Date.now() - record.t0) / 1000);
  const host = call('liveName', record);
  App.lastJob = {
    kind: record.kind,
    ok: !!end.ok,
    stopped,
    result: end.result,
    error: end.error,
    seconds,
    lines: record.log.slice(),
    live_rows: record.rows.length,
    run,
    host
  };
  // A start the engine refused because the site is crawling elsewhere
  // waits in the queue with that reason; it did not fail.
  const queue = window.ZeltoQueue;
  if (!end.ok && !stopped && queue && queue.refused(record, end.error)) {
    call('drawAll');
    return;
  }
  // Stop and delete moves the crawl to the Trash once it ended.
  if (stopped && record.deleting) {
    call('drawAll');
    return;
  }
  // A crawl the site refused ends the job in error, yet it is stored:
  // the properties are read again, and a blocked crawl opens its screen.
  let meta = null;
  if (run) {
    await call('loadSites');
    meta = call('crawlMeta', run);
  }
  const blocked = !!meta && meta.state === 'blocked';
  // A crawl that went on in the open crawl's folder (a resume, Continue
  // Past the Limit) and ended behind another screen: every screen reads
  // the open crawl, so its data is read again, the screen shown kept.
  const reread = !here && !!run && App.run === run;
  if (!end.ok && !stopped && !blocked) {
    if (reread) await call('loadCrawl', run);
    tellPet('failed', record, run, meta, end);
    auditAfter(end, run);
    call('drawAll');
    const mode = byId('st-mode');
    if (!App.live && mode) mode.textContent = 'Stopped';
    // With no run folder the engine refused the start: nothing was crawled.
    call('showEnd', {
      tone: 'bad',
      // Each title one whole text, so that it is translated whole.
      title: run ? `The crawl of ${host || 'this site'} stopped` :
                   `The crawl of ${host || 'this site'} did not start`,
      text: lastLine(end.error) || 'The Log says what the crawler wrote last.',
      action: {label: `Re-Crawl ${host}…`, fn: () => call('newCrawl', record.url)},
      problem: {run}
    });
    return;
  }
  if (!run) await call('loadSites');
  if (here && run && App.live) App.browse = true;
  tellPet(
      blocked                     ? 'blocked' :
          stopped || record.later ? 'stopped' :
                                    'done',
      record, run, meta, end);
  if (blocked) {
    // Opened here unless another crawl holds the window; only then is it
    // offered.
    const opened = here;
    if (opened) await call('loadCrawl', run);
    call('showEnd', {
      tone: 'bad',
      title: blockedTitle(host || meta.host, meta.blocked_status),
      text:
          'It stays in the crawls of this property, tagged Blocked. Its Overview says what to try next.',
      action: opened ? null : {label: 'Open that crawl', fn: () => openEnded(run)}
    });
  } else if (record.later) {
    keepSaved(run);
    if (here && run) await call('loadCrawl', run);
    call('showEnd', {
      tone: 'ok',
      log: false,
      title: `${host} is paused`,
      text: `Everything fetched is saved: ${
          K.count(
              record.fetched,
              'URL')}. You can quit Zelto or install an update. Resume continues where it stopped, then runs the checks.`,
      action: {label: 'Resume', fn: () => resumeCrawl(run, {focus: true})}
    });
  } else {
    const prefix = App.lives.length ? `${host}: ` : '';
    const action = !here && run ? {label: 'Open', fn: () => openEnded(run)} : null;
    K.toast(prefix + call('endToast', meta, record, seconds), 8000, action);
    const sent = call('indexNowToast', end.result);
    if (sent) setTimeout(() => K.toast(sent.text, 8000, null, sent.tone), INDEXNOW_TOAST_MS);
    if (here && run) await call('loadCrawl', run);
  }
  if (reread && App.run === run) await call('loadCrawl', run);
  const go = window.ZeltoShell && window.ZeltoShell.go;
  if (go && here && run && App.moves === moves) go('overview');
  call('drawAll');
  if (K.focusPage) K.focusPage(true);
  call('heartbeat');
  if (queue) queue.fill(false);
  auditAfter(end, run);
}

// An ended crawl opened from its toast: its Overview, over whatever crawl
// runs on.
function openEnded(run) {
  call('browseAway');
  call('loadCrawl', run);
  const go = window.ZeltoShell && window.ZeltoShell.go;
  if (go) go('overview');
}

// The audit that waits for this crawl goes on with it when it ended well;
// an audit waiting for competitor crawls counts every end.
async function auditAfter(end, run) {
  const A = window.ZeltoAudit;
  if (!A) return;
  const meta = run ? call('crawlMeta', run) : null;
  const pending = App.pendingAudit;
  const bare = (h) => String(h || '').toLowerCase().replace(/^www\./, '');
  if (end.ok && meta && pending && bare(meta.host) === bare(pending.host) &&
      meta.state !== 'blocked') {
    if (App.run !== run && !App.live) await call('loadCrawl', run);
    if (App.run === run) await A.run(pending.host, pending.level, pending.o);
  } else if (end.ok && meta && meta.state !== 'blocked' && typeof A.prefetch === 'function') {
    // After an ordinary crawl, competitors may be suggested in the background.
    A.prefetch(meta.host);
  }
  if (typeof A.crawlEnded === 'function') await A.crawlEnded();
}

// ---- Launch and resume ---------------------------------------------------------------

function launchCrawl(options) {
  const o = Object.assign({}, call('startRow') || {}, options || {});
  const own = !!(o.scope && o.scope.ownSite);
  if (!ADDRESS.test(String(o.url || ''))) {
    const field = byId('url');
    if (field) field.focus();
    K.toast('Type the site\'s name, for example example.com', 6000);
    return null;
  }
  if (o.kind === 'sections' && !(o.sections || []).length) {
    const field = byId('sections');
    if (field) field.focus();
    K.toast('Type one folder at least, for example /blog/', 6000);
    return null;
  }
  if (liveOf(o.url)) {
    K.toast(
        `${window.siteKey(o.url)} is crawling now: Zelto never crawls one site twice at once.`,
        7000, {label: 'In Progress', fn: () => focusLive(liveOf(o.url), true)});
    return null;
  }
  const request = {
    url: o.url,
    rps: rateOf(o.rps, own),
    max: Math.max(0, Math.floor(Number(o.max) || 0)),
    // No sample is sent as none: "--sample=0" would be a sample of nothing.
    sample: Number(o.sample) > 0 ? Number(o.sample) : null,
    sections: o.sections || [],
    render: o.render || 'off',
    scope: o.scope || {},
  };
  // The user agent and Chrome choice; the default agent is never sent.
  if (o.agent) Object.assign(request, {agent: o.agent, ua: o.ua || '', chrome: !!o.chrome});
  // The wizard's options record: carried by a queued entry, else read once
  // from the wizard and cleared.
  const wizard = window.ZeltoWizard;
  const chosen = o.wizard || (wizard && wizard.opts);
  if (chosen) {
    Object.assign(request, chosen, {scope: Object.assign({}, request.scope, chosen.scope)});
    if (wizard) wizard.opts = null;
  }
  if (o.gatePassed) return launchNow(o, options, request);
  return askGate(o.url).then((go) => (go ? launchNow(o, options, request) : null));
}

// The connections check of the site before its crawl starts, asked of the
// user: false when they cancelled or went to sign in again, and then an
// audit waiting for that site is dropped. The queue asks it itself before
// it starts an entry (and never asks for the starts nobody watches).
async function askGate(url) {
  const C = window.ZeltoConnections;
  if (!C || typeof C.gate !== 'function') return true;
  if (await C.gate(url, gateKind(url))) return true;
  App.gateHeld = true;
  dropPendingAudit(url);
  return false;
}

// The audit that waits for a crawl of this address, or null.
function auditWaitingFor(url) {
  const pending = App.pendingAudit;
  return pending && K.siteKey(pending.host) === K.siteKey(window.siteKey(url)) ? pending : null;
}

// What the connections check asks about: the audit that waits for this
// crawl (a Full Audit or a Site Audit), else the crawl itself.
function gateKind(url) { return auditWaitingFor(url) ? 'audit' : 'crawl'; }

function dropPendingAudit(url) {
  if (auditWaitingFor(url)) App.pendingAudit = null;
}

function launchNow(o, options, request) {
  K.set(`zelto-crawlopts:${window.siteKey(o.url)}`, {
    max: request.max,
    sample: request.sample || 0,
    sections: request.sections,
    rps: request.rps
  });
  const record = newRecord({
    url: request.url,
    kind: 'crawl',
    asked: request.rps,
    max: request.max,
    sample: request.sample || 0,
    sections: request.sections,
    list: !!o.onlyList,
    render: request.render !== 'off',
    agent: agentLabel(o.agent),
  });
  if (o.queueEntry) record.queueEntry = o.queueEntry;
  return startLive(
      record, options && options.focus !== false,
      (onLine, onId) => window.engine.crawl(request, onLine, onId).then((end) => {
        // The system notification of a crawl's end; a failure is ignored.
        if (window.ZeltoNotify) window.ZeltoNotify.crawlEnded(request.url, end);
        return end;
      }));
}

// The name a crawl's record shows for its user agent.
function agentLabel(key) {
  const access = window.ZeltoAccess;
  const row = access && key ? access.AGENTS.find(([k]) => k === key) : null;
  return row && key !== 'custom' ? row[1] : key === 'custom' ? 'Custom User Agent' : 'ZeltoBot';
}

function startCrawl(options) {
  if (call('busyBlocks')) return null;
  return launchCrawl(Object.assign({focus: true}, options || {}));
}

function resumeCrawl(run, options) {
  const o = options || {};
  if (call('busyBlocks')) return false;
  dropSaved(run);
  const meta = call('crawlMeta', run) || {run};
  const url = meta.start || `https://${meta.host}/`;
  const running = App.lives.find((r) => r.run === run);
  if (running) {
    focusLive(running, true);
    return true;
  }
  // Past its URL limit, a crawl needs a new limit first: the resume options.
  const newLimit = o.changes && Object.prototype.hasOwnProperty.call(o.changes, 'max');
  if (K.pastLimit(meta) && !newLimit) {
    const options = window.ZeltoResumeOpts;
    if (options && typeof options.open === 'function')
      options.open(run, 'limit');
    else
      call('notYetPanel', 'Continuing past the URL limit', 'the resume options');
    return false;
  }
  // The user's own resume asks about the site's connections first; the
  // queue asked before it started its entry.
  if (!o.queued && !o.gatePassed && window.ZeltoConnections) {
    return askGate(url).then(
        (go) => go && resumeCrawl(run, Object.assign({}, o, {gatePassed: true})));
  }
  const stored = K.getJson(`zelto-crawlopts:${window.siteKey(url)}`, {}) || {};
  const record = newRecord({
    url,
    kind: 'resume',
    run,
    resumed: run,
    fetched: Number(meta.urls) || 0,
    found: Math.max(1, Number(meta.urls) || 0),
    asked: Number(o.rps || stored.rps) || RATE_DEFAULT,
    max: resumedLimit(meta, o.changes, stored),
    sample: o.rest ? 0 : Number(stored.sample) || 0,
    sections: stored.sections || [],
    agent: o.agent || meta.agent || 'ZeltoBot'
  });
  const extra = [];
  if (o.rps) extra.push('--rps', String(o.rps));
  if (o.agent) extra.push('--agent', o.agent);
  if (o.changes) extra.push('--changes', JSON.stringify(o.changes));
  if (o.rest) extra.push('--rest');
  const focus = o.focus || (!App.live && !App.browse);
  startLive(record, focus, (onLine, onId) => window.engine.resumeCrawl(run, onLine, onId, extra));
  if (focus) {
    App.run = run;
    const go = window.ZeltoShell && window.ZeltoShell.go;
    if (go) go('overview');
  }
  return true;
}

// The URL limit a resumed crawl goes on with: the new one its changes give
// (0, No Limit, too), else the crawl's own, else the one the start row kept
// for the site, which may be another crawl's.
function resumedLimit(meta, changes, stored) {
  const has = (o, key) => !!o && Object.prototype.hasOwnProperty.call(o, key);
  if (has(changes, 'max')) return Math.max(0, Number(changes.max) || 0);
  if (has(meta.opts, 'max')) return Math.max(0, Number(meta.opts.max) || 0);
  return Number(stored.max) || 0;
}

// Crawl the Rest: a sample crawl that ended goes on in the same run folder,
// fetching the URLs its sample left out, then the steps after the crawl and
// the checks; from then on it is a crawl of the whole site.
function crawlRest(run, options) {
  return resumeCrawl(run, Object.assign({focus: true}, options || {}, {rest: true}));
}

// ---- Pause and stop ------------------------------------------------------------------

function redrawControls() {
  call('setButtons');
  call('drawStatus');
  call('liveViews', true);
}

function clearPause(record) {
  if (!record.paused) return;
  record.paused = false;
  record.pausedMs += Date.now() - record.pauseStart;
  record.lineAt = Date.now();
  record.resumedAt = Date.now();
}

async function pauseLive(record) {
  const r = record || App.live;
  if (!r || r.ended) return;
  if (r.paused) {
    await window.engine.resume(r.job);
    clearPause(r);
  } else {
    await window.engine.pause(r.job);
    r.paused = true;
    r.pauseStart = Date.now();
  }
  redrawControls();
}

async function stopNow(record) {
  if (record.paused) {
    clearPause(record);
    window.engine.resume(record.job).catch(() => {});
  }
  record.stopping = true;
  record.stops += 1;
  redrawControls();
  await window.engine.stop(record.job);
}

async function moveOn(record, mark, toast, ms) {
  if (mark) record[mark] = true;
  clearPause(record);
  try {
    await window.engine.next(record.job);
    K.toast(toast, ms);
  } catch (e) {
    K.toast(lastLine(e), 6000, null, 'bad');
  }
  redrawControls();
}

function waitForEnd(record) {
  return new Promise((resolve) => {
    const poll = setInterval(() => {
      if (record.ended) {
        clearInterval(poll);
        resolve();
      }
    }, DELETE_POLL_MS);
  });
}

async function stopAndDelete(record) {
  const ok = await window.engine.confirmDestructive(
      'Stop this crawl and move it to the Trash? Put Back in the Trash brings it back.',
      'Stop and delete');
  if (!ok) return;
  if (!record.run) {
    K.toast('This crawl has not started writing yet: Stop it, then delete it from its row.', 7000);
    return;
  }
  record.deleting = true;
  await stopNow(record);
  await stopNow(record);
  await waitForEnd(record);
  const told = await moveToTrash(record.run);
  // The window no longer shows the crawl when the toast says where it went.
  await call('loadSites');
  forgetDeleted(record.run);
  if (!App.live && window.ZeltoShell) window.ZeltoShell.go('home');
  call('drawAll');
  // The Stop button went with the crawl: the screen shown has the keyboard.
  if (K.focusPage) K.focusPage(true);
  K.toast(...told);
}

// Moves a crawl to the Trash: the toast that says how it went.
async function moveToTrash(run) {
  try {
    const answer = await window.engine.store('crawldelete', 'delete', run);
    if (answer && answer.ok === true) return ['The crawl is in the Trash.', 5000];
    return [(answer && answer.error) || 'The crawl could not be moved to the Trash.', 6000];
  } catch (e) {
    const notYet = window.engine.notYet(e);
    return [notYet ? notYet.text : lastLine(e), 6000, null, 'bad'];
  }
}

// A crawl moved to the Trash that was the open one (a stopped crawl
// resumed, then deleted) is open no more: no sidebar count or screen shows
// it.
function forgetDeleted(run) {
  if (!run || App.run !== run || call('crawlMeta', run)) return;
  Object.assign(App, {
    run: null,
    data: null,
    sel: null,
    issue: null,
    diff: null,
    prevRun: null,
    prevMeta: null,
    issues: [],
    byUrl: {},
    byCheck: {},
    findingsByUrl: {},
    checkUrls: null
  });
}

// A native modal dialog: title, paragraphs (texts or nodes) and buttons
// [{label, fn, primary, bad, first}]; the one marked `first` has the
// keyboard as it opens (a question's safe answer). Escape and the cancel
// button close it.
function modal(title, body, buttons, onCancel) {
  const dialog = K.el('dialog', {class: 'kmodal', 'aria-label': title});
  const close = () => {
    if (dialog.open) dialog.close();
    dialog.remove();
  };
  dialog.addEventListener('cancel', (ev) => {
    ev.preventDefault();
    close();
    if (onCancel) onCancel();
  });
  K.append(dialog, [
    K.el('h2', {}, title), K.el('div', {class: 'kmodal-b'}, body),
    K.el(
        'div', {class: 'kmodal-f'},
        buttons.map(
            (b) => K
                       .el('button', {
                         type: 'button',
                         class: ['btn', b.primary ? 'go' : '', b.bad ? 'stop' : ''],
                         disabled: !!b.disabled,
                         'data-choice': b.key || null,
                         'data-kfirst': !!b.first,
                         on: {
                           click: () => {
                             if (!b.keepOpen) close();
                             b.fn();
                           }
                         }
                       },
                           b.label)))
  ]);
  doc().body.appendChild(dialog);
  dialog.showModal();
  // showModal gives the keyboard to the dialog's first button.
  const first = dialog.querySelector('[data-kfirst]');
  if (first) first.focus();
  return {dialog, close};
}

async function pauseForLater(record) {
  if (!record || record.ended || record.later) return false;
  clearPause(record);
  record.later = true;
  record.stopping = true;
  record.stops += 1;
  keepSaved(record.run);
  try {
    await window.engine.stopLater(record.job);
  } catch (e) {
    record.later = false;
    K.toast(lastLine(e), 6000, null, 'bad');
    return false;
  }
  redrawControls();
  return true;
}

function pausable() {
  return App.lives.filter(
      (r) => !r.ended && !r.later && r.kind !== 'import' && r.kind !== 'publish');
}

function saveAllForLater() {
  const list = pausable();
  if (!list.length) {
    K.toast('No crawl is running in this window.', 5000);
    return 0;
  }
  list.forEach(pauseForLater);
  K.toast(
      `${
          K.count(
              list.length,
              'crawl')} pausing: Zelto saves what each fetched. Resume Saved Crawls continues them.`,
      8000);
  return list.length;
}

function resumeSaved() {
  call('showEnd', null);
  const list = savedCrawls();
  if (!list.length) {
    K.toast('No crawl is saved for later.', 5000);
    return 0;
  }
  // Never two crawls of one site: those that wait stay saved.
  const {now, waiting} = K.resumableNow(list, App.lives.map((r) => r.url));
  now.forEach((c) => resumeCrawl(c.run, {focus: false}));
  if (now.length)
    K.toast(
        `${K.count(now.length, 'saved crawl')} resumed or queued: In Progress shows them.`, 8000);
  if (waiting.length)
    K.toast(
        `Not resumed now: ${
            K.count(
                waiting.length,
                'saved crawl')} of a site already being crawled. One crawl of a site runs at a time; Resume Saved Crawls continues the rest once that crawl ends.`,
        10000);
  return now.length;
}

function offerSaved() {
  pruneSaved();
  const list = savedCrawls();
  if (!list.length || App.live) return;
  const hosts = list.map((c) => window.siteKey(c.host)).join(', ');
  call('showEnd', {
    tone: 'ok',
    log: false,
    title: `${K.count(list.length, 'crawl')} saved for later`,
    text: `Paused for later or saved when Zelto quit: ${
        hosts}. Resume continues each where it stopped, then runs its checks.`,
    action: {label: 'Resume Saved Crawls', fn: resumeSaved}
  });
}

// ---- Showing a live crawl ---------------------------------------------------------------

function focusLive(record, go) {
  if (!record || !App.lives.includes(record)) return;
  const was = App.browse || App.liveRecord !== record;
  App.browse = false;
  if (was) {
    App.live = record;
    App.tab = 'internal';
    App.sel = null;
    call('liveViews', true);
  }
  call('setButtons');
  const shell = window.ZeltoShell;
  if (go && shell && App.section !== 'overview')
    shell.go('overview');
  else
    call('drawAll');
}

function browseAway() {
  if (!App.live || App.browse) return false;
  App.browse = true;
  App.sel = null;
  // The line that a crawl went on after the page was loaded again speaks of
  // its live screen: it goes with it.
  const restore = window.ZeltoRestore;
  if (restore && typeof restore.dropLostLine === 'function') restore.dropLostLine();
  call('drawAll');
  return true;
}

function wire() {
  const pause = byId('b-pause');
  const stop = byId('b-stop');
  if (pause) pause.addEventListener('click', () => pauseLive(App.live).catch(() => {}));
  if (stop) stop.addEventListener('click', () => call('askStop', App.live));
}

Object.assign(window, {
  startCrawl,
  launchCrawl,
  askGate,
  gateKind,
  dropPendingAudit,
  resumeCrawl,
  crawlRest,
  pauseLive,
  focusLive,
  browseAway,
  liveOf,
  saveAllForLater,
  resumeSaved,
  offerSaved,
  confirmStart,
});
window.ZeltoSaved = {
  runs: savedRuns,
  keep: keepSaved,
  drop: dropSaved,
  crawls: savedCrawls,
  pauseForLater,
  saveAll: saveAllForLater,
  resumeAll: resumeSaved,
  offer: offerSaved,
  pausable,
};
window.ZeltoControls = {
  rateOf,
  ADDRESS,
  tr,
  modal,
  moveOn,
  stopNow,
  stopAndDelete,
  newRecord,
  startLive
};

if (doc()) {
  if (doc().readyState === 'loading')
    doc().addEventListener('DOMContentLoaded', wire);
  else
    wire();
}
})();
