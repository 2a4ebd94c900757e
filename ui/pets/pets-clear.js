// pets-clear.js: the column of the page kept clear under the pet. While the
// pet stands over the right half of the window, the page ends before the
// pet's left edge (index.html's `data-pet-clear` rules), so the pet never
// covers a footer's buttons or a table's last columns. The desktop pet's
// window stands above the page's dialogs too, and they end before it as
// well; the pet in the window stands below them. Adds `keepClear` and
// `clearUnder` to `ZeltoPets`, with the settings and pet it publishes.
(function() {
'use strict';

const base = window.ZeltoPets;
if (!base) return;
const {drawnPx, V} = base;

// The widest share of the window the column takes.
const CLEAR_MAX = 0.5;

// Keeps the column under `box` clear: where the pet stands, in the
// window's pixels (null: nowhere); `above`: the pet stands above the
// page's dialogs too.
function keepClear(box, above) {
  const root = window.document.documentElement;
  const w = window.innerWidth;
  const h = window.innerHeight;
  const b = box && typeof box === 'object' ? box : null;
  const over = !!b && b.x < w && b.x + b.w > 0 && b.y < h && b.y + b.h > 0 && b.x + b.w / 2 > w / 2;
  const clear = over ? Math.ceil(Math.min(w - b.x, w * CLEAR_MAX)) : 0;
  if (clear > 0) {
    root.style.setProperty('--pet-clear', `${clear}px`);
    root.setAttribute('data-pet-clear', above ? 'above' : '');
  } else {
    root.style.removeProperty('--pet-clear');
    root.removeAttribute('data-pet-clear');
  }
}

// Where the pet in the window stands at rest, in the window's pixels, from
// its place `p` (its right and bottom offsets): its body, and its toolbar
// and pill while they are shown; not the bubble, which comes and goes. The
// offsets are in the units of the page's zoomed body (the text size).
function restingBox(p) {
  const zoom = parseFloat(window.getComputedStyle(window.document.body).zoom) || 1;
  const shown = (sel) => {
    const part = V.el && V.el.querySelector(sel);
    return part && !part.hidden ? part.offsetWidth : 0;
  };
  const w = Math.max(drawnPx(), shown('.npbar'), shown('.nppill')) * zoom;
  const h = 1.1 * drawnPx() * zoom;
  return {
    x: window.innerWidth - p.right * zoom - w,
    y: window.innerHeight - p.bottom * zoom - h,
    w,
    h
  };
}

// Keeps the column clear under the pet in the window placed at `p` (null:
// the pet is hidden).
function clearUnder(p) { keepClear(p ? restingBox(p) : null, false); }

Object.assign(base, {keepClear, clearUnder});
})();
