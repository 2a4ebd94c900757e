// The tools' test files share this: a copy of the run's shared demo crawl
// (support/shared-crawl.js; made by the real engine host before a file's
// tests when the file runs alone), a browser, and the engine host's
// store and Debian's Python as the tests call them. Each file runs in its
// own process and inside its own time limit.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {openBrowser, CHROMIUM, WIDE, NARROW} = require('./browser');
const {missing} = require('./engine-host');
const {sharedHost} = require('./shared-crawl');

const PYTHON = '/usr/bin/python3';
const hasPython = (mod) => spawnSync(PYTHON, ['-c', `import ${mod}`]).status === 0;
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !hasPython('networkx') || !hasPython('cssselect') || !hasPython('lxml') ?
                                        'python3-networkx, python3-cssselect or python3-lxml is ' +
        'missing; scripts/setup installs them' :
                                        missing();
const SHOTS = process.env.ZELTO_UI_SHOTS || '';
// CSS selectors over the demo pages: each kind, combinator and pseudo-class
// the tools offer.
const SELECTORS = [
  'h2', 'a[href^="http"]', 'meta[property="og:image"]', 'ul > li', 'h1 + p', 'li:first-child',
  'nav a', 'p:empty', 'a[href$=".pdf"]', 'div:not(.x) > p', 'li:nth-child(2n+1)', '[lang|=en]',
  'img[alt]', 'h2 ~ p', 'a, h1'
];

let host;

// Opens the crawl and the browser around a file's tests; gives
// the file {browser, host, runDir} once they are there.
function register(test, given) {
  let browser;
  test.before(async () => {
    if (skip) return;
    host = await sharedHost('demo');
    browser = await openBrowser();
    given({browser, host, runDir: path.join(host.env.ZELTO_RUNS, host.runs[0])});
  });

  test.after(async () => {
    if (browser) await browser.close();
    if (host) host.close();
  });
}

function store(cmd, action, arg, input) {
  const text = input === undefined ? '' : typeof input === 'string' ? input : JSON.stringify(input);
  return host.answer('store', {cmd, action, arg, input: text}).then((got) => {
    assert.ok(got.text, got.error);
    return JSON.parse(got.text);
  });
}

// The stored HTML of the pages the search reads, as the engine reads them.
async function storedPages() {
  const pages = [];
  const data = JSON.parse((await host.answer('crawl_data', {run: host.runs[0]})).text);
  for (const p of data.pages) {
    if (Number(p.status) !== 200 || !/^text\/html/i.test(p.content_type || '')) continue;
    const got = await host.answer('page_data', {run: host.runs[0], url: p.url});
    const page = JSON.parse(got.text);
    if (typeof page.source === 'string' && page.source) pages.push({url: p.url, html: page.source});
  }
  return pages;
}

function python(script, ...args) {
  const r = spawnSync(PYTHON, ['-c', script, ...args], {encoding: 'utf8', maxBuffer: 1 << 28});
  assert.equal(r.status, 0, r.stderr);
  return JSON.parse(r.stdout);
}

module.exports = {
  skip,
  register,
  store,
  python,
  storedPages,
  SELECTORS,
  PYTHON,
  SHOTS,
  WIDE,
  NARROW
};
