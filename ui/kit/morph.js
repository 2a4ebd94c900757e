// morph.js: a box drawn again changes in place.
//
// `K.morph(node, ...children)` is `K.fill` for a box that updates while a
// person works in it (a crawl's live screen, whose boxes are drawn anew on
// every update): the freshly built children are laid over the ones shown,
// and every element that is still there stays the same node, with only its
// text, attributes and handlers brought up to date. The control a person
// has focused, hovered or half-pressed therefore stays on the page: with
// `K.fill` it would leave with the old box, and the focus with it.
//
// Two elements are the same one when they have the same tag and, where
// either has one, the same id or `data-key`; otherwise the children are
// paired in order. A field's typed value is never written over while it
// has the focus.
(function() {
'use strict';

const K = window.K;

// The properties a person changes by using a control, which its attribute
// no longer tells once changed.
const LIVE_PROPS = ['value', 'checked'];

function keyOf(node) {
  if (node.nodeType !== 1) return null;
  return node.id || node.getAttribute('data-key') || null;
}

function sameKind(a, b) {
  if (a.nodeType !== b.nodeType) return false;
  if (a.nodeType !== 1) return true;
  return a.namespaceURI === b.namespaceURI && a.tagName === b.tagName && keyOf(a) === keyOf(b);
}

// Texts and attributes are compared in the English the page wrote
// (K.sourceText): one that did not change keeps its translation.
function syncAttributes(old, fresh) {
  for (const {name} of [...old.attributes]) {
    if (!fresh.hasAttribute(name)) old.removeAttribute(name);
  }
  for (const {name, value} of [...fresh.attributes]) {
    if (K.sourceAttr(old, name) !== value) old.setAttribute(name, value);
  }
}

function syncProps(old, fresh) {
  if (old === window.document.activeElement) return;
  for (const prop of LIVE_PROPS) {
    if (prop in old && old[prop] !== fresh[prop]) old[prop] = fresh[prop];
  }
}

// The handlers K.el gave the element: the old ones leave, the fresh ones
// come, so a click acts on what the box shows now.
function syncHandlers(old, fresh) {
  const before = old.__kon || {};
  const after = fresh.__kon || {};
  for (const [event, fn] of Object.entries(before)) old.removeEventListener(event, fn);
  for (const [event, fn] of Object.entries(after)) old.addEventListener(event, fn);
  old.__kon = fresh.__kon;
}

function patch(old, fresh) {
  if (old.nodeType !== 1) {
    if (K.sourceText(old) !== fresh.nodeValue) old.nodeValue = fresh.nodeValue;
    return;
  }
  syncAttributes(old, fresh);
  syncProps(old, fresh);
  syncHandlers(old, fresh);
  patchChildren(old, [...fresh.childNodes]);
}

// How much pairing an old child with a fresh one keeps: nothing for two of
// another kind; more for the same class; most for the box that holds the
// focus, so that it is the one kept when two boxes could be.
const KEEPS_FOCUS = 1000;
function worth(old, fresh, holdsFocus) {
  if (!sameKind(old, fresh)) return 0;
  let w = 1;
  if (old.nodeType === 1 && old.className === fresh.className) w += 0.5;
  if (holdsFocus) w += KEEPS_FOCUS;
  return w;
}

// Past this many cells the children are paired in order alone.
const MAX_CELLS = 40000;

// For each fresh child the old one it is (or -1): the pairing in order that
// keeps the most (the children kept keep their order, so none of them has
// to move and none loses its focus).
function pairing(olds, freshKids) {
  const n = olds.length;
  const m = freshKids.length;
  const pairs = new Array(m).fill(-1);
  const own = freshKids.map((f) => olds.indexOf(f));
  if (n * m > MAX_CELLS) {
    for (let j = 0, i = 0; j < m && i < n; j++) {
      if (own[j] >= 0 || sameKind(olds[i], freshKids[j])) pairs[j] = own[j] >= 0 ? own[j] : i++;
    }
    return pairs;
  }
  const focused = window.document.activeElement;
  const holds = olds.map((old) => old.contains(focused));
  const score = (i, j) => (own[j] === i ? KEEPS_FOCUS * 2 : worth(olds[i], freshKids[j], holds[i]));
  const best = Array.from({length: n + 1}, () => new Float64Array(m + 1));
  for (let i = n - 1; i >= 0; i--) {
    for (let j = m - 1; j >= 0; j--) {
      const w = score(i, j);
      best[i][j] = Math.max(best[i + 1][j], best[i][j + 1], w > 0 ? w + best[i + 1][j + 1] : 0);
    }
  }
  for (let i = 0, j = 0; i < n && j < m;) {
    const w = score(i, j);
    if (w > 0 && best[i][j] === w + best[i + 1][j + 1]) {
      pairs[j] = i;
      i++;
      j++;
    } else if (best[i][j] === best[i + 1][j]) {
      i++;
    } else {
      j++;
    }
  }
  return pairs;
}

// A keyed child left out of the pairing in order (rows that changed places)
// is still the old one of its key: it moves, and stays the same node.
function pairKeyed(olds, freshKids, pairs) {
  const used = new Set(pairs.filter((i) => i >= 0));
  freshKids.forEach((fresh, j) => {
    if (pairs[j] >= 0 || keyOf(fresh) === null) return;
    const at = olds.findIndex((old, i) => !used.has(i) && sameKind(old, fresh));
    if (at < 0) return;
    pairs[j] = at;
    used.add(at);
  });
  return pairs;
}

function patchChildren(parent, freshKids) {
  const olds = [...parent.childNodes];
  const pairs = pairKeyed(olds, freshKids, pairing(olds, freshKids));
  const placed = freshKids.map((fresh, j) => {
    const at = pairs[j];
    if (at < 0 || olds[at] === null) return fresh;
    const old = olds[at];
    olds[at] = null;
    if (old !== fresh) patch(old, fresh);
    return old;
  });
  for (const old of olds) {
    if (old) old.remove();
  }
  // Nodes already in their place are left alone: moving the focused one
  // would take its focus.
  placed.forEach((node, i) => {
    if (parent.childNodes[i] !== node) parent.insertBefore(node, parent.childNodes[i] || null);
  });
}

// The children as K.append takes them (texts as text nodes, nested lists
// flattened, empty ones skipped), without moving any node yet.
function flatten(children, out) {
  for (const child of [].concat(children)) {
    if (child === undefined || child === null || child === false || child === '') continue;
    if (Array.isArray(child))
      flatten(child, out);
    else if (typeof child === 'object' && child.nodeType)
      out.push(child);
    else
      out.push(window.document.createTextNode(String(child)));
  }
  return out;
}

// Lays the children given over the node's own. A child given that is one
// of the node's own stays as it is.
K.morph = function(node, ...children) {
  if (!node) return node;
  patchChildren(node, flatten(children, []));
  return node;
};

// Lays a fresh element over one shown (its tag the same), else puts it in
// its place; answers the element now on the page.
K.morphInto = function(old, fresh) {
  if (!old || !fresh) return fresh || old;
  if (!sameKind(old, fresh)) {
    old.replaceWith(fresh);
    return fresh;
  }
  patch(old, fresh);
  return old;
};
})();
