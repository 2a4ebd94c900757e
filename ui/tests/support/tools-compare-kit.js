// The compare and link tools' page tests' shared kit: a copy of the run's
// shared crawls "partial" (support/shared-crawl.js), a full crawl of the
// demo site and one stopped at 40 URLs, Debian's Python over their crawl
// databases, and a crawl opened in Debian's Chromium. tools-compare-engine-page
// and tools-linkops-engine-page use it.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {openBrowser, CHROMIUM} = require('./browser');
const {answerWith, missing} = require('./engine-host');
const {sharedHost} = require('./shared-crawl');

const PYTHON = '/usr/bin/python3';
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
let browser, host;

// Opens the crawls and the browser around a file's tests; gives the file
// the host once it is there.
function register(test, given) {
  test.before(async () => {
    if (skip) return;
    host = await sharedHost('partial');
    browser = await openBrowser();
    given(host);
  });

  test.after(async () => {
    if (browser) await browser.close();
    if (host) host.close();
  });
}

function python(script, ...args) {
  const r = spawnSync(PYTHON, ['-c', script, ...args], {encoding: 'utf8', maxBuffer: 1 << 28});
  assert.equal(r.status, 0, r.stderr);
  return JSON.parse(r.stdout);
}
const dbOf = (run) => path.join(host.env.ZELTO_RUNS, run, 'crawl.sqlite');

async function openPage(run) {
  const opened = await browser.page({answers: {}, jobs: {}, engine: true}, async (page) => {
    await answerWith(page, host);
  });
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.setViewportSize({width: 1400, height: 900});
  await page.evaluate(async (r) => {
    await window.loadCrawl(r);
  }, run);
  await page.waitForFunction(() => window.App.data && window.App.data.pages);
  return opened;
}

async function go(page, section) {
  await page.evaluate((s) => window.ZeltoShell.go(s), section);
  await page.waitForSelector(`[data-screen="${section}"]`);
}

module.exports = {
  skip,
  PYTHON,
  register,
  python,
  dbOf,
  openPage,
  go
};
