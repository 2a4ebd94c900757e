// The demo crawl with one page of each page group rendered in Chrome and
// the extra requests after the crawl, crawled by the real engine host once
// a run before the files run (support/make-shared.js, support/shared-crawl.js;
// a file run alone crawls it for itself), and a page reading it in the window. The
// crawl-extras-*-engine-page test files share it, each in its own process and inside its own time
// limit, over a copy of its own.
'use strict';
const fs = require('node:fs');
const {openBrowser, CHROMIUM} = require('./browser');
const {answerWith, missing} = require('./engine-host');
const {sharedHost} = require('./shared-crawl');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

// The shared crawl's host: made here when the run has not made it yet.
function extrasHost() { return sharedHost('extras'); }

// Registers the crawl and the browser around the file's tests: `data()` is
// the crawl's data, `openCrawl(section)` a page showing that section of it.
function extrasCrawl(test) {
  let browser;
  let host;
  let data;
  test.before(async () => {
    if (skip) return;
    host = await extrasHost();
    data = JSON.parse((await host.answer('crawl_data', {run: host.runs[0]})).text);
    browser = await openBrowser();
  });
  test.after(async () => {
    if (browser) await browser.close();
    if (host) host.close();
  });
  async function openCrawl(section) {
    const fx = {answers: {}, jobs: {}, engine: true};
    const opened = await browser.page(fx, (pg) => answerWith(pg, host));
    const {page} = opened;
    await page.waitForFunction(() => window.App && window.App.loaded);
    await page.evaluate(async ([r, s]) => {
      await window.loadCrawl(r);
      window.ZeltoShell.go(s);
    }, [host.runs[0], section]);
    return opened;
  }
  return {skip, data: () => data, openCrawl};
}

module.exports = {
  extrasCrawl,
  extrasHost,
  skip
};
