// resize.js: the drag handles on the edges of the sidebar, the crawls list,
// a topic's list, the detail pane, the side panes of tools and the Settings
// navigation. Each size is a style variable on the root element, kept in
// local storage ("zelto-size-" and the variable's name) and restored at
// start. A handle is dragged with the pointer, moved with the arrow keys
// once focused (Shift for bigger steps, Home and End for the limits), and
// double-clicked to reset. Publishes nothing.
(function() {
'use strict';

const K = window.K;

// [variable, element selector, handle class, axis, minimum, maximum,
//  default (null: the element's natural size), sign of the pointer's travel,
//  extra handle class, the handle's label]
const SIZES = [
  ['--side-w', 'aside.side', 'side-h', 'x', 200, 440, 264, 1, '', 'Size of the sidebar'],
  ['--crawls-h', '#crawls', 'crawls-h', 'y', 70, 900, null, -1, '', 'Size of the crawls list'],
  ['--tlist-w', '.tlist', 'tlist-h', 'x', 220, 640, 300, 1, '', 'Size of the list of checks'],
  [
    '--detail-w', '.work > #detail, .work.shell .detail', 'detail-h', 'x', 280, 900, 460, -1,
    'edge-l', 'Size of the detail pane'
  ],
  [
    '--detail-h', '.work > #detail, .work.shell .detail', 'detail-v', 'y', 160, 800, 340, -1, '',
    'Size of the detail pane'
  ],
  ['--kpane-w', '.kpane', 'kpane-h', 'x', 240, 560, 300, 1, '', 'Size of the tool\'s side pane'],
  [
    '--snav-w', '#ssheet .snav', 'snav-h', 'x', 150, 320, 210, 1, '',
    'Size of the Settings sections'
  ],
].map(([name, selector, cls, axis, min, max, fallback, sign, extra,
        label]) => ({name, selector, cls, axis, min, max, fallback, sign, extra, label}));

const KEY_PREFIX = 'zelto-size-';
const HINT = 'Drag to resize, double-click to reset';
const KEY_STEP = 10;
const KEY_STEP_BIG = 50;

function doc() { return window.document; }
function root() { return doc().documentElement; }
function keyOf(size) { return KEY_PREFIX + size.name; }
function clamp(size, px) { return Math.round(Math.min(size.max, Math.max(size.min, px))); }

// The page zoom of the text size, so pointer travel maps to page pixels.
function zoom() {
  const design = window.ZeltoDesign;
  const z = design && typeof design.zoom === 'function' ? Number(design.zoom()) :
                                                          Number(doc().body.style.zoom);
  return z > 0 ? z : 1;
}

// Writes the size on the root and stores it; null forgets it.
function setSize(size, px) {
  if (px === null) {
    root().style.removeProperty(size.name);
    K.set(keyOf(size), null);
    return null;
  }
  const value = clamp(size, px);
  root().style.setProperty(size.name, `${value}px`);
  K.set(keyOf(size), String(value));
  for (const h of doc().querySelectorAll(`.rsz.${size.cls}`)) describe(h, size, value);
  return value;
}

function restore() {
  for (const size of SIZES) {
    const stored = Number(K.get(keyOf(size), ''));
    if (Number.isFinite(stored) && stored !== 0)
      root().style.setProperty(size.name, `${clamp(size, stored)}px`);
  }
}

// The size the element has now, in page pixels.
function currentSize(size, element) {
  const set = parseFloat(root().style.getPropertyValue(size.name));
  const measured = size.axis === 'x' ? element.offsetWidth : element.offsetHeight;
  if (measured > 0) return measured;
  return Number.isFinite(set) ? set : (size.fallback || size.min);
}

function describe(handle, size, value) {
  handle.setAttribute('aria-valuemin', String(size.min));
  handle.setAttribute('aria-valuemax', String(size.max));
  handle.setAttribute('aria-valuenow', String(Math.round(value)));
}

// ---- Dragging ---------------------------------------------------------------

function startDrag(ev, size, handle) {
  if (ev.button !== 0) return;
  ev.preventDefault();
  const element = handle.parentElement;
  const from = size.axis === 'x' ? ev.clientX : ev.clientY;
  const start = currentSize(size, element);
  const z = zoom();
  const body = doc().body;
  body.classList.add('resizing', `resizing-${size.axis}`);
  handle.classList.add('on');
  if (handle.setPointerCapture && ev.pointerId !== undefined) {
    try {
      handle.setPointerCapture(ev.pointerId);
    } catch (e) {
      // A synthetic press has no pointer to capture; the window still follows.
    }
  }
  const move = (e) => {
    const at = size.axis === 'x' ? e.clientX : e.clientY;
    setSize(size, start + size.sign * (at - from) / z);
  };
  const stop = () => {
    window.removeEventListener('pointermove', move);
    window.removeEventListener('pointerup', stop);
    window.removeEventListener('pointercancel', stop);
    body.classList.remove('resizing', 'resizing-x', 'resizing-y');
    handle.classList.remove('on');
  };
  window.addEventListener('pointermove', move);
  window.addEventListener('pointerup', stop);
  window.addEventListener('pointercancel', stop);
}

function reset(size) { setSize(size, size.fallback); }

// Arrow keys in the handle's axis, growing the way the pointer would.
const KEY_TRAVEL = {
  ArrowRight: ['x', 1],
  ArrowLeft: ['x', -1],
  ArrowDown: ['y', 1],
  ArrowUp: ['y', -1]
};

function onKey(ev, size, handle) {
  const element = handle.parentElement;
  if (ev.key === 'Home' || ev.key === 'End') {
    ev.preventDefault();
    setSize(size, ev.key === 'Home' ? size.min : size.max);
    return;
  }
  const travel = KEY_TRAVEL[ev.key];
  if (!travel || travel[0] !== size.axis) return;
  ev.preventDefault();
  const step = ev.shiftKey ? KEY_STEP_BIG : KEY_STEP;
  setSize(size, currentSize(size, element) + size.sign * travel[1] * step);
}

// ---- Handles ------------------------------------------------------------------

function makeHandle(size, element) {
  const handle = K.el('div', {
    class: ['rsz', size.cls, size.axis, size.extra],
    title: HINT,
    role: 'separator',
    tabindex: '0',
    'aria-orientation': size.axis === 'x' ? 'vertical' : 'horizontal',
    'aria-label': size.label,
    on: {
      pointerdown: (ev) => startDrag(ev, size, handle),
      dblclick: (ev) => {
        ev.preventDefault();
        reset(size);
      },
      keydown: (ev) => onKey(ev, size, handle),
    },
  });
  describe(handle, size, currentSize(size, element) || size.fallback || size.min);
  return handle;
}

// A pane that scrolls carries its handle along, so it stays on the edge.
function follow(handle, element) {
  handle.style.transform = element.scrollLeft || element.scrollTop ?
      `translate(${element.scrollLeft}px, ${element.scrollTop}px)` :
      '';
}

function hasHandle(element, size) {
  return [...element.children].some(
      (c) => c.classList.contains('rsz') && c.classList.contains(size.cls));
}

// Gives every resizable element present its handles, once each.
function addHandles() {
  for (const size of SIZES) {
    for (const element of doc().querySelectorAll(size.selector)) {
      if (hasHandle(element, size)) continue;
      const handle = makeHandle(size, element);
      element.appendChild(handle);
      element.addEventListener('scroll', () => follow(handle, element), {passive: true});
    }
  }
}

function watch() {
  if (typeof MutationObserver !== 'function') return;
  let queued = false;
  new MutationObserver(() => {
    if (queued) return;
    queued = true;
    Promise.resolve().then(() => {
      queued = false;
      addHandles();
    });
  }).observe(doc().body, {childList: true, subtree: true});
}

function start() {
  addHandles();
  watch();
}

restore();
if (doc().readyState === 'loading')
  doc().addEventListener('DOMContentLoaded', start);
else
  start();
})();
