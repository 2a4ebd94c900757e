// A loopback shop whose four product pages share one template, three with
// breadcrumb markup and the fourth without, crawled by the real engine
// host: whole, then stopped while its category page waited, as a sample
// of one page a family and as a watch of two pages. Each part reached the
// fourth page and not its siblings, so it finds the page clean: its
// Overview over that host, and Compare Crawls against the whole crawl,
// call neither check of its template (TE-022, TE-003) resolved, and Compare
// Crawls says why. The site did not change.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {engineFolders, nextSecond} = require('./support/engine-run');
const {heldAnswers, stoppedCrawl, killJobs} = require('./support/held-stop');
const {hostFor, answerWith, missing} = require('./support/engine-host');
const {settled} = require('./support/settle');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
// The checks that judge the fourth page by its template's other pages.
const BY_TEMPLATE = {
  'TE-022': 'Structured Data Types Not on Every Template Page',
  'TE-003': 'SERP Feature Eligibility Missing on Some Pages of a Family',
};
const HELD = '/shop/';

const CRUMBS = JSON.stringify({
  '@context': 'https://schema.org',
  '@type': 'BreadcrumbList',
  itemListElement: [{'@type': 'ListItem', position: 1, name: 'Shop', item: '/shop/'}]
});
const PLAIN = JSON.stringify({'@context': 'https://schema.org', '@type': 'WebPage', name: 'Tea'});
const product = (n) =>
    `<!doctype html><html lang="en"><head><title>Tea number ${
        n}</title><meta name="description" content="Loose tea, blend ${
        n}."><script type="application/ld+json">${n === 4 ? PLAIN : CRUMBS}</script></head>` +
    `<body><header><a href="/">Home</a></header><main><h1>Tea ${
        n}</h1><p>A loose-leaf tea from the harbour, blend ${n}.</p></main>` +
    '<footer><a href="/shop/">Shop</a></footer></body></html>';
const PAGES = {
  '/': '<!doctype html><html lang="en"><head><title>Tea shop</title></head><body>' +
      '<a href="/shop/p4">Tea 4</a> <a href="/shop/">Shop</a></body></html>',
  '/shop/': '<!doctype html><html lang="en"><head><title>All teas</title></head><body><ul>' +
      [1, 2, 3, 4].map((n) => `<li><a href="/shop/p${n}">${n}</a></li>`).join('') +
      '</ul><a href="/">Home</a></body></html>',
};
for (const n of [1, 2, 3, 4]) PAGES[`/shop/p${n}`] = product(n);

let browser;
let folders;
let host;
let shop;
const held = heldAnswers();
const jobs = [];

function startShop() {
  const server = http.createServer((req, res) => {
    const answer = () => {
      const body = PAGES[req.url];
      res.writeHead(body ? 200 : 404, {'Content-Type': 'text/html; charset=utf-8'});
      res.end(body || 'not here');
    };
    if (held.on && req.url === HELD) return held.hold(answer);
    return answer();
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function runs() {
  return JSON.parse((await host.answer('sites', {})).text).flatMap((s) => s.crawls);
}

// The run of the crawl made by `make`, the one that was not listed before.
async function made(make) {
  const before = new Set((await runs()).map((c) => c.run));
  await nextSecond();
  await make();
  const c = (await runs()).find((x) => !before.has(x.run));
  assert.ok(c, 'a new crawl is listed');
  return c;
}

// A crawl stopped while its category page waited.
async function stopped(url) {
  const {status, said} = await stoppedCrawl(folders.env, url, held, {jobs});
  assert.equal(status, 3, said);
}

test.before(async () => {
  if (skip) return;
  shop = await startShop();
  folders = engineFolders('zelto-template-compare-');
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
    'a part of the site resolves no check of a template, in the Overview and Compare Crawls',
    {skip, timeout: 600000}, async () => {
      const url = `http://127.0.0.1:${shop.address().port}/`;
      const crawl = (...more) => async () => {
        const r = await host.job('crawl', [url, '--rps=100', ...more]);
        assert.ok(r.ok, r.error);
      };
      const whole = await made(crawl());
      const self = JSON.parse(
          (await host.answer(
               'store', {cmd: 'issuediff', action: 'get', arg: `${whole.run}\t${whole.run}`}))
              .text);
      for (const id of Object.keys(BY_TEMPLATE))
        assert.equal(self.was_urls[id], 1, `the whole crawl flags ${id}: ${JSON.stringify(self)}`);
      const watch = path.join(folders.env.ZELTO_RUNS, '..', 'watch.txt');
      fs.writeFileSync(watch, `${url}\n${url}shop/p4\n`);
      const parts = [
        ['stopped', await made(() => stopped(url))],
        ['sample', await made(crawl('--sample=1'))],
        ['watch', await made(crawl(`--only-list=${watch}`))],
      ];

      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      await page.setViewportSize({width: 1400, height: 900});
      for (const [name, part] of parts) {
        // The Overview, compared with the whole crawl.
        await page.evaluate(async (r) => {
          await window.loadSites();
          await window.loadCrawl(r);
          window.ZeltoShell.go('overview');
        }, part.run);
        await page.waitForFunction(() => window.App.diff);
        await settled(page);
        const diff = await page.evaluate(() => window.App.diff);
        assert.equal(diff.compared_with, whole.run, name);
        assert.equal(diff.partial, true, name);
        const fixed = diff.fixed.map((f) => f[0]);
        const overview = await page.textContent('#studio');
        for (const [id, title] of Object.entries(BY_TEMPLATE)) {
          assert.ok(!fixed.includes(id), `${name}: ${id} resolved: ${JSON.stringify(diff)}`);
          assert.ok(!overview.includes(title), `${name}: the Overview names ${title}`);
        }

        // Compare Crawls: A the whole crawl, B the part.
        await page.evaluate(() => window.ZeltoShell.go('compare'));
        await page.waitForSelector('#cp-a');
        if ((await page.inputValue('#cp-b')) === whole.run) {
          await page.click('#cp-swap');
        } else if ((await page.inputValue('#cp-a')) !== whole.run) {
          await page.selectOption('#cp-a', whole.run);
        }
        await page.waitForFunction(
            (run) => document.querySelector('#cp-a').value === run, whole.run);
        if ((await page.inputValue('#cp-b')) !== part.run)
          await page.selectOption('#cp-b', part.run);
        await page.waitForFunction(
            ([a, b]) => document.querySelector('#cp-a').value === a &&
                document.querySelector('#cp-b').value === b &&
                document.querySelector('[data-cp-tab]'),
            [whole.run, part.run]);
        const flags = await page.textContent('.cpview');
        assert.match(
            flags, /by the other pages of the site (is|are) neither new nor resolved: a crawl of/,
            name);
        await page.click('[data-cp-tab="fres"]');
        await page.waitForSelector('[data-ktable="cp-fres"], .cpview .kstate');
        const resolved = await page.textContent('.cpview');
        for (const id of Object.keys(BY_TEMPLATE))
          assert.ok(!resolved.includes(id), `${name}: Compare Crawls resolves ${id}`);
      }
      assert.deepEqual(problems, []);
      await page.close();
    });
