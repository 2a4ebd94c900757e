// Reports kept for a site in Settings, Connections ("Import Instead of
// Connecting"), in Debian's Chromium over the real engine host: an
// Analytics export and a Bing AI Performance export kept through the
// engine host's import word reach each of two crawls the window starts
// afterwards, told in the crawl's sources (the crawl data the window
// reads, the end of the job) and on the Import card, and are kept once
// however often they are imported; removing one on the card runs the
// checks again without it. With ZELTO_UI_SHOTS set to a folder, the
// card is photographed there wide and at 960 pixels.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {CHROMIUM} = require('./support/browser');
const {nextSecond} = require('./support/engine-run');
const {ownSiteSuite, answerWith, missing} = require('./support/engine-host');
const {startThreePages} = require('./support/three-pages-site');
const {shootSizes, AT_960} = require('./support/shots');
const {answerQuestions, questionsAsked} = require('./support/questions');

const SQLITE = '/usr/bin/sqlite3';
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(SQLITE) ? `${SQLITE} is not installed` :
                             missing();

const LANDING =
    'Landing page,Sessions,Active users,Average engagement time per active user,Key events\n' +
    '/,30,20,25,0\n/a,12,10,5,1\n/b,9,8,3,0\n';
const BING_AI = 'Grounding query,Citations\nshoes,3\nboots,1\n';
const GA4 = 'imported from ga4-landing.csv: 3 organic landing pages';
const BING = 'imported from bing-ai.csv: 2 AI Performance grounding queries';

const suite = ownSiteSuite(test, skip, 'zelto-kept-', startThreePages);

// The state a check's last run left in the crawl `run`.
function checkState(run, id) {
  const db = path.join(suite.folders.env.ZELTO_RUNS, run, 'crawl.sqlite');
  const done = spawnSync(
      SQLITE,
      ['-cmd', '.timeout 60000', db, `SELECT state FROM checks_run WHERE check_id='${id}'`]);
  assert.equal(done.status, 0, String(done.stderr));
  return String(done.stdout).trim();
}

// Keeps a report for the site of `run` with the word the window's import
// sends.
async function keep(run, name, text, traffic) {
  const {folders, host} = suite;
  const file = path.join(folders.dir, name);
  fs.writeFileSync(file, text);
  const done = await host.words(
      ['dataimport', 'add', file], JSON.stringify(Object.assign({run}, traffic ? {traffic} : {})));
  assert.equal(done.status, 0, done.err);
  assert.equal(JSON.parse(done.out).ok, true, done.out);
}

// The window crawls the site; resolves with the run it made once its data
// is open.
async function crawlFromWindow(page, start, before) {
  await page.evaluate((url) => window.startCrawl({url, max: 0}), start);
  await page.waitForFunction(
      (prev) => window.App && window.App.run && window.App.run !== prev && !window.App.busy &&
          window.App.data && window.App.data.run === window.App.run,
      before, {timeout: 240000});
  return page.evaluate(() => window.App.run);
}

test(
    'kept Analytics and Bing AI exports reach each crawl the window starts',
    {skip, timeout: 600000}, async () => {
      const {browser, host, site} = suite;
      const start = `http://127.0.0.1:${site.address().port}/`;
      const first = await host.words(['crawl', start, '--rps=50']);
      const made = /RESULT (.*)/.exec(first.out);
      assert.ok(made, first.err);
      const firstRun = JSON.parse(made[1]).run;
      await keep(firstRun, 'ga4-landing.csv', LANDING, 'organic');
      await keep(firstRun, 'bing-ai.csv', BING_AI);
      // Importing the same export again keeps one copy of it.
      await keep(firstRun, 'ga4-landing.csv', LANDING, 'organic');
      await nextSecond();

      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      let before = await page.evaluate(() => window.App.run || '');
      for (let crawl = 1; crawl <= 2; crawl++) {
        const run = await crawlFromWindow(page, start, before);
        assert.notEqual(run, firstRun);
        const words = await page.evaluate(() => window.App.data.connected);
        assert.equal(words.ga4 && words.ga4.said, GA4, JSON.stringify(words));
        assert.equal(words.bing && words.bing.said, BING, JSON.stringify(words));
        const meta = await page.evaluate((r) => window.crawlMeta(r), run);
        assert.ok(
            meta.sources_read.includes('ga4') && meta.sources_read.includes('bing'),
            JSON.stringify(meta.sources_read));
        before = run;
        await nextSecond();
      }

      await page.evaluate(() => window.ZeltoConnections.open({focus: 'dataimport'}));
      await page.waitForSelector('#csheet [data-cn-oncrawl="ga4"]');
      const card = '#csheet [data-svc="dataimport"]';
      assert.equal(
          await page.textContent(`${card} [data-cn-oncrawl="ga4"]`),
          `On the open crawl, Google Analytics 4: ${GA4}.`);
      assert.equal(
          await page.textContent(`${card} [data-cn-oncrawl="bing"]`),
          `On the open crawl, Bing Webmaster Tools: ${BING}.`);
      assert.equal(await page.locator(`${card} [data-cn-iremove]`).count(), 2, 'one copy a file');
      await shootSizes(page, 'kept-imports-card', AT_960, card);

      // Remove runs the checks again, as the import does: the Analytics
      // checks no longer judge the removed file's pages.
      assert.notEqual(checkState(before, 'OR-002'), 'cant', 'the file\'s pages are judged');
      // Remove asks first, opening on Cancel: Cancel keeps the file.
      await answerQuestions(page, 'cancel');
      await page.click(`${card} [data-cn-iremove][data-name="ga4-landing.csv"]`);
      await page.waitForFunction(() => (window.__asked || []).length > 0, null, {timeout: 30000});
      const asked = await questionsAsked(page);
      assert.equal(asked.length, 1);
      assert.equal(asked[0].cancelFirst, true, asked[0].text);
      assert.equal(await page.locator(`${card} [data-cn-iremove]`).count(), 2, 'Cancel keeps it');
      // The person answers the native confirmation with its Remove button.
      await answerQuestions(page, 'ok');
      await page.click(`${card} [data-cn-iremove][data-name="ga4-landing.csv"]`);
      // The crawl's data is read again once the checks have run.
      await page.waitForFunction((said) => {
        const app = window.App;
        if (!app.data || app.busy) return false;
        const ga4 = (app.data.connected || {}).ga4;
        return !ga4 || ga4.said !== said;
      }, GA4, {timeout: 240000});
      assert.equal(checkState(before, 'OR-002'), 'cant', 'the checks ran again without the file');
      assert.deepEqual(problems, []);
      await page.close();
    });
