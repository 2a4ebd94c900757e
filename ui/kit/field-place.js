// field-place.js: the field the user types in stays where it is in the
// window while what is above it grows or shrinks. Adds nothing to `K`; it
// watches the page.
//
// The live screen brings its blocks up to date as the crawl's reports come
// (the Discovery box and the URL Breakdown over the Crawled URLs' Search):
// at 960 px a block growing by 1,000 px would carry the field out of the
// window while someone types in it. While a field of the screen shown has
// the keyboard, the sizes of what its scrolling box holds are watched, and
// the box scrolls by as much as the field moved; a scroll of the user's own
// sets where the field is kept.
(function() {
'use strict';

// The fields held: those of the screen shown, by their tag.
const FIELD_TAG = /^(INPUT|TEXTAREA|SELECT)$/;

let held = null;

function doc() { return window.document; }

// The box that scrolls el: its nearest ancestor that scrolls its content.
function scrollingBox(el) {
  for (let at = el.parentElement; at; at = at.parentElement) {
    const y = window.getComputedStyle(at).overflowY;
    if (y === 'auto' || y === 'scroll') return at;
  }
  return null;
}

function topOf(el) { return el.getBoundingClientRect().top; }

// Where the field and the box stand now: the place kept.
function note() {
  held.top = topOf(held.field);
  held.scroll = held.box.scrollTop;
}

// What the box holds moved the field: the box follows it. A box scrolled
// meanwhile (by the user, or by the page bringing an error into sight)
// keeps that scroll, and the place is taken from there.
function follow() {
  if (!held) return;
  const {field, box} = held;
  if (!field.isConnected || doc().activeElement !== field) {
    release();
    return;
  }
  const moved = topOf(field) - held.top;
  if (box.scrollTop === held.scroll && Math.abs(moved) >= 1) box.scrollTop += moved;
  note();
}

function noteScroll() {
  if (held) note();
}

// Every element the box holds, down to the field's own row: a block that
// changes size among them moves the field.
function watched(box, field) {
  const out = [];
  for (let at = field; at && at !== box; at = at.parentElement) {
    for (let sib = at.parentElement ? at.parentElement.firstElementChild : null; sib;
         sib = sib.nextElementSibling)
      out.push(sib);
  }
  return out;
}

function hold(field) {
  release();
  const box = scrollingBox(field);
  if (!box || typeof window.ResizeObserver !== 'function') return;
  const sizes = new window.ResizeObserver(follow);
  for (const el of watched(box, field)) sizes.observe(el);
  // A block drawn anew (a box replaced, not resized) is seen by the
  // changes of the box's children.
  const changes = new window.MutationObserver(() => {
    follow();
    if (!held) return;
    sizes.disconnect();
    for (const el of watched(box, field)) sizes.observe(el);
  });
  changes.observe(box, {childList: true, subtree: true});
  box.addEventListener('scroll', noteScroll, {passive: true});
  held = {field, box, top: 0, scroll: 0, sizes, changes};
  note();
}

function release() {
  if (!held) return;
  held.sizes.disconnect();
  held.changes.disconnect();
  held.box.removeEventListener('scroll', noteScroll);
  held = null;
}

function onFocus(ev) {
  const el = ev.target;
  if (el instanceof window.Element && FIELD_TAG.test(el.tagName) && el.closest('main.content'))
    hold(el);
}

function watch() {
  doc().addEventListener('focusin', onFocus, true);
  doc().addEventListener('focusout', (ev) => {
    if (held && ev.target === held.field) release();
  }, true);
}

const d0 = window.document;
if (d0 && typeof d0.addEventListener === 'function') {
  if (d0.body)
    watch();
  else
    d0.addEventListener('DOMContentLoaded', watch);
}
})();
