// kit.js: the link viewer's own kit, drawing nothing by itself: the tags of
// the locked copies, the texts of its "i" marks, the element builder (every
// text a text node), opening and unpacking a blob, the page's state, the
// derived values of a crawl, the sortable tables and the light Markdown.
// Publishes `ZeltoViewer`, which tabs.js and viewer.js draw with.
(function() {
'use strict';

// Held by tabs.js, reached when called.
const draw = () => window.ZeltoViewer.draw();

const TAG = 'zelto-mirror-1';
const FILE_TAG = 'zelto-file-1';
const SUBTITLE = 'SEO Platform';
const ROWS = 200;
const MORE = 500;
// The window's kit, in the order the window loads it: the crawl views build
// their screens with it.
// The window's screens the views link to, and the page's tabs that show them.
const SECTION_TABS = {
  urls: 'internal',
  internal: 'internal',
  issues: 'issues',
  tickets: 'tickets'
};
const KIT = ['kit', 'builders', 'words', 'crawls', 'urls', 'tables', 'status', 'changes'].map(
    (k) => `/kit/${k}.js`);
const KINDS = {
  pack: 'Client Pack',
  pdf: 'PDF Report',
  workbook: 'Workbook',
  sheet: 'Google Sheet',
  markdown: 'Markdown',
  all: 'Every Export',
  zelto: 'Zelto File'
};
const TIPS = {
  stHtml: [
    'HTML Pages With Status 200',
    'URLs that answered status code 200 with HTML in this crawl: the pages search engines can index. The number under it counts every URL that got a response.'
  ],
  stFlags: [
    'Flags',
    'What the checks found, one flag per URL and check. Must Fix and Review together; the Flags tab lists them by check.'
  ],
  stTickets: [
    'Open Tickets',
    'Flags grouped for work, one ticket per check and page group, still open. The Tickets tab lists them.'
  ],
  stGroups: [
    'Page Groups',
    'Sets of HTML pages that share one template, read from the structure of their HTML. A flag on a page group usually has one fix.'
  ],
  colCrawl: ['Crawl', 'Which crawl of the site: Zelto\'s own, or an import from another crawler.'],
  colFetched: ['Fetched', 'When the crawl fetched the site.'],
  colHtml: ['HTML Pages', 'URLs that answered status code 200 with HTML in that crawl.'],
  colOnly: [
    'Only in This Crawl',
    'HTML pages this crawl found and no other crawl of the copy did. Select the number to list them.'
  ],
  colMissing: [
    'Missing From This Crawl',
    'HTML pages the other crawls found and this one did not. Select the number to list them.'
  ],
  colFlags: ['Flags', 'One flag per URL and check. Red: the check is Must Fix.'],
  colOpen: ['Open Tickets', 'Tickets still open on that crawl, one per check and page group.'],
  colCheck: ['Check', 'The check\'s ID, as in the library on https://zelto.app/checks.'],
  colTitle: ['Title', 'What the check looks for.'],
  colJudged: ['URLs Checked', 'How many URLs the check read on this crawl.'],
  colNotRun: [
    'Not Run On',
    'URLs the check could not read, because the crawl does not carry what it needs (for example no HTML in an export).'
  ],
  colSeverity: [
    'Severity',
    'Must Fix: a problem search engines document as one. Review: worth checking against the site\'s intent.'
  ],
  colUrl: ['URL', 'The URL, as its path on the site. Select it to open it.'],
  colEvidence: ['Evidence', 'What the check read on the URL that raised the flag.'],
  colInlinks: ['Inlinks', 'Links from other HTML pages of the site to this one.'],
  colBytes: ['Bytes', 'The size of the response, in bytes.'],
  colCanonical:
      ['Canonical', 'The canonical URL the page declares; self when it points to itself.'],
  colGroup: ['Page Group', 'The template the HTML pages share.'],
  colUrls: ['URLs', 'How many URLs the ticket covers.'],
  colPerCrawl: [
    'Flags on Each Crawl',
    'The same check, the same threshold, on each crawl of the copy. Not Run: that crawl does not carry what the check needs.'
  ],
  colPlanStatus: [
    'Status', 'Where the item stands in the Action Plan: To Do, In Progress, Done or Won\'t Fix.'
  ],
  colPlanItem: ['Item', 'What to do, from the flags of the crawl and the team\'s own items.'],
  colPlanWhy: ['Why', 'Why it is in the plan: the URLs it touches and its priority.'],
  colPlanOwner: ['Owner', 'Who takes it.'],
  colPlanNote: ['Note', 'What the team wrote about it.'],
  colCompSite: ['Site', 'The property, in bold, and the sites that compete with it in search.'],
  colCompKw: ['Keywords', 'Searches the site ranks for in the market, from DataForSEO.'],
  colCompTop3: ['Top 3', 'Searches where it ranks first, second or third.'],
  colCompTop10: ['Top 10', 'Searches where it ranks on the first page.'],
  colCompEtv:
      ['Est. Visits', 'Visits a month its rankings would bring, as DataForSEO estimates them.'],
  colCompRd: ['Referring Domains', 'Sites linking to it.'],
  colCompAio:
      ['AI Overview Citations', 'Times Google\'s AI Overviews cite it on the searches tracked.'],
  colGaps: [
    'Keyword Gaps', 'Searches a competitor ranks for and this site does not: subjects to cover.'
  ],
  colGapVol: ['Searches a Month', 'How often the keyword is searched in a month.'],
  colGapKd: ['Difficulty', 'How hard it is to rank for it, 0 to 100.'],
  colGapWho: ['Competitors Ranking', 'Which competitors rank for it, and where.'],
  colFile: ['File', 'A file Zelto made from these crawls.'],
  colFileKind: [
    'What It Is',
    'The Client Pack, a report, a workbook, a Google Sheet\'s Excel copy, an export for a tool, or a Zelto file.'
  ],
  colFileSize: ['Size', 'The file\'s size.'],
};

const $ = (id) => document.getElementById(id);
const tr = (t) => (window.ZeltoLang && window.ZeltoLang.tr && window.ZeltoLang.tr(t)) || t;
const num = (v) => (v === undefined || v === null || v === '') ?
    '' :
    (typeof v === 'number' ? v.toLocaleString('en-US') : String(v));
// The records of a copy's list: its entries that are objects, as a copy's
// pages, checks, findings and tickets are; anything else in their place
// (a copy of another shape) is left out rather than read.
const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const list = (v) => Array.isArray(v) ? v.filter(isRecord) : [];
const plural = (n, one, many) => `${num(n)} ${n === 1 ? one : (many || one + 's')}`;

// Builds an element; every text goes in as text, never as markup.
function el(tag, attrs, ...kids) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (v === undefined || v === null || v === false) continue;
    if (k === 'class')
      e.className = v;
    else if (k === 'on')
      for (const [ev, fn] of Object.entries(v)) e.addEventListener(ev, fn);
    else
      e.setAttribute(k, v === true ? '' : String(v));
  }
  for (const kid of kids.flat()) {
    if (kid === undefined || kid === null || kid === false) continue;
    e.append(kid instanceof Node ? kid : document.createTextNode(String(kid)));
  }
  return e;
}

// A link out of the page: only web and mail addresses, no referrer, no opener.
function outLink(href, text) {
  let ok = false;
  try {
    ok = ['http:', 'https:', 'mailto:'].includes(new URL(href).protocol);
  } catch (e) {
    ok = false;
  }
  if (!ok) return document.createTextNode(text);
  return el(
      'a', {href, target: '_blank', rel: 'noopener noreferrer', referrerpolicy: 'no-referrer'},
      text);
}

function pathOf(url) {
  try {
    const u = new URL(url);
    return (u.pathname + u.search) || '/';
  } catch (e) {
    return String(url || '');
  }
}

function sizeText(b) {
  if (!b) return '';
  if (b >= 1e9) return `${(b / 1e9).toFixed(1)} GB`;
  if (b >= 1e6) return `${Math.round(b / 1e6)} MB`;
  return `${Math.max(1, Math.round(b / 1e3))} KB`;
}

function kindText(k) {
  if (KINDS[k]) return KINDS[k];
  if (typeof k === 'string' && k.startsWith('export:')) return `Export: ${k.slice(7)}`;
  return k || '';
}

// ---- Opening blobs --------------------------------------------------------
function keyBytes(text) {
  let b64 = text.replace(/-/g, '+').replace(/_/g, '/');
  while (b64.length % 4) b64 += '=';
  const raw = atob(b64);
  const out = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) out[i] = raw.charCodeAt(i);
  return out;
}

async function importKey(text) {
  return crypto.subtle.importKey('raw', keyBytes(text), {name: 'AES-GCM'}, false, ['decrypt']);
}

async function openBlob(key, bytes, tag) {
  const iv = bytes.slice(0, 12);
  const plain = await crypto.subtle.decrypt(
      {name: 'AES-GCM', iv, additionalData: new TextEncoder().encode(tag), tagLength: 128}, key,
      bytes.slice(12));
  return new Uint8Array(plain);
}

async function gunzipJson(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
  return JSON.parse(await new Response(stream).text());
}

class HttpError extends Error {
  constructor(status) {
    super(`HTTP ${status}`);
    this.status = status;
  }
}

async function fetchBlob(id) {
  const r = await fetch(
      `/blob/${encodeURIComponent(id)}`,
      {cache: 'no-store', referrerPolicy: 'no-referrer', credentials: 'omit'});
  if (!r.ok) throw new HttpError(r.status);
  return new Uint8Array(await r.arrayBuffer());
}

// ---- Page state -------------------------------------------------------------
const S = {
  payload: null,
  crawls: [],
  cur: 0,
  tab: '',
  sort: null,
  sortTable: 'main',
  asc: true,
  rows: ROWS,
  detail: null,
  entry: null,
  host: '',
  embedded: false,
  search: ''
};

function setStatus(text, bad) {
  const s = $('status');
  s.textContent = tr(text);
  s.classList.toggle('bad', !!bad);
}

function ready() { document.body.setAttribute('data-ready', '1'); }

function loadScript(src) {
  return new Promise((resolve, reject) => {
    const s = el('script', {src});
    s.onload = resolve;
    s.onerror = reject;
    document.head.append(s);
  });
}

function loadStyle(href) {
  const l = el('link', {rel: 'stylesheet', href});
  l.onerror = () => l.remove();
  document.head.append(l);
}

function fail(text) {
  setStatus(text, true);
  ready();
}

// ---- Derived values --------------------------------------------------------
const htmlOf = (c) => list(c.pages).filter(
    (p) => p.status === 200 && String(p.content_type || '').startsWith('text/html'));
const openOf = (c) => list(c.tickets).filter((t) => t.state === 'open');
function labelOf(c) {
  if (c.label) return c.label;
  if (c.source) return String(c.source).split(' (')[0];
  return 'Zelto';
}
const complete = (c) =>
    c.mode !== 'import' || (Array.isArray(c.grade) ? c.grade : []).join(' ').startsWith('complete');
function siteText(s) { return String(s || '').replace(/^https?:\/\//, '').replace(/\/$/, ''); }

// ---- Information badges ----------------------------------------------------------
let tipOpen = null;
function closeTip() {
  if (tipOpen) tipOpen.remove();
  tipOpen = null;
}
function badge(key) {
  const t = TIPS[key];
  if (!t) return null;
  const b = el(
      'i', {class: 'info', role: 'button', tabindex: '0', 'aria-label': `About ${tr(t[0])}`}, 'i');
  const open = (ev) => {
    ev.stopPropagation();
    if (tipOpen && tipOpen.dataset.key === key) return closeTip();
    closeTip();
    const tip =
        el('div', {class: 'tip', role: 'tooltip'}, el('b', {}, tr(t[0])), el('div', {}, tr(t[1])));
    tip.dataset.key = key;
    document.body.append(tip);
    const r = b.getBoundingClientRect();
    const w = tip.offsetWidth;
    const h = tip.offsetHeight;
    let left = Math.min(Math.max(12, r.left - 12), window.innerWidth - w - 12);
    let top = r.bottom + 8;
    if (top + h > window.innerHeight - 12) top = Math.max(12, r.top - 8 - h);
    tip.style.left = `${left}px`;
    tip.style.top = `${top}px`;
    tipOpen = tip;
  };
  b.addEventListener('click', open);
  b.addEventListener('focus', open);
  if (window.matchMedia && window.matchMedia('(hover: hover)').matches)
    b.addEventListener('mouseenter', open);
  return b;
}
document.addEventListener('click', closeTip);
document.addEventListener('keydown', (e) => {
  if (e.key === 'Escape') closeTip();
});
window.addEventListener('scroll', closeTip, true);

// ---- Tables -------------------------------------------------------------------
// cols: [{head, tip, get(row) -> value, show(row) -> node|text, num}]
function table(cols, rows, onRow, name) {
  const mine = (name || 'main') === S.sortTable;
  const wrap = el('div');
  let sorted = rows.slice();
  if (mine && S.sort !== null && cols[S.sort]) {
    const c = cols[S.sort];
    sorted.sort((a, b) => {
      const x = c.get(a);
      const y = c.get(b);
      const ex = x === undefined || x === null || x === '';
      const ey = y === undefined || y === null || y === '';
      let d;
      if (ex || ey)
        d = ex === ey ? 0 : ex ? -1 : 1;
      else if (typeof x === 'number' && typeof y === 'number')
        d = x - y;
      else
        d = String(x).localeCompare(String(y));
      return S.asc ? d : -d;
    });
  }
  const max = cols.map((c) => c.num ? Math.max(0, ...rows.map((r) => Number(c.get(r)) || 0)) : 0);
  const head =
      el('tr', {},
         cols.map(
             (c, i) =>
                 el('th', {
                   class: c.num ? 'num' : null,
                   on: {
                     click: () => {
                       S.asc = mine && S.sort === i ? !S.asc : true;
                       S.sort = i;
                       S.sortTable = name || 'main';
                       draw();
                     }
                   }
                 },
                    tr(c.head), mine && S.sort === i ? (S.asc ? ' ▲' : ' ▼') : '', badge(c.tip))));
  const body = sorted.slice(0, S.rows).map((r) => {
    const row =
        el('tr', {class: onRow ? 'click' : null, on: onRow ? {click: () => onRow(r)} : null},
           cols.map((c, i) => {
             const v = c.get(r);
             const td =
                 el('td', {class: c.num ? 'num' : null},
                    c.show ? c.show(r) : (c.num ? num(v) : (v ?? '')));
             if (c.num && max[i] > 0)
               td.style.setProperty('--bar', ((Number(v) || 0) / max[i]).toFixed(3));
             return td;
           }));
    return row;
  });
  wrap.append(el('table', {}, el('thead', {}, head), el('tbody', {}, body)));
  if (sorted.length > S.rows) {
    const rest = sorted.length - S.rows;
    wrap.append(
        el('p', {class: 'more'}, tr(`Showing ${num(S.rows)} / ${num(sorted.length)}.`), ' ',
           el('button', {
             type: 'button',
             on: {
               click: () => {
                 S.rows += MORE;
                 draw();
               }
             }
           },
              tr(`Show ${num(Math.min(MORE, rest))} More`))));
  }
  return wrap;
}

const sev = (s) => s === 'fail' ? el('span', {class: 'alarm'}, tr('Must Fix')) :
    s                           ? el('span', {class: 'warning'}, tr('Review')) :
                                  '';
const urlCell = (u) => outLink(u, pathOf(u));

// ---- Light Markdown --------------------------------------------------------------
function inline(text) {
  const out = [];
  const re = /\*\*(.+?)\*\*|\[([^\]]+)\]\(([^\s)]+)\)/g;
  let at = 0;
  let m;
  while ((m = re.exec(text))) {
    if (m.index > at) out.push(text.slice(at, m.index));
    if (m[1] !== undefined)
      out.push(el('b', {}, m[1]));
    else if (/^(https?:|mailto:)/i.test(m[3]))
      out.push(outLink(m[3], m[2]));
    else
      out.push(m[0]);
    at = m.index + m[0].length;
  }
  if (at < text.length) out.push(text.slice(at));
  return out;
}

function markdown(text) {
  const box = el('div', {class: 'md'});
  let listEl = null;
  let kind = '';
  for (const line of String(text || '').split('\n')) {
    const h = /^(#{1,4}) (.*)$/.exec(line);
    const bullet = /^\s*[-*] (.*)$/.exec(line);
    const numbered = /^\s*\d+[.)] (.*)$/.exec(line);
    const item = bullet || numbered;
    const k = bullet ? 'ul' : numbered ? 'ol' : '';
    if (item) {
      if (!listEl || kind !== k) {
        listEl = el(k);
        kind = k;
        box.append(listEl);
      }
      listEl.append(el('li', {}, inline(item[1])));
      continue;
    }
    listEl = null;
    kind = '';
    if (line.trim() === '') continue;
    if (h)
      box.append(el(h[1].length === 1 ? 'h3' : 'h4', {}, inline(h[2])));
    else
      box.append(el('p', {}, inline(line)));
  }
  return box;
}
const crawl = () => S.crawls[S.cur] || {};

window.ZeltoViewer = {
  TAG,
  FILE_TAG,
  SUBTITLE,
  ROWS,
  SECTION_TABS,
  KIT,
  TIPS,
  $,
  tr,
  num,
  list,
  plural,
  el,
  outLink,
  sizeText,
  kindText,
  importKey,
  openBlob,
  gunzipJson,
  fetchBlob,
  S,
  setStatus,
  ready,
  loadScript,
  loadStyle,
  fail,
  htmlOf,
  openOf,
  labelOf,
  complete,
  siteText,
  closeTip,
  badge,
  table,
  sev,
  urlCell,
  markdown,
  crawl,
};
})();
