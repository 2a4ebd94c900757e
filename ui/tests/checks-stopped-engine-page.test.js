// A crawl of a loopback shop stopped once while its checks run, as the
// window's Stop sends it (one TERM to the job's group), read by the
// window's Overview over the real engine host: the checks end at once, the
// crawl is listed as stopped before its checks ended, and the Overview says
// its checks were stopped and offers to run them. Before, the first
// stop during the checks let them and the tickets run to their end, and the
// crawl read as complete.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const {spawn} = require('node:child_process');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {BRIDGE, engineFolders} = require('./support/engine-run');
const {hostFor, answerWith, missing} = require('./support/engine-host');
const {settled} = require('./support/settle');
const {boundedBy, killJobs} = require('./support/held-stop');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
// How long the crawl, or a wait inside it, may take on a loaded machine.
const CRAWL_MS = 240000;

const PAGE = (title, body) => `<!doctype html><html lang="en"><head><title>${
    title}</title></head><body>${body}</body></html>`;
const PAGES = {
  '/': PAGE('Tea shop', '<a href="/a">a</a> <a href="/b">b</a>'),
  '/a': PAGE('Tea a', '<a href="/">home</a>'),
  '/b': PAGE('Tea b', '<a href="/">home</a>'),
};

let browser;
let folders;
let host;
let shop;
const jobs = [];
const within = boundedBy(CRAWL_MS);

function startShop() {
  const server = http.createServer((req, res) => {
    const body = PAGES[req.url];
    res.writeHead(body ? 200 : 404, {'Content-Type': 'text/html; charset=utf-8'});
    res.end(body || 'not here');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

test.before(async () => {
  if (skip) return;
  shop = await startShop();
  folders = engineFolders('zelto-checks-stopped-');
  host = hostFor(folders.env);
  browser = await openBrowser();
});

test.after(async () => {
  killJobs(jobs);
  if (browser) await browser.close();
  if (shop) {
    shop.closeAllConnections();
    shop.close();
  }
  if (folders) folders.done();
});

// Crawls the shop and stops it once its checks step has begun: the job's
// group is held still while the stop reaches it, so the checks are surely
// under way when it is taken. Resolves the job's lines once it ended.
async function stoppedInItsChecks() {
  const job = spawn(
      BRIDGE, ['crawl', `http://127.0.0.1:${shop.address().port}/`, '--rps=100'],
      {env: folders.env, detached: true, stdio: ['ignore', 'pipe', 'pipe']});
  jobs.push(job);
  let said = '';
  const ended = new Promise((resolve) => job.on('close', resolve));
  const checks = new Promise((resolve) => {
    job.stdout.on('data', (d) => {
      said += d;
      if (/^STEP \d+\/\d+ Checks$/m.test(said)) resolve();
    });
  });
  job.stderr.on('data', (d) => (said += d));
  await within(
      Promise.race([checks, ended.then(() => assert.fail(`the crawl ended early: ${said}`))]),
      'the checks step');
  process.kill(-job.pid, 'SIGSTOP');
  process.kill(-job.pid, 'SIGTERM');
  process.kill(-job.pid, 'SIGCONT');
  const status = await within(ended, 'the end of the stopped crawl');
  return {status, said};
}

test(
    'one stop during the checks ends them, and the Overview says they were stopped',
    {skip, timeout: 600000}, async () => {
      const {status, said} = await stoppedInItsChecks();
      assert.equal(status, 3, said);
      const result = JSON.parse(said.slice(said.lastIndexOf('RESULT ') + 7).split('\n')[0]);
      assert.equal(result.checks, 'stopped', said);
      assert.equal(result.tickets, 'skipped', said);
      const crawls = JSON.parse((await host.answer('sites', {})).text).flatMap((s) => s.crawls);
      assert.equal(crawls.length, 1, said);
      const c = crawls[0];
      assert.equal(c.state, 'stopped', JSON.stringify(c));
      assert.equal(c.checks_ran, false, JSON.stringify(c));

      const fx = {answers: {}, jobs: {}, engine: true};
      const {page, problems} = await browser.page(fx, (pg) => answerWith(pg, host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      await page.evaluate(async (r) => {
        await window.loadSites();
        await window.loadCrawl(r);
        window.ZeltoShell.go('overview');
      }, c.run);
      await page.waitForSelector('#studio .kbanner[data-status]');
      await settled(page);
      const banner = await page.evaluate(
          () => document.querySelector('#studio .kbanner[data-status]')
                    .innerText.replace(/\s+/g, ' '));
      assert.match(
          banner,
          /^Not run: the checks did not run on this crawl\. Run the Checks runs them on the \d+ URLs fetched\./);
      const overview = await page.evaluate(() => document.querySelector('#studio').innerText);
      assert.match(overview, /Status\s+Crawled, Checks Stopped/, overview);
      assert.deepEqual(problems, []);
      await page.close();
    });
