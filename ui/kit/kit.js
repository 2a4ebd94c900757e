// kit.js: the core of the shared toolbox of the page's scripts, published
// as `K`: constants, storage, escaping and the DOM builders K.el and K.svg.
// The kit's other files beside it add to `K`, loaded in this order:
// builders.js, words.js, crawls.js, urls.js, files.js, library.js,
// overlays.js, focus-hold.js, press-hold.js, field-place.js, tables.js.
//
// Every builder returns nodes; the caller places them and then calls the
// matching wiring function (K.wire, K.wireTable, K.wireUrls, K.wireFilter)
// on the container. A text always becomes a text node and an attribute is
// always set as a value: crawl data (titles, URLs, headers) is outside input
// and never becomes markup.
//
// The kit is the first script of the page, so every later script may use it
// while loading. Other scripts are reached through `window` when called and
// tolerated when missing.
(function() {
'use strict';

const K = {};

// ---- Constants ---------------------------------------------------------

// How many values' answers K.perValue keeps.
const PER_VALUE_KEPT = 1000;

K.PER = [10, 25, 50, 100];
K.TOOLS = [
  'structure',
  'rendering',
  'map',
  'search',
  'robots',
  'external',
  'linkops',
  'backlinks',
  'prompts',
  'log',
];
K.REVIEW =
    'Suggestions to review before applying: Zelto sees the pages, not the business behind them.';
// ---- Storage -----------------------------------------------------------

function storage() {
  try {
    return window.localStorage || null;
  } catch (e) {
    return null;
  }
}

// Hue (degrees), saturation and lightness (0 to 1) of a "#rrggbb" colour,
// or null for anything else.
K.hsl = function(hex) {
  const m = /^#?([0-9a-f]{6})$/i.exec(String(hex || ''));
  if (!m) return null;
  const n = parseInt(m[1], 16);
  const [r, g, b] = [(n >> 16) & 255, (n >> 8) & 255, n & 255].map((x) => x / 255);
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  const d = max - min;
  if (!d) return {h: 0, s: 0, l};
  const s = d / (1 - Math.abs(2 * l - 1));
  let h = max === r ? ((g - b) / d) % 6 : max === g ? (b - r) / d + 2 : (r - g) / d + 4;
  h *= 60;
  if (h < 0) h += 360;
  return {h, s, l};
};

// Reds, oranges, yellows and greens mark the states (Must Fix, Review,
// Done) and are never a property's or a portfolio's colour.
K.stateLikeColor = function(hex) {
  const c = K.hsl(hex);
  if (!c || c.s <= 0.3 || c.l <= 0.15 || c.l >= 0.9) return false;
  return c.h < 70 || c.h >= 340 || (c.h >= 75 && c.h < 165);
};

// A site as the window keys it, as the engine's one site identity does:
// trimmed, lower case, without scheme, user, path, "www." or the usual port
// (80, 443), and another port written as the engine keys it, "host_port" (a
// colon cannot be in a folder name), so "http://127.0.0.1:8000/",
// "127.0.0.1:8000" and "127.0.0.1_8000" are one site and "127.0.0.1" another.
// An IPv6 literal (more than one colon) is left as it is.
K.siteKey = function(host) {
  return String(host === undefined || host === null ? '' : host)
      .trim()
      .toLowerCase()
      .replace(/^[a-z][a-z0-9+.-]*:\/\//, '')
      .replace(/[/?#].*$/, '')
      .replace(/^.*@/, '')
      .replace(/^www\./, '')
      .replace(/^([^:]+|\[[^\]]*\])[:_](80|443)$/, '$1')
      .replace(/^([^:]+):(\d{1,5})$/, '$1_$2');
};

// A site as people write its address: the engine keys "host:port" as
// "host_port" (a colon cannot be in a folder name), shown as "host:port".
K.siteAddress = function(host) {
  return K.siteKey(host).replace(/_(\d{1,5})$/, ':$1');
};

// The Search Console property a crawl reads when none is chosen for the
// site: its domain property, "sc-domain:" and the host without "www." or
// a port, as the engine asks for it.
K.gscDomain = function(host) {
  return `sc-domain:${K.siteAddress(host).replace(/:\d{1,5}$/, '')}`;
};

// The entry of a site in an object keyed by site (the crawl settings'
// "properties", stored under the site's address): found under any spelling
// of the site, with or without "www.", by its address or its folder key.
K.siteEntry = function(entries, host) {
  if (!entries || typeof entries !== 'object') return undefined;
  const want = K.siteKey(host);
  if (!want) return undefined;
  const name = Object.keys(entries).find((k) => K.siteKey(k) === want);
  return name === undefined ? undefined : entries[name];
};

// Calls a page-wide function by name when one is defined (scripts that load
// later, or not at all in a stand-in window, provide them).
K.callGlobal = function(name, ...args) {
  const fn = window[name];
  return typeof fn === 'function' ? fn(...args) : undefined;
};

K.get = function(key, fallback) {
  try {
    const v = storage().getItem(key);
    return v === null ? fallback : v;
  } catch (e) {
    return fallback;
  }
};

K.getJson = function(key, fallback) {
  try {
    const v = JSON.parse(storage().getItem(key));
    return v === null || v === undefined ? fallback : v;
  } catch (e) {
    return fallback;
  }
};

K.set = function(key, value) {
  try {
    if (value === null || value === undefined)
      storage().removeItem(key);
    else
      storage().setItem(key, typeof value === 'string' ? value : JSON.stringify(value));
  } catch (e) {
    // A full or refused storage keeps the defaults.
  }
};

(function markUsedBefore() {
  let used = false;
  try {
    const s = storage();
    for (let i = 0; s && i < s.length; i++) {
      if (String(s.key(i)).startsWith('zelto-')) used = true;
    }
  } catch (e) {
    used = false;
  }
  window.__zeltoUsedBefore = used;
})();
// ---- Escaping ----------------------------------------------------------

const ESC = {
  '&': '&amp;',
  '<': '&lt;',
  '>': '&gt;',
  '"': '&quot;',
  '\'': '&#39;',
  '`': '&#96;'
};

K.esc = function(text) {
  if (text === undefined || text === null) return '';
  return String(text).replace(/[&<>"'`]/g, (c) => ESC[c]);
};

// ---- DOM, escape by default -------------------------------------------------

// Builds an element: K.el('p', {class: 'x', title: t, on: {click: fn}}, 'text',
// child, [more]). Texts always become text nodes, so a crawled title can
// never become markup; attributes are set as values, never parsed.
K.el = function(tag, props, ...children) {
  const doc = window.document;
  const node = doc.createElement(tag);
  for (const [name, value] of Object.entries(props || {})) {
    if (value === undefined || value === null || value === false) continue;
    if (name === 'on') {
      // Kept on the node as well, so that K.morph can swap them.
      node.__kon = value;
      for (const [event, fn] of Object.entries(value)) node.addEventListener(event, fn);
    } else if (name === 'dataset') {
      Object.assign(node.dataset, value);
    } else if (name === 'class') {
      // A list of classes may hold lists of its own and false ones left out.
      const cls =
          Array.isArray(value) ? value.flat(Infinity).filter(Boolean).join(' ') : String(value);
      if (cls) node.className = cls;
    } else if (name === 'style') {
      // Through the style object, which a page whose policy forbids inline
      // style attributes still allows.
      node.style.cssText = String(value);
    } else {
      node.setAttribute(name, value === true ? '' : String(value));
    }
  }
  K.append(node, children);
  return node;
};

// Builds an SVG element the same way: K.svg('path', {d: …}). Attributes
// are set as values, never parsed.
const SVG_NS = 'http://www.w3.org/2000/svg';
K.svg = function(tag, attributes, ...children) {
  const node = window.document.createElementNS(SVG_NS, tag);
  for (const [name, value] of Object.entries(attributes || {})) {
    if (value === undefined || value === null || value === false) continue;
    node.setAttribute(name, Array.isArray(value) ? value.filter(Boolean).join(' ') : String(value));
  }
  K.append(node, children);
  return node;
};

// Appends texts (as text nodes), nodes and nested lists; skips empty ones.
K.append = function(node, children) {
  const doc = window.document;
  for (const child of [].concat(children)) {
    if (child === undefined || child === null || child === false || child === '') continue;
    if (Array.isArray(child)) {
      K.append(node, child);
    } else if (typeof child === 'object' && child.nodeType) {
      node.appendChild(child);
    } else {
      node.appendChild(doc.createTextNode(String(child)));
    }
  }
  return node;
};

// Runs fn once, at the next frame the page paints, or after 100 ms when no
// frame comes: a web view that is not painting frames (a window not shown
// on screen, a virtual display) never calls requestAnimationFrame, and the
// work that waits for layout must still happen.
const FRAME_FALLBACK_MS = 100;
K.nextFrame = function(fn) {
  let done = false;
  const once = () => {
    if (done) return;
    done = true;
    fn();
  };
  if (typeof window.requestAnimationFrame === 'function') window.requestAnimationFrame(once);
  setTimeout(once, FRAME_FALLBACK_MS);
};

// A function of another script's global, reached when it is called: the
// part of a screen that a file of its own holds. Answers undefined while
// that script is missing.
K.later = function(global, name) {
  return (...args) => {
    const g = window[global];
    return g && typeof g[name] === 'function' ? g[name](...args) : undefined;
  };
};

// `fn` of one value, worked out once for each value met and then looked
// up: the million rows of a crawl hold a few content types, asked about
// row by row. Past `kept` values the answers kept are forgotten and made
// again as they are asked for.
K.perValue = function(fn, kept = PER_VALUE_KEPT) {
  const answers = new Map();
  return (value) => {
    if (answers.has(value)) return answers.get(value);
    const answer = fn(value);
    if (answers.size >= kept) answers.clear();
    answers.set(value, answer);
    return answer;
  };
};

// A reader whose answers may land in another order than they were asked
// (a busy machine answers an older question last): only the newest
// question's answer counts. `ask(read, ...args)` calls `read(current,
// ...args)` at once, where `current()` says whether no newer question was
// asked since; `read` writes what it read only while it is current. Its
// promise settles as `read`'s does while it is the newest, else as the
// newest question's does, so that a caller awaiting an older question reads
// the newer state.
K.newestWins = function() {
  let last = null;
  return function ask(read, ...args) {
    const mine = {};
    last = mine;
    const current = () => last === mine;
    const settle = (value) => (current() ? value : last.done);
    const fail = (error) => (current() ? Promise.reject(error) : last.done);
    const answered = new Promise((resolve) => resolve(read(current, ...args)));
    mine.done = answered.then(settle, fail);
    return mine.done;
  };
};

// The width the page's pop-ups keep within, in the window's pixels: the
// window's, less the column the page keeps clear under the desktop pet
// (pets-clear.js), past which the page cuts what it holds.
K.viewWidth = function() {
  const root = document.documentElement;
  const clear = root.getAttribute('data-pet-clear') === 'above' ?
      parseFloat(root.style.getPropertyValue('--pet-clear')) || 0 :
      0;
  return window.innerWidth - clear;
};

// Replaces the children of a region by the given nodes and texts.
K.fill = function(node, ...children) {
  if (!node) return node;
  node.replaceChildren();
  return K.append(node, children);
};

// Whether a box drawn again in place needs its text written: not when it
// shows this very text in the window's present language. The language is
// part of what it keeps, because the code marks split a translated text
// into pieces the translator cannot give back as English, so only drawing
// it afresh words it in a newly chosen language.
K.changed = function(node, text) {
  const lang = window.ZeltoLang ? window.ZeltoLang.get() : 'en';
  const said = `${lang}\n${text}`;
  if (!node || node.__said === said) return false;
  node.__said = said;
  return true;
};

// The browser tells a field's change only of what was typed into that very
// node: a field drawn anew with the text typed so far given back would lose
// it when left. It tells it once the field is left, unless the browser did.
function changeWhenLeft(field, drawn) {
  let told = false;
  const tell = () => (told = true);
  field.addEventListener('change', tell, {once: true});
  field.addEventListener('blur', () => {
    field.removeEventListener('change', tell);
    if (!told && field.value !== drawn) field.dispatchEvent(new Event('change', {bubbles: true}));
  }, {once: true});
}

// The controls found again by their place: links, buttons and the rows of a
// table whose rows open by the keyboard.
const KEPT_PLACES = 'a[href], button, tr[tabindex]';

// Where a control without an id stands inside root: the child indexes down
// to it, and what it shows (its tag, text and link), so that its copy in a
// drawing of the same content is found again, and a control of another
// content standing there is not. For example a property's link in Home's
// table, drawn again when a crawl of another site ends.
function placeOf(root, el) {
  const path = [];
  for (let at = el; at && at !== root; at = at.parentElement) {
    if (!at.parentElement) return null;
    path.unshift(Array.prototype.indexOf.call(at.parentElement.children, at));
  }
  return {path, looks: looksOf(el)};
}

// What a text node or an attribute shows, in the English the page wrote:
// the translator rewrites texts and a few attributes in the window's
// language after they are drawn, so a drawing just made is English where
// the one it replaces was translated.
K.sourceText = function(node) {
  const lang = window.ZeltoLang;
  return lang && lang.source ? lang.source(node) : node.nodeValue;
};
K.sourceAttr = function(el, name) {
  const lang = window.ZeltoLang;
  return lang && lang.sourceAttr ? lang.sourceAttr(el, name) : el.getAttribute(name);
};

function sourceTextOf(el) {
  const texts = window.document.createTreeWalker(el, window.NodeFilter.SHOW_TEXT);
  let out = '';
  for (let node = texts.nextNode(); node; node = texts.nextNode()) out += K.sourceText(node);
  return out;
}

// What a control shows, compared in English: a row focused in a
// translated window is found again in its fresh drawing, which the
// translator has not reached yet.
function looksOf(el) {
  return [
    el.tagName, sourceTextOf(el), K.sourceAttr(el, 'href'), K.sourceAttr(el, 'aria-label')
  ].join('\n');
}

// The control standing where the focused one stood and showing the same,
// else the one control of root showing the same (its row sorted elsewhere
// by the redraw: the property whose crawl just ended moves up).
function atPlace(root, place) {
  let at = root;
  for (const i of place.path) at = at && at.children ? at.children[i] : null;
  if (at && looksOf(at) === place.looks) return at;
  const same = [...root.querySelectorAll(KEPT_PLACES)].filter((e) => looksOf(e) === place.looks);
  return same.length === 1 ? same[0] : null;
}

// The focus went with what a redraw took away.
function focusGone(doc, was) {
  const a = doc.activeElement;
  return !a || a === doc.body || a === was;
}

// Runs redraw(), which draws root's content anew, and gives a link, button
// or table row without an id that had the focus inside it the focus back: its
// copy where it stood, showing the same (a crawl of another site ending
// draws Home again under a person at its table's links).
K.keepPlace = function(root, redraw) {
  const doc = window.document;
  const active = doc.activeElement;
  const inside = !!(root && active && active !== root && root.contains(active));
  const place = inside && !active.id && active.matches(KEPT_PLACES) ? placeOf(root, active) : null;
  const out = redraw();
  const again = place && !active.isConnected ? atPlace(root, place) : null;
  if (again && focusGone(doc, active)) again.focus({preventScroll: true});
  return out;
};

// Runs redraw(), which draws root's content anew, and gives the field that
// had the focus inside root its focus back (found again by its id) with its
// caret where it was, so a redraw that lands while someone types (an answer
// arriving) takes no keystroke away. keepText also gives an input its text
// back, for content drawn from state that does not follow each keystroke,
// and its change when it is left.
K.keepFocus = function(root, redraw, keepText) {
  const doc = window.document;
  const active = doc.activeElement;
  const id = root && active && active.id && root.contains(active) ? active.id : '';
  const text = id && 'value' in active ? active.value : null;
  const caret = text !== null && typeof active.selectionStart === 'number' ?
      [active.selectionStart, active.selectionEnd] :
      null;
  const out = redraw();
  const again = id ? doc.getElementById(id) : null;
  if (!again || !root.contains(again)) return out;
  again.focus();
  if (!/^(INPUT|TEXTAREA)$/.test(again.tagName) || text === null) return out;
  if (keepText && again.value !== text) {
    changeWhenLeft(again, again.value);
    again.value = text;
  }
  if (caret && again.value === text) again.setSelectionRange(caret[0], caret[1]);
  return out;
};

// The one neutral state of an answer that is not available yet: what the
// user asked for and the capability it comes with. Not an error: no red.
K.notYetState = function(notYet) {
  const what = notYet && notYet.what ? notYet.what : 'This';
  const comes = notYet && notYet.capability ? notYet.capability : 'a later version';
  return K.el(
      'div', {class: 'kstate knotyet', role: 'status'}, K.el('h3', {}, 'Not Available Yet'),
      K.el('p', {}, `${what} comes with ${comes}.`));
};

window.K = K;
})();
