// The URL Breakdown box of the live crawl view: every URL the crawl found,
// each in one bucket (the nine URL kinds of the "@ACCT" record), as one
// stacked bar and one line per kind, with news of kinds that appeared or
// surged, and a menu per kind (choose, open an example, copy examples).
//
// Publishes ZeltoAcct: box(state), line(state, text), refresh(state),
// say(row), NAME. The box is built with K.el: every value is a text.
(function() {
'use strict';

const NAME = {
  pages: 'Clean Page URLs',
  params: 'Parameter Variants',
  broken: 'Malformed URLs',
  trap: 'Crawl Traps',
  images: 'Images',
  files: 'CSS, JavaScript and Fonts',
  docs: 'Documents',
  media: 'Video and Audio',
  other: 'Other Resources',
};
const TAG = {
  pages: ['Expected', 'ok'],
  params: ['To Review', 'warn'],
  broken: ['Problem', 'bad'],
  trap: ['Problem', 'bad'],
  images: ['Expected', 'plain'],
  files: ['Expected', 'plain'],
  docs: ['Expected', 'plain'],
  media: ['Expected', 'plain'],
  other: ['To Review', 'warn'],
};
const LABEL = {
  space: 'A space at the end',
  slash: 'A double slash',
  encoded: 'Encoded twice',
  calendar: 'Calendar',
  session: 'Session IDs',
  repeating: 'Repeating folders',
};
const WHY = {
  '4xx': '4xx: the server says the URL is missing or refused (404, 410, 403)',
  '5xx': '5xx: the server failed to answer (500, 503)',
  none: 'No Response: the request timed out or the connection failed',
};
const PATTERN = {
  session: '(?i)[?&;](?:sid|sessid|sessionid|session_id|phpsessid|jsessionid)=',
  repeating: '(/[^/?#]+)(?=[/?#]|$)(?:[^?#]*?\\1(?=[/?#]|$)){2}',
  calendar: '(?i)[?&](?:date|day|month|year|week|cal|calendar|start_?date|end_?date)=',
  space: '(?:%20|\\s)+(?:/|$|\\?)',
  slash: '^https?://[^/]+/[^?#]*//',
  encoded: '%25[0-9A-Fa-f]{2}',
};
const BANDS = ['0-3', '4-9', '10-19', '20+'];
// Each band's label, a whole text so that it is translated.
const BAND_LABELS = {
  '0-3': '0 to 3 clicks',
  '4-9': '4 to 9 clicks',
  '10-19': '10 to 19 clicks',
  '20+': '20 clicks or more'
};
// The sources the engine names in words, not by a page's path: drawn as
// words of the window, so that they are translated.
const SOURCE_NAMES = {
  'start URL': 'Start URL',
  'XML Sitemaps': 'XML Sitemaps',
  'chosen folders': 'Chosen Folders',
  section: 'Chosen Folders',
  'URL list': 'URL List',
  watch: 'URL List'
};
const NEWS_MAX = 4;
const NEWS_SHOW_MS = 15 * 60 * 1000;
const SURGE = 500;
const FIRST_SEEN = 20;
const BOX_KEY = 'zelto-rbox-acct';

let offsite = null;  // of the record last drawn
let menu = null;

// ---- Small builders ------------------------------------------------------

const kit = () => window.K || {};
const K = window.K;
const el = (...a) => window.K.el(...a);
const tr = (t) => {
  const lang = window.ZeltoLang;
  return (lang && typeof lang.tr === 'function' && lang.tr(t)) || t;
};
const num = (v) => (kit().n ? kit().n(v) : String(Number(v) || 0));
const count = (n, one, many) =>
    (kit().count ? kit().count(n, one, many) :
                   `${num(n)} ${Number(n) === 1 ? one : many || one + 's'}`);
const code = (t) => el('span', {class: `kcode ${kit().codeClass ? kit().codeClass(t) : ''}`}, t);
const tag = (t, tone) => el('span', {class: ['ktag', tone]}, t);
const info = (key) => (kit().info ? kit().info(key, true) : null);
const chevron = (dir) => (kit().chevron ? kit().chevron(dir) : null);
const chip = (props, ...children) => el('span', Object.assign({class: 'vas'}, props), ...children);

function percent(a, b) {
  if (!b) return '';
  const p = (a * 100) / b;
  return (a > 0 && p < 1 ? '<1' : String(Math.round(p))) + '%';
}

function splitUrl(u) {
  try {
    return new URL(String(u));
  } catch (e) {
    return null;
  }
}

// ---- Rows ---------------------------------------------------------------

function numbers(row) {
  const n = Number(row.n) || 0;
  const fetched = Math.min(Number(row.got) || 0, n);
  const queued = row.q === undefined || row.q === null ? Math.max(0, n - fetched) :
                                                         Math.min(Number(row.q) || 0, n - fetched);
  return {n, fetched, queued, skipped: Math.max(0, n - fetched - queued)};
}

const subs = (row) => (Array.isArray(row.subs) ? row.subs : []);
const subCount = (row, name) =>
    subs(row).filter((s) => s[0] === name).reduce((a, s) => a + (Number(s[1]) || 0), 0);
const deep = (row) => subCount(row, '10-19') + subCount(row, '20+');

// Each sentence whole with its counts, so that it is translated whole.
function copiesNote(row) {
  const rel = Array.isArray(row.rel) ? row.rel : null;
  if (!rel || !(Number(rel[0]) > 0)) return '';
  const files = Number(rel[1]) || 0;
  if (files === 1) {
    return ` ${
        K.count(
            rel[0], 'of them is',
            'of them are')} the same 1 file reached under page folders: the pages name it with a relative path (-/media/ without its leading slash, for example), so each folder makes its own copy.`;
  }
  return ` ${num(rel[0])} of them are the same ${
      num(files)} files reached under page folders: the pages name them with a relative path (-/media/ without its leading slash, for example), so each folder makes its own copy.`;
}

function say(row) {
  const n = Number(row.n) || 0;
  const pages = Number(row.pages) || 0;
  const perPage = pages ? Math.round(n / pages) : 0;
  const elsewhere = 'Fetched once each, to check that they answer.';
  switch (row.b) {
    case 'pages': {
      const c = deep(row);
      if (c > 0)
        return {
          text: `${num(c)} of them (${
              percent(
                  c,
                  n)}) are 10 or more clicks from the start URL: reached only through long chains of links, hard to reach for visitors and crawlers alike.`,
          advice: '',
        };
      return {
        text:
            'Page URLs with no parameter, no malformed address and no crawl trap: the site\'s own pages.',
        advice: '',
      };
    }
    case 'params':
      return {
        text:
            (pages === 1 ?
                 'The same page again with a parameter added: tracking, a promotion, a sort or a filter.' :
                 `The same pages again with a parameter added, on ${
                     num(pages)} pages: tracking, promotions, sorts or filters.`) +
            ' Each one is crawled as a separate URL.',
        advice:
            'They spend the crawl on copies, and Google sees the same copies. Pages with a canonical to the address without the parameter are fine.',
      };
    case 'broken':
      return {
        text: (pages === 1 ? 'A link on 1 page writes its address wrong.' :
                             `Links on ${num(pages)} pages write their address wrong.`) +
            ' Each one is crawled as a separate URL.',
        advice:
            'Typos in the site\'s links: worth a ticket. The checks list each one with the page that links it when the crawl ends.',
      };
    case 'trap':
      return {
        text: 'Addresses a crawl trap makes. They can keep a crawl going without end.',
        advice:
            'Excluding them keeps the crawl finite; the link that makes them is worth fixing on the site.',
      };
    case 'images': {
      let advice =
          'Fetched after the pages. Skipping them leaves every page crawled and checked; checks that need the image file (broken images, file size) cover only the images already fetched.';
      if (offsite && Number(offsite.images) > 0)
        advice += ` The pages also show ${
            K.count(offsite.images, 'image')} from other hosts: listed, not crawled.`;
      return {
        text: `Images the pages show: about ${num(perPage)} per page, on ${
            K.count(pages, 'page')}. They count in the total, but they are not pages.`,
        advice: advice + copiesNote(row),
      };
    }
    case 'files': {
      let advice = elsewhere;
      if (offsite && Number(offsite.files) > 0) {
        const names =
            (Array.isArray(offsite.hosts) ? offsite.hosts : []).slice(0, 4).map((x) => x[0]);
        advice += ` The pages also load ${
            K.count(
                offsite.files,
                'file')} of this kind from other hosts (${names.join(', ')}): listed, not crawled.`;
      }
      return {
        text:
            'The site\'s own CSS, JavaScript and fonts. Sites bundle them, so a few files serve every page; the fonts are found in the CSS files.',
        advice: advice + copiesNote(row),
      };
    }
    case 'docs':
      return {
        text: 'PDFs and other documents the pages link.',
        advice: elsewhere + copiesNote(row)
      };
    case 'media':
      return {text: 'Video and audio files the pages use.', advice: elsewhere + copiesNote(row)};
    default:
      return {
        text:
            'Files with no known type: an unusual extension (.tmp, a misspelled .jbg) or none. Their type shows once they are fetched.',
        advice: elsewhere + copiesNote(row),
      };
  }
}

// The parameter names of a subkind, written as its example writes them.
function paramNames(sub, example) {
  const written = new Map();
  const u = example ? splitUrl(example) : null;
  if (u)
    for (const part of u.search.replace(/^\?/, '').split(/[&;]/)) {
      const name = part.split('=')[0];
      if (name) written.set(name.toLowerCase(), name);
    }
  return String(sub).split('&').map((n) => `?${written.get(n) || n}=`).join(' + ');
}

const escapeRx = (s) => String(s).replace(/[.*+?^${}()|[\]\\]/g, (c) => '\\' + c);
const isExt = (s) => /^[a-z0-9]+$/.test(String(s));

function pattern(row) {
  const entries = subs(row);
  if (row.b === 'params') {
    const names = [];
    for (const s of entries)
      for (const n of String(s[0]).split('&'))
        if (n && n !== '?' && !names.includes(n)) names.push(n);
    return '(?i)[?&;](?:' + names.slice(0, 8).map(escapeRx).join('|') + ')=';
  }
  if (row.b === 'broken' || row.b === 'trap')
    return entries.map((s) => PATTERN[s[0]]).filter(Boolean).join('|');
  const first = entries.length ? String(entries[0][0]) : '';
  if (first.includes('*.')) {
    const at = first.indexOf('*.');
    return '^https?://[^/]+' + escapeRx(first.slice(0, at)) + '.*\\.' +
        escapeRx(first.slice(at + 2)) + '(?:\\?|$)';
  }
  // "none" stands for no extension at all: no pattern names it.
  const exts = entries.map((s) => String(s[0])).filter((s) => isExt(s) && s !== 'none');
  return exts.length ? '\\.(?:' + exts.join('|') + ')(?:\\?|$)' : '';
}

function coversKind(row) {
  const entries = subs(row);
  const more = Number(row.more) || 0;
  if (row.b === 'trap' || row.b === 'broken') return true;
  if (row.b === 'params') {
    const names = new Set();
    for (const s of entries)
      for (const n of String(s[0]).split('&')) names.add(n);
    return more === 0 && names.size <= 8;
  }
  return entries.length === 1 && more === 0;
}

function choice(row) {
  const b = row.b;
  const first = subs(row)[0];
  const ex = Array.isArray(row.ex) ? row.ex : [];
  return {
    key: 'acct:' + b,
    label: NAME[b] || b,
    kind: ['params', 'broken', 'trap'].includes(b) ? 'page' :
        b === 'images'                             ? 'images' :
        b === 'docs'                               ? 'pdf' :
                                                     'other',
    bucket: ['params', 'broken', 'trap'].includes(b) ? b : '',
    queued: row.q,
    fetched: row.got,
    found: row.n,
    kindQueued: b === 'images' ? row.q : null,
    patQueued: coversKind(row) && pattern(row) ? row.q : null,
    pattern: pattern(row),
    example: (first && first[2]) || ex[0] || '',
  };
}

// ---- News ---------------------------------------------------------------

function news(prev, next) {
  const items = [];
  const rows = Array.isArray(next.rows) ? next.rows : [];
  const before = new Map((Array.isArray(prev.rows) ? prev.rows : []).map((r) => [r.b, r]));
  const u = rows.reduce((a, r) => a + (Number(r.new) || 0), 0);
  for (const row of rows) {
    const old = before.get(row.b);
    const n = Number(row.n) || 0;
    const shape = Array.isArray(row.src) && row.src[0] ? row.src[0][0] : null;
    if (!old) {
      if (row.b !== 'pages' && n >= FIRST_SEEN)
        items.push({
          key: 'new:' + row.b,
          parts: ['New:', NAME[row.b] || row.b, '·', count(n, 'URL')].concat(
              shape ? ['·', 'Found on', {code: shape}] : []),
        });
      continue;
    }
    if (['params', 'broken', 'trap'].includes(row.b)) {
      const had = new Set(subs(old).map((s) => s[0]));
      for (const s of subs(row)) {
        if (!(Number(s[1]) >= FIRST_SEEN) || had.has(s[0])) continue;
        items.push({
          key: `sub:${row.b}:${s[0]}`,
          parts: row.b === 'params' ?
              [
                'New in the last minute:', count(s[1], 'URL'), {code: paramNames(s[0], s[2])}, '·',
                'Copies of pages with a parameter added.'
              ] :
              [
                'New in the last minute:', NAME[row.b], '·', count(s[1], 'URL'), '·',
                LABEL[s[0]] || s[0]
              ],
        });
      }
    }
    const fresh = Number(row.new) || 0;
    if (row.b !== 'pages' && fresh >= SURGE && u > 0 && fresh >= u / 2)
      items.push({
        key: 'surge:' + row.b,
        parts: [
          'In the last minute:', '+' + num(fresh), NAME[row.b] || row.b, '·',
          percent(fresh, u) + ' of the new URLs'
        ].concat(shape ? ['·', 'Mostly from', {code: shape}] : []),
      });
  }
  return items;
}

function addNews(state, items, now) {
  let list = Array.isArray(state.acctNews) ? state.acctNews : [];
  for (const item of items) {
    list = list.filter((x) => x.key !== item.key);
    list.unshift({parts: item.parts, at: now, key: item.key});
    list = list.slice(0, NEWS_MAX);
  }
  state.acctNews = list;
}

function newsPiece(p) {
  if (p && typeof p === 'object') return code(p.code);
  if (/^\+[\d,]+$/.test(p)) return ['+', el('b', {class: 'vanum'}, p.slice(1))];
  return String(p);
}

function newsList(state, now) {
  const shown = (state.acctNews || []).filter((x) => now - x.at < NEWS_SHOW_MS);
  if (!shown.length) return null;
  const ago = (at) => (kit().ago ? kit().ago(at / 1000) : '');
  return el(
      'ul', {class: 'vanews'},
      shown.map(
          (x) =>
              el('li', {}, el('span', {}, x.parts.map((p, i) => [i ? ' ' : '', newsPiece(p)])),
                 el('small', {}, ago(x.at)))));
}

// ---- Drawing ------------------------------------------------------------

const isOpen = () => (typeof window.rbOpen === 'function' ? window.rbOpen('acct') !== false : true);

// Its header folds and opens the box, the state kept with the live screen's
// other boxes.
function flip(state) {
  window.K.set(BOX_KEY, isOpen() ? '0' : '1');
  refresh(state);
}

function chips(row) {
  const entries = subs(row);
  const more = Number(row.more) || 0;
  let list;
  if (row.b === 'pages') {
    list = BANDS.filter((b) => entries.some((s) => s[0] === b))
               .map((b) => chip({}, BAND_LABELS[b], ' ', el('b', {}, num(subCount(row, b)))));
  } else if (['params', 'broken', 'trap'].includes(row.b)) {
    list = entries.map(
        (s) => chip(
            {}, row.b === 'params' ? code(paramNames(s[0], s[2])) : LABEL[s[0]] || s[0], ' ',
            el('b', {}, num(s[1]))));
    if (more) list.push(chip({}, `+${num(more)} more`));
  } else {
    list = entries.slice(0, 3).map((s) => {
      const label = s[0] === 'none' ? 'No extension' : isExt(s[0]) ? code('.' + s[0]) : code(s[0]);
      return chip({}, label, ' ', el('b', {}, num(s[1])));
    });
  }
  return list.length ? el('div', {class: 'vasl'}, list) : null;
}

function foundOn(row) {
  const shapes = (Array.isArray(row.src) ? row.src : []).filter((s) => Number(s[1]) !== 0);
  if (!shapes.length) return null;
  const list = shapes.map((s, i) => {
    const ex = s[3];
    let small = null;
    if (i === 0 && ex) {
      const u = splitUrl(ex);
      if (u && u.pathname) small = [' ', el('small', {class: 'vaex'}, `for example ${u.pathname}`)];
    }
    return chip(
        {title: ex ? `${tr('For example')}: ${ex}` : null}, SOURCE_NAMES[s[0]] || code(s[0]), ' ',
        el('b', {}, num(s[1])), small);
  });
  return el('div', {class: 'vasl'}, el('span', {class: 'vasf'}, 'Found on'), list);
}

function outcomes(row) {
  const out = row.out || {};
  const list = [];
  if (out.redirect > 0) list.push(chip({}, code('3xx'), ' ', el('b', {}, num(out.redirect))));
  if (out['4xx'] > 0)
    list.push(chip({title: tr(WHY['4xx'])}, code('4xx'), ' ', el('b', {}, num(out['4xx']))));
  if (out['5xx'] > 0)
    list.push(chip({title: tr(WHY['5xx'])}, code('5xx'), ' ', el('b', {}, num(out['5xx']))));
  if (out.none > 0)
    list.push(chip({title: tr(WHY.none)}, 'No Response ', el('b', {}, num(out.none))));
  if (out.file > 0)
    list.push(chip({}, K.count(out.file, 'is a file, not a page', 'are files, not pages')));
  return list.length ?
      el('div', {class: 'vasl vaout'}, el('span', {class: 'vasf'}, 'Fetched so far:'), list) :
      null;
}

function kindTag(state, row) {
  const kept = Array.isArray(state.keptChoices) ? state.keptChoices : [];
  if (kept.includes('acct:' + row.b)) return tag('Kept', 'ok');
  if (row.b === 'pages' && deep(row) > 0) return tag('To Review', 'warn');
  if (row.b === 'other' && (Number(row.n) || 0) < 1000) return tag('Expected', 'plain');
  const t = TAG[row.b] || ['To Review', 'warn'];
  return tag(t[0], t[1]);
}

function kindLine(state, row, i, total) {
  const c = numbers(row);
  const s = say(row);
  const fresh = Number(row.new) || 0;
  const action = row.b === 'pages' ? el('span', {
    class: 'vakeep',
    title: 'HTML pages are what the audit reads. Deep page patterns can be left out from Discovery.'
  },
                                        tag('Always Crawled', 'ok')) :
                                     el('button',
                                        {type: 'button', class: 'btn small', 'data-aact': i},
                                        'Choose…');
  return el(
      'div', {class: 'var', 'data-acct': i, 'data-key': row.b},
      el('span', {class: `vadot vab-${row.b}`}), el('b', {}, NAME[row.b] || row.b),
      kindTag(state, row),
      el('b', {title: `${percent(c.n, total)} of all URLs`}, `${num(c.fetched)} / ${num(c.n)}`),
      // Each line one whole text, so that it is translated whole.
      el('span', {},
         row.b !== 'pages' && c.skipped > 0 ?
             `${num(row.q)} queued · ${num(c.skipped)} not crawled` :
             `${num(row.q)} queued`),
      el('span', {}, fresh ? `+${num(fresh)} new` : ''), action,
      el('button',
         {type: 'button', class: 'kmore', 'data-amore': i, 'aria-label': 'More', title: 'More'},
         '⋯'),
      el('p', {class: 'vaw'}, s.text,
         s.advice ? [' ', el('span', {class: 'vam'}, s.advice)] : null),
      row.b === 'pages' ? outcomes(row) : null, chips(row), foundOn(row));
}

// A part of the bar, as wide as its share of all URLs.
function segment(cls, share, title) {
  const node = el('span', {class: cls, title});
  node.style.width = share;
  return node;
}

function bar(rows, total) {
  const width = (x) => ((x / Math.max(1, total)) * 100).toFixed(3) + '%';
  const segs = [];
  for (const row of rows) {
    const c = numbers(row);
    const name = tr(NAME[row.b] || row.b);
    segs.push(segment(`vab-${row.b}`, width(c.fetched), `${name}: ${num(c.fetched)} fetched`));
    if (c.queued)
      segs.push(
          segment(`vab-${row.b} vq`, width(c.queued), `${name}: ${num(c.queued)} not fetched yet`));
    if (c.skipped)
      segs.push(segment(
          'vsk', width(c.skipped), `${name}: ${num(c.skipped)} not crawled (skipped or excluded)`));
  }
  const three = rows.filter((r) => Number(r.n) > 0).slice(0, 3);
  const any = rows.some((r) => numbers(r).skipped > 0);
  const swatch = (cls) => el('i', {class: cls});
  return [
    el('div', {class: 'vab', 'aria-hidden': 'true'}, segs),
    el('div', {class: 'vabk'}, el('span', {}, three.map((r) => swatch(`vab-${r.b}`)), ' Fetched'),
       el('span', {}, three.map((r) => swatch(`vab-${r.b} vq`)), ' Still to fetch'),
       any ? el('span', {}, swatch('vsk'), ' Not crawled (skipped or excluded)') : null,
       el('span', {class: 'vabr'}, 'In “Found on”, * stands for any folder name')),
    el('div', {class: 'vabl'},
       rows.map((r) => el('span', {}, swatch(`vab-${r.b}`), ` ${NAME[r.b] || r.b}`))),
  ];
}

// The URL Breakdown box of a live record.
function box(state, now) {
  const record = state && state.acct;
  if (!record) {
    return el(
        'div', {id: 'vl-acct', class: 'box vacct'}, el('h3', {}, 'URL Breakdown ', info('lvAcct')),
        el('p', {},
           'Every URL the crawl finds, in one bucket each, so the count always adds up: what they are, where they come from, and what to do. The first count comes within a minute.'));
  }
  offsite = record.offsite || null;
  const rows = Array.isArray(record.rows) ? record.rows : [];
  const total = Number(record.total) || 0;
  const open = isOpen();
  return el(
      'div', {id: 'vl-acct', class: ['box vacct', !open && 'folded']},
      el('button', {
        type: 'button',
        class: 'rbh',
        'data-rbox': 'acct',
        'aria-expanded': open ? 'true' : 'false',
        on: {click: () => flip(state)}
      },
         el('h3', {}, 'URL Breakdown ', info('lvAcct')),
         el('small', {}, `${num(total)} URLs · every one in one bucket`),
         chevron(open ? 'down' : 'right')),
      bar(rows, total),
      open ?
          [
            newsList(state, now === undefined ? Date.now() : now),
            el('div', {class: 'vars'}, rows.map((r, i) => kindLine(state, r, i, total))),
          ] :
          null);
}

// ---- Records, refresh ---------------------------------------------------

function refresh(state) {
  const App = window.App;
  if (App && Array.isArray(App.lives) && App.lives.includes(state) && App.live !== state) return;
  const doc = window.document;
  const shown = doc && doc.getElementById('vl-acct');
  if (!shown) return;
  // In place, so the control a person has focused keeps the keyboard.
  window.K.morphInto(shown, box(state));
  follow();
}

function line(state, text) {
  if (typeof text !== 'string' || !text.startsWith('@ACCT\t')) return false;
  let record;
  try {
    record = JSON.parse(text.slice(6));
  } catch (e) {
    return true;
  }
  if (!record || typeof record !== 'object' || Array.isArray(record)) return true;
  if (state.acct) addNews(state, news(state.acct, record), Date.now());
  state.acct = record;
  refresh(state);
  return true;
}

// ---- Menu and actions ---------------------------------------------------

// The live crawl's row a line or button stands for: by the bucket its line
// is drawn for, since a count that arrived since it was drawn may have
// reordered the rows; else by its place.
const liveRow = (i, el) => {
  const line = el && el.closest ? el.closest('[data-key]') : null;
  return rowOf(line ? line.getAttribute('data-key') : null, i);
};

// The live crawl's row of a bucket, else the one at a place.
function rowOf(bucket, i) {
  const App = window.App;
  const live = App && App.live;
  const rows = live && live.acct && Array.isArray(live.acct.rows) ? live.acct.rows : [];
  const at = bucket ? rows.findIndex((r) => r.b === bucket) : Number(i);
  return live && rows[at] ? {live, row: rows[at]} : null;
}

// The open menu's row (its bucket), the "⋯" button that opened it, the
// keys that move within it (K.menuKeys), and where it stands against its
// row, so that it follows the row as the page scrolls or the box is drawn
// again: {bucket, anchor, keys, dx, dy}.
let opened = null;

function closeMenu() {
  if (menu) {
    menu.hidden = true;
    menu.classList.remove('kkeys');
  }
  opened = null;
}

// The line of the menu's row as drawn now, or null once it is gone.
function rowLine(bucket) {
  const box = window.document.getElementById('vl-acct');
  const line = box && box.querySelector(`.var[data-key="${CSS.escape(bucket)}"]`);
  return line && line.getClientRects().length ? line : null;
}

// Whether a scroller moved since the menu last followed its row: the
// person scrolled (not the live screen drawn anew, which moves the row
// with no scroll).
let scrolled = false;

// Closes the menu its row took away; the keyboard it held goes back to the
// row's "⋯", else to the screen, never to the page's body.
function closeWithRow() {
  const doc = window.document;
  const held = !!menu && menu.contains(doc.activeElement);
  const anchor = opened && opened.anchor;
  closeMenu();
  if (!held) return;
  if (anchor && anchor.isConnected)
    anchor.focus({preventScroll: true});
  else if (K.focusPage)
    K.focusPage();
}

// Moves the menu with its row: scrolled out of the window, or gone from
// the box, the row takes the menu with it. A row the live screen's drawing
// pushed out of the window (its figures grown above it) keeps the menu,
// held at the window's edge, so that a person at its keys keeps their
// place.
function follow() {
  const moved = scrolled;
  scrolled = false;
  if (!opened || !menu || menu.hidden) return;
  // The row of the "⋯" that opened the menu while it is shown, else the
  // bucket's row as drawn now.
  const from = opened.anchor && opened.anchor.isConnected && opened.anchor.closest('.var');
  const line = from && from.getClientRects().length ? from : rowLine(opened.bucket);
  const r = line ? line.getBoundingClientRect() : null;
  const zoom = Number(window.document.body.style.zoom) || 1;
  const out = !!r && (r.bottom < 0 || r.top > window.innerHeight);
  if (!r || (out && moved)) {
    closeWithRow();
    return;
  }
  const below = window.innerHeight / zoom - menu.offsetHeight - 8;
  const y = r.top / zoom + opened.dy;
  const left = `${r.left / zoom + opened.dx}px`;
  const top = `${out ? Math.max(8, Math.min(y, below)) : y}px`;
  if (menu.style.left !== left) menu.style.left = left;
  if (menu.style.top !== top) menu.style.top = top;
  // The box drawn anew gave the row a new "⋯": the keyboard goes back there.
  const button = line.querySelector('[data-amore]');
  if (button && opened.anchor !== button && !(opened.anchor && opened.anchor.isConnected)) {
    opened.anchor = button;
    opened.keys = K.menuKeys(menu, button, closeMenu);
  }
}

function examples(row) {
  const list = [];
  for (const u of (Array.isArray(row.ex) ? row.ex : []).concat(subs(row).map((s) => s[2])))
    if (u && !list.includes(u)) list.push(u);
  return list;
}

function act(what, at) {
  const {live, row} = at;
  // The "⋯" that opened the menu has the keyboard back, so that a dialog
  // a choice opens gives it back there, and Tab goes on from it.
  const anchor = opened && opened.anchor;
  if (anchor && anchor.isConnected && menu && menu.contains(window.document.activeElement))
    anchor.focus({preventScroll: true});
  closeMenu();
  if (what === 'choose') {
    if (window.ZeltoGrow && typeof window.ZeltoGrow.choose === 'function')
      window.ZeltoGrow.choose(live, choice(row));
  } else if (what === 'open') {
    // Only web addresses go to the system's opener.
    const first = (Array.isArray(row.ex) ? row.ex : [])[0];
    const u = splitUrl(first);
    if (u && (u.protocol === 'http:' || u.protocol === 'https:') && window.engine)
      window.engine.openUrl(String(first));
  } else if (what === 'copy') {
    const done = () => kit().toast && kit().toast(tr('Examples copied.'), 3000);
    const clip = window.navigator && window.navigator.clipboard;
    Promise.resolve(clip ? clip.writeText(examples(row).join('\n')) : null).then(done, done);
  }
}

// Opens the menu of a row at a point (a "⋯" button's corner, or where the
// pointer clicked), its first item focused: the arrows, Home and End move
// within it, Escape and Tab close it and give the keyboard back to `anchor`.
function openMenu(at, x, y, rightEdge, anchor) {
  const doc = window.document;
  if (!menu) {
    menu = doc.createElement('div');
    menu.id = 'amenu';
    menu.setAttribute('role', 'menu');
    menu.className = 'menu kmenu';
    doc.body.appendChild(menu);
  }
  const {row} = at;
  const items = [];
  if (row.b !== 'pages') items.push(['choose', 'Choose…']);
  if (Array.isArray(row.ex) && row.ex.length)
    items.push(['open', 'Open an Example'], ['copy', 'Copy Examples']);
  window.K.fill(
      menu, el('div', {class: 'kmenu-h'}, NAME[row.b] || row.b),
      items.map(
          ([k, label]) =>
              el('button', {type: 'button', role: 'menuitem', 'data-amenu': k}, label)));
  menu.dataset.row = String(at.index);
  menu.dataset.bucket = row.b;
  menu.hidden = false;
  menu.style.position = 'fixed';
  const zoom = Number(doc.body.style.zoom) || 1;
  const w = menu.offsetWidth, hgt = menu.offsetHeight;
  const vw = window.K.viewWidth() / zoom, vh = window.innerHeight / zoom;
  let left = (rightEdge ? x - w : x) / zoom, top = y / zoom;
  left = Math.max(8, Math.min(left, vw - w - 8));
  top = Math.max(8, Math.min(top, vh - hgt - 8));
  menu.style.left = left + 'px';
  menu.style.top = top + 'px';
  const line = rowLine(row.b);
  const r = line ? line.getBoundingClientRect() : {left: 0, top: 0};
  const button = anchor || (line && line.querySelector('[data-amore]'));
  opened = {
    bucket: row.b,
    anchor: button || null,
    keys: button ? K.menuKeys(menu, button, closeMenu) : null,
    dx: left - r.left / zoom,
    dy: top - r.top / zoom
  };
  scrolled = false;
  const first = menu.querySelector('[role="menuitem"]');
  if (first) first.focus({preventScroll: true});
  track(opened);
}

// Follows the row at every frame while this menu stays open: a scroller
// moving, the window resized, or the live screen's other parts drawn anew
// as the crawl runs (which move the row with no scroll and no redraw of its
// own box).
function track(shown) {
  if (typeof window.requestAnimationFrame !== 'function') return;
  window.requestAnimationFrame(() => {
    if (opened !== shown) return;
    follow();
    track(shown);
  });
}

// A key while the menu is open: within it (or on its "⋯"), the menu's own
// keys; elsewhere Escape still closes it.
function onMenuKey(e) {
  if (!menu || menu.hidden || !opened) return;
  const a = window.document.activeElement;
  const ours = menu.contains(a) || a === opened.anchor || !a || a === window.document.body;
  if (ours && opened.keys) {
    opened.keys(e);
  } else if (e.key === 'Escape') {
    e.stopPropagation();
    e.preventDefault();
    closeMenu();
  }
}

function listen() {
  const doc = window.document;
  if (!doc || !doc.addEventListener) return;
  doc.addEventListener('click', (e) => {
    const t = e.target && e.target.closest ? e.target : null;
    if (!t) return;
    const item = t.closest('[data-amenu]');
    if (item && menu && menu.contains(item)) {
      const at = rowOf(menu.dataset.bucket, menu.dataset.row);
      if (at)
        act(item.dataset.amenu, at);
      else
        closeMenu();
      return;
    }
    const choose = t.closest('[data-aact]');
    if (choose) {
      const at = liveRow(choose.dataset.aact, choose);
      if (at) act('choose', at);
      return;
    }
    const more = t.closest('[data-amore]');
    if (more) {
      const at = liveRow(more.dataset.amore, more);
      if (!at) return;
      const r = more.getBoundingClientRect();
      openMenu({...at, index: more.dataset.amore}, r.right, r.bottom + 4, true, more);
    }
  });
  doc.addEventListener('contextmenu', (e) => {
    const line = e.target && e.target.closest ? e.target.closest('[data-acct]') : null;
    if (!line) return;
    const at = liveRow(line.dataset.acct, line);
    if (!at) return;
    e.preventDefault();
    openMenu({...at, index: line.dataset.acct}, e.clientX, e.clientY, false);
  });
  doc.addEventListener('mousedown', (e) => {
    if (menu && !menu.hidden && !menu.contains(e.target)) closeMenu();
  }, true);
  doc.addEventListener('keydown', onMenuKey, true);
  doc.addEventListener('scroll', () => {
    scrolled = true;
  }, true);
}

listen();

window.ZeltoAcct = {
  box,
  line,
  refresh,
  say,
  NAME,
  pattern,
  choice,
  news,
  addNews,
  paramNames,
  percent
};
})();
