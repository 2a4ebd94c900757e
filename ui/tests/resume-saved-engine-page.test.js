// Resume Saved Crawls in Debian's Chromium over the real engine host: two
// crawls of one loopback shop, each stopped (TERM to its job) while a page
// waited, are saved for later; the button resumes the newer one alone, and
// its message says the other waits, since one crawl of a site runs at a
// time. Once that crawl has ended, the other is still saved and was never
// started.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {engineFolders} = require('./support/engine-run');
const {heldAnswers, stoppedCrawl, boundedBy, killJobs} = require('./support/held-stop');
const {hostFor, answerWith, missing} = require('./support/engine-host');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
// How long a crawl, or a wait inside it, may take on a loaded machine.
const CRAWL_MS = 240000;

const PAGE = (title, body) => `<!doctype html><html lang="en"><head><title>${
    title}</title></head><body>${body}</body></html>`;
// Home links /a and /held; /held is held while `held.on` until the crawl
// is stopped, so the stopped crawl keeps URLs in its queue.
const PAGES = {
  '/': PAGE('Tea shop', '<a href="/a">a</a> <a href="/held">held</a>'),
  '/a': PAGE('Tea a', '<a href="/b">b</a> <a href="/">home</a>'),
  '/b': PAGE('Tea b', '<a href="/">home</a>'),
  '/held': PAGE('Tea held', '<a href="/c">c</a> <a href="/">home</a>'),
  '/c': PAGE('Tea c', '<a href="/">home</a>'),
};

let browser;
let folders;
let host;
let shop;
const held = heldAnswers();
const jobs = [];
const within = boundedBy(CRAWL_MS);

function startShop() {
  const server = http.createServer((req, res) => {
    const answer = () => {
      const body = PAGES[req.url];
      res.writeHead(body ? 200 : 404, {'Content-Type': 'text/html; charset=utf-8'});
      res.end(body || 'not here');
    };
    if (req.url === '/held' && held.on) return held.hold(answer);
    return answer();
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

test.before(async () => {
  if (skip) return;
  shop = await startShop();
  folders = engineFolders('zelto-resume-saved-');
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

// Crawls the shop and stops it (TERM to the job) while /held waits; the
// new crawl's run.
async function stoppedRun(before) {
  const {said} = await stoppedCrawl(
      folders.env, `http://127.0.0.1:${shop.address().port}/`, held, {jobs, within});
  const crawls = JSON.parse((await host.answer('sites', {})).text).flatMap((s) => s.crawls);
  const made = crawls.find((c) => !before.includes(c.run));
  assert.ok(made, said);
  assert.equal(made.state, 'stopped', JSON.stringify(made));
  assert.ok(made.left > 0, JSON.stringify(made));
  return made.run;
}

test(
    'Resume Saved Crawls resumes one saved crawl of a site and says the other waits',
    {skip, timeout: 900000}, async () => {
      const older = await stoppedRun([]);
      const newer = await stoppedRun([older]);

      const fx = {answers: {}, jobs: {}, engine: true};
      const {page, problems} = await browser.page(fx, (pg) => answerWith(pg, host));
      await page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoSaved);
      await page.evaluate(async (runs) => {
        await window.loadSites();
        for (const r of runs) window.ZeltoSaved.keep(r);
        window.ZeltoSaved.offer();
      }, [older, newer]);
      await page.getByRole('button', {name: 'Resume Saved Crawls'}).click();
      await page.waitForFunction(
          () => window.__ZELTO__.calls.some(
              (c) => c.command === 'run_job' && c.args.kind === 'resume'));
      const told = await page.textContent('#toast .ktoast-t');
      assert.match(told, /^Not resumed now: 1 saved crawl of a site already being crawled\./);

      // The newer crawl runs to its end; the older one is never started.
      await within(
          page.waitForFunction(
              () => window.App.lives.length === 0 && !window.App.busy, null, {timeout: CRAWL_MS}),
          'the end of the resumed crawl');
      const started = await page.evaluate(
          () => window.__ZELTO__.calls
                    .filter((c) => c.command === 'run_job' && c.args.kind === 'resume')
                    .map((c) => c.args.args));
      assert.equal(started.length, 1, JSON.stringify(started));
      assert.ok(started[0].includes(newer), JSON.stringify(started));
      assert.deepEqual(await page.evaluate(() => window.ZeltoSaved.runs()), [older]);
      assert.deepEqual(problems, []);
      await page.close();
    });
