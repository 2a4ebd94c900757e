// mobile.js: the page in a narrow window. A menu button first in the
// toolbar opens the sidebar as a drawer over a scrim; the scrim, Escape and
// a navigating click in the drawer close it, and widening the window past
// the drawer's width clears it, as does a dialog opening over the window.
// While it is open, Tab goes round its items and the menu button.
// Ctrl+K (⌘K), the property switcher's key, opens the drawer it lives in.
// mobile.css holds the one-column layout. The closed drawer is inert.
// Publishes nothing.
(function() {
'use strict';

const K = window.K;

const DRAWER_MAX = 1024;
const CLOSE_AFTER_MS = 60;
const OPEN_CLASS = 'side-open';
// Targets in the sidebar that navigate, and those that only unfold or open
// a menu there.
const NAVIGATES = [
  '[data-section]',
  '[data-host]',
  '[data-run]',
  '[data-live]',
  '.swrow',
  '.nrow',
  '.crow',
  '.tname',
  '#sw-new',
  '#b-import',
  '#b-publish',
  '#b-install',
  '#sw-orgs',
  '#b-settings',
  '#b-companion',
  '.brand',
].join(',');
const STAYS = [
  '.ngroup',
  '[aria-expanded]',
  '.kfold',
  '.tfold',
  '[aria-haspopup]',
  '#b-help',
  '#helpmenu',
  '#sw',
  '.rsz',
].join(',');

// Dialogs and sheets over the whole window: the drawer, drawn above the
// page, closes when one opens, so it is never left over their dimming.
const DIALOGS = '.modal.on:not([hidden]), #wz:not([hidden]), .kdlg, dialog[open]';

function doc() { return window.document; }
function byId(id) { return doc().getElementById(id); }
function narrow() { return window.innerWidth <= DRAWER_MAX; }

function setOpen(open) {
  doc().body.classList.toggle(OPEN_CLASS, !!open);
  const b = byId('m-menu');
  if (b) b.setAttribute('aria-expanded', String(!!open));
  holdClosed();
}

// The closed drawer, out of view, is out of the keyboard's way too: Tab
// and Shift+Tab pass it, as a pointer cannot reach it.
function holdClosed() {
  const side = doc().querySelector('aside.side');
  if (!side) return;
  const closed = narrow() && !isOpen();
  if (closed !== side.hasAttribute('inert')) side.toggleAttribute('inert', closed);
}
function isOpen() { return doc().body.classList.contains(OPEN_CLASS); }

// Tab and Shift+Tab in the open drawer go round the Menu button that
// closes it and the drawer's items, never the dimmed screen behind it. A
// dialog over the window, or the switcher's popup in the drawer, holds
// the keyboard itself (focus-hold.js).
//
// The drawer comes before the toolbar in the page, and Menu is the
// toolbar's first stop: between two items, from the last item to Menu
// and back, the browser's own Tab goes where the round goes, and rings
// the stop it reaches however the drawer was opened (a focus moved by
// the page shows no ring in the window's web view after a click). Only
// the two turns (Menu to the first item, the first item back to Menu)
// and a focus outside the round are moved here.
function holdTab(ev) {
  if (!(ev.key === 'Tab' || ev.code === 'Tab') || ev.altKey || ev.ctrlKey || ev.metaKey) return;
  if (ev.defaultPrevented || !narrow() || !isOpen() || doc().querySelector(DIALOGS)) return;
  const pop = byId('swpop');
  const side = doc().querySelector('aside.side');
  const button = byId('m-menu');
  if ((pop && !pop.hidden) || !side || !button || typeof K.tabbables !== 'function') return;
  const list = [button, ...K.tabbables(side)];
  const at = list.indexOf(doc().activeElement);
  const step = ev.shiftKey ? -1 : 1;
  const turn = at < 0 || (step > 0 && at === 0) || (step < 0 && at === 1);
  if (!turn) return;
  const to = at < 0 ? (ev.shiftKey ? list[list.length - 1] : list[0]) :
                      list[(at + step + list.length) % list.length];
  ev.preventDefault();
  to.focus({focusVisible: true});
}

// Escape closes the drawer; the keyboard, in the drawer that goes out of
// reach, goes to the Menu button that opens it again.
function onEscape(ev) {
  if (ev.key !== 'Escape' || !isOpen()) return;
  const side = doc().querySelector('aside.side');
  const a = doc().activeElement;
  const inside = !a || a === doc().body || (side && side.contains(a));
  setOpen(false);
  const button = byId('m-menu');
  if (inside && button) button.focus({focusVisible: true});
}

// A click in the drawer on something that navigates closes it.
function onSideClick(ev) {
  if (!narrow() || !isOpen()) return;
  const target = ev.target instanceof window.Element ? ev.target : null;
  if (!target || target.closest(STAYS) || !target.closest(NAVIGATES)) return;
  setTimeout(closeOnScreen, CLOSE_AFTER_MS);
}

// The drawer closed under a choice made in it: the screen chosen has the
// keyboard (its heading), not the body the closed, inert drawer leaves.
function closeOnScreen() {
  setOpen(false);
  const a = doc().activeElement;
  const side = doc().querySelector('aside.side');
  const lost = !a || a === doc().body || (side && side.contains(a));
  if (lost && K.focusPage) K.focusPage();
}

// Ctrl+K in a narrow window: the switcher is in the drawer, so the drawer
// opens and its search field takes the keyboard (the switcher's own key
// handler may have run while the drawer was still closed, and inert).
function onSwitcherKey(ev) {
  const meta = ev.metaKey || ev.ctrlKey;
  if (!meta || ev.shiftKey || String(ev.key || '').toLowerCase() !== 'k') return;
  if (!narrow() || isOpen()) return;
  setOpen(true);
  const field = byId('t-q');
  if (field && doc().activeElement !== field) {
    field.focus();
    field.select();
  }
}

function closeUnderDialog() {
  if (isOpen() && doc().querySelector(DIALOGS)) setOpen(false);
}

function addControls() {
  const toolbar = byId('toolbar');
  if (toolbar && !byId('m-menu')) {
    const b = K.el(
        'button', {
          type: 'button',
          id: 'm-menu',
          class: 'tbtn',
          title: 'Menu',
          'aria-label': 'Menu',
          'aria-expanded': 'false',
          on: {
            click: (ev) => {
              ev.stopPropagation();
              setOpen(!isOpen());
            }
          }
        },
        '☰');
    toolbar.insertBefore(b, toolbar.firstChild);
  }
  if (!byId('m-scrim')) {
    doc().body.appendChild(
        K.el('div', {id: 'm-scrim', 'aria-hidden': 'true', on: {click: () => setOpen(false)}}));
  }
}

function start() {
  addControls();
  const side = doc().querySelector('aside.side');
  // Seen as it goes down: the switcher's popup keeps its clicks from the
  // drawer once they reach it, and a property chosen there navigates too.
  if (side) side.addEventListener('click', onSideClick, true);
  // Focus given back to the sidebar while it is a closed drawer goes to the
  // menu button that opens it.
  if (side) side.setAttribute('data-kback', 'm-menu');
  doc().addEventListener('keydown', onEscape);
  window.addEventListener('keydown', onSwitcherKey, true);
  doc().addEventListener('keydown', holdTab, true);
  holdClosed();
  window.addEventListener('resize', () => {
    holdClosed();
    if (!narrow() && isOpen()) setOpen(false);
  });
  if (window.MutationObserver) {
    new window.MutationObserver(closeUnderDialog).observe(doc().body, {
      childList: true,
      subtree: true,
      attributes: true,
      attributeFilter: ['hidden', 'class', 'open']
    });
  }
}

if (doc().readyState === 'loading')
  doc().addEventListener('DOMContentLoaded', start);
else
  start();
})();
