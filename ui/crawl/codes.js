// codes.js: HTTP status codes in the page's prose become code marks, and
// the small formatters that tone a response time, a depth, a text length,
// an inlink count or a count of flags. Published as `ZeltoCodes`.
//
// "the server answered 503" and "Forbidden (403)" mark the number; a port,
// a year or "1500 URLs" marks nothing, because no code word stands before
// it. Marks are built as DOM nodes from the text node's own text, never as
// markup, so a crawled text cannot inject anything here.
(function() {
'use strict';

const WORDS =
    /\b(status codes?|status|answered|answers|returned|returns|HTTP|code)(\s+)([1-5]\d\d)(?![\w])/gi;
const PHRASES =
    /\b(Rate limited|Forbidden|Not found|Server error|Unavailable|Too many requests|Unauthorized|Gone|Bad gateway|Gateway timeout|Blocked)(\s*\()([1-5]\d\d)\)/gi;
const CANDIDATE = /(^|\D)[1-5]\d\d(\D|$)/;
const LONGEST = 2000;
const NEVER =
    '.kcode, script, style, textarea, code, pre, option, select, svg, input, [contenteditable]:not([contenteditable="false"]), .nocode';

// Limits of text lengths, inclusive, as the checks use them.
const LENGTHS = {
  title: [30, 60],
  description: [70, 155],
  h1: [1, 70]
};

function K() { return window.K; }

function codeClass(code) {
  const k = K();
  if (k && typeof k.codeClass === 'function') return k.codeClass(code);
  return code === '429' ? 'kc429' : 'kc' + code[0];
}

// The positions of the code numbers in a text: [start, end) of each.
function findCodes(text) {
  const found = [];
  for (const re of [WORDS, PHRASES]) {
    re.lastIndex = 0;
    let m;
    while ((m = re.exec(text))) {
      const start = m.index + m[1].length + m[2].length;
      found.push([start, start + 3]);
    }
  }
  found.sort((a, b) => a[0] - b[0]);
  return found.filter((f, i) => i === 0 || f[0] >= found[i - 1][1]);
}

function excluded(node) {
  const el = node.nodeType === 1 ? node : node.parentElement;
  return !el || !!el.closest(NEVER);
}

function markText(node) {
  const text = node.nodeValue;
  if (!text || text.length > LONGEST || !CANDIDATE.test(text)) return false;
  if (!node.parentNode || excluded(node)) return false;
  const spots = findCodes(text);
  if (!spots.length) return false;
  const doc = node.ownerDocument;
  const frag = doc.createDocumentFragment();
  let at = 0;
  for (const [start, end] of spots) {
    if (start > at) frag.appendChild(doc.createTextNode(text.slice(at, start)));
    const mark = doc.createElement('span');
    const code = text.slice(start, end);
    mark.className = `kcode ${codeClass(code)}`;
    mark.textContent = code;
    frag.appendChild(mark);
    at = end;
  }
  if (at < text.length) frag.appendChild(doc.createTextNode(text.slice(at)));
  node.parentNode.replaceChild(frag, node);
  return true;
}

function walk(node) {
  if (!node) return;
  if (node.nodeType === 3) {
    markText(node);
    return;
  }
  if (node.nodeType !== 1 && node.nodeType !== 9 && node.nodeType !== 11) return;
  if (node.nodeType === 1 && excluded(node)) return;
  const doc = node.ownerDocument || node;
  const found = [];
  const it = doc.createTreeWalker(node, 4 /* text */, {
    acceptNode: (t) => (CANDIDATE.test(t.nodeValue) ? 1 : 3),
  });
  let t;
  while ((t = it.nextNode())) found.push(t);
  found.forEach(markText);
}

// ---- Watching the page -------------------------------------------------

const pending = new Set();
let queued = false;

function flush() {
  queued = false;
  const nodes = [...pending];
  pending.clear();
  for (const n of nodes)
    if (n.isConnected) walk(n);
}

function queue(node) {
  pending.add(node);
  if (queued) return;
  queued = true;
  const later = () => setTimeout(flush, 0);
  if (typeof window.requestAnimationFrame === 'function')
    window.requestAnimationFrame(later);
  else
    later();
}

function watch() {
  const doc = window.document;
  walk(doc.body);
  if (typeof window.MutationObserver !== 'function') return;
  new window
      .MutationObserver((records) => {
        for (const r of records) {
          if (r.type === 'characterData')
            queue(r.target);
          else
            r.addedNodes.forEach(queue);
        }
      })
      .observe(doc.body, {childList: true, subtree: true, characterData: true});
}

if (window.document && window.document.addEventListener) {
  if (window.document.readyState === 'loading')
    window.document.addEventListener('DOMContentLoaded', watch);
  else if (window.document.body)
    watch();
}

// ---- Value tones -------------------------------------------------------

function num(v) {
  const k = K();
  return k ? k.n(v) : String(v);
}

function isEmpty(v) { return v === undefined || v === null || v === ''; }

// A value in its tone; its text is set as text, with or without the kit.
function toned(text, tone, title, bold) {
  const span = window.document.createElement('span');
  span.className = ['ktone', tone, bold ? 'kb' : ''].filter(Boolean).join(' ');
  if (title) span.setAttribute('title', title);
  span.textContent = text;
  return span;
}

function msTone(ms) {
  if (isEmpty(ms)) return '';
  const v = Number(ms);
  if (v > 1800) return 'bad';
  if (v > 800) return 'warn';
  return 'ok';
}

const MS_TIPS = {
  bad: 'Slow: over 1,800 ms',
  warn: 'To watch: over 800 ms',
  ok: 'Fast: 800 ms or less',
};

function ms(value) {
  if (isEmpty(value)) return '';
  const tone = msTone(value);
  return [toned(num(value), tone, MS_TIPS[tone]), ' ms'];
}

function depth(d) {
  if (isEmpty(d)) return '';
  const warn = Number(d) >= 4;
  return toned(
      num(d), warn ? 'warn' : '',
      `${num(d)} clicks from the start URL: Indexable URL Is at Crawl Depth 4 or More flags it`);
}

function len(kind, n) {
  if (isEmpty(n)) return '';
  const limits = LENGTHS[String(kind || '').toLowerCase()];
  const v = Number(n);
  if (limits && v > limits[1]) return toned(num(v), 'warn', `Over ${limits[1]} characters`);
  if (limits && v < limits[0]) return toned(num(v), 'warn', `Under ${limits[0]} characters`);
  return toned(num(v), '');
}

function inlinks(count, row) {
  const r = row || {};
  const orphan = Number(count) === 0 && /html/i.test(String(r.content_type || '')) &&
      Number(r.status) === 200 &&
      !(r.depth !== undefined && r.depth !== null && Number(r.depth) === 0);
  return orphan ? toned(num(count), 'warn', 'No internal inlink: an orphan HTML page') :
                  toned(num(count), '');
}

function count(n, tone) { return toned(num(n), tone || '', '', Number(n) !== 0); }

window.ZeltoCodes = {
  walk,
  msTone,
  ms,
  depth,
  len,
  inlinks,
  count,
  findCodes
};
})();
