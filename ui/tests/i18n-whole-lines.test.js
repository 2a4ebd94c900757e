// Lines the page draws with a count or a list inside are worded whole in
// every shipped language: the translator (i18n.js, run here over the shipped
// tables) turns the whole English sentence into the language's, so no part
// of it ("Not run on this crawl: 3 checks", "the files kept for the site")
// stays in English next to the translated rest. The sentences are the ones
// the Connections cards and the Google data sheet draw (their English is
// held by kept-exports-window-engine-page), and the schedule's lines. A
// schedule's heading takes every kind of host, a port with it or not.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const UI = path.join(__dirname, '..');
const LANG = path.join(UI, 'i18n', 'lang');

// [the English a screen draws, the words of it no translation keeps]
const LINES = [
  [
    'Not run on this crawl: 1 check waiting for Bing\'s AI Performance export: download it in Bing Webmaster Tools and add it with Import a File… under Search Console, Analytics, Bing and Clarity by File.',
    ['Not run', 'waiting for', 'download it']
  ],
  [
    'Not run on this crawl: 3 checks of the server log: Tools, Server Log reads a log for this crawl and updates the bots\' address lists.',
    ['Not run', 'of the server log', 'address lists']
  ],
  [
    'Not run on this crawl: 1 check waiting for your written decision: write it in the Crawl menu\'s Written Decisions, then run the checks again.',
    ['Not run', 'written decision', 'run the checks again']
  ],
  [
    'Not run on this crawl: 2 checks of the Listings Check: Local SEO, Listings Check runs it.',
    ['Not run', 'runs it']
  ],
  [
    'Not run on this crawl: 12 checks. DataForSEO is read only when asked: Read DataForSEO… in a category\'s Not Run on This Crawl box reads it for this crawl, and Use DataForSEO in This Crawl in New Crawl for a new one.',
    ['Not run', 'read only when asked', 'for a new one']
  ],
  // A card holds its lines in one paragraph.
  [
    'Not run on this crawl: 2 checks waiting for Bing\'s AI Performance export: download it in Bing Webmaster Tools and add it with Import a File… under Search Console, Analytics, Bing and Clarity by File. Not run on this crawl: 1 check of the server log: Tools, Server Log reads a log for this crawl and updates the bots\' address lists.',
    ['Not run', 'waiting for', 'of the server log']
  ],
  [
    'No Google Search Console property is chosen for example.com: the next crawl reads the file kept for the site in its place, gsc-pages.csv.',
    ['No Google', 'the file kept', 'in its place']
  ],
  [
    'No Google Analytics 4 property is chosen for shop.example.com:8080: the next crawl reads the files kept for the site in its place, ga4-jan.csv, ga4-feb.csv.',
    ['No Google', 'the files kept', 'in its place']
  ],
];

function shipped() {
  const src = fs.readFileSync(path.join(UI, 'i18n', 'i18n.js'), 'utf8');
  const list = /const SHIPPED = (\[[^\]]*\]);/.exec(src);
  assert.ok(list, 'i18n.js names its shipped languages');
  return JSON.parse(list[1].replace(/'/g, '"')).filter((c) => c !== 'en');
}

// The translator in a window of its own: no page to walk, its tables read
// from the tree.
function translator() {
  const stored = new Map();
  const window = {
    document: {
      readyState: 'complete',
      documentElement: {setAttribute() {}},
      body: null,
      title: '',
      querySelector: () => null,
      addEventListener() {},
    },
    navigator: {language: 'en-US'},
    localStorage: {
      getItem: (k) => (stored.has(k) ? stored.get(k) : null),
      setItem: (k, v) => stored.set(k, String(v)),
    },
    fetch: async (url) => {
      const file = path.join(LANG, path.basename(String(url)));
      if (!fs.existsSync(file)) return {ok: false, status: 404};
      const body = fs.readFileSync(file, 'utf8');
      return {ok: true, status: 200, json: async () => JSON.parse(body)};
    },
  };
  window.window = window;
  const context = vm.createContext({window, console, Intl, URL});
  vm.runInContext(
      fs.readFileSync(path.join(UI, 'i18n', 'i18n.js'), 'utf8'), context, {filename: 'i18n.js'});
  return window.ZeltoLang;
}

for (const code of shipped()) {
  test(`${code}: the lines with a count or a list inside are worded whole`, async () => {
    const lang = translator();
    await lang.set(code);
    for (const [english, words] of LINES) {
      const out = lang.tr(english);
      assert.ok(out, `${code} has no wording for: ${english}`);
      for (const w of words) assert.ok(!out.includes(w), `${code} keeps "${w}" in English: ${out}`);
    }
  });
}

// Hosts as the window writes them in a sentence: a name of one label, with
// a port or not, an IP address, an IPv6 one in brackets. Each is carried
// over whole into the translation of "Scheduled Crawls of {host}".
const HOSTS = [
  'localhost', 'localhost:38297', 'intranet', 'intranet:8080', 'example.com',
  'shop.example.com:8443', '127.0.0.1', '127.0.0.1:41445', '[::1]:8080', 'xn--bcher-kva.example'
];

for (const code of shipped()) {
  test(`${code}: "Scheduled Crawls of {host}" takes every kind of host`, async () => {
    const lang = translator();
    await lang.set(code);
    for (const host of HOSTS) {
      const out = lang.tr(`Scheduled Crawls of ${host}`);
      assert.ok(out, `${code} has no wording for the schedules of ${host}`);
      assert.ok(out.includes(host), `${code} loses the host ${host}: ${out}`);
      assert.ok(!out.includes('Scheduled'), `${code} keeps English for ${host}: ${out}`);
    }
  });
}

// The schedule's lines, each worded whole: [English, its words no
// translation keeps]. A looser template of more placeholders and fewer
// words of its own ("Every {name} at {name}", "Starts {date}") once took
// "day" or "at" for a value and left it in English.
const SCHEDULE_LINES = [
  ['Every day at 06:00', ['day', 'Every']],
  ['Every Wednesday at 18:30', ['Wednesday', 'Every']],
  ['Every 3 weeks on Sunday at 09:00', ['Sunday', 'weeks']],
  ['Starts at 23:04', ['at', 'Starts']],
  [
    'Up to 131 HTML pages a run (latest crawl: 131 HTML pages; no URL limit). About 4 runs a month, up to 524 HTML pages a month.',
    ['Up to', 'latest crawl', 'runs a month']
  ],
  [
    'Up to 500 HTML pages a run (latest crawl: 40 / 1,200 HTML pages found; URL limit 500). 1 run a month.',
    ['Up to', 'found', 'run a month']
  ],
  [
    'Ran Jan 3, 2026, 10:00 AM: 131 URLs, 2 checks with new flags, 1 resolved',
    ['Ran', 'with new flags', 'resolved']
  ],
  ['Ran Jan 3, 10:00 AM: 14 months kept', ['Ran', 'months kept']],
  // A run's name, which the watcher then puts into "{name} running.".
  ['Scheduled crawl of localhost:8080', ['Scheduled', 'crawl of']],
];

for (const code of shipped()) {
  test(`${code}: the schedule's lines are worded whole`, async () => {
    const lang = translator();
    await lang.set(code);
    for (const [english, words] of SCHEDULE_LINES) {
      const out = lang.tr(english);
      assert.ok(out, `${code} has no wording for: ${english}`);
      for (const w of words)
        assert.ok(!new RegExp(`\\b${w}\\b`).test(out), `${code} keeps "${w}" in English: ${out}`);
    }
  });
}
