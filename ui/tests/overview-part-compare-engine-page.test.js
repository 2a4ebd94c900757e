// Two crawls of a small loopback shop by the real engine host: the first
// runs to its end, the second is stopped while it fetches (a TERM to its
// job, as the window's Stop sends). The second's Overview, over that host,
// says its comparison stands on the pages both crawls reached, in its
// changes card and beside each severity's pill; before, the pills read
// "Same vs. Previous Crawl" beside an earlier crawl that held many more
// pages, as if the whole site had been compared.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {engineFolders, nextSecond} = require('./support/engine-run');
const {heldAnswers, stoppedCrawl, killJobs} = require('./support/held-stop');
const {hostFor, answerWith, missing} = require('./support/engine-host');
const {settled} = require('./support/settle');
const {AT_960, shootSizes} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
// The shop's pages past the home page, each without a description and
// the last ones without a title, so that both severities have flags.
const PAGES = 8;
// The page whose request is held while the stop is sent.
const HELD = '/p4';

let browser;
let folders;
let host;
let shop;
const held = heldAnswers();
const jobs = [];

const PAGE = (title, body) =>
    `<!doctype html><html lang="en"><head>${title ? `<title>${title}</title>` : ''}</head>` +
    `<body><h1>${title || 'Tea'}</h1>${body}</body></html>`;

function startShop() {
  const server = http.createServer((req, res) => {
    const answer = () => {
      if (req.url === '/robots.txt') {
        res.writeHead(404, {'Content-Type': 'text/plain'});
        return res.end('none');
      }
      const m = /^\/p(\d+)$/.exec(req.url);
      let body = null;
      if (req.url === '/') {
        const links =
            Array.from({length: PAGES}, (_, i) => `<a href="/p${i + 1}">Tea ${i + 1}</a>`);
        body = PAGE('Tea shop', links.join(' '));
      } else if (m && Number(m[1]) <= PAGES) {
        const n = Number(m[1]);
        body = PAGE(n > PAGES - 2 ? '' : `Tea ${n}`, '<a href="/">Home</a>');
      }
      res.writeHead(body ? 200 : 404, {'Content-Type': 'text/html; charset=utf-8'});
      return res.end(body || 'not here');
    };
    if (held.on && req.url === HELD) return held.hold(answer);
    return answer();
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function entries() {
  return JSON.parse((await host.answer('sites', {})).text).flatMap((s) => s.crawls);
}

test.before(async () => {
  if (skip) return;
  shop = await startShop();
  folders = engineFolders('zelto-part-compare-');
  host = hostFor(folders.env);
  browser = await openBrowser();
});

test.after(async () => {
  held.release();
  killJobs(jobs);
  if (browser) await browser.close();
  if (shop) {
    shop.closeAllConnections();
    shop.close();
  }
  if (folders) folders.done();
});

test(
    'a stopped crawl says its comparison stands on the pages both crawls reached',
    {skip, timeout: 300000}, async () => {
      const url = `http://127.0.0.1:${shop.address().port}/`;
      const whole = await host.job('crawl', [url, '--rps=100']);
      assert.ok(whole.ok, whole.error);
      await nextSecond();
      const stop = await stoppedCrawl(folders.env, url, held, {jobs});
      assert.equal(stop.status, 3, stop.said);
      const crawls = await entries();
      const stopped = crawls.find((c) => c.run !== whole.result.run);
      assert.equal(stopped.state, 'stopped');
      assert.equal(stopped.compared_with, whole.result.run);

      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      await page.evaluate(async (r) => {
        await window.loadSites();
        await window.loadCrawl(r);
        window.ZeltoShell.go('overview');
      }, stopped.run);
      await page.waitForSelector('#studio .ov [data-figure="ground"]');
      await settled(page);
      const diff = await page.evaluate(() => window.App.diff);
      assert.equal(diff.partial, true);
      // Every page the stopped crawl fetched is one the whole crawl holds.
      const pages = Number(diff.was_html_pages);
      assert.equal(pages, stopped.html200, JSON.stringify(diff));
      assert.ok(pages > 0 && pages < PAGES + 1, `${pages} pages`);
      const text = (sel) => page.$eval(sel, (el) => el.textContent.replace(/\s+/g, ' ').trim());
      // The product's plural rule, whatever count a busy machine let the
      // stopped crawl reach.
      const noun = pages === 1 ? 'page' : 'pages';
      assert.equal(
          await text('#studio .ov [data-figure="ground"]'),
          `This crawl reached part of the site: the comparison stands on the ${pages} ${
              noun} both crawls reached.`);
      for (const figure of ['fix', 'review']) {
        assert.match(
            await text(`#studio .ov [data-figure="${figure}"] .ksub`),
            new RegExp(` vs\\. Previous Crawl, on the ${pages} ${noun} both crawls reached$`),
            figure);
      }
      await shootSizes(page, 'part-compare', AT_960, '#studio');
      assert.deepEqual(problems, []);
      await page.close();
    });
