// focus-hold.js: the keyboard stays in the dialog or sheet that is open.
// Adds nothing to `K`; it watches the page.
//
// A person without a mouse must be able to use every dialog: when one
// opens, focus moves into it (its first choice, field or main button); Tab
// and Shift+Tab go round inside it instead of walking the dimmed page
// behind; when it closes, focus goes back to what had it before (the
// button that opened it). Escape is each dialog's own (it knows whether
// closing loses a choice).
//
// What counts as open is read from the page itself, so no opener has to
// remember to say so: a watcher of the page's changes keeps the stack of
// open ones, newest on top, and only the top one holds the keyboard.
//
// `K.focusPage` puts focus on the screen a command has just shown (its
// heading), so that the next Tab goes on in the page rather than from the
// top of the sidebar; `K.focusPage(true)` does so only where the screen's
// redraw took the focused element away (a crawl's live screen replacing
// Home, its Overview replacing the live screen) or the focus rests where
// an earlier screen's drawing put it (its heading, the content area).
(function() {
'use strict';

// Open dialogs and sheets, by what shows them.
const OPEN =
    '.modal.on:not([hidden]), #wz:not([hidden]), #swpop:not([hidden]), #panel:not([hidden]), ' +
    '.kdlg, dialog[open]';
// What Tab can reach.
const TABBABLE = 'button, [href], input:not([type=hidden]), select, textarea, summary, ' +
    '[tabindex]:not([tabindex="-1"])';
// Where focus goes first, best first: what the dialog names first
// (`data-kfirst`), a choice to make, a field to fill, the main button; else
// the first thing Tab reaches.
const FIRST = [
  '[autofocus]', '[data-kfirst]', '.kchoice', '.wzstage input:not([type=hidden])',
  '.wzstage button', 'input:not([type=hidden]):not([type=checkbox]):not([type=radio])', 'select',
  'textarea', '.btn.go', '.go'
];
// How many focused elements are remembered to find what opened a dialog.
const TRAIL = 8;
// The class of the page while the keyboard was the last thing used: where a
// key put the focus (a screen's heading, a question's Cancel), the element
// shows its ring, which the web view draws only for Tab's own moves.
const KEYED = 'kkeyed';

const held = [];
// The dialogs closed last, each with what opened it, newest last.
const closed = [];
const trail = [];
// The focused elements that were part of the screen shown.
const shownIn = new WeakSet();
let pending = false;
// The watcher is settling the stack now.
let checking = false;
// The dialog whose focused button turned itself off, and that button.
let parked = null;
// The element a focusout event took the focus from, until focus goes on.
let leftBy = null;

function doc() { return window.document; }

function usable(el) {
  if (!el || el.disabled || el.closest('[hidden]') || el.closest('[inert]')) return false;
  if (el.getAttribute('tabindex') === '-1') return false;
  return el.getClientRects().length > 0;
}

function tabbables(root) { return [...root.querySelectorAll(TABBABLE)].filter(usable); }
// What Tab reaches in a part of the page (the narrow window's drawer).
window.K.tabbables = tabbables;

function firstOf(root) {
  for (const sel of FIRST) {
    const hit = [...root.querySelectorAll(sel)].find(usable);
    if (hit) return hit;
  }
  return tabbables(root)[0] || null;
}

function focusInto(root) {
  const target = firstOf(root);
  if (target) {
    target.focus();
    return;
  }
  // A dialog with nothing to press still takes focus, so Enter and the
  // arrows never act on the page behind it.
  if (!root.hasAttribute('tabindex')) root.setAttribute('tabindex', '-1');
  root.focus();
}

function focusLost() {
  const a = doc().activeElement;
  return !a || a === doc().body || !a.isConnected;
}

function top() { return held.length ? held[held.length - 1] : null; }

// The element focused last that is not inside the dialog: what opened it.
function openerOf(root) {
  for (let i = trail.length - 1; i >= 0; i--) {
    const el = trail[i];
    if (el.isConnected && !root.contains(el)) return el;
  }
  return null;
}

// What opened a dialog, or, where that was a choice of another dialog now
// closed (Share a Link… or New Crawl… in the switcher's popup, which closes
// as the dialog opens), what opened that one: the switcher's own button.
function reachable(el) {
  let at = el;
  for (let i = 0; at && !usable(at) && i < TRAIL; i++) {
    const from = [...closed].reverse().find((h) => h.root.contains(at));
    if (!from) break;
    at = from.opener;
  }
  return at;
}

// An opener moved out of view or out of reach (the sidebar, once its drawer
// closed under a dialog in a narrow window) gives the focus to the button
// that shows it again, named by the data-kback of what holds it.
function inView(el) {
  const r = el.getBoundingClientRect();
  return r.right > 0 && r.bottom > 0 && r.left < window.innerWidth && r.top < window.innerHeight;
}

function shownAgainBy(el) {
  if (!el || (usable(el) && inView(el))) return el;
  const box = el.closest('[data-kback]');
  const by = box && doc().getElementById(box.getAttribute('data-kback'));
  return by && usable(by) ? by : el;
}

function noteClosed(gone) {
  closed.push(gone);
  if (closed.length > TRAIL) closed.shift();
}

function giveBack(gone) {
  noteClosed(gone);
  const next = top();
  const a = doc().activeElement;
  const opener = shownAgainBy(reachable(gone.opener));
  // Focus already went somewhere that stays (a button of the dialog that is
  // now on top, a field the closing code focused): leave it there.
  if (!focusLost() && !gone.root.contains(a) && (!next || next.root.contains(a))) return;
  if (opener && usable(opener) && (!next || next.root.contains(opener))) {
    opener.focus();
  } else if (next) {
    focusInto(next.root);
  } else {
    // What opened it is gone (New Crawl started a crawl, whose live screen
    // replaced Home): the screen shown has the focus, not the sidebar's top.
    focusPage();
  }
}

function check() {
  checking = true;
  try {
    settle();
  } finally {
    checking = false;
  }
}

function settle() {
  pending = false;
  const open = new Set(doc().querySelectorAll(OPEN));
  for (let i = held.length - 1; i >= 0; i--) {
    const h = held[i];
    if (open.has(h.root) && h.root.isConnected) continue;
    held.splice(i, 1);
    giveBack(h);
  }
  for (const root of open) {
    if (held.some((h) => h.root === root)) continue;
    held.push({root, opener: openerOf(root)});
    if (!root.contains(doc().activeElement)) focusInto(root);
  }
  const t = top();
  const last = trail[trail.length - 1];
  const a = doc().activeElement;
  if (t && a && a.disabled && disabledIn(t.root, a)) {
    park(t.root, a);
  } else if (t && focusLost() && disabledIn(t.root, last)) {
    park(t.root, last);
  } else if (t && focusLost() && last && t.root.contains(last) && usable(last)) {
    // It lost the focus without losing the element (turned off and on).
    last.focus();
  } else if (t && focusLost()) {
    // A dialog that drew itself again took the focused element with it.
    focusInto(t.root);
  }
  unpark(t);
  // So did a screen drawn again (a late answer, a crawl's end): the
  // screen keeps the keyboard, rather than the top of the sidebar. While a
  // crawl's end is read, the screen it ends on takes it once drawn.
  const ending = Boolean(window.App && window.App.ending);
  if (!t && !ending && focusLost() && last && !last.isConnected && shownIn.has(last)) focusPage();
  // A screen drawn again with the focused element moved into it (a
  // heading kept from the drawing shown while the answers were out) took
  // the focus without an event: it goes back to that element, but not
  // while a crawl's end is read (the screen it ends on takes it then).
  else if (!t && !ending && focusLost() && movedOut(last))
    last.focus({preventScroll: true});
}

// The element of the screen whose focus went with no focusout: taken out
// of the page and put back, rather than left by a person.
function movedOut(el) {
  if (!el || !el.isConnected || !shownIn.has(el) || el === leftBy) return false;
  return !el.closest('[hidden], [inert]') && el.getClientRects().length > 0;
}

// A button pressed in a dialog that turns itself off while it works (an
// export being written) loses the focus: the focus waits on the dialog
// itself and goes back to the button once it is on again, rather than
// jumping to the dialog's first field.
function disabledIn(root, el) {
  return Boolean(el && el.isConnected && el.disabled && root.contains(el));
}

function park(root, el) {
  parked = {root, el};
  if (!root.hasAttribute('tabindex')) root.setAttribute('tabindex', '-1');
  root.setAttribute('data-kpark', '');
  root.focus({preventScroll: true});
}

function unpark(t) {
  if (!parked) return;
  const {root, el} = parked;
  const waiting = doc().activeElement === root;
  if (t && t.root === root && el.isConnected && el.disabled && waiting) return;
  parked = null;
  root.removeAttribute('data-kpark');
  // Focus moved on meanwhile (a Tab, a click): it stays where it went.
  if (!waiting && !focusLost()) return;
  if (t && t.root === root && usable(el))
    el.focus();
  else if (t && t.root === root)
    focusInto(root);
}

function schedule() {
  nameSkipSoon();
  if (pending) return;
  pending = true;
  queueMicrotask(check);
}

function noteFocus(ev) {
  const el = ev.target;
  if (!(el instanceof window.Element)) return;
  leftBy = null;
  if (el.closest('main.content')) shownIn.add(el);
  const at = trail.indexOf(el);
  if (at >= 0) trail.splice(at, 1);
  trail.push(el);
  if (trail.length > TRAIL) trail.shift();
}

// From an element Tab does not stop at (a heading given the focus), the
// next stop after it in the page's order, or the one before it, going
// round at the ends.
function nextFrom(list, el, back) {
  const FOLLOWING = window.Node.DOCUMENT_POSITION_FOLLOWING;
  const after = (e) => (el.compareDocumentPosition(e) & FOLLOWING) !== 0;
  if (back) return [...list].reverse().find((e) => !after(e)) || list[list.length - 1];
  return list.find(after) || list[0];
}

// In the desktop window's web view Shift+Tab comes as the key
// "Unidentified" (the keyboard sends ISO_Left_Tab, which it does not name),
// with the Tab key's code: the code tells it.
function isTab(ev) { return ev.key === 'Tab' || ev.code === 'Tab'; }

function holdTab(ev) {
  const t = top();
  if (!isTab(ev) || ev.altKey || ev.ctrlKey || ev.metaKey || !t) return;
  const list = tabbables(t.root);
  const a = doc().activeElement;
  const at = list.indexOf(a);
  let to = null;
  if (!list.length) {
    ev.preventDefault();
    return;
  }
  if (at < 0 && t.root.contains(a))
    to = nextFrom(list, a, ev.shiftKey);
  else if (at < 0)
    to = ev.shiftKey ? list[list.length - 1] : list[0];
  else if (!ev.shiftKey && at === list.length - 1)
    to = list[0];
  else if (ev.shiftKey && at === 0)
    to = list[list.length - 1];
  if (!to) return;
  ev.preventDefault();
  to.focus();
}

// The screen shown: its heading, else the content area itself.
const PAGE_HEAD = [
  ['main.content', '.center', '.khead', 'h1'], ['main.content', 'h1'], ['main.content']
].map((parts) => parts.join(' '));

// The focus a screen's drawing gave its heading or the content area (not
// a control a person chose): the screen drawn next takes it over.
function parkedOnScreen() {
  const a = doc().activeElement;
  if (!a || a.getAttribute('tabindex') !== '-1' || !a.closest('main.content')) return false;
  return a.matches('main.content') || a.matches('h1, h2');
}

// Where the focus goes to reach the screen shown: its heading, else the
// content area.
function pageHead() {
  for (const sel of PAGE_HEAD) {
    const el = [...doc().querySelectorAll(sel)].find((e) => e.getClientRects().length > 0);
    if (el) return el;
  }
  return null;
}

// A dialog of the stack that its page has closed or taken away, which the
// watcher has yet to see.
function closing(entry) { return !entry.root.isConnected || !entry.root.matches(OPEN); }

function focusPage(ifLost) {
  // The dialog a command closed just before it showed its screen (New
  // Crawl's Start) gives the focus back first: the screen then takes it.
  if (!checking && top() && closing(top())) check();
  if (top() || (ifLost === true && !focusLost() && !parkedOnScreen())) return;
  const el = pageHead();
  if (!el) return;
  if (!el.matches(TABBABLE) && !el.hasAttribute('tabindex')) el.setAttribute('tabindex', '-1');
  el.focus({preventScroll: true});
}
window.K.focusPage = focusPage;

// The skip link names the screen it leads to, as drawn (so in the window's
// language): the heading it moves the focus to, else the toolbar's title of
// a screen without one (a grid's). It is named again after every change of
// the page, so that it names the screen shown whether or not it has the
// focus (a screen reader's reading cursor reaches it without focusing it),
// and written only when the name changed.
function nameSkip(skip) {
  const to = skip.querySelector('.kskip-to');
  if (!to) return;
  const el = pageHead();
  const title = doc().getElementById('vt');
  const name = el && el.matches('h1')            ? el.textContent.trim() :
      title && title.getClientRects().length > 0 ? title.textContent.trim() :
                                                   '';
  // The name as the window's language draws it: a title read before the
  // translator reached it is still English, and the span is not walked.
  const text = name ? `: ${window.K.drawn(name)}` : '';
  if (to.textContent !== text) to.textContent = text;
}

// Names the skip link once the changes of this frame are drawn.
let naming = false;
function nameSkipSoon() {
  if (naming) return;
  const skip = doc().getElementById('kskip');
  if (!skip) return;
  naming = true;
  const later = window.requestAnimationFrame || ((fn) => setTimeout(fn, 16));
  later(() => {
    naming = false;
    nameSkip(skip);
  });
}

function watch() {
  const d = doc();
  if (!d || !d.body || !window.MutationObserver) return;
  // `data-translated` is the translator's mark, set again as it rewords the
  // page in a language chosen (in text nodes this watcher does not see): the
  // skip link is named again in it.
  new window.MutationObserver(schedule).observe(d.body, {
    childList: true,
    subtree: true,
    attributes: true,
    attributeFilter: ['hidden', 'class', 'open', 'disabled', 'data-translated']
  });
  d.addEventListener('focusin', noteFocus, true);
  d.addEventListener('focusout', (ev) => {
    leftBy = ev.target;
  }, true);
  d.addEventListener('keydown', holdTab, true);
  d.addEventListener('keydown', (ev) => {
    if (!/^(Shift|Control|Alt|Meta)$/.test(ev.key)) d.documentElement.classList.add(KEYED);
  }, true);
  d.addEventListener('pointerdown', () => d.documentElement.classList.remove(KEYED), true);
  const skip = d.getElementById('kskip');
  if (skip) {
    skip.addEventListener('focus', () => nameSkip(skip));
    skip.addEventListener('click', () => focusPage());
  }
  schedule();
}

// The logic tables load the kit into a bare stand-in of a document.
const d0 = window.document;
if (d0 && typeof d0.addEventListener === 'function') {
  if (d0.body)
    watch();
  else
    d0.addEventListener('DOMContentLoaded', watch);
}
})();
