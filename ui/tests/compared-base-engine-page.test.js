// Three sample crawls of the demo by the real engine host, the middle one's
// rendering given up on a page: the newest is compared with the first, as
// the crawl job compares it (a crawl of its own kind that ran to its end,
// never one whose pages Chrome gave up on), and the window says so where
// it shows what changed: the Overview's changes card names the first
// crawl's date, and so does Home's change cell. The window once kept a rule
// of its own, which compared a sample with no earlier sample at all.
//
// With ZELTO_UI_SHOTS set, the Overview and Home are saved there.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedHost} = require('./support/shared-crawl');
const {settled} = require('./support/settle');
const {shootSizes, AT_960} = require('./support/shots');

const SQLITE = '/usr/bin/sqlite3';
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(SQLITE) ? `${SQLITE} is not installed` :
                             missing();

const DAY = 86400;
// Each crawl made a sample, and moved in time so that each has a date of
// its own: the first two days back, the last a minute after the second.
const SAMPLE = 'INSERT OR REPLACE INTO settings VALUES(\'mode\', \'sample\')';
const moved = (seconds) => 'UPDATE settings SET value = CAST(value AS REAL) + ' + seconds +
    ' WHERE key IN (\'started_at\', \'finished_at\')';
// Chrome gave up on one HTML page, as the render step records a timeout.
const GAVE_UP = 'INSERT OR REPLACE INTO rendered(url, state, wait_mode) SELECT url, ' +
    '\'render_timeout\', \'load: TimeoutError: no response or request for 20 s before the load ' +
    'event\' FROM responses WHERE status = 200 AND content_type LIKE \'text/html%\' ' +
    'ORDER BY url LIMIT 1';

let browser;
let host;
let runs;  // [first, gave up, newest]

test.before(async () => {
  if (skip) return;
  host = await sharedHost('twice');
  const [first, second] = host.runs;
  const newest = `${second}-2`;
  fs.cpSync(
      path.join(host.env.ZELTO_RUNS, second), path.join(host.env.ZELTO_RUNS, newest),
      {recursive: true});
  runs = [first, second, newest];
  runSql(first, `${SAMPLE}; ${moved(-2 * DAY)}`);
  runSql(second, `${SAMPLE}; ${GAVE_UP}`);
  runSql(newest, `${SAMPLE}; ${moved(60)}`);
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});

function runSql(run, sql) {
  const db = path.join(host.env.ZELTO_RUNS, run, 'crawl.sqlite');
  const done = spawnSync(SQLITE, [db, sql]);
  assert.equal(done.status, 0, String(done.stderr));
}

function shoot(page, name) { return shootSizes(page, `compared-base-${name}`, AT_960); }

test(
    'the Overview and Home compare the newest sample with the crawl the engine compares it with',
    {skip, timeout: 300000}, async () => {
      const sites = JSON.parse((await host.answer('sites')).text);
      const [first, gaveUp, newest] = runs.map((r) => sites[0].crawls.find((c) => c.run === r));
      assert.deepEqual(
          [first.kind, gaveUp.kind, newest.kind], ['sample', 'sample', 'sample'],
          'three sample crawls');
      assert.equal(gaveUp.render && gaveUp.render.gave_up, 1, 'Chrome gave up on a page');
      assert.equal(newest.compared_with, first.run, 'the engine compares with the first');
      assert.equal(gaveUp.compared_with, first.run);
      assert.equal(first.compared_with, null);

      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      const date = await page.evaluate((c) => window.K.crawlDate(c), first);
      const other = await page.evaluate((c) => window.K.crawlDate(c), gaveUp);
      assert.notEqual(date, other, 'the two earlier crawls are told apart by their dates');

      await page.evaluate(async (run) => {
        await window.loadSites();
        await window.loadCrawl(run);
        window.ZeltoShell.go('overview');
      }, newest.run);
      const card = '#studio [data-card="ov-chg"]';
      await page.waitForFunction(
          (sel) => document.querySelector(`${sel} [data-figure="compared"]`) ||
              document.querySelector(`${sel} p.knone`),
          card);
      await settled(page);
      const said = (await page.textContent(card)).replace(/\s+/g, ' ');
      assert.match(
          said, new RegExp(`Compared with the crawl of ${date}, the newest earlier crawl`),
          'the Overview names the first crawl');
      assert.equal(await page.evaluate(() => window.App.prevRun), first.run);
      // Its New Checks are set against a sample, and say so.
      assert.match(
          await page.textContent('#studio [data-figure="new"]'), /vs\. the previous sample crawl/);
      await shoot(page, 'overview');

      await page.evaluate(() => window.ZeltoShell.go('home'));
      await page.waitForSelector('#studio .kflags');
      await settled(page);
      const marks = await page.$$eval(
          '#studio .kflags .kchg', (els) => els.map((e) => e.getAttribute('title') || ''));
      assert.equal(marks.length, 1, 'Home marks the change of the one property');
      assert.match(marks[0], new RegExp(`in the crawl of ${date}$`), 'against the first crawl');
      await shoot(page, 'home');
      assert.deepEqual(problems, []);
      await page.close();
    });
