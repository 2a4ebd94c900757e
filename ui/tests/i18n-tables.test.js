// The shipped languages' tables against the English lists the page is drawn
// from: every interface text and every check text has a translation holding
// the same placeholders as often as its source, older texts no longer drawn may
// stay in a table. The Chromium walk of the screens in each language is
// the i18n-shipped-page-N (wide) and i18n-shipped-narrow-page-N test files
// (support/shipped-walk.js).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const LANG = path.join(__dirname, '..', 'i18n', 'lang');
const PLACEHOLDER = /\{[A-Za-z0-9_]+\}/g;

function shipped() {
  const src = fs.readFileSync(path.join(__dirname, '..', 'i18n', 'i18n.js'), 'utf8');
  const list = /const SHIPPED = (\[[^\]]*\]);/.exec(src);
  assert.ok(list, 'i18n.js names its shipped languages');
  return JSON.parse(list[1].replace(/'/g, '"')).filter((c) => c !== 'en');
}

function read(name) { return JSON.parse(fs.readFileSync(path.join(LANG, name), 'utf8')); }

function placeholders(text) { return (String(text).match(PLACEHOLDER) || []).sort().join(' '); }

// What is wrong with one table: sources without a usable entry, entries
// whose placeholders differ.
function faults(sources, table) {
  const out = [];
  for (const s of sources) {
    const t = table[s];
    if (typeof t !== 'string' || !t.trim())
      out.push(`no translation: ${s}`);
    else if (placeholders(t) !== placeholders(s))
      out.push(`placeholders ${placeholders(t) || 'none'} for ${placeholders(s) || 'none'}: ${s}`);
  }
  return out;
}

test('the fault finder tells a missing entry and changed placeholders', () => {
  const cases = [
    [['{1} of {2} URLs'], {'{1} of {2} URLs': '{2} 件中 {1} 件'}, []],
    [
      ['Compared with {date} to {date}'], {'Compared with {date} to {date}': 'Vom {date}'},
      ['placeholders {date} for {date} {date}: Compared with {date} to {date}']
    ],
    [['Open'], {}, ['no translation: Open']],
    [['Open'], {'Open': ' '}, ['no translation: Open']],
    [['Open'], {'Open': 'Offen', 'Gone': 'Weg'}, []],
    [['{1} URL'], {'{1} URL': '{n} URL'}, ['placeholders {n} for {1}: {1} URL']],
  ];
  for (const [sources, table, want] of cases) assert.deepEqual(faults(sources, table), want);
});

// The texts a table's file holds more than once: JSON.parse keeps the last
// silently, so two changes that each add one text (merged side by side) would
// leave the first entry dead. Each line of a table is one entry.
function twice(fileText) {
  const seen = new Set();
  const out = new Set();
  for (const line of fileText.split('\n')) {
    const entry = line.trim().replace(/,$/, '');
    if (!entry.startsWith('"')) continue;
    const [text] = Object.keys(JSON.parse(`{${entry}}`));
    if (seen.has(text)) out.add(text);
    seen.add(text);
  }
  return [...out];
}

test('the twice finder tells a text entered on two lines', () => {
  const cases = [
    ['{\n"Open": "Öffnen",\n"Close": "Schließen"\n}\n', []],
    ['{\n"Open": "Öffnen",\n"Close": "Schließen",\n"Open": "Aufmachen"\n}\n', ['Open']],
    ['{\n"Open": "Open",\n"Open@action": "Öffnen"\n}\n', []],
  ];
  for (const [text, want] of cases) assert.deepEqual(twice(text), want);
});

for (const name of fs.readdirSync(LANG).filter((f) => f.endsWith('.json')).sort()) {
  const text = fs.readFileSync(path.join(LANG, name), 'utf8');
  if (!text.startsWith('{')) continue;
  test(`${name} holds each text once`, () => assert.deepEqual(twice(text), []));
}

const interfaceSources = read('en.json');
const checkSources = read('checks-en.json');
for (const code of shipped()) {
  test(`${code}: every interface text has its translation, placeholders kept`, () => {
    assert.deepEqual(faults(interfaceSources, read(`${code}.json`)).slice(0, 20), []);
  });
  test(`${code}: every check text has its translation, placeholders kept`, () => {
    assert.deepEqual(faults(checkSources, read(`checks-${code}.json`)).slice(0, 20), []);
  });
}

// A sentence that sends the reader to a screen names it as the sidebar does,
// so the reader finds it: "Its flags are under All flags" reads "unter Alle
// Befunde" in German where the screen is "Alle Befunde". Polish and Russian
// decline a screen's name after a preposition, so their sentences are left
// out.
const SCREENS = ['All Flags', 'All URLs', 'Action Plan', 'Compare Crawls', 'Historical Data'];
const DECLINING = new Set(['pl', 'ru']);
const SENDS_TO = (screen) => new RegExp(
    `\\b(in|under|into|on|from|to|opens)\\s+(the\\s+)?${screen}\\b(?! (Workbook|Item|Failed))`,
    'i');

function screensNamedApart(sources, table) {
  const out = [];
  for (const screen of SCREENS) {
    const name = String(table[screen] || screen).toLowerCase();
    for (const s of sources)
      if (SENDS_TO(screen).test(s) && typeof table[s] === 'string' &&
          !table[s].toLowerCase().includes(name))
        out.push(`${screen}: ${s}`);
  }
  return out;
}

test('the screen finder tells a sentence naming a screen otherwise than the sidebar', () => {
  const cases = [
    [
      ['Its flags are under All flags.'],
      {'All Flags': 'Alle Befunde', 'Its flags are under All flags.': 'Unter Alle Befunde.'}, []
    ],
    [
      ['Its flags are under All flags.'],
      {'All Flags': 'Alle Befunde', 'Its flags are under All flags.': 'Unter Alle Markierungen.'},
      ['All Flags: Its flags are under All flags.']
    ],
    [
      ['All Flags Workbook (Excel)'],
      {'All Flags': 'Alle Befunde', 'All Flags Workbook (Excel)': 'Arbeitsmappe'}, []
    ],
    [
      ['Open in All URLs'], {'All URLs': 'Alle URLs', 'Open in All URLs': 'In Alle URLs öffnen'}, []
    ],
  ];
  for (const [sources, table, want] of cases)
    assert.deepEqual(screensNamedApart(sources, table), want);
});

for (const code of shipped().filter((c) => !DECLINING.has(c))) {
  test(`${code}: a sentence sending the reader to a screen names it as the sidebar does`, () => {
    assert.deepEqual(screensNamedApart(interfaceSources, read(`${code}.json`)), []);
  });
}
