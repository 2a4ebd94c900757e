// The open crawl read twice, its answers landing out of order, in Debian's
// Chromium over the real engine host and a loopback site of 40 pages that
// holds one page's answer until the test lets it go: a crawl stopped at its
// limit of 4 HTML pages goes on with No Limit, and the property is chosen on
// Home while it runs; that read of the crawl is held back, the crawl ends
// and is read again at once, then the held read lands. Every screen shows
// the figures the engine holds. The page used to keep the crawl read last
// to answer, the figures from before the crawl ended, and took them for
// the ended crawl's, so choosing the property again read nothing.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {WAIT_MS} = require('./support/browser');
const {settled} = require('./support/settle');
const {shootSizes, AT_960} = require('./support/shots');
const {hold} = require('./support/held-answer');
const B = require('./support/behind-home');

const site = B.behindHome(test, 'answer-order-crawl');

// Deletes crawl `run` through its menu on the property screen.
async function deleteFromMenu(page, run) {
  await page.click(`[data-card="pc-crawls"] tr[data-run="${run}"] [data-pact="menu"]`);
  await page.click('#kmenu button:has-text("Delete…")');
  await page.waitForFunction((r) => !window.crawlMeta(r), run);
}

test(
    'a read of the crawl from before it ended that lands last leaves no old figure',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await site.open();
      const older = await B.crawlToOverview(page, site, {max: 4});
      const run = await B.crawlToOverview(page, site, {max: 4});
      const before = await page.evaluate(() => window.App.data.pages.length);

      const held = B.hold('/p30');
      await page.click('#studio button:has-text("Continue Past the Limit…")');
      await page.waitForSelector('.kdlg #ro-go');
      await page.click('.kdlg [data-rolimit=""]');
      await page.click('.kdlg #ro-go');
      await held.asked;
      await page.waitForFunction(
          () => window.App.live && window.App.live.kind === 'resume' && window.App.live.counted,
          null, {timeout: WAIT_MS});

      // Behind Home, the older crawl is deleted from the property screen:
      // the property list read again says the crawl runs.
      await page.evaluate(() => window.ZeltoShell.go('home'));
      await settled(page);
      await page.click('#studio .hmhost');
      await page.waitForSelector(`[data-card="pc-crawls"] tr[data-run="${older}"]`);
      await deleteFromMenu(page, older);
      await settled(page);

      // The property chosen on Home reads the running crawl; its answer is
      // held until the crawl ended and was read again.
      await page.evaluate(() => window.ZeltoShell.go('home'));
      await settled(page);
      await hold(page, 'crawlData', [run], {once: true});
      await page.click('#studio .hmhost');
      await page.waitForFunction(() => window.__held.asked > 0);
      held.release();
      await B.endedBehind(page);
      await page.waitForFunction(
          ([r, n]) => window.App.run === r && window.App.data && window.App.data.pages.length > n,
          [run, before], {timeout: WAIT_MS});

      await page.evaluate(() => window.__held.go());
      await settled(page);
      await shootSizes(page, 'answer-order-ended', AT_960);
      const seen = await page.evaluate(async (r) => {
        const sites = await window.engine.sites();
        const c = sites.flatMap((x) => x.crawls).find((x) => x.run === r);
        return {engine: c.urls, open: window.App.data && window.App.data.pages.length};
      }, run);
      assert.equal(seen.open, seen.engine, 'the open crawl once the older read landed');
      await B.assertShown(page, run, 'read out of order');
      assert.deepEqual(problems, []);
      await page.close();
    });
