// evidence.js: a finding's evidence as the grids and the inspector show it.
// The text is cleaned of the parts a person does not need, then its web
// addresses become links (a page of the crawl opens in the inspector), its
// counting phrases become buttons that open the page's inspector on the tab
// that lists what they count, and "title shared by 3 HTML pages" opens the
// pages that share it. Publishes `ZeltoEvidence`.
(function() {
'use strict';

const K = window.K;
const App = window.App;

// Parts cut from an evidence text before it is shown.
const CLEANERS = [
  /^\s*the local model [^:]*? proposes(?: on this \w+)?:\s*/i,
  /\s*STRUCTURED DATA DATES:[\s\S]*$/,
  /\s*read \d[\d,]* pages \([\s\S]*$/,
  /\s*A person decides[\s\S]*$/,
];

// Lengths at which evidence texts cut addresses: such an address outside the
// crawl is most likely cut short and stays text.
const CUT_LENGTHS = new Set([60, 80, 90, 100, 120]);
const ADDRESS = /https?:\/\/[^\s<>"'…]+/g;
const ADDRESS_TAIL = /[.,;:!?)\]]+$/;

// The rest of a phrase: up to a semicolon, a full stop that ends a sentence,
// a tag or a web address.
const REST = String.raw`[^;<]*?(?=;|<|\.(?:\s|$)|https?://|$)`;
const NUM = String.raw`\d[\d,]*`;
// Counting phrases: [pattern, inspector tab, search in that tab]. The phrase
// that starts first in the text wins; at the same place, the earlier row.
const PHRASES = [
  [String.raw`#fragment${REST}`, 'source', '#'],
  [String.raw`${NUM} #fragment links${REST}`, 'source', '#'],
  [String.raw`${NUM} hreflang (?:targets?|URLs)${REST}`, 'source', 'hreflang'],
  [String.raw`do not link back${REST}`, 'source', 'hreflang'],
  [
    String.raw`${
        NUM} (?:version-pinned )?(?:scripts?|style sheets?|JavaScript and CSS files|http subresources)${
        REST}`,
    'source', 'src='
  ],
  [String.raw`${NUM} images? (?:without|with no|missing)${REST}`, 'images'],
  [String.raw`${NUM} internal links point to${REST}`, 'inlinks'],
  [String.raw`every internal link to it${REST}`, 'inlinks'],
  [String.raw`(?:body|menu, footer or filter) inlinks from ${NUM} pages?${REST}`, 'inlinks'],
  [String.raw`all ${NUM} internal inlinks${REST}`, 'inlinks'],
  [String.raw`${NUM} (?:internal |followed |nofollow internal |body )?inlinks?\b`, 'inlinks'],
  [
    String.raw`linked from(?: ${NUM}(?: of ${NUM})?)?(?: HTML)? pages?\b`,
    'inlinks',
  ],
  [String.raw`${NUM} (?:followed )?internal outlinks\b`, 'outlinks'],
  [String.raw`links named "[^"]*" go to ${NUM} different URLs`, 'outlinks'],
  [
    String.raw`${
        NUM} (?:internal |followed |external |affiliate )?(?:outlinks?\b|links? with rel=nofollow|links? to${
        REST}|links?(?: and)? first(?: "[^"]*")?)`,
    'outlinks'
  ],
];
// Fields several pages share: [the word in the evidence, the page row's
// field, the same-pages dialog's title].
const SHARED_FIELDS = [
  ['title', 'title', 'Pages Sharing This Title'],
  ['H1', 'h1', 'Pages Sharing This H1'],
  ['meta description', 'description', 'Pages Sharing This Meta Description'],
];
const SHARED = new RegExp(
    String.raw`(?<!and )\b(title|H1|meta description)(?:s? shared by (${NUM}) HTML pages|` +
        String.raw` shared with (${NUM}) other indexable pages)`,
    'i');
// A quoted text the Inlinks and Outlinks tabs search for.
const QUOTED = /"([^":]{1,80})"/;
// A language folder: two letters and an optional region of 2 to 4.
const LANG_FOLDER = /^([a-z]{2}(?:[-_][a-z]{2,4})?)$/i;

function engine() { return window.engine; }

function clean(text) {
  return CLEANERS.reduce((t, re) => t.replace(re, ''), String(text || '')).trim();
}

// The site of an address in a text, or '' when it is not a whole address.
function siteOf(address) {
  try {
    return K.siteKey(new URL(address).href);
  } catch (e) {
    return '';
  }
}

function crawlSite() {
  const d = App.data || {};
  return K.siteKey(d.start || (d.crawl && d.crawl.start) || d.site || K.origin());
}

function pageRow(url) { return (App.byUrl || {})[url] || null; }

// How an address in an evidence text is shown: 'page' (a page of the
// crawl), 'out' (a whole address elsewhere) or 'text'.
function addressKind(address, after) {
  if (pageRow(address)) return 'page';
  if (String(after || '').startsWith('…')) return 'text';
  if (CUT_LENGTHS.has(address.length)) return 'text';
  const site = siteOf(address);
  return site && site !== crawlSite() ? 'out' : 'text';
}

// Opens a page of the crawl in the inspector on a tab, with a search there.
function inspectOn(url, tab, search) {
  const go = window.inspectUrl;
  if (typeof go !== 'function') return;
  go(url);
  if (!tab) return;
  App.dtab = tab;
  if (tab === 'source')
    App.dgrid.find = search || '';
  else
    App.dgrid.q = search || '';
  K.callGlobal('drawDetail');
}

function addressLink(address, kind) {
  const page = kind === 'page';
  return K.el(
      'a', {
        href: address,
        class: 'evlink',
        title: page ? 'Open this URL in the inspector' : 'Open in the browser',
        on: {
          click: (ev) => {
            ev.preventDefault();
            ev.stopPropagation();
            if (page)
              inspectOn(address);
            else if (engine())
              engine().openUrl(address);
          }
        }
      },
      address);
}

// The text with its addresses linked.
function linkAddresses(text) {
  const out = [];
  let at = 0;
  for (const m of text.matchAll(ADDRESS)) {
    const address = m[0].replace(ADDRESS_TAIL, '');
    const end = m.index + address.length;
    const kind = addressKind(address, text.slice(end));
    if (kind === 'text') continue;
    if (m.index > at) out.push(text.slice(at, m.index));
    out.push(addressLink(address, kind));
    at = end;
  }
  if (at < text.length) out.push(text.slice(at));
  return out;
}

function phraseButton(label, title, click) {
  return K.el(
      'button', {
        type: 'button',
        class: ['klink', 'evgo'],
        title,
        on: {
          click: (ev) => {
            ev.stopPropagation();
            click();
          }
        }
      },
      label);
}

// The first phrase of the text that becomes a button: {index, length, node}.
function firstPhrase(text, url, quoted) {
  let best = null;
  const shared = SHARED.exec(text);
  if (shared) {
    const field = SHARED_FIELDS.find(([word]) => word.toLowerCase() === shared[1].toLowerCase());
    best = {
      index: shared.index,
      length: shared[0].length,
      node: phraseButton(shared[0], 'Show these pages', () => samePages(field[1], url)),
    };
  }
  for (const [pattern, tab, search] of PHRASES) {
    const m = new RegExp(String.raw`(?:^|(?<=[\s(,:]))${pattern}`, 'i').exec(text);
    if (!m || !m[0].trim() || (best && best.index <= m.index)) continue;
    const find = search || (['inlinks', 'outlinks'].includes(tab) ? quoted : '');
    const label = m[0].replace(/\s+$/, '');
    best = {
      index: m.index,
      length: label.length,
      node: phraseButton(label, 'Show them', () => inspectOn(url, tab, find)),
    };
  }
  return best;
}

// An evidence text as nodes: cleaned, its addresses linked and, for a row
// with a URL, its counting phrases as buttons.
function link(text, url) {
  let rest = clean(text);
  if (!url) return linkAddresses(rest);
  const quotedMatch = QUOTED.exec(rest);
  const quoted = quotedMatch ? quotedMatch[1] : '';
  const out = [];
  for (let found = firstPhrase(rest, url, quoted); found; found = firstPhrase(rest, url, quoted)) {
    out.push(...linkAddresses(rest.slice(0, found.index)), found.node);
    rest = rest.slice(found.index + found.length);
  }
  out.push(...linkAddresses(rest));
  return out;
}

// ---- Pages sharing a field ---------------------------------------------------------------

function isIndexableHtml(p) {
  return /^text\/html/i.test(String(p.content_type || '')) && p.indexability === 'Indexable';
}

// A page's language: its html lang, else its lang, else a language folder
// at the start of its path.
function languageOf(p) {
  if (p.html_lang) return p.html_lang;
  if (p.lang) return p.lang;
  let first = '';
  try {
    first = new URL(p.url).pathname.split('/')[1] || '';
  } catch (e) {
    return '';
  }
  const m = LANG_FOLDER.exec(first);
  return m ? m[1] : '';
}

function sameKey(value) { return String(value || '').trim().toLowerCase(); }

// The page itself first, then every other indexable HTML page whose field
// reads the same once trimmed and in lower case.
function sharingRows(field, url) {
  const pages = (App.data && App.data.pages) || [];
  const self = pageRow(url) || pages.find((p) => p.url === url) || {url};
  const key = sameKey(self[field]);
  const others = key ?
      pages.filter((p) => p.url !== url && isIndexableHtml(p) && sameKey(p[field]) === key) :
      [];
  return [self, ...others].map(
      (p, i) => ({i, url: p.url, lang: languageOf(p), title: p.title, h1: p.h1, self: i === 0}));
}

function urlCell(close) {
  return (r) =>
             [K.el(
                  'a', {
                    href: r.url,
                    class: 'evlink',
                    on: {
                      click: (ev) => {
                        ev.preventDefault();
                        close();
                        inspectOn(r.url);
                      }
                    }
                  },
                  r.url),
              r.self ? [' ', K.tag('This Page', 'live')] : null,
  ];
}

function none(text) { return K.el('span', {class: 'knone', title: text}, '–'); }

// The dialog of the pages that share the page's title, H1 or description.
function samePages(field, url) {
  const [, , heading] = SHARED_FIELDS.find((f) => f[1] === field) || SHARED_FIELDS[0];
  const rows = sharingRows(field, url);
  const value = (rows[0] && rows[0][field]) || (pageRow(url) || {})[field] || '';
  let dlg = null;
  const close = () => dlg && dlg.close();
  const table = K.table({
    id: `same:${field}`,
    cols: [
      {k: 'url', l: 'URL', w: 320, h: urlCell(close)},
      {k: 'lang', l: 'Language', h: (r) => r.lang || none('No language given')},
      {k: 'title', l: 'Title', w: 240, h: (r) => r.title || none('No title')},
      {k: 'h1', l: 'H1', w: 200, h: (r) => r.h1 || none('No H1 on this URL')},
    ],
    rows,
    count: 'page',
    file: `pages-sharing-${field}`,
  });
  dlg = K.dialog({
    title: heading,
    wide: true,
    body: [
      K.el(
          'p', {class: 'evsame'}, K.el('q', {}, value), ' on ',
          K.count(rows.length, 'indexable page'),
          '. Each needs its own; on language versions, the translated one.'),
      table,
    ],
    actions: K.btn('Close', {'data-kclose': true}, true),
  });
  K.wireTable(dlg.el);
  return dlg;
}

window.ZeltoEvidence = {
  clean,
  link,
  addressKind,
  samePages,
  sharingRows,
  languageOf
};
})();
