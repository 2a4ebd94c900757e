// A crawl the site pushed back on without blocking it, started from the
// window over the real engine host, in Debian's Chromium: a loopback site
// whose home page answers and whose other pages answer 403, the crawl
// told to go on past refusals. It reads the home page and ends, so it is
// no blocked crawl; its Overview shows the
// access problem in one banner, with its title and its first step, and no
// second banner saying the same.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const {shoot} = require('./support/shots');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {engineFolders} = require('./support/engine-run');
const {hostFor, answerWith, missing} = require('./support/engine-host');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const PAGES = 8;

let browser;
let site;
let folders;
let host;

// The home page links eight pages; each of them answers 403.
function startSite() {
  const server = http.createServer((req, res) => {
    if (req.url === '/robots.txt') {
      res.writeHead(404, {'Content-Type': 'text/plain'});
      return res.end('none');
    }
    if (req.url === '/') {
      const links = Array.from({length: PAGES}, (_, i) => `<a href="/p${i}">Page ${i}</a>`);
      res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
      return res.end(`<!doctype html><html lang="en"><title>Home</title>${links.join(' ')}</html>`);
    }
    res.writeHead(403, {'Content-Type': 'text/html'});
    return res.end('<!doctype html><title>Forbidden</title><p>Forbidden</p>');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

test.before(async () => {
  if (skip) return;
  site = await startSite();
  folders = engineFolders('zelto-pushed-');
  // Refusals do not stop this crawl: it ends having asked for every page.
  Object.assign(folders.env, {ZELTO_REFUSALS: '100'});
  host = hostFor(folders.env);
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (site) site.close();
  if (folders) folders.done();
});

test('a crawl the site pushed back on shows its access problem once', {skip}, async () => {
  const {page, problems} =
      await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
  await page.waitForFunction(() => window.App && window.App.loaded);
  const start = `http://127.0.0.1:${site.address().port}/`;
  await page.evaluate((url) => window.startCrawl({url, max: 0}), start);
  // Its Overview, as the person opens it from the property.
  await page.waitForFunction(
      () => window.App.lastJob && window.App.lastJob.run && !window.App.lives.length, null,
      {timeout: 200000});
  await page.evaluate(async () => {
    await window.loadCrawl(window.App.lastJob.run);
    window.ZeltoShell.go('overview');
  });
  // The window reads the properties again once the crawl ended and draws the
  // Overview anew with the crawl's stored entry: its access problem's banner
  // comes with that entry, maybe after the first drawing from the running one.
  await page.waitForSelector(
      '#studio .ov .kbanner[data-status="access"], #studio [data-screen="blocked"]',
      {timeout: 60000});
  const seen = await page.evaluate(() => {
    const crawl = window.App.sites.flatMap((s) => s.crawls).find((c) => c.run === window.App.run);
    const banners = [...document.querySelectorAll('#studio .ov .kbanner')];
    return {
      state: crawl.state,
      access: crawl.access || null,
      banners: banners.map((b) => [b.getAttribute('data-status'), b.textContent]),
      blocked: !!document.querySelector('#studio [data-screen="blocked"]'),
    };
  });
  assert.notEqual(seen.state, 'blocked');
  assert.equal(seen.blocked, false);
  assert.ok(seen.access && seen.access.code, JSON.stringify(seen.access));
  const access = seen.banners.filter(([code]) => code === 'access');
  assert.equal(access.length, 1, JSON.stringify(seen.banners));
  assert.match(access[0][1], /^The site blocked the crawl \(403\)\./, access[0][1]);
  assert.match(access[0][1], /8 \/ 9 URLs failed\./, access[0][1]);
  // No other banner repeats the problem's title.
  const title = access[0][1].split('.')[0];
  assert.equal(
      seen.banners.filter(([, text]) => text.includes(title)).length, 1,
      JSON.stringify(seen.banners));
  await shoot(page, 'pushed-back-overview');
  assert.deepEqual(problems, []);
  await page.close();
});
