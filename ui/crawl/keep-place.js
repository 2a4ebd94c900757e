// keep-place.js: where a person was, kept for the window's page in its
// session storage (which outlives the page's web process and a reload).
// What was typed in a running crawl's search field and where the keyboard
// was come back to a page loaded again after that process was lost
// (App.restored): the text is typed again into the field, and the control
// that had the keyboard has it again, once each is drawn; a key pressed or
// a click before then leaves the page as it is. The open crawl and its
// screen come back to a page the window reloads itself (English chosen
// again: `ZeltoPlace.keepForReload()` before the reload), with the grid's
// search, also over a crawl running then unless its live screen was the
// one shown. Publishes `ZeltoPlace`.
(function() {
'use strict';

const KEY = 'zelto-kept-place';
const RELOAD_KEY = 'zelto-reload-place';
// What of the app's state names the screen shown, kept for a reload.
const SCREEN_FIELDS = ['issue', 'filter', 'tab', 'org', 'urlset', 'flagShow', 'flagType', 'q'];
// The fields whose typed text comes back: the live screen's search.
const FIELDS = ['lf-q'];
// How long after the restore the place may still come back (the live
// screen waits for the crawl's lines).
const WAIT_MS = 60000;

function readKey(key) {
  try {
    return JSON.parse(window.sessionStorage.getItem(key) || 'null');
  } catch (e) {
    return null;
  }
}

function writeKey(key, value) {
  try {
    if (value === null)
      window.sessionStorage.removeItem(key);
    else
      window.sessionStorage.setItem(key, JSON.stringify(value));
  } catch (e) {
    // A storage that cannot be written keeps nothing: the page starts bare.
  }
}

function read() { return readKey(KEY) || {fields: {}}; }
function write(place) { writeKey(KEY, place); }

// The open crawl and the screen shown, for the page the window loads next.
function keepForReload() {
  const App = window.App;
  if (!App) return;
  const screen = {};
  for (const k of SCREEN_FIELDS)
    if (App[k] !== undefined && App[k] !== null) screen[k] = App[k];
  // Whether a running crawl's live screen was shown, or another screen
  // over it (a crawl opened while one runs).
  const live = Boolean(App.live && !App.browse);
  writeKey(RELOAD_KEY, {run: App.run || null, section: App.section || 'home', screen, live});
}

// Opens the crawl, the screen and its search kept before the reload, once:
// a crawl running now has the window where its live screen was shown, and
// a crawl no longer stored leaves the page where it started. A screen that
// was shown over a running crawl is shown over it again.
async function reopen() {
  const kept = readKey(RELOAD_KEY);
  writeKey(RELOAD_KEY, null);
  const App = window.App;
  const shell = window.ZeltoShell;
  const running = (App.lives || []).length > 0;
  if (!kept || !shell || (running && kept.live)) return;
  const stored = typeof window.crawlMeta === 'function' && window.crawlMeta(kept.run);
  if (kept.run && !stored) return;
  if (running && typeof window.browseAway === 'function') window.browseAway();
  if (kept.run) await window.loadCrawl(kept.run);
  if (kept.section && kept.section !== 'home') shell.go(kept.section, kept.screen || {});
}

function keep() {
  const doc = window.document;
  doc.addEventListener('input', (ev) => {
    const id = ev.target && ev.target.id;
    if (!FIELDS.includes(id)) return;
    const place = read();
    place.fields[id] = ev.target.value;
    write(place);
  }, true);
  doc.addEventListener('focusin', (ev) => {
    const el = ev.target;
    if (!el || !el.id || !el.closest('main.content, #toolbar')) return;
    const place = read();
    place.focus = el.id;
    write(place);
  }, true);
}

// Puts the kept text and focus back as their elements are drawn, and
// again each time one is drawn anew before a key or a click (the live
// screen is drawn afresh once the crawl's run is read from its lines): the
// text is typed into each new field, with its input event, so the screen
// filters by it as it did.
function putBack(place) {
  const doc = window.document;
  const fields = place.fields || {};
  const given = new WeakSet();
  const focused = new WeakSet();
  let watch = null;
  const stop = () => {
    if (watch) watch.disconnect();
    doc.removeEventListener('keydown', stop, true);
    doc.removeEventListener('pointerdown', stop, true);
  };
  const look = () => {
    for (const id of Object.keys(fields)) {
      const el = doc.getElementById(id);
      if (!el || given.has(el)) continue;
      given.add(el);
      el.value = fields[id];
      el.dispatchEvent(new window.Event('input', {bubbles: true}));
    }
    const focus = place.focus && doc.getElementById(place.focus);
    if (focus && !focused.has(focus)) {
      focused.add(focus);
      focus.focus({preventScroll: false});
      if (typeof focus.setSelectionRange === 'function' && typeof focus.value === 'string')
        focus.setSelectionRange(focus.value.length, focus.value.length);
    }
  };
  watch = new window.MutationObserver(look);
  watch.observe(doc.body, {childList: true, subtree: true});
  doc.addEventListener('keydown', stop, true);
  doc.addEventListener('pointerdown', stop, true);
  setTimeout(stop, WAIT_MS);
  look();
}

// Once the page knows whether it was loaded again after a loss: then the
// place comes back; a page started afresh forgets it.
function start() {
  const App = window.App;
  const place = read();
  const ready = () => App && App.restored !== undefined;
  const go = () => {
    if (App.restored && App.restored.running) putBack(place);
    write({fields: {}});
    keep();
    // A crawl that cannot be read says so on its own screen (loadCrawl).
    reopen();
  };
  if (ready()) return go();
  const timer = setInterval(() => {
    if (!ready()) return;
    clearInterval(timer);
    go();
  }, 100);
}

window.ZeltoPlace = {keepForReload};

if (window.document && window.sessionStorage) {
  if (window.document.readyState === 'loading')
    window.document.addEventListener('DOMContentLoaded', start);
  else
    start();
}
})();
