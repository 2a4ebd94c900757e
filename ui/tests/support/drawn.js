// The texts the page draws while a test runs, for scripts/drawn-texts: with
// ZELTO_DRAWN_TEXTS naming a folder, every browser context a page test opens
// records each text put on screen (an element's text, its title,
// placeholder, aria-label and alt, a native dialog's message) into a file
// of this process in that folder, one text a line.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const FOLDER = process.env.ZELTO_DRAWN_TEXTS || '';
let file = '';
let seen = null;

// In the page: a watch over the whole document that hands each new text to
// the binding once, batched after the mutations of one task.
function watchDrawn() {
  const LONGEST = 600;
  const ATTRS = ['title', 'placeholder', 'aria-label', 'alt'];
  const kept = new Set();
  let queue = [];
  let asked = false;
  const add = (text) => {
    const t = String(text || '').replace(/\s+/g, ' ').trim();
    if (t.length < 2 || kept.has(t)) return;
    kept.add(t);
    queue.push(t);
  };
  const flush = () => {
    asked = false;
    if (!queue.length || typeof window.__zeltoDrawn !== 'function') return;
    const batch = queue;
    queue = [];
    window.__zeltoDrawn(batch);
  };
  // An element's whole text while it is short (the pieces of one sentence
  // drawn apart come together), else its children's.
  const walk = (node) => {
    if (node.nodeType === 3) {
      add(node.parentNode && node.parentNode.textContent.length <= LONGEST ?
              node.parentNode.textContent :
              node.data);
      return;
    }
    if (node.nodeType !== 1 || node.tagName === 'SCRIPT' || node.tagName === 'STYLE') return;
    for (const a of ATTRS)
      if (node.hasAttribute(a)) add(node.getAttribute(a));
    if (node.textContent.length <= LONGEST) {
      add(node.textContent);
      for (const el of node.querySelectorAll('*'))
        for (const a of ATTRS)
          if (el.hasAttribute(a)) add(el.getAttribute(a));
      // Its blocks each stand alone as well.
      for (const el of node.querySelectorAll('p,li,button,label,h1,h2,h3,h4,td,th,dt,dd,option'))
        add(el.textContent);
      return;
    }
    for (const child of node.childNodes) walk(child);
  };
  const hookDialog = () => {
    const z = window.__ZELTO__;
    if (!z || !z.dialog || typeof z.dialog.message !== 'function' || z.dialog.message.drawn) return;
    const message = z.dialog.message.bind(z.dialog);
    const wrapped = (text, o) => {
      add(text);
      if (o && o.title) add(o.title);
      if (o && o.buttons) Object.values(o.buttons).forEach(add);
      return message(text, o);
    };
    wrapped.drawn = true;
    z.dialog.message = wrapped;
  };
  new MutationObserver((list) => {
    hookDialog();
    for (const m of list) {
      if (m.type === 'childList')
        m.addedNodes.forEach(walk);
      else if (m.type === 'characterData')
        walk(m.target);
      else if (m.target.getAttribute)
        add(m.target.getAttribute(m.attributeName));
    }
    if (!asked && queue.length) {
      asked = true;
      queueMicrotask(flush);
    }
  }).observe(document, {
    subtree: true,
    childList: true,
    characterData: true,
    attributes: true,
    attributeFilter: ATTRS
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
