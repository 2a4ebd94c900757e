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
// The bots' address lists, as each operator publishes them, with one range each.
const LISTS = {
  'google-googlebot': '66.249.64.0/19',
  'google-special': '192.0.2.0/28',
  'google-userfetch': '192.0.2.16/28',
  'google-userfetch2': '2001:db8:4860::/48',
  bing: '157.55.39.0/24',
  'openai-gptbot': '20.15.240.64/28',
  'openai-searchbot': '20.42.10.176/28',
  'openai-chatgptuser': '23.98.142.176/28',
  anthropic: '160.79.104.0/23',
  'perplexity-bot': '3.224.62.45/32',
  'perplexity-user': '44.208.221.197/32',
  'meta-as32934': '31.13.24.0/21',
};
function writeLists(dir) {
  fs.mkdirSync(dir, {recursive: true});
  for (const [name, prefix] of Object.entries(LISTS)) {
    const key = prefix.includes(':') ? 'ipv6Prefix' : 'ipv4Prefix';
    fs.writeFileSync(
        path.join(dir, `${name}.json`),
        JSON.stringify({creationTime: '2026-12-01T12:00:00Z', prefixes: [{[key]: prefix}]}));
  }
}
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
