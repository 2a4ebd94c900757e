// The crawl queue as the user sees it: its rows (shared by Home and In
// Progress), the entry menu (start now, reorder, resume instead, remove),
// the block in the navigation list, starting the queue, the queue's
// explanation, and the memory watch with its status-bar button. Adds these
// to `ZeltoQueue` (home.js holds the list, the slots and the passes).
(function() {
'use strict';

const Q = window.ZeltoQueue;
if (!Q) return;

const MEMORY_WATCH_MS = 15000;
const UNDO_TOAST_MS = 7000;
const PLACE_TOAST_MS = 7000;

function app() { return window.App || {}; }
function K() { return window.K; }
function doc() { return window.document || null; }
function byId(id) { return doc() ? doc().getElementById(id) : null; }
function call(name, ...args) { return window.K.callGlobal(name, ...args); }
function toast(text, ms, action, tone) {
  if (K() && K().toast) K().toast(text, ms, action, tone);
}
function key(host) { return Q.key(host); }
// A site as the toolbar names it ("127.0.0.1:8000", never the run folder's
// "127.0.0.1_8000").
function named(host) { return K() && K().siteAddress ? K().siteAddress(host) : String(host || ''); }
function redraw() { call('drawAll'); }
// A count as the window writes numbers (the kit's, when loaded).
function num(v) { return K() && K().n ? K().n(v) : String(v); }
function plural(n, one, many) { return `${n} ${n === 1 ? one : many}`; }
function goProgress() {
  const shell = window.ZeltoShell;
  if (shell && shell.go) shell.go('progress');
}
const IN_PROGRESS = {
  label: 'In Progress',
  fn: goProgress
};

// ---- Facts about an entry ------------------------------------------------------

function list() { return Q.list(); }
function find(id) { return list().find((e) => e.id === id) || null; }
function placeOf(id) { return list().findIndex((e) => e.id === id); }

function siteOf(host) {
  const k = key(host);
  return (app().sites || []).find((s) => key(s.host) === k) || null;
}

// The site's latest crawl when it can be resumed and did not end (neither
// done nor at its limit): a new crawl would start it over.
function unfinished(entry) {
  if (entry.resume) return null;
  const site = siteOf(entry.host);
  const c = site && (site.crawls || [])[0];
  if (!c || c.state === 'done' || c.state === 'limit') return null;
  const meta = Object.assign({host: site.host}, c);
  return K().resumable && K().resumable(meta) ? meta : null;
}

function waitsForMemory(entry) {
  const w = app().queueWait;
  return !!w && w.why === 'memory' && w.id === entry.id;
}

// Whether Start Now may be offered: the entry can start, or only a busy
// job holds it while a slot is free and its site is idle.
function startable(entry) {
  return Q.canStart(entry.host) || (Q.slotFree() && !Q.siteBusy(entry.host));
}

// The wait a row shows, or null.
function rowWait(entry) {
  if (Q.siteBusy(entry.host)) return {why: 'site', host: entry.host};
  if (entry.gateHeld) return {why: 'gate', host: entry.host};
  const w = app().queueWait;
  if (!w) return null;
  if (w.why === 'memory') return w.id === entry.id ? w : null;
  if (w.why === 'gate') return key(w.host) === key(entry.host) ? w : null;
  const first = list().find((e) => !Q.siteBusy(e.host));
  return first && first.id === entry.id ? w : null;
}

function rowSay(entry) {
  const wait = rowWait(entry);
  if (wait) return Q.waitSay(wait, entry);
  return entry.reason || '';
}

function addedSay(entry) { return K().dt(entry.at); }

// The entry's kind as the window's language draws it: a sentence holding it
// carries it over as a value, untranslated, so it is translated first.
function drawnKind(entry) { return K().drawn(Q.kindOf(entry)); }

// ---- Actions --------------------------------------------------------------------

function move(id, to) {
  const all = list();
  const from = placeOf(id);
  if (from < 0) return false;
  const at = Math.max(0, Math.min(all.length - 1, to));
  if (at === from) return false;
  const [entry] = all.splice(from, 1);
  all.splice(at, 0, entry);
  Q.save();
  redraw();
  return true;
}

function removeWithUndo(id) {
  const from = placeOf(id);
  const entry = find(id);
  if (!entry) return;
  Q.remove(id);
  toast(`${named(entry.host)} is out of the queue. Nothing crawled is deleted.`, UNDO_TOAST_MS, {
    label: 'Undo',
    fn: () => {
      if (find(id)) return;
      const all = list();
      all.splice(Math.min(from, all.length), 0, entry);
      Q.save();
      redraw();
    }
  });
}

function resumeInstead(id) {
  const entry = find(id);
  const c = entry && unfinished(entry);
  if (!c) return;
  const next = {id: entry.id, host: entry.host, at: entry.at, resume: c.run};
  list().splice(placeOf(id), 1, next);
  Q.save();
  toast(`The queue resumes the crawl of ${K().crawlDate(c)} instead.`, 5000);
  redraw();
}

async function clearAsk() {
  const n = list().length;
  if (!n) return;
  const ok = await window.engine.confirmDestructive(
      n === 1 ?
          `Remove the ${num(n)} crawl waiting in the queue? Nothing that was crawled is deleted.` :
          `Remove the ${num(n)} crawls waiting in the queue? Nothing that was crawled is deleted.`,
      'Clear Queue');
  if (ok) Q.clear();
}

// A new crawl queued for a site whose latest crawl did not end.
function staleSay(host, left) {
  return left === 1 ? `${named(host)} has a crawl not finished (${
                          num(left)} URL left). This one would crawl the site again from zero.` :
                      `${named(host)} has a crawl not finished (${
                          num(left)} URLs left). This one would crawl the site again from zero.`;
}

function busyTitle() {
  const a = app();
  return a.busyTitle || a.busyKind || 'a job';
}

// The busy mark of a job the window never heard end holds the queue: the
// dialog names that job and lets the user release it.
function letGoAndStart(entry) {
  const a = app();
  const title = busyTitle();
  const since = a.busyAt ? K().time(a.busyAt) : '';
  const said = since ? `Zelto still counts a job as running: ${title}, started at ${since}.` :
                       `Zelto still counts a job as running (${title}).`;
  const go = K().btn('Let It Go and Start', {'data-qletgo': ''}, true);
  const dlg = K().dialog({
    title: 'A Job Is Still Counted as Running',
    body: [
      K().el('p', {}, said),
      K().el(
          'p', {class: 'knone'},
          `If In Progress shows nothing running, that job ended without Zelto hearing it. Let it go and start ${
              named(entry.host)} now; a job that really runs keeps going.`),
    ],
    actions: [K().btn('Cancel', {'data-kclose': true}), ' ', go],
  });
  go.addEventListener('click', () => {
    dlg.close();
    call('releaseBusy');
    startNow(entry.id);
  });
}

function busyNow() {
  return typeof window.busyBlocks === 'function' ? !!window.busyBlocks() : !!app().busy;
}

async function startNow(id) {
  const entry = find(id);
  if (!entry) return;
  if (busyNow()) return letGoAndStart(entry);
  await Q.refreshSlots();
  if (!Q.slotFree()) {
    toast(
        `${named(entry.host)}: All ${
            Q.atOnce()} crawl slots are in use (Crawls at Once, Settings › Crawl). It starts when one ends.`,
        PLACE_TOAST_MS);
    return;
  }
  if (Q.siteBusy(entry.host)) {
    toast(
        `${named(entry.host)}: A crawl of ${
            named(
                entry
                    .host)} is running now: never two crawls of one site at once. It starts when that one ends.`,
        PLACE_TOAST_MS);
    return;
  }
  move(id, 0);
  const w = app().queueWait;
  if (w && w.why === 'gate') app().queueWait = null;
  return startQueue();
}

// ---- Starting the queue ---------------------------------------------------------

function checksHost() {
  const a = app();
  const meta = a.busyRun ? call('crawlMeta', a.busyRun) : null;
  return meta && meta.host ? named(meta.host) : 'this crawl';
}

async function startQueue() {
  const a = app();
  if (!(a.busy && a.busyKind === 'recheck')) return Q.fill(true);
  const host = checksHost();
  const later = `The queue starts on its own when the checks of ${host} end.`;
  if (a.queueAfterChecks) {
    toast(later, 5000);
    return null;
  }
  const first = list()[0];
  if (!first) return null;
  const box = K().dialog({
    title: 'Start the Queue Now?',
    body: [K().el('p', {class: 'qdlg-t'}), K().el('p', {class: 'knone qdlg-m'})],
    actions: [
      K().btn('Cancel', {'data-kclose': true}),
      K().btn('When the Checks End', {'data-q': 'later'}),
      K().btn('Start Now', {'data-q': 'now'}, true),
    ],
  });
  box.el.querySelector('.qdlg-t').textContent = `The checks of ${host} are running. ${
      named(first.host)} is first in the queue: ${drawnKind(first)}`;
  box.el.querySelector('.qdlg-m').textContent =
      'Started now, it crawls beside the checks and both go slower. Or the queue starts on its own when the checks end, then one crawl after the other.';
  return new Promise((resolve) => {
    box.el.querySelector('[data-q="now"]').addEventListener('click', () => {
      box.close();
      resolve(Q.fill(true));
    });
    box.el.querySelector('[data-q="later"]').addEventListener('click', () => {
      box.close();
      a.queueAfterChecks = true;
      toast(later, 6000);
      redraw();
      resolve(null);
    });
  });
}

// ---- Texts ---------------------------------------------------------------------

function idleNotStarted() { return Q.idle() && !app().queueStarted; }

function why() {
  const n = Q.atOnce();
  if (n === 1) {
    return Q.idle() ?
        'Queued crawls start one after the other, each when the one before ends. Nothing is running now, so the queue waits for you.' :
        'The first one starts when the crawl running now ends, then the others one after the other.';
  }
  return idleNotStarted() ?
      `Up to ${
          n} crawls run at once (Crawls at Once, Settings › Crawl), never two of one site. Nothing is running now, so the queue waits for you.` :
      `Up to ${
          n} crawls run at once (Crawls at Once, Settings › Crawl): the next one starts as soon as a slot is free, never two of one site.`;
}

function memLowSay(slots) {
  const free = Math.round(Number((slots || {}).free_mb) || 0);
  return `Memory is low: ${
      free} MB free. The crawls keep running; no other crawl starts until memory frees up. Pausing a crawl or closing other apps frees some.`;
}

// ---- The menu -------------------------------------------------------------------

function openProperty(host) {
  const sites = window.ZeltoSites;
  if (sites && typeof sites.openProperty === 'function') return sites.openProperty(host);
  const site = siteOf(host);
  const c = site && (site.crawls || [])[0];
  if (c) call('loadCrawl', c.run);
  const shell = window.ZeltoShell;
  if (shell && shell.go) shell.go('property');
  return null;
}

function menu(id) {
  const entry = find(id);
  if (!entry) return [];
  const at = placeOf(id);
  const last = list().length - 1;
  return [
    startable(entry) ? {l: 'Start Now', fn: () => startNow(id)} : null,
    unfinished(entry) ? {l: 'Resume Instead', fn: () => resumeInstead(id)} : null,
    at >= 2 ? {l: 'Move to Top', fn: () => move(id, 0)} : null,
    at > 0 ? {l: 'Move Up', fn: () => move(id, at - 1)} : null,
    at < last ? {l: 'Move Down', fn: () => move(id, at + 1)} : null,
    siteOf(entry.host) ? {l: 'Open Property', fn: () => openProperty(entry.host)} : null,
    {l: 'Remove From the Queue', danger: true, fn: () => removeWithUndo(id)},
  ].filter(Boolean);
}

// ---- Rows -----------------------------------------------------------------------

function el(tag, props, ...children) { return K().el(tag, props, ...children); }

function favicon(host) {
  const sites = window.ZeltoSites;
  return sites && typeof sites.favicon === 'function' ? sites.favicon(host) : '';
}

function mainButton(entry) {
  const stale = unfinished(entry);
  if (stale) return ['resume', 'Resume Instead'];
  if (startable(entry) && !waitsForMemory(entry)) return ['start', 'Start Now'];
  return ['remove', 'Remove'];
}

function row(entry, at) {
  const stale = unfinished(entry);
  const say = rowSay(entry);
  const [act, label] = mainButton(entry);
  return el(
      'div', {class: 'qrow', 'data-qrow': entry.id, role: 'listitem'},
      el('span', {class: 'qnum', title: `Number ${at + 1} in the queue`}, String(at + 1)),
      el('div', {class: 'qmain'},
         el('div', {class: 'qhost'}, favicon(entry.host), ' ', el('b', {}, entry.host)),
         el('div', {class: 'qsmall'}, `${drawnKind(entry)} · added ${addedSay(entry)}`),
         stale ? el('p', {class: 'qwarn'}, staleSay(entry.host, stale.left)) : '',
         say ? el('p', {class: 'qwait'}, say, ' ', K().info('qWait')) : ''),
      el('div', {class: 'qacts'},
         el('button', {type: 'button', class: 'btn', 'data-qact': act}, label),
         K().moreBtn(`q:${entry.id}`, entry.host)));
}

// The queue rows as nodes (a list element holding one row per entry).
function rows() {
  return el('div', {class: 'qrows', role: 'list'}, list().map((e, i) => row(e, i)));
}

const ACTS = {
  start: (id) => startNow(id),
  resume: (id) => resumeInstead(id),
  remove: (id) => removeWithUndo(id),
};

function openMenu(id, anchor, event) {
  const entry = find(id);
  if (!entry) return;
  K().menu(anchor, entry.host, menu(id), event);
}

function wireRows(container) {
  if (!container) return;
  container.querySelectorAll('[data-qrow]').forEach((node) => {
    if (node.__qwired) return;
    node.__qwired = true;
    const id = node.getAttribute('data-qrow');
    const act = node.querySelector('[data-qact]');
    if (act) act.addEventListener('click', () => ACTS[act.getAttribute('data-qact')](id));
    const more = node.querySelector('[data-kmenu]');
    if (more) {
      more.addEventListener('click', (ev) => {
        ev.stopPropagation();
        openMenu(id, more);
      });
    }
    node.addEventListener('contextmenu', (ev) => {
      ev.preventDefault();
      openMenu(id, node, ev);
    });
  });
  if (K().wire) K().wire(container);
}

// ---- The navigation block ---------------------------------------------------------

function sidebarRow(entry, at) {
  const tip = `${at + 1}. ${named(entry.host)}: ${drawnKind(entry)}, added ${addedSay(entry)}`;
  const node =
      el('div', {class: 'nqrow', 'data-qrow': entry.id, title: tip},
         el('span', {class: 'qnum'}, String(at + 1)), el('span', {class: 'nl'}, named(entry.host)),
         K().moreBtn(`q:${entry.id}`, named(entry.host)));
  return node;
}

function sidebar(nav) {
  if (!nav) return;
  const old = nav.querySelector('.nqueue');
  if (old) old.remove();
  const all = list();
  if (!all.length) return;
  const block =
      el('div', {class: 'nqueue', role: 'group', 'aria-label': 'Queue'},
         el('div', {class: 'ngroup nqhead'}, el('span', {class: 'nl'}, 'Queue'),
            el('span', {class: 'nc', title: plural(all.length, 'crawl', 'crawls') + ' waiting'},
               String(all.length))),
         all.map((e, i) => sidebarRow(e, i)));
  if (idleNotStarted()) {
    block.appendChild(
        app().queueAfterChecks ?
            el('p', {class: 'knone nqnote'}, 'Starts when the checks end') :
            el('button', {type: 'button', id: 'q-start', class: 'klink', on: {click: startQueue}},
               'Start the Queue'));
  }
  // After the top sections, before the groups.
  const firstGroup = nav.querySelector(':scope > .ngroup');
  nav.insertBefore(block, firstGroup);
  block.querySelectorAll('[data-qrow]').forEach((node) => {
    const id = node.getAttribute('data-qrow');
    const more = node.querySelector('[data-kmenu]');
    more.addEventListener('click', (ev) => {
      ev.stopPropagation();
      openMenu(id, more);
    });
    node.addEventListener('contextmenu', (ev) => {
      ev.preventDefault();
      openMenu(id, node, ev);
    });
  });
}

// ---- Memory watch ------------------------------------------------------------------

function memoryBanner() {
  const mode = byId('st-mode');
  if (!mode) return;
  let btn = byId('st-mem');
  const low = app().memLow;
  if (!btn) {
    btn =
        el('button', {type: 'button', id: 'st-mem', class: 'stmem', on: {click: goProgress}},
           'Memory Low');
    mode.parentNode.insertBefore(btn, mode);
  }
  btn.hidden = !low;
  btn.title = low ? memLowSay(low) : '';
}

function crawlsAround() {
  const a = app();
  if ((a.lives || []).length || Q.others().length) return true;
  const mine = new Set((a.lives || []).map((r) => r.run));
  return (a.sites || [])
      .some(
          (s) => (s.crawls ||
                  []).some((c) => (c.state === 'running' || c.saving) && !mine.has(c.run)));
}

async function watchMemory() {
  const a = app();
  if (!crawlsAround()) {
    if (a.memLow) {
      a.memLow = null;
      memoryBanner();
      redraw();
    }
    return;
  }
  const slots = await Q.refreshSlots();
  const progress = window.ZeltoProgress;
  if (progress && typeof progress.resync === 'function') progress.resync();
  const wasLow = !!a.memLow;
  a.memLow = slots && slots.critical ? slots : null;
  if (!wasLow && a.memLow) toast(memLowSay(slots), 12000, IN_PROGRESS, 'bad');
  if (wasLow !== !!a.memLow) {
    memoryBanner();
    redraw();
  }
}

if (doc() && typeof setInterval === 'function') {
  const timer = setInterval(() => watchMemory().catch(() => {}), MEMORY_WATCH_MS);
  if (timer && typeof timer.unref === 'function') timer.unref();
}

// ---- From the start row and the crawl list --------------------------------------

// The start row's address, checked as launching checks it; false after
// saying what to type.
function rowValid(row) {
  const controls = window.ZeltoControls;
  const address = controls && controls.ADDRESS;
  if (!address || address.test(String(row.url || ''))) return true;
  const field = byId('url');
  if (field) field.focus();
  toast('Type the site\'s name, for example example.com', 6000);
  return false;
}

// Start now or queue what the start row holds, with the wizard's options.
function startForm() {
  const row = call('startRow') || {};
  if (!rowValid(row)) return Promise.resolve(null);
  const entry = Q.fromForm(row);
  if ((app().lives || []).length) call('closeSheet');
  return Q.begin(entry, {focus: true});
}

// Queue what the start row holds without starting it.
function addForm() {
  const row = call('startRow') || {};
  if (!rowValid(row)) return null;
  const entry = Q.fromForm(row);
  call('closeSheet');
  if (Q.add(entry)) toast(Q.said(entry), 6000);
  return entry;
}

function addResume(run, host) {
  const entry = {id: Q.newId(), host: key(host), at: Date.now(), resume: run};
  if (Q.add(entry)) toast(Q.said(entry), 6000);
  return entry;
}

Object.assign(Q, {
  rows,
  wireRows,
  menu,
  sidebar,
  startQueue,
  startNow,
  move,
  removeWithUndo,
  resumeInstead,
  clearAsk,
  addResume,
  startForm,
  addForm,
  why,
  memLowSay,
  memoryBanner,
  watchMemory,
  rowWait,
  unfinished,
});
})();
