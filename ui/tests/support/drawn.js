// The texts the page draws while a test runs, for scripts/drawn-texts: with
// ZELTO_DRAWN_TEXTS naming a folder, every browser context a page test opens
// records each text a person could see on screen (an element's shown text,
// its placeholder and alt, a native dialog's message; never a title or an
// aria-label, which are not drawn) into a file of this process in that
// folder, one text a line.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const FOLDER = process.env.ZELTO_DRAWN_TEXTS || '';
let file = '';
let seen = null;

// In the page: a watch over the whole document that looks, at the next
// frame after each change, at what the change put on screen, and hands
// each new text a person could see then to the binding once. What was
// hidden at that frame (a closed menu or dialog, a folded details, a
// hidden element, a box of no height or no width, text for screen readers
// only, text its parent's box cuts away, the English a translation replaced
// in the same task, a node removed before it was painted) is left out, so
// the record is a
// floor of what was shown; a change that shows a hidden element (its
// hidden, open, class or style) looks at it again.
function watchDrawn() {
  const LONGEST = 600;
  // The attributes whose text is drawn; a change of the others may show
  // an element.
  const ATTRS = ['placeholder', 'alt'];
  const SHOWN_BY = ['hidden', 'open', 'class', 'style', 'title', 'aria-label'];
  // The most a box kept for screen readers measures, in pixels.
  const READER_ONLY_PX = 1;
  const BLOCKS = 'p,li,button,label,h1,h2,h3,h4,td,th,dt,dd,option';
  const kept = new Set();
  let pending = new Set();
  let asked = false;
  const add = (text, batch) => {
    const t = String(text || '').replace(/\s+/g, ' ').trim();
    if (t.length < 2 || kept.has(t)) return;
    kept.add(t);
    batch.push(t);
  };
  // A select's options are seen once it is: a click lists them.
  const boxed = (el) => el.tagName === 'OPTION' || el.tagName === 'OPTGROUP';
  const cuts = (style) => style.overflowX !== 'visible' || style.overflowY !== 'visible';
  // Text for screen readers only: a box of a pixel that cuts what it holds,
  // or one clipped to nothing.
  const readerOnly = (el, r) => {
    const style = getComputedStyle(el);
    if (/^rect\(0(px)?,? 0(px)?,? 0(px)?,? 0(px)?\)$/.test(style.clip)) return true;
    if (/inset\(50%\)|inset\(100%\)/.test(style.clipPath)) return true;
    return r.width <= READER_ONLY_PX && r.height <= READER_ONLY_PX && cuts(style);
  };
  // Whether a box that cuts what it holds (overflow other than visible)
  // above the element leaves none of it to see.
  const cutAway = (el, r) => {
    for (let p = el.parentElement; p && p !== document.body; p = p.parentElement) {
      if (!cuts(getComputedStyle(p))) continue;
      const b = p.getBoundingClientRect();
      if (r.right <= b.left || r.left >= b.right || r.bottom <= b.top || r.top >= b.bottom)
        return true;
    }
    return false;
  };
  // Whether the element is painted where a person sees it: it has a box
  // of some width and height, nothing above it hides it, makes it
  // transparent or cuts it away, it is not kept for screen readers only,
  // and it is not put off the page (a skip link waiting for the focus).
  const shown = (el) => {
    if (!el.isConnected) return false;
    if (boxed(el)) {
      const select = el.closest('select');
      return Boolean(select) && shown(select);
    }
    if (!el.checkVisibility({opacityProperty: true, visibilityProperty: true})) return false;
    const r = el.getBoundingClientRect();
    if (r.width <= 0 || r.height <= 0) return false;
    if (readerOnly(el, r) || cutAway(el, r)) return false;
    return r.bottom + window.scrollY > 0 && r.right + window.scrollX > 0;
  };
  // An element with no box of its own (display: contents) shows through
  // its children, as does a box of no height or width that lets what it
  // holds overflow it (a floated row's parent).
  const through = (el) => {
    if (!el.isConnected || boxed(el)) return false;
    if (!el.checkVisibility()) return getComputedStyle(el).display === 'contents';
    if (!el.checkVisibility({opacityProperty: true, visibilityProperty: true})) return false;
    const r = el.getBoundingClientRect();
    return (r.width <= 0 || r.height <= 0) && !cuts(getComputedStyle(el));
  };
  // The text of the element's parts that are shown.
  const shownText = (el) => {
    let out = '';
    for (const child of el.childNodes) {
      if (child.nodeType === 3)
        out += child.data;
      else if (
          child.nodeType === 1 && child.tagName !== 'SCRIPT' && child.tagName !== 'STYLE' &&
          (shown(child) || through(child)))
        out += shownText(child);
    }
    return out;
  };
  // An element's whole shown text while it is short (the pieces of one
  // sentence drawn apart come together), else its children's.
  const look = (el, batch) => {
    if (el.tagName === 'SCRIPT' || el.tagName === 'STYLE') return;
    if (!shown(el)) {
      if (through(el))
        for (const child of el.children) look(child, batch);
      return;
    }
    for (const a of ATTRS)
      if (el.hasAttribute(a)) add(el.getAttribute(a), batch);
    const text = shownText(el);
    if (text.length <= LONGEST) {
      add(text, batch);
      for (const inner of el.querySelectorAll('*')) {
        if (!shown(inner)) continue;
        for (const a of ATTRS)
          if (inner.hasAttribute(a)) add(inner.getAttribute(a), batch);
        // Its blocks each stand alone as well.
        if (inner.matches(BLOCKS)) add(shownText(inner), batch);
      }
      return;
    }
    for (const child of el.childNodes) {
      if (child.nodeType === 3)
        add(child.data, batch);
      else if (child.nodeType === 1)
        look(child, batch);
    }
  };
  const frame = () => {
    asked = false;
    const batch = [];
    const roots = pending;
    pending = new Set();
    for (const node of roots) {
      const el = node.nodeType === 1 ? node : node.parentElement;
      if (el && el.isConnected) look(el, batch);
    }
    if (batch.length && typeof window.__zeltoDrawn === 'function') window.__zeltoDrawn(batch);
  };
  const note = (node) => {
    pending.add(node);
    if (asked) return;
    asked = true;
    requestAnimationFrame(frame);
  };
  const hookDialog = () => {
    const z = window.__ZELTO__;
    if (!z || !z.dialog || typeof z.dialog.message !== 'function' || z.dialog.message.drawn) return;
    const message = z.dialog.message.bind(z.dialog);
    const wrapped = (text, o) => {
      // A native dialog shows its message, title and buttons at once.
      const batch = [];
      add(text, batch);
      if (o && o.title) add(o.title, batch);
      if (o && o.buttons) Object.values(o.buttons).forEach((b) => add(b, batch));
      if (batch.length && typeof window.__zeltoDrawn === 'function') window.__zeltoDrawn(batch);
      return message(text, o);
    };
    wrapped.drawn = true;
    z.dialog.message = wrapped;
  };
  new MutationObserver((list) => {
    hookDialog();
    for (const m of list) {
      if (m.type === 'childList')
        m.addedNodes.forEach(note);
      else
        note(m.target);
    }
  }).observe(document, {
    subtree: true,
    childList: true,
    characterData: true,
    attributes: true,
    attributeFilter: [...ATTRS, ...SHOWN_BY]
  });
}

// Records the drawn texts of every page of `context` when asked to.
async function recordDrawn(context) {
  if (!FOLDER) return;
  if (!file) {
    fs.mkdirSync(FOLDER, {recursive: true});
    file = path.join(FOLDER, `${process.pid}.txt`);
    seen = new Set();
  }
  await context.exposeBinding('__zeltoDrawn', (source, batch) => {
    const fresh = (Array.isArray(batch) ? batch : []).filter((t) => !seen.has(t));
    for (const t of fresh) seen.add(t);
    if (fresh.length)
      fs.appendFileSync(file, fresh.map((t) => t.replace(/\n/g, ' ')).join('\n') + '\n');
  });
  await context.addInitScript(watchDrawn);
}

module.exports = {
  recordDrawn,
  watchDrawn
};
