// The bots and log tools' page tests' shared kit: a copy of the run's
// shared demo crawl (support/shared-crawl.js), the bots' published address
// lists with one range each, a local model server that is not there, the
// crawl opened in Debian's Chromium, and the access log lines the tests
// write. tools-bots-engine-page and tools-log-engine-page use it.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const net = require('node:net');
const {openBrowser, CHROMIUM} = require('./browser');
const {answerWith, missing} = require('./engine-host');
const {sharedHost} = require('./shared-crawl');
const {writeLists} = require('./bot-lists');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

let browser, host;

// A loopback port nothing listens on: the local model server that is not running.
function closedPort() {
  return new Promise((resolve) => {
    const s = net.createServer().listen(0, '127.0.0.1', () => {
      const {port} = s.address();
      s.close(() => resolve(port));
    });
  });
}

// Opens the crawl, the bots' address lists and the browser around a file's
// tests; gives the file the host once it is there.
function register(test, given) {
  test.before(async () => {
    if (skip) return;
    host = await sharedHost('demo');
    host.env.ZELTO_OLLAMA_URL = `http://127.0.0.1:${await closedPort()}`;
    host.env.ZELTO_RANGES_DIR = path.join(host.dir, 'lists');
    writeLists(host.env.ZELTO_RANGES_DIR);
    browser = await openBrowser();
    given(host);
  });

  test.after(async () => {
    if (browser) await browser.close();
    if (host) host.close();
  });
}

async function openPage() {
  const opened = await browser.page({answers: {}, jobs: {}, engine: true}, async (page) => {
    await answerWith(page, host);
  });
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.setViewportSize({width: 1400, height: 900});
  await page.evaluate(async (r) => window.loadCrawl(r), host.runs[0]);
  await page.waitForFunction(() => window.App.data && window.App.data.pages);
  return opened;
}

const combined = (ip, path, agent, status) =>
    `${ip} - - [19/Dec/2026:10:00:00 +0000] "GET ${path} HTTP/1.1" ${status} 512 "-" "${agent}"`;
const GOOGLEBOT = 'Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)';
const BROWSER = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 Chrome/120 Safari/537.36';

module.exports = {
  skip,
  register,
  openPage,
  combined,
  GOOGLEBOT,
  BROWSER
};
