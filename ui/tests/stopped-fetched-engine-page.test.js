// One crawl of a loopback shop stopped while fetching, with a page that
// failed (its connection cut on every try), read by `zelto sites`, the MCP
// server (the official client) and the window's Overview over the real
// engine host, and the crawl end message a chat channel gets (a loopback
// stand-in of Slack's incoming webhook): each gives the URLs it fetched as
// the one figure of the run list. The Overview's banner and header once
// counted the crawl data's answered rows (the failed page left out), the
// MCP server the HTML pages that answered, and the chat's first line the
// URLs that answered.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {ROOT, BUILD, BRIDGE, engineFolders} = require('./support/engine-run');
const {hostFor, answerWith, missing} = require('./support/engine-host');
const {settled} = require('./support/settle');
const {heldAnswers, stoppedCrawl, boundedBy, killJobs} = require('./support/held-stop');

const ZELTO = path.join(BUILD, 'bin', 'zelto');
const CALL_TOOL = path.join(ROOT, 'tests', 'front', 'mcp', 'node', 'call_tool.mjs');
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(ZELTO) ? `${ZELTO} is missing: build the tree first` :
    !fs.existsSync(path.join(path.dirname(CALL_TOOL), 'node_modules')) ?
                            'the MCP client is not installed; scripts/setup installs it' :
                            missing();
// How long the crawl, or a wait inside it, may take on a loaded machine.
const CRAWL_MS = 240000;

const PAGE = (title, body) => `<!doctype html><html lang="en"><head><title>${
    title}</title></head><body>${body}</body></html>`;
// Home links /a and /gone (cut on every try); /a links /b, /b links /held,
// which is held until the crawl is stopped: by then /gone has failed.
const PAGES = {
  '/': PAGE('Tea shop', '<a href="/a">a</a> <a href="/gone">gone</a> <img src="/leaf.png" alt="">'),
  '/a': PAGE('Tea a', '<a href="/b">b</a> <a href="/">home</a>'),
  '/b': PAGE('Tea b', '<a href="/held">held</a> <a href="/c">c</a> <a href="/">home</a>'),
  '/c': PAGE('Tea c', '<a href="/">home</a>'),
  '/held': PAGE('Tea held', '<a href="/">home</a>'),
};

let browser;
let folders;
let host;
let shop;
const held = heldAnswers();
const jobs = [];
const within = boundedBy(CRAWL_MS);
let chat;
const posted = [];

// A stand-in of Slack's incoming webhook: keeps each message it is sent.
function startChat() {
  const server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (d) => (body += d));
    req.on('end', () => {
      posted.push(body);
      res.writeHead(200, {'Content-Type': 'text/plain'});
      res.end('ok');
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function startShop() {
  const server = http.createServer((req, res) => {
    if (req.url === '/gone') return req.socket.destroy();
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
  chat = await startChat();
  folders = engineFolders('zelto-stopped-fetched-');
  folders.env.ZELTO_SECRETS_FILE = '1';
  fs.writeFileSync(
      path.join(folders.env.ZELTO_DATA, 'secrets.json'),
      JSON.stringify({'zelto-slack-webhook': `http://127.0.0.1:${chat.address().port}/hook`}),
      {mode: 0o600});
  // The cut page's retries wait 1% of the usual back-off.
  folders.env.ZELTO_BACKOFF_PERCENT = '1';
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
  if (chat) chat.close();
  if (folders) folders.done();
});

// Crawls the shop, stops it (TERM to the job) while /held waits, and gives
// its run list entry.
async function stoppedEntry() {
  const {said} = await stoppedCrawl(
      folders.env, `http://127.0.0.1:${shop.address().port}/`, held, {jobs, within});
  const crawls = JSON.parse((await host.answer('sites', {})).text).flatMap((s) => s.crawls);
  assert.equal(crawls.length, 1, said);
  return crawls[0];
}

test(
    'a stopped crawl is given one figure of URLs fetched by every reader', {skip, timeout: 600000},
    async () => {
      const c = await stoppedEntry();
      assert.equal(c.state, 'stopped');
      const db = path.join(folders.env.ZELTO_RUNS, c.run, 'crawl.sqlite');
      // The shop's cut page failed, so the crawl data holds fewer answered
      // rows than the URLs the crawl fetched.
      const data = JSON.parse((await host.answer('crawl_data', {run: c.run})).text);
      assert.ok(data.pages.length < c.urls, `${data.pages.length} answered of ${c.urls} (${db})`);
      const fetched = c.urls;

      // `zelto sites`: "<HTML pages> of <URLs fetched>".
      const sites = spawnSync(ZELTO, ['sites'], {env: folders.env, encoding: 'utf8'});
      assert.equal(sites.status, 0, sites.stderr);
      const row = / (\d+) of (\d+) /.exec(sites.stdout);
      assert.ok(row, sites.stdout);
      assert.equal(Number(row[2]), fetched, sites.stdout);

      // The MCP server, through the official client.
      const listed = spawnSync(
          process.execPath, [CALL_TOOL, BRIDGE, 'list_crawls', '{}'],
          {env: folders.env, encoding: 'utf8'});
      assert.equal(listed.status, 0, listed.stderr);
      const answer = JSON.parse(listed.stdout);
      const crawl = (Array.isArray(answer) ? answer : answer.result)[0];
      assert.ok(crawl, listed.stdout);
      assert.match(
          crawl.stopped_early,
          new RegExp(`^this crawl stopped early \\(by the user after ${
              fetched} URLs fetched; Resume in the Zelto app continues it\\)`));

      // The crawl end message: its count of URLs and its stop's words.
      assert.equal(posted.length, 1, posted.join('\n---\n'));
      assert.match(JSON.parse(posted[0]).text, new RegExp(`: ${fetched} URLs fetched, `));
      assert.match(posted[0], new RegExp(`This crawl stopped early at ${fetched} of `), posted[0]);

      // The Overview's header and banner.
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
          banner, new RegExp(`^Stopped: ${fetched} / ${fetched + c.left} URLs fetched\\.`));
      const header =
          await page.evaluate(() => document.querySelector('#studio .ov .khead p').innerText);
      assert.match(header, new RegExp(`(^| · )${fetched} URLs( · |$)`), header);
      assert.deepEqual(problems, []);
      await page.close();
    });
