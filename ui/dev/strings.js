#!/usr/bin/env node
// Collects the English texts of the page into the source lists translators
// work from, and writes the pseudo-language "xx" the tests walk the page in.
//
//   node ui/dev/strings.js            write ui/i18n/lang/en.json, checks-en.json,
//                                       xx.json and checks-xx.json
//   node ui/dev/strings.js --check    exit 1 when any of them is stale
//   node ui/dev/strings.js --coverage FILE
//                                       write how much of each shipped
//                                       table covers the source lists
//
// Interface texts come from index.html (text and the placeholder, title and
// aria-label attributes) and from the scripts' string and template
// literals; check texts from the check catalogue (titles, what a flag
// means, the fix, the rule whole and as the category screens shorten it).
// A template's ${…} becomes a placeholder named after
// what it holds: {host}, {url}, {path}, {date}, a number {1} … or {name}.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const {pageFiles} = require('./page-files');
const {shortRule} = require('../crawl/rule-text');

const UI = path.resolve(__dirname, '..');
const ROOT = path.resolve(UI, '..');
const LANG = path.join(UI, 'i18n', 'lang');
const FAMILIES = path.join(ROOT, 'engine', 'folders', 'check_library', 'catalogue', 'families');
// The link viewer's scripts (viewer/) stay out of the source lists, as its
// page's texts do: the share service serves them, not the window.
const SKIP_SCRIPTS = /^(vendor\/|viewer\/|library-map|needs-map)/;
const HTML_ATTRS = /\b(?:placeholder|title|aria-label)="([^"]*)"/g;
const CHECK_FIELDS = ['title', 'means', 'fix', 'rule'];
// Texts that read differently by where they stand: on a button or menu item
// (action), or inside an element marked data-i18n with the name after "@".
const CONTEXTS = ['Open@action', 'Open@state', 'Review@step', 'Added@dash', 'Organic@maplayout'];

// ---- Reading script literals ------------------------------------------------

// The string and template literals of a script, each as {text, holes}
// where holes are the ${…} expressions in order (templates only).
function literals(src) {
  const out = [];
  let i = 0;
  let prev = '';  // last significant character, to tell a regex from a division
  const n = src.length;
  while (i < n) {
    const c = src[i];
    const next = src[i + 1];
    if (c === '/' && next === '/') {
      i = src.indexOf('\n', i);
      if (i < 0) break;
      continue;
    }
    if (c === '/' && next === '*') {
      i = src.indexOf('*/', i + 2);
      if (i < 0) break;
      i += 2;
      continue;
    }
    if (c === '\'' || c === '"' || c === '`') {
      // Literals joined by + are one text, as the page draws it.
      let lit = {text: '', holes: []};
      let j = i;
      for (;;) {
        const r = oneLiteral(src, j);
        for (const inner of r.inner) out.push(...literals(inner));
        lit = joined(lit, r);
        const more =
            /^(?:\s|\/\/[^\n]*\n|\/\*[\s\S]*?\*\/)*\+(?:\s|\/\/[^\n]*\n|\/\*[\s\S]*?\*\/)*(?=['"`])/
                .exec(src.slice(r.end, r.end + 400));
        j = r.end;
        if (!more) break;
        j += more[0].length;
      }
      out.push(lit);
      i = j;
      prev = 'a';
      continue;
    }
    if (c === '/' && /[(,=:[!&|?{};]|^$/.test(prev)) {
      // A regular expression literal: skipped.
      let j = i + 1;
      let klass = false;
      while (j < n && (src[j] !== '/' || klass)) {
        if (src[j] === '\\')
          j++;
        else if (src[j] === '[')
          klass = true;
        else if (src[j] === ']')
          klass = false;
        j++;
      }
      i = j + 1;
      prev = 'a';
      continue;
    }
    if (!/\s/.test(c)) prev = /[A-Za-z0-9_$)\]]/.test(c) ? 'a' : c;
    i++;
  }
  return out;
}

// One string or template literal from its opening quote at `start`:
// {text, holes, inner, end}.
function oneLiteral(src, start) {
  const q = src[start];
  if (q === '`') return template(src, start + 1);
  let j = start + 1;
  let text = '';
  while (j < src.length && src[j] !== q) {
    if (src[j] === '\\') {
      text += unescape(src[j + 1]);
      j += 2;
    } else
      text += src[j++];
  }
  return {text, holes: [], inner: [], end: j + 1};
}

// Two literals as one: the second's placeholders numbered after the first's.
function joined(a, b) {
  const offset = a.holes.length;
  const text = b.text.replace(/\u0000(\d+)\u0000/g, (m, k) => `\u0000${Number(k) + offset}\u0000`);
  return {text: a.text + text, holes: [...a.holes, ...b.holes]};
}

function unescape(ch) {
  return {n: '\n', t: '\t', '\'': '\'', '"': '"', '`': '`', '\\': '\\'}[ch] || ch;
}

function template(src, start) {
  let i = start;
  let text = '';
  const holes = [];
  const inner = [];
  while (i < src.length && src[i] !== '`') {
    if (src[i] === '\\') {
      text += unescape(src[i + 1]);
      i += 2;
    } else if (src[i] === '$' && src[i + 1] === '{') {
      let depth = 1;
      let j = i + 2;
      while (j < src.length && depth) {
        if (src[j] === '{')
          depth++;
        else if (src[j] === '}')
          depth--;
        else if (src[j] === '`')
          j = template(src, j + 1).end - 1;
        else if (src[j] === '\'' || src[j] === '"') {
          const q = src[j];
          j++;
          while (j < src.length && src[j] !== q) j += src[j] === '\\' ? 2 : 1;
        }
        j++;
      }
      const expr = src.slice(i + 2, j - 1);
      inner.push(expr);
      holes.push(expr);
      text += `\u0000${holes.length - 1}\u0000`;
      i = j;
    } else
      text += src[i++];
  }
  return {text, holes, inner, end: i + 1};
}

// ---- From literals to source texts ----------------------------------------------

const NUMERIC =
    /count\(|\bK\.n\(|\bn\(|length|\bsize\b|\btotal\b|\bfetched\b|\bfound\b|\bnum|Math\.|\bbytes\b|\bpct\b|percent|\bleft\b|\bdone\b/i;

function holeName(expr) {
  // A number written as one is a number, whatever it counts ("K.n(t.urls)").
  if (/^\s*(?:(?:window\.)?K\.n|Number|n|num)\(|\.toLocaleString\(/.test(expr)) return '#';
  const e = expr.toLowerCase();
  if (/host/.test(e)) return 'host';
  if (/url|link|href/.test(e)) return 'url';
  if (/\bpath\b/.test(e)) return 'path';
  if (/date|\bdt\(|\bday\(|\bago\(|\bwhen\b|\bsaved\b|\bsent\b/.test(e)) return 'date';
  if (NUMERIC.test(expr)) return '#';
  return 'name';
}

// A piece of text shown to the user: letters, and a space or a capital
// first; not a key, a selector, an address, code, an identifier, an SVG
// path or a CSS value.
const NOT_SHOWN = /^([Mm]-?\d[\d.,\s]*[a-zA-Z]|var\()/;
// A time zone's name, as Intl takes it ("America/Chicago").
const TIME_ZONE = /^[A-Z][a-z]+\/[A-Z][A-Za-z_]+$/;
// A sentence that shows a syntax ("regex => replacement", "?param=value")
// is still a sentence: a capital, words, a full stop, and no markup or code.
const WRITTEN_SENTENCE = /^[A-Z][a-z]+(?: (?![^ ]*(?:[{}`;<]|\$\(|\w\.\w+\())[^ ]+){2,}\.$/;
function looksShown(t) {
  if (!/[A-Za-z]{2}/.test(t)) return false;
  if (NOT_SHOWN.test(t)) return false;
  if (TIME_ZONE.test(t)) return false;
  if (/^(zelto|data-|aria-|--|#|\.|\/|https?:|mailto:|[a-z-]+:[a-z]|\[[a-z-]+[\]=])/.test(t))
    return false;
  if (/[{}=<>]|;\S|=>|\$\(|\(\)|\w\.\w+\(|^\w+$/.test(t) && !/^[A-Z][A-Za-z]+$/.test(t) &&
      !WRITTEN_SENTENCE.test(t))
    return false;
  if (!/\s/.test(t) && !/^[A-Z]/.test(t)) return false;
  if (/^[a-z-]+( [a-z-]+)*$/.test(t) && t.split(' ').length <= 2) return false;  // class lists
  return true;
}

// Splits a literal's text at markup into its text runs, placeholders named.
function runs(lit) {
  const out = [];
  const chunks = lit.text.split(/<[^>]*>|&[a-z]+;|&#\d+;/);
  for (const chunk of chunks) {
    let number = 0;
    const text = chunk
                     .replace(
                         /\u0000(\d+)\u0000/g,
                         (m, k) => {
                           const name = holeName(lit.holes[Number(k)]);
                           return name === '#' ? `{${++number}}` : `{${name}}`;
                         })
                     .replace(/\s+/g, ' ')
                     .trim();
    // A run that is only placeholders and punctuation holds nothing to say.
    const words = text.replace(/\{[a-z0-9]+\}/g, '');
    if (looksShown(words.trim()) || (/[A-Za-z]{3}/.test(words) && /\{[a-z0-9]+\}/.test(text)))
      if (looksShown(text.replace(/\{\d+\}/g, 'X').replace(/\{[a-z]+\}/g, 'x'))) out.push(text);
  }
  return out;
}

// A template's counted hole, ${K.count(n, 'URL', 'URLs')}, draws a number and
// a noun: the template is a source once with each form, the number a
// placeholder of its own.
const COUNTED_HOLE =
    /^\s*(?:window\.)?K\.count\(([\s\S]*?),\s*'([^']+)'(?:,\s*'([^']+)')?\s*\)\s*$/;
function withCounts(lit) {
  let out = [lit];
  lit.holes.forEach((expr, k) => {
    const m = COUNTED_HOLE.exec(expr);
    if (!m) return;
    const forms = [m[2], m[3] || `${m[2]}s`];
    out = out.flatMap(
        (v) => forms.map((noun) => ({
                           text: v.text.replace(`\u0000${k}\u0000`, `\u0000${k}\u0000 ${noun}`),
                           holes: v.holes.map((h, i) => (i === k ? 'K.n()' : h)),
                         })));
  });
  return out;
}

// The kit's counted nouns, K.count(n, 'URL', 'URLs'): each form is its own
// source, the number first.
const COUNT = /K\.count\([^,()]*(?:\([^()]*\))?[^,()]*,\s*'([^']+)'(?:,\s*'([^']+)')?\s*\)/g;
// A table's counted noun, `count: 'URL'` or `count: ['URL', 'URLs']`, which
// its bar draws through K.count.
const TABLE_COUNT = /\bcount: (?:'([^'<>{}]+)'|\['([^'<>{}]+)'(?:, '([^'<>{}]+)')?\])/g;
function counted(src) {
  const out = [];
  for (const m of src.matchAll(COUNT)) out.push(`{1} ${m[1]}`, `{1} ${m[2] || m[1] + 's'}`);
  for (const m of src.matchAll(TABLE_COUNT)) {
    const one = m[1] || m[2];
    out.push(`{1} ${one}`, `{1} ${m[3] || one + 's'}`);
  }
  return out;
}

function fromHtml(html) {
  const out = [];
  const body =
      html.replace(/<script[\s\S]*?<\/script>|<style[\s\S]*?<\/style>|<!--[\s\S]*?-->/g, '');
  for (const m of body.matchAll(HTML_ATTRS))
    if (looksShown(m[1])) out.push(m[1].trim());
  for (const piece of body.split(/<[^>]*>/)) {
    const t = piece.replace(/\s+/g, ' ').trim();
    if (t && looksShown(t)) out.push(t);
  }
  return out;
}

function interfaceTexts() {
  const set = new Set();
  const add = (t) => {
    const v = t.replace(/\s+/g, ' ').trim();
    if (v) set.add(v);
  };
  for (const file of ['index.html', 'pet.html']) {
    const p = path.join(UI, file);
    if (fs.existsSync(p)) fromHtml(fs.readFileSync(p, 'utf8')).forEach(add);
  }
  const scripts = pageFiles('.js').filter((f) => !SKIP_SCRIPTS.test(f));
  for (const file of scripts.sort()) {
    const src = fs.readFileSync(path.join(UI, file), 'utf8');
    for (const lit of literals(src)) withCounts(lit).flatMap(runs).forEach(add);
    counted(src).forEach(add);
  }
  CONTEXTS.forEach(add);
  return [...set].sort();
}

function checkTexts() {
  const set = new Set();
  if (!fs.existsSync(FAMILIES)) return [];
  for (const file of fs.readdirSync(FAMILIES).filter((f) => f.endsWith('.json')).sort()) {
    const family = JSON.parse(fs.readFileSync(path.join(FAMILIES, file), 'utf8'));
    for (const check of family.checks || []) {
      for (const field of CHECK_FIELDS) {
        const v = check[field];
        if (typeof v !== 'string' || !v.trim()) continue;
        const text = v.replace(/\s+/g, ' ').trim();
        set.add(text);
        // The category screens draw the rule shortened, the inspector whole.
        if (field === 'rule') set.add(shortRule(text));
      }
    }
  }
  return [...set].sort();
}

// ---- The pseudo-language ---------------------------------------------------------

const ACCENTED = {
  a: 'á',
  b: 'ƀ',
  c: 'ç',
  d: 'ð',
  e: 'é',
  f: 'ƒ',
  g: 'ĝ',
  h: 'ĥ',
  i: 'í',
  j: 'ĵ',
  k: 'ķ',
  l: 'ĺ',
  m: 'ɱ',
  n: 'ñ',
  o: 'ó',
  p: 'þ',
  q: 'ǫ',
  r: 'ŕ',
  s: 'š',
  t: 'ţ',
  u: 'ú',
  v: 'ṽ',
  w: 'ŵ',
  x: 'ẋ',
  y: 'ý',
  z: 'ž',
  A: 'Á',
  B: 'Ɓ',
  C: 'Ç',
  D: 'Ð',
  E: 'É',
  F: 'Ƒ',
  G: 'Ĝ',
  H: 'Ĥ',
  I: 'Í',
  J: 'Ĵ',
  K: 'Ķ',
  L: 'Ĺ',
  M: 'Ṁ',
  N: 'Ñ',
  O: 'Ó',
  P: 'Þ',
  Q: 'Ǫ',
  R: 'Ŕ',
  S: 'Š',
  T: 'Ţ',
  U: 'Ú',
  V: 'Ṽ',
  W: 'Ŵ',
  X: 'Ẋ',
  Y: 'Ý',
  Z: 'Ž',
};

// Accented, a third longer, in brackets; placeholders kept as written.
function pseudo(text) {
  const parts = text.split(/(\{[a-z0-9]+\})/);
  const body =
      parts.map((p, i) => (i % 2 ? p : [...p].map((ch) => ACCENTED[ch] || ch).join(''))).join('');
  const letters = text.replace(/\{[a-z0-9]+\}/g, '').length;
  return `[${body}${' ~'.repeat(Math.ceil(letters / 6))}]`;
}

function pseudoTable(list) { return Object.fromEntries(list.map((t) => [t, pseudo(t)])); }

// ---- Writing -----------------------------------------------------------------

// One entry a line, as translators' tools diff them best.
function arrayText(list) { return `[\n${list.map((t) => JSON.stringify(t)).join(',\n')}\n]\n`; }
function objectText(obj) {
  return `{\n${
      Object.entries(obj)
          .map(([k, v]) => `${JSON.stringify(k)}: ${JSON.stringify(v)}`)
          .join(',\n')}\n}\n`;
}

function outputs() {
  const ui = interfaceTexts();
  const checks = checkTexts();
  return {
    'en.json': arrayText(ui),
    'checks-en.json': arrayText(checks),
    'xx.json': objectText(pseudoTable(ui)),
    'checks-xx.json': objectText(pseudoTable(checks)),
  };
}

function coverage() {
  const ui = JSON.parse(fs.readFileSync(path.join(LANG, 'en.json'), 'utf8'));
  const checks = JSON.parse(fs.readFileSync(path.join(LANG, 'checks-en.json'), 'utf8'));
  const out = {};
  for (const file of fs.readdirSync(LANG).filter((f) => /^(checks-)?[a-z]{2}\.json$/.test(f))) {
    if (/^(checks-)?(en|xx)\.json$/.test(file)) continue;
    const table = JSON.parse(fs.readFileSync(path.join(LANG, file), 'utf8'));
    const list = file.startsWith('checks-') ? checks : ui;
    const done = list.filter((t) => typeof table[t] === 'string' && table[t] && table[t] !== t);
    out[file] = {
      sources: list.length,
      translated: done.length,
      share: list.length ? Math.round((done.length / list.length) * 1000) / 10 : 0
    };
  }
  return out;
}

function main() {
  const args = process.argv.slice(2);
  if (args[0] === '--coverage') {
    if (!args[1]) throw new Error('Say where to write the coverage: --coverage FILE.');
    fs.writeFileSync(args[1], JSON.stringify(coverage(), null, 1) + '\n');
    return;
  }
  const files = outputs();
  if (args.includes('--check')) {
    const stale = Object.entries(files).filter(([name, text]) => {
      const p = path.join(LANG, name);
      return !fs.existsSync(p) || fs.readFileSync(p, 'utf8') !== text;
    });
    if (stale.length) {
      process.stderr.write(`ui/i18n/lang/${
          stale.map(([n]) => n)
              .join(', ui/i18n/lang/')} out of date: run node ui/dev/strings.js.\n`);
      process.exit(1);
    }
    return;
  }
  fs.mkdirSync(LANG, {recursive: true});
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(LANG, name), text);
}

module.exports = {
  literals,
  runs,
  withCounts,
  pseudo,
  holeName,
  looksShown
};
if (require.main === module) main();
