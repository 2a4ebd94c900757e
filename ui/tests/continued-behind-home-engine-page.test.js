// Continue Past the Limit of a crawl that ends behind Home, in Debian's
// Chromium over the real engine host and a loopback site of 40 pages that
// holds one page's answer until the test has read the screens: a crawl
// stopped at its limit of 4 HTML pages goes on with No Limit, from the
// Overview's button and its dialog. While it runs, the live screen, Home
// and the status bar count the URLs fetched of those fetched and queued
// (never past 100 %, URLs left beside the queue, no URL limit named); once
// it ended behind Home, Home, the Overview, All URLs and the property
// screen chosen again show the figures the engine holds. They used to count
// the continuation against the old limit ("35 / 7 URLs (500%)", "URL limit
// 4", "0 URLs left to fetch") and keep the figures read before it went on.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {WAIT_MS} = require('./support/browser');
const {settled} = require('./support/settle');
const {shootSizes, AT_960} = require('./support/shots');
const B = require('./support/behind-home');

const site = B.behindHome(test, 'continued-behind-home');

test(
    'Continue Past the Limit counts to 100 % and, ended behind Home, leaves no old figure',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await site.open();
      const run = await B.crawlToOverview(page, site, {max: 4});
      assert.equal(await page.evaluate((r) => window.crawlMeta(r).state, run), 'limit');

      const held = B.hold('/p30');
      await page.click('#studio button:has-text("Continue Past the Limit…")');
      await page.waitForSelector('.kdlg #ro-go');
      await page.click('.kdlg [data-rolimit=""]');
      await page.click('.kdlg #ro-go');
      await held.asked;
      await page.waitForFunction(
          () => window.App.live && window.App.live.kind === 'resume' && window.App.live.counted &&
              window.App.live.fetched > 12,
          null, {timeout: WAIT_MS});
      await settled(page);
      const live = await B.liveFigures(page);
      assert.ok(live.nums.of >= live.fetched, JSON.stringify(live));
      for (const p of B.percents(live.figures))
        assert.ok(p <= 100, `the live screen: ${live.figures}`);
      assert.ok(live.queued > 0, JSON.stringify(live));
      assert.ok(B.num(live.left) > 0, `URLs left beside ${live.queued} queued: ${live.left}`);
      assert.doesNotMatch(live.status, /URL limit/, live.status);
      for (const p of B.percents(live.status))
        assert.ok(p <= 100, `the status bar: ${live.status}`);
      await shootSizes(page, 'continued-live', AT_960);

      await page.evaluate(() => window.ZeltoShell.go('home'));
      await settled(page);
      const home = await B.liveFigures(page);
      assert.ok(home.home, 'Home shows the crawl in progress');
      for (const p of B.percents(home.home)) assert.ok(p <= 100, `Home: ${home.home}`);
      await shootSizes(page, 'continued-home', AT_960);

      held.release();
      await B.endedBehind(page);
      assert.equal(await page.evaluate(() => window.App.section), 'home');
      await B.assertShown(page, run, 'continued past the limit');
      assert.deepEqual(problems, []);
      await page.close();
    });
