// keep-place.js: what a person typed in a running crawl's search field and
// where the keyboard was, kept for the window's page (its session storage,
// which outlives the page's web process), so that a page loaded again
// after that process was lost (App.restored) comes back with them: the
// text is typed again into the field, and the control that had the
// keyboard has it again, once each is drawn. A key pressed or a click
// before then leaves the page as it is. Publishes nothing.
(function() {
'use strict';

const KEY = 'zelto-kept-place';
// The fields whose typed text comes back: the live screen's search.
const FIELDS = ['lf-q'];
// How long after the restore the place may still come back (the live
// screen waits for the crawl's lines).
const WAIT_MS = 60000;

function read() {
  try {
    return JSON.parse(window.sessionStorage.getItem(KEY) || 'null') || {fields: {}};
  } catch (e) {
    return {fields: {}};
  }
}

function write(place) {
  try {
    window.sessionStorage.setItem(KEY, JSON.stringify(place));
  } catch (e) {
    // A storage that cannot be written keeps nothing: the page starts bare.
  }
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
  };
  if (ready()) return go();
  const timer = setInterval(() => {
    if (!ready()) return;
    clearInterval(timer);
    go();
  }, 100);
}

if (window.document && window.sessionStorage) {
  if (window.document.readyState === 'loading')
    window.document.addEventListener('DOMContentLoaded', start);
  else
    start();
}
})();
