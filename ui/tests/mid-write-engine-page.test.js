// A crawl whose job is killed (kill -9 of its process group) in its Extra
// requests step, by the real engine host, its store then left mid-write
// by a writer killed inside a transaction (a hot rollback journal beside
// it, which only a connection that may write rolls back). Before each
// reader the writer is killed again, and each reads the crawl as it
// ended, interrupted with its pages: the official MCP client's list_crawls
// and crawl_summary, then the window over that host, once its start-up
// has cleared the dead job's record: the property is listed and the crawl
// opens on its Overview, which says it did not reach its end.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const {spawn} = require('node:child_process');
const {CHROMIUM} = require('./support/browser');
const {ROOT, BRIDGE, runEngine, nextSecond} = require('./support/engine-run');
const {ownSiteSuite, answerWith, missing} = require('./support/engine-host');
const {shootSizes, AT_960} = require('./support/shots');
const {settled} = require('./support/settle');
const {within, processGroups, crawlsOf, overviewBanner} = require('./support/killed-jobs');

const CALL_TOOL = path.join(ROOT, 'tests', 'front', 'mcp', 'node', 'call_tool.mjs');
const HOLD_WRITE = path.join(ROOT, 'tests', 'kit', 'hold_write.py');
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
// How long a crawl of the shop, or a wait inside one, may take on a loaded
// machine.
const CRAWL_MS = 240000;
// What the killed writer was doing: every URL queued again, every title
// rewritten and a large table made, its pages spilled into the file.
const WRITE = "UPDATE urls SET state = 'queued'; UPDATE responses SET title = 'x'; " +
    'CREATE TABLE spill AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n ' +
    "WHERE i < 3000) SELECT printf('%.1000c', 'x') AS v FROM n";

const held = {
  waiting: [],
  arrived: null
};
const groups = processGroups();

const PAGE = (title, body) => `<!doctype html><html lang="en"><head><title>${
    title}</title></head><body><main><h1>${title}</h1>${body}</main></body></html>`;

// A home page and three pages. robots.txt of the shop's other host name
// (localhost), which the Extra requests step asks for inside its write, is
// held until release().
function startShop() {
  const server = http.createServer((req, res) => {
    const answer = () => {
      const p = /^\/p(\d)$/.exec(req.url);
      let body = null;
      if (req.url === '/')
        body = PAGE('Tea shop', [0, 1, 2].map((i) => `<a href="/p${i}">Tea ${i}</a>`).join(' '));
      else if (p)
        body = PAGE(`Tea ${p[1]}`, `<p>Green tea number ${p[1]}.</p><a href="/">home</a>`);
      res.writeHead(body ? 200 : 404, {'Content-Type': 'text/html; charset=utf-8'});
      res.end(body || 'not here');
    };
    if (req.url === '/robots.txt' && /^localhost:/.test(req.headers.host || '')) {
      held.waiting.push(answer);
      if (held.arrived) held.arrived();
      return;
    }
    answer();
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function release() {
  held.arrived = null;
  for (const answer of held.waiting.splice(0)) answer();
}

function shopStart() { return `http://127.0.0.1:${suite.site.address().port}/`; }

// The crawl killed in its Extra requests step: its run.
async function cutOff() {
  await nextSecond();
  const before = new Set(fs.readdirSync(suite.folders.env.ZELTO_RUNS));
  const waited = new Promise((resolve) => (held.arrived = resolve));
  const job = groups.start(
      BRIDGE,
      [
        'crawl', shopStart(), '--rps=100', '--extra-requests',
        `--hosts=http://localhost:${suite.site.address().port}`
      ],
      suite.folders.env);
  const ended = job.ended.then((text) => {
    throw new Error(`The crawl ended before it was held: ${text}`);
  });
  await within(
      Promise.race([waited, ended]), 'the held request of the Extra requests step', CRAWL_MS);
  ended.catch(() => {});
  process.kill(-job.child.pid, 'SIGKILL');
  await within(job.ended, 'the end of the killed job', CRAWL_MS);
  release();
  const run = fs.readdirSync(suite.folders.env.ZELTO_RUNS).find((name) => !before.has(name));
  assert.ok(run, `the crawl made no run: ${job.text()}`);
  return run;
}

// A writer of the crawl's store killed inside its transaction: the hot
// journal it leaves. With a window open, the window's answers come first: a
// read of the crawl it asked for would wait out the write and roll the
// journal back as soon as the writer is killed.
async function killInsideAWrite(run, page) {
  if (page) await settled(page);
  const db = path.join(suite.folders.env.ZELTO_RUNS, run, 'crawl.sqlite');
  const writer = groups.start('/usr/bin/python3', [HOLD_WRITE, db, WRITE, 'rollback'], process.env);
  while (!/^holding$/m.test(writer.text())) {
    const end = await Promise.race([writer.ended, new Promise((r) => setTimeout(r, 20))]);
    if (typeof end === 'string') throw new Error(`The writer could not hold its write: ${end}`);
  }
  process.kill(-writer.child.pid, 'SIGKILL');
  await writer.ended;
  assert.ok(fs.existsSync(`${db}-journal`), 'the kill left its journal');
  return `${db}-journal`;
}

// One tool through the official MCP client: its answer, or {error}.
function tool(name, args) {
  return new Promise((resolve) => {
    const child = spawn(
        process.execPath, [CALL_TOOL, BRIDGE, name, JSON.stringify(args)],
        {env: suite.folders.env, cwd: suite.folders.dir, stdio: ['ignore', 'pipe', 'pipe']});
    groups.track(child);
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (err += d));
    child.on('close', (status) => {
      resolve(status === 0 ? JSON.parse(out) : {error: err.trim()});
    });
  });
}

// The held requests let go and every child ended before the suite closes
// the browser, the shop and the folders.
test.after(() => {
  release();
  groups.killAll();
});
const suite = ownSiteSuite(test, skip, 'zelto-mid-write-', startShop);

test(
    'a crawl left mid-write reads as it ended through MCP and in the window',
    {skip, timeout: 900000}, async () => {
      const whole = await runEngine(
          suite.folders.env, ['crawl', shopStart(), '--rps=100'], '', {killAfter: CRAWL_MS});
      assert.match(whole.out, /^RESULT /m, whole.err);
      const pages = (await crawlsOf(suite.host))[0].html200;
      assert.ok(pages >= 4, `the whole crawl read ${pages} pages`);
      const run = await cutOff();

      let journal = await killInsideAWrite(run);
      const listed = await tool('list_crawls', {});
      const crawls = listed.crawls || listed.error || listed;
      const mine = Array.isArray(crawls) ? crawls.find((c) => c.crawl_id === run) : null;
      assert.ok(mine, `list_crawls: ${JSON.stringify(listed)}`);
      assert.equal(mine.error, undefined, mine.error);
      assert.equal(mine.html_200, pages, JSON.stringify(mine));
      assert.match(mine.stopped_early, /did not end/);
      assert.ok(!fs.existsSync(journal), 'list_crawls rolled the journal back');
      journal = await killInsideAWrite(run);
      const summary = await tool('crawl_summary', {crawl_id: run});
      assert.equal(summary.error, undefined, summary.error);
      assert.equal(summary.ledger.html_200, pages, JSON.stringify(summary));
      assert.deepEqual(summary.ledger.states, {fetched: mine.urls}, 'the killed write is undone');
      assert.match(summary.stopped_early, /did not end/);
      assert.ok(!fs.existsSync(journal), 'crawl_summary rolled the journal back');

      // The window's start-up clears the dead job's record; the store is
      // then left mid-write once more, by no job.
      const {page, problems} = await suite.browser.page(
          {answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, suite.host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      await page.waitForFunction(() => !document.getElementById('toast').hidden);
      assert.ok(!fs.existsSync(path.join(suite.folders.env.ZELTO_RUNS, run, 'job.json')));
      journal = await killInsideAWrite(run, page);
      await page.evaluate(() => window.loadSites());
      const runs = await page.evaluate(
          () => window.App.sites.flatMap((s) => s.crawls.map((c) => `${c.run} ${c.state}`)));
      assert.ok(runs.includes(`${run} interrupted`), `the window lists ${JSON.stringify(runs)}`);
      assert.ok(!fs.existsSync(journal), 'the run list rolled the journal back');

      journal = await killInsideAWrite(run, page);
      const banner = await overviewBanner(page, run);
      assert.equal(banner.status, 'interrupted', JSON.stringify(banner));
      assert.match(banner.text, /did not reach its end/);
      const read = await page.evaluate(() => document.body.innerText);
      assert.doesNotMatch(read, /Could Not Be Read/);
      await shootSizes(page, 'mid-write-overview', AT_960);
      assert.deepEqual(problems, []);
      await page.close();
    });
