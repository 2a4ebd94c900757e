// i18n.js: translates the page at display time. Every text is written in
// English; once a language other than English is chosen, the translator
// walks the page as it is drawn and replaces texts (and the placeholder,
// title and aria-label attributes) by their translation, from the tables
// lang/<code>.json and lang/checks-<code>.json beside this script. Texts
// with numbers, hosts, dates or names match templates whose placeholders
// ({1}, {host}, {date} …) carry the values over, numbers and dates written
// the language's way. Publishes `ZeltoLang`.
(function() {
'use strict';

// Code, name in the language menu, locale for numbers and dates.
const ALL = [
  ['en', 'English', 'en-US'],
  ['fr', 'Français', 'fr'],
  ['de', 'Deutsch', 'de'],
  ['es', 'Español', 'es'],
  ['pt', 'Português (Brasil)', 'pt-BR'],
  ['it', 'Italiano', 'it'],
  ['nl', 'Nederlands', 'nl'],
  ['pl', 'Polski', 'pl'],
  ['tr', 'Türkçe', 'tr'],
  ['ru', 'Русский', 'ru'],
  ['ja', '日本語', 'ja'],
  ['ko', '한국어', 'ko'],
  ['zh', '中文（简体）', 'zh-CN'],
  ['id', 'Bahasa Indonesia', 'id'],
  ['vi', 'Tiếng Việt', 'vi'],
];
// The languages whose two tables ship in lang/ (see docs/translations.md):
// only these are offered in the language menu.
// One line: the tests and the build read it as it stands.
// clang-format off
const SHIPPED = ['en', 'fr', 'de', 'es', 'pt', 'it', 'nl', 'pl', 'tr', 'ru', 'ja', 'ko', 'zh', 'id', 'vi'];
// clang-format on
// The pseudo-language of the tests: accented, bracketed and longer texts.
// Chosen by the developer key, never listed.
const PSEUDO = ['xx', 'Pseudo', 'en-US'];
const DEV_KEY = 'zelto-dev-lang';
const KEY = 'zelto-lang';

const LOCALES = Object.fromEntries([...ALL, PSEUDO].map(([c, , l]) => [c, l]));
const LANGS = Object.fromEntries(ALL.filter(([c]) => SHIPPED.includes(c)).map(([c, n]) => [c, n]));

// What each kind of placeholder matches in a drawn English text.
const KINDS = {
  name: '(.+?)',
  // A page group's words in a ticket's sentence ("blog posts", "/*/*").
  f: '(.+?)',
  path: '(/[^\\s,]*)',
  // A name of one label or more ("localhost", "intranet", "example.com"),
  // an IPv4 address, or an IPv6 one in brackets; each with a port or not.
  host: '((?:(?:[a-z0-9-]+\\.)*[a-z0-9-]+|\\[[0-9a-f:.]+\\])(?::\\d{1,5})?)',
  url: '(https?://\\S+)',
  date: '([^·()]*?\\d[^·()]*?)',
  time: '(\\d{1,2}:\\d{2}:\\d{2})',
};
// A number, with its share sign, or under one percent ("<1%"); its
// thousands grouped by commas or not at all, so that a number the language
// already wrote ("4,5" in German) is never read as English.
const NUMBER_TEXT = '<?(?:\\d{1,3}(?:,\\d{3})+|\\d+)(?:\\.\\d+)?%?';
const NUMBER = `(${NUMBER_TEXT})`;
// A value of a {name} placeholder that is a number written the English way
// (a rate "1.7", a count "2,206", a size "21.6 GB"): written the
// language's way too. A bare whole number ("2026", a year or a code) stays
// as it is.
const ENGLISH_NUMBER = /^(\d{1,3}(?:,\d{3})+(?:\.\d+)?|\d+\.\d+)(\s?(?:B|KB|MB|GB|TB|ms|s))?$/;
// A {name} value that is a number and its unit ("700 MB", "9,120 MB").
const SIZE_VALUE = /^(?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d+)?\s(?:B|KB|MB|GB|TB)$/;
const PLACEHOLDER = /\{(\d{1,2}|[a-z]+)\}/g;
const ONLY_NUMBER = new RegExp(`^${NUMBER_TEXT}$`);
// Numbers with only a slash, a dot or a times sign between them
// ("187 / 2,206"): no table holds them, each number is written the
// language's way.
const NUMBERS = new RegExp(`^${NUMBER_TEXT}(\\s*[/·×]\\s*${NUMBER_TEXT})+$`);
const NUMBER_IN = new RegExp(NUMBER_TEXT, 'g');
const SKIP_TAGS = new Set(['SCRIPT', 'STYLE', 'IFRAME', 'NOSCRIPT']);
const ATTRS = ['placeholder', 'title', 'aria-label'];
const ACTION_ROLES = new Set(['button', 'menuitem']);

const MONTHS = ['jan', 'feb', 'mar', 'apr', 'may', 'jun', 'jul', 'aug', 'sep', 'oct', 'nov', 'dec'];
const DATE = new RegExp(
    '(?:(Mon|Tue|Wed|Thu|Fri|Sat|Sun)[a-z]*,? )?' +
        '(Jan(?:uary)?|Feb(?:ruary)?|Mar(?:ch)?|Apr(?:il)?|May|June?|July?|Aug(?:ust)?|Sept?(?:ember)?|Oct(?:ober)?|Nov(?:ember)?|Dec(?:ember)?)\\.? ' +
        '(\\d{1,2})(?:,? (\\d{4}))?' +
        // The browser writes a narrow no-break space before AM and PM.
        '(?:,? (?:at )?(\\d{1,2}):(\\d{2})[ \\u00a0\\u202f]?(AM|PM))?' +
        '(?: ([A-Z]{1,3}T))?',
    'g');

const S = {
  code: 'en',
  exact: new Map(),
  patterns: [],
  // Texts translated sentence by sentence, and their translation (or null).
  sentences: new Map(),
  active: false,
  observer: null,
};
const DONE = new WeakMap();   // text node -> {en, out}
const WROTE = new WeakMap();  // element -> {attr: value written}

function storage() {
  try {
    return window.localStorage;
  } catch (e) {
    return null;
  }
}
function read(key) {
  try {
    return storage().getItem(key);
  } catch (e) {
    return null;
  }
}
function write(key, value) {
  try {
    storage().setItem(key, value);
  } catch (e) {
    // The choice lasts until the page reloads.
  }
}

function known(code) { return code in LOCALES; }
function locale() { return LOCALES[S.code] || 'en-US'; }

// ---- Tables ---------------------------------------------------------------

function escapeRe(text) { return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'); }

function pattern(source) {
  const names = [];
  let re = '';
  let at = 0;
  for (const m of source.matchAll(PLACEHOLDER)) {
    re += escapeRe(source.slice(at, m.index));
    re += KINDS[m[1]] || NUMBER;
    names.push(m[1]);
    at = m.index + m[0].length;
  }
  re += escapeRe(source.slice(at));
  const fixed = source.replace(PLACEHOLDER, '').length;
  return {text: re, re: new RegExp(`^${re}$`), names, fixed};
}

// Builds the exact table and the pattern list from one merged table.
function build(table) {
  S.exact = new Map();
  S.patterns = [];
  S.sentences = new Map();
  for (const [source, target] of Object.entries(table)) {
    if (typeof target !== 'string' || !target) continue;
    PLACEHOLDER.lastIndex = 0;
    if (!/\{(\d{1,2}|[a-z]+)\}/.test(source)) {
      if (target !== source) S.exact.set(source, target);
      continue;
    }
    // A template the language words as English does still writes its
    // numbers the language's way ("{1} / {2} URLs ({3})" in German).
    const p = pattern(source);
    p.target = target;
    S.patterns.push(p);
  }
  // The most specific first: the most words of its own, then the longest
  // pattern. "Every day at {name}" goes before "Every {name} at {name}",
  // "Starts at {name}" before "Starts {date}", whose looser placeholders
  // would take "day" or "at 06:00" for a value.
  S.patterns.sort((a, b) => b.fixed - a.fixed || b.text.length - a.text.length);
}

function here() {
  const script = window.document.querySelector('script[src$="i18n.js"]');
  const src = script ? script.getAttribute('src') : 'i18n.js';
  return src.slice(0, src.length - 'i18n.js'.length);
}

async function fetchJson(url) {
  const res = await window.fetch(url, {cache: 'no-store'});
  if (!res.ok) throw new Error(`${url} answered ${res.status}.`);
  return res.json();
}

// The language's two tables, asked for at once: [interface, checks]. The
// checks' table missing leaves the checks in English.
function fetchTables(code) {
  const dir = `${here()}lang/`;
  return Promise.all([
    fetchJson(`${dir}${code}.json`),
    fetchJson(`${dir}checks-${code}.json`).catch(() => ({})),
  ]);
}

// The tables of the language chosen when the page loads, asked for as the
// script runs (in the page's head), while the rest of the page loads.
let early = null;

async function loadTables(code) {
  const asked = early && early.code === code ? early.tables : fetchTables(code);
  early = null;
  const [table, checks] = await asked;
  if (!table || typeof table !== 'object' || Array.isArray(table))
    throw new Error(`lang/${code}.json is not a translation table.`);
  Object.assign(table, checks);
  build(table);
}

// ---- Numbers and dates ------------------------------------------------------

function localNumber(text) {
  const t = String(text);
  const under = t.startsWith('<') ? '<' : '';
  const bare = t.slice(under.length);
  if (/^0\d/.test(bare)) return t;
  const pct = bare.endsWith('%');
  const n = Number(bare.replace(/,/g, '').replace(/%$/, ''));
  if (!Number.isFinite(n)) return t;
  try {
    return under + new Intl.NumberFormat(locale(), {maximumFractionDigits: 3}).format(n) +
        (pct ? '%' : '');
  } catch (e) {
    return t;
  }
}

// A time of day written apart from its date ("Started {date}{date}" takes
// "Jan 4" and ", 4:30 PM UTC" one by one): in the user's clock.
const TIME_12 = /\b(\d{1,2}):(\d{2})[ \u00a0\u202f]?(AM|PM)\b/g;
function localTime(text) {
  const K = window.K;
  if (!K || typeof K.clock !== 'function') return text;
  return text.replace(
      TIME_12,
      (whole, h, min, ampm) => K.clock(`${Number(h) % 12 + (ampm === 'PM' ? 12 : 0)}:${min}`));
}

function localDate(text) {
  return localTime(String(text).replace(DATE, (whole, wd, mon, day, year, h, min, ampm, zone) => {
    const month = MONTHS.indexOf(mon.slice(0, 3).toLowerCase());
    let hour = h === undefined ? 0 : Number(h) % 12 + (ampm === 'PM' ? 12 : 0);
    const y = year ? Number(year) : new Date().getFullYear();
    const d = new Date(y, month, Number(day), hour, min === undefined ? 0 : Number(min));
    if (isNaN(d.getTime())) return whole;
    const opts = {month: 'long', day: 'numeric'};
    if (year) opts.year = 'numeric';
    if (wd) opts.weekday = 'long';
    if (h !== undefined) {
      opts.hour = 'numeric';
      opts.minute = '2-digit';
    }
    try {
      const K = window.K;
      const out = K && typeof K.fmtDate === 'function' ?
          K.fmtDate(d, {long: true, year: !!year, weekday: !!wd, time: h !== undefined}) :
          new Intl.DateTimeFormat(locale(), opts).format(d);
      return zone ? `${out} ${zone}` : out;
    } catch (e) {
      return whole;
    }
  }));
}

// ---- Translating one text --------------------------------------------------

function fill(p, m) {
  const seen = {};
  const taken = {};
  p.names.forEach((name, i) => {
    (taken[name] = taken[name] || []).push(m[i + 1]);
  });
  return p.target.replace(PLACEHOLDER, (whole, name) => {
    const list = taken[name];
    if (!list) return whole;
    const k = seen[name] || 0;
    seen[name] = k + 1;
    const value = list[Math.min(k, list.length - 1)];
    if (/^\d/.test(name)) return localNumber(value);
    if (name === 'date') return localDate(value);
    if (name === 'name' && SIZE_VALUE.test(value)) {
      // A size the table words ("{1} MB" is "{1} Mo" in French) reads as
      // the tables beside the sentence show it.
      const sized = entry(value);
      if (sized !== null) return sized;
    }
    const english = name === 'name' && ENGLISH_NUMBER.exec(value);
    if (english) return localNumber(english[1]) + (english[2] || '');
    if (name === 'name') return nameValue(value);
    if (name === 'f') return groupWords(value);
    return value;
  });
}

// A page group's words in a ticket's sentence: a template's words ("blog
// posts") or an address pattern's pages ("pages in /*/*") are a text of the
// window, the pattern itself the crawl's and kept.
function groupWords(value) {
  if (value.startsWith('/')) return value;
  const out = entry(value);
  return out === null ? value : out;
}

// A {name} that is itself a text of the window (a section's name in "Back
// to {name}", a sentence the page put before another) is written in the
// language too, its spaces kept.
function nameValue(value) {
  const trimmed = value.trim();
  if (!trimmed) return value;
  const hit = S.exact.get(trimmed);
  const out = hit !== undefined ? hit : /[.!?]$/.test(trimmed) ? translate(trimmed) : null;
  if (out === null) return value;
  return value.match(/^\s*/)[0] + out + value.match(/\s*$/)[0];
}

// One text that is a table's entry whole, or a template of one.
function entry(text) {
  const hit = S.exact.get(text);
  if (hit !== undefined) return hit;
  for (const p of S.patterns) {
    const m = p.re.exec(text);
    if (m) return fill(p, m);
  }
  return null;
}

// Sentences the page drew one after another in one text ("2,245 URLs
// still to fetch. Resume continues it."): each run of them a table holds
// is translated, the text only when every sentence is.
// A stop after an abbreviation ("Avg. Depth", "vs. last crawl") ends no
// sentence.
const SENTENCE_END = /(?<=[.!?])(?<!\b(?:Avg|vs|e\.g|i\.e|approx)\.)\s+(?=\S)/;
const MOST_SENTENCES = 12;
const SENTENCES_PER_ENTRY = 4;
const MOST_REMEMBERED = 4000;
const CLOSE_UP = new Set(['ja', 'zh']);
function bySentences(text) {
  const pieces = text.split(SENTENCE_END);
  if (pieces.length < 2 || pieces.length > MOST_SENTENCES) return null;
  if (S.sentences.has(text)) return S.sentences.get(text);
  const join = CLOSE_UP.has(S.code) ? '' : ' ';
  const from = new Array(pieces.length + 1).fill(null);
  from[pieces.length] = '';
  for (let i = pieces.length - 1; i >= 0; i--) {
    // The fewest sentences first: a loose template ("This crawl {name}")
    // would take the next sentences as its value.
    for (let j = i + 1; j <= Math.min(pieces.length, i + SENTENCES_PER_ENTRY); j++) {
      if (from[j] === null || (i === 0 && j === pieces.length)) continue;
      const t = entry(pieces.slice(i, j).join(' '));
      if (t === null) continue;
      from[i] = from[j] ? t + join + from[j] : t;
      break;
    }
  }
  if (S.sentences.size > MOST_REMEMBERED) S.sentences.clear();
  S.sentences.set(text, from[0]);
  return from[0];
}

function translate(raw) {
  const text = String(raw === undefined || raw === null ? '' : raw).replace(/\s+/g, ' ').trim();
  if (!text) return null;
  if (S.active) {
    const hit = S.exact.get(text);
    if (hit !== undefined) return hit;
  }
  if (ONLY_NUMBER.test(text)) {
    const n = localNumber(text);
    return n === text ? null : n;
  }
  if (!S.active) return null;
  if (NUMBERS.test(text)) {
    const n = text.replace(NUMBER_IN, (m) => localNumber(m));
    return n === text ? null : n;
  }
  // Sentence by sentence first: a template that starts a sentence with a
  // {name} ("This crawl {name}") would take the sentences after it as its
  // value, left in English.
  const split = bySentences(text);
  if (split !== null) return split;
  for (const p of S.patterns) {
    const m = p.re.exec(text);
    if (m) return fill(p, m);
  }
  // A text the platform wrote with this computer's key names while the
  // window was in English ("Back to Property (Ctrl+[)") is found by the
  // Mac form its table holds ("Back to {name} (⌘[)").
  const mac = macKeys(text);
  return mac === text ? null : translate(mac);
}

const MAC_FORMS = [[/Ctrl\+Shift\+/g, '⇧⌘'], [/Ctrl\+Alt\+/g, '⌥⌘'], [/Ctrl\+/g, '⌘']];
function macKeys(text) { return MAC_FORMS.reduce((t, [re, mac]) => t.replace(re, mac), text); }

// The platform writes a Mac shortcut with the key names of this computer
// ("⌘," is "Ctrl+,"); in another language those names are the language's
// own ("Strg+,"), as its table gives them, so one screen never mixes both.
const KEY_NAMES = /Ctrl\+Shift\+|Ctrl\+Alt\+|Ctrl\+/g;
function keyNames(text) {
  if (S.code === 'en' || !S.active) return text;
  return text.replace(KEY_NAMES, (m) => {
    const own = S.exact.get(m);
    return own === undefined ? m : own;
  });
}

function platformFix(text, translated) {
  const p = window.ZeltoPlatform;
  if (!p) return text;
  const fix = translated ? p.fixT || p.fix : p.fix;
  return typeof fix === 'function' ? keyNames(fix(text)) : text;
}

function tr(text) {
  const t = translate(text);
  return t === null ? null : platformFix(t, S.code !== 'en');
}

// ---- Walking the page ---------------------------------------------------------

function contextOf(node) {
  const el = node.parentElement;
  const marked = el && el.closest('[data-i18n]');
  return marked ? marked.getAttribute('data-i18n') : '';
}

function isAction(node) {
  for (let el = node.parentElement; el; el = el.parentElement) {
    if (el.tagName === 'BUTTON' || ACTION_ROLES.has(el.getAttribute('role'))) return true;
  }
  return false;
}

function textFor(node, trimmed) {
  const ctx = contextOf(node);
  if (ctx && S.exact.has(`${trimmed}@${ctx}`)) return S.exact.get(`${trimmed}@${ctx}`);
  if (isAction(node) && S.exact.has(`${trimmed}@action`)) return S.exact.get(`${trimmed}@action`);
  return translate(trimmed);
}

function walkText(node) {
  const value = node.nodeValue;
  if (node.parentElement && node.parentElement.closest('[translate="no"]')) return;
  const done = DONE.get(node);
  if (done && value === done.out) return;
  // Its English written again (a box drawn again in place): the same
  // translation comes back.
  if (done && value === done.en) {
    node.nodeValue = done.out;
    return;
  }
  const trimmed = value.replace(/\s+/g, ' ').trim();
  if (!trimmed) return;
  const found = textFor(node, trimmed);
  let out = value;
  if (found !== null) {
    const lead = value.match(/^\s*/)[0];
    const tail = value.match(/\s*$/)[0];
    out = lead + platformFix(found, true) + tail;
  } else {
    out = platformFix(value, false);
  }
  if (out !== value) {
    DONE.set(node, {en: value, out});
    node.nodeValue = out;
  }
}

// An attribute's text in its context, as a text node's (`textFor`): the
// tooltip of a wizard step "Review" inside `data-i18n="step"` is
// "Review@step".
function attrFor(el, v) {
  const marked = typeof el.closest === 'function' ? el.closest('[data-i18n]') : null;
  const ctx = marked ? marked.getAttribute('data-i18n') : '';
  const key = `${String(v).replace(/\s+/g, ' ').trim()}@${ctx}`;
  if (ctx && S.exact.has(key)) return S.exact.get(key);
  return translate(v);
}

function walkAttrs(el) {
  const wrote = WROTE.get(el) || {};
  for (const attr of ATTRS) {
    const v = el.getAttribute(attr);
    if (v === null || (wrote[attr] && v === wrote[attr].out)) continue;
    const t = attrFor(el, v);
    const out = t === null ? platformFix(v, false) : platformFix(t, true);
    if (out !== v) {
      wrote[attr] = {en: v, out};
      el.setAttribute(attr, out);
    }
  }
  WROTE.set(el, wrote);
  if (el.tagName === 'OPTION' && el.label) {
    const t = translate(el.label);
    if (t !== null && t !== el.label) el.label = t;
  }
}

function walk(node) {
  if (!node) return;
  if (node.nodeType === 3) {
    walkText(node);
    return;
  }
  if (node.nodeType !== 1 && node.nodeType !== 9 && node.nodeType !== 11) return;
  if (node.nodeType === 1) {
    if (SKIP_TAGS.has(node.tagName) || node.getAttribute('translate') === 'no') return;
    walkAttrs(node);
  }
  for (const child of Array.from(node.childNodes)) walk(child);
}

function observe() {
  if (S.observer || typeof window.MutationObserver !== 'function') return;
  S.observer = new window.MutationObserver((records) => {
    if (!S.active) return;
    for (const r of records) {
      if (r.type === 'childList')
        r.addedNodes.forEach(walk);
      else if (r.type === 'characterData')
        walkText(r.target);
      else if (r.type === 'attributes')
        walk(r.target);
    }
  });
  S.observer.observe(window.document.documentElement, {
    childList: true,
    subtree: true,
    characterData: true,
    attributes: true,
    attributeFilter: ATTRS,
  });
}

// ---- Choosing the language ----------------------------------------------------

// Puts back the English text recorded on every node, so the next language
// starts from English, not from the one before.
function unwalk(node) {
  if (node.nodeType === 3) {
    const done = DONE.get(node);
    if (done && node.nodeValue === done.out) node.nodeValue = done.en;
    DONE.delete(node);
    return;
  }
  if (node.nodeType !== 1 && node.nodeType !== 9) return;
  if (node.nodeType === 1) {
    if (SKIP_TAGS.has(node.tagName)) return;
    const wrote = WROTE.get(node);
    for (const [attr, w] of Object.entries(wrote || {}))
      if (node.getAttribute(attr) === w.out) node.setAttribute(attr, w.en);
    WROTE.delete(node);
  }
  for (const child of Array.from(node.childNodes)) unwalk(child);
}

async function set(code) {
  const doc = window.document;
  if (!known(code)) throw new Error(`There is no language "${code}": choose one of the list.`);
  write(KEY, code);
  doc.documentElement.setAttribute('lang', code);
  if (code === 'en') {
    S.active = false;
    S.code = 'en';
    if (S.observer) S.observer.disconnect();
    S.observer = null;
    // English is the page as written: the page is loaded again, the open
    // crawl and its screen kept for it.
    if (doc.body && doc.body.hasAttribute('data-translated')) {
      if (window.ZeltoPlace) window.ZeltoPlace.keepForReload();
      window.location.reload();
    }
    return;
  }
  await loadTables(code);
  const wasActive = S.active;
  S.active = false;
  if (wasActive && doc.body) unwalk(doc.body);
  S.code = code;
  if (doc.body) doc.body.setAttribute('data-translated', '1');
  S.active = true;
  walk(doc.body);
  if (doc.title) {
    const t = translate(doc.title);
    if (t) doc.title = t;
  }
  observe();
  // The page wrote its dates in the language it had (the English texts
  // under the translation hold them so): it draws them again in this one.
  if (wasActive && typeof window.drawAll === 'function') window.drawAll();
}

function firstChoice() {
  const dev = read(DEV_KEY);
  if (dev === PSEUDO[0]) return dev;
  const stored = read(KEY);
  if (stored && ALL.some(([c]) => c === stored)) return stored;
  const sys =
      String((window.navigator && window.navigator.language) || '').slice(0, 2).toLowerCase();
  return SHIPPED.includes(sys) ? sys : 'en';
}

const ZeltoLang = {
  LANGS,
  ALL: Object.fromEntries(ALL.map(([c, n]) => [c, n])),
  get: () => S.code,
  get lang() { return S.code; },
  set,
  tr,
  locale,
  // Translates a drawing before it enters the page, so that what takes
  // the focus in it is never read out in English first.
  walk: (node) => {
    if (S.active) walk(node);
  },
  // The English a text node or an attribute shows in translation (its own
  // value when untranslated): a box drawn again in place compares its
  // fresh English with it, and leaves what did not change alone.
  source: (node) => {
    const done = DONE.get(node);
    return done && node.nodeValue === done.out ? done.en : node.nodeValue;
  },
  sourceAttr: (el, name) => {
    const v = el.getAttribute(name);
    const w = (WROTE.get(el) || {})[name];
    return w && v === w.out ? w.en : v;
  },
  // For the tests and the extractor's checks.
  pattern,
  localNumber: (t) => localNumber(t),
};
window.ZeltoLang = ZeltoLang;

// A page in another language is shown once it is translated, so that no
// screen is seen in English for a moment first: until then (at most
// WAIT_MS, should the tables be slow) the page is drawn unseen
// (`html[data-lang-wait]` in the page's style). A page shown because the
// wait ran out says so (`html[data-lang-late]`): what it shows until its
// tables are in may be English.
const WAIT_ATTR = 'data-lang-wait';
const LATE_ATTR = 'data-lang-late';
const WAIT_MS = 3000;
function shown() { window.document.documentElement.removeAttribute(WAIT_ATTR); }
function shownLate() {
  const root = window.document.documentElement;
  if (!root.hasAttribute(WAIT_ATTR)) return;
  root.setAttribute(LATE_ATTR, '');
  shown();
}

function start() {
  const code = firstChoice();
  if (code === 'en') return;
  set(code)
      .catch((e) => console.log(`The ${code} tables could not be loaded: ${e.message}`))
      .then(shown);
}

const chosen = firstChoice();
if (chosen !== 'en' && known(chosen)) {
  window.document.documentElement.setAttribute(WAIT_ATTR, '');
  setTimeout(shownLate, WAIT_MS);
  early = {code: chosen, tables: fetchTables(chosen)};
  // A table that cannot be read is told when set() reads it.
  early.tables.catch(() => {});
}

if (window.document.readyState === 'loading')
  window.document.addEventListener('DOMContentLoaded', start);
else
  start();
})();
