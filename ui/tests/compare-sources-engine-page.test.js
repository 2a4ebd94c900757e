// Two crawls of the demo by the real engine host, the newer one with Search
// Console, Analytics and Clarity connected and its checks run again over
// them: the checks those sources let run had not run before, so nothing
// changed, and every reader of the change says the same thing. Home's
// change cell, Historical Data's flags and the Overview all read the
// engine's one comparison. Home once subtracted the two crawls' raw counts
// and showed a red rise for the checks that could not run before.
//
// With ZELTO_UI_SHOTS set, Home, Historical Data and the Overview are saved
// there.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedSuite} = require('./support/shared-crawl');
const {writeExports, importInto} = require('./support/connected-crawl');
const {settled} = require('./support/settle');
const {shootSizes, AT_960} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

// The newer crawl with the three exports imported and its checks run again.
async function connectNewer(host) {
  const newer = host.runs[1];
  const crawl = JSON.parse((await host.answer('crawl_data', {run: newer})).text);
  const files = writeExports(host.dir, new URL(crawl.crawl.start).origin);
  await importInto(host, newer, files.gsc, 'gsc');
  await importInto(host, newer, files.ga4, 'ga4');
  await importInto(host, newer, files.clarity, 'clarity');
  const again = await host.job('recheck', [newer]);
  if (!again.ok) throw new Error(`The checks did not run again: ${again.error}`);
}

const suite = sharedSuite(test, skip, 'twice', connectNewer);

test(
    'a source connected since the earlier crawl is no change in any reader',
    {skip, timeout: 300000}, async () => {
      const {browser, host} = suite;
      const [older, newer] = host.runs;
      const sites = JSON.parse((await host.answer('sites')).text);
      const byRun = Object.fromEntries(sites[0].crawls.map((c) => [c.run, c]));
      assert.equal(byRun[newer].compared_with, older);
      // The checks the sources let run flag URLs: the raw counts differ.
      assert.ok(
          Number(byRun[newer].flagged) > Number(byRun[older].flagged),
          `more checks flag with the sources (${byRun[newer].flagged} against ${
              byRun[older].flagged})`);

      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      const diff = await page.evaluate(
          ([run, base]) => window.engine.store('issuediff', 'get', `${run}\t${base}`),
          [newer, older]);
      assert.equal(diff.known, true);
      assert.deepEqual(diff.new, [], 'no check newly flagged among those both crawls judged');
      const {change} = await page.evaluate((d) => window.K.checksChange(d), diff);

      // Home: the change of the checks with flags.
      await page.evaluate(async () => {
        await window.loadSites();
        window.ZeltoShell.go('home');
      });
      await page.waitForSelector('#studio .kflags');
      await settled(page);
      const home =
          await page.$$eval('#studio .kflags .kchg', (els) => els.map((e) => e.textContent));
      assert.deepEqual(
          home, [change ? `${change > 0 ? '▲' : '▼'} ${Math.abs(change)}` : 'Same'],
          'Home reads the engine\'s comparison');
      assert.ok(
          !home.some((t) => t.startsWith('▲')), 'no rise for checks that could not run before');
      await shootSizes(page, 'compare-sources-home', AT_960);

      // Historical Data: the newer crawl's flags against the earlier ones.
      await page.evaluate(async (run) => {
        await window.loadCrawl(run);
        window.ZeltoShell.go('history');
      }, newer);
      await page.waitForSelector(`[data-pick="${newer}"]`);
      await settled(page);
      const pill = await page.$eval(`[data-pick="${newer}"]`, (box) => {
        const mark = box.closest('tr').querySelector('.pchg');
        return mark ? mark.textContent.trim() : '';
      });
      const flags = Number(diff.flags) - Number(diff.was_flags);
      assert.equal(
          pill,
          flags ? `${flags > 0 ? '▲' : '▼'} ${Math.abs(flags).toLocaleString('en-US')}` : 'Same',
          'Historical Data reads the engine\'s flag counts');
      await shootSizes(page, 'compare-sources-history', AT_960);

      // The Overview: its New and Resolved Checks and its sentence.
      await page.evaluate(() => window.ZeltoShell.go('overview'));
      await page.waitForSelector('#studio [data-card="ov-chg"]');
      await settled(page);
      assert.match(
          await page.textContent('#studio [data-figure="new"]'), /^\s*0(?!\d)/, 'no New Checks');
      const card = (await page.textContent('#studio [data-card="ov-chg"]')).replace(/\s+/g, ' ');
      assert.doesNotMatch(card, /URLs now against/, 'flags are told as flags');
      await shootSizes(page, 'compare-sources-overview', AT_960);
      assert.deepEqual(problems, []);
      await page.close();
    });
