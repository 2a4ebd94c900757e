// A crawl stopped, then resumed from its Overview, that ends behind Home,
// in Debian's Chromium over the real engine host and a loopback site of 40
// pages that holds one page's answer until the test lets it go: once it
// ended, Home, the Overview, All URLs and the property screen chosen again
// show the figures the engine holds. They used to keep the figures read
// when it stopped.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {endedOnOverview} = require('./support/loopback-window');
const {settled} = require('./support/settle');
const B = require('./support/behind-home');

const site = B.behindHome(test, 'resumed-behind-home');

test(
    'a crawl stopped and resumed that ends behind Home leaves no old figure',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await site.open();
      const first = B.hold('/p20');
      await page.evaluate((url) => window.startCrawl({url, rps: 50}), site.url());
      await first.asked;
      await page.waitForFunction(() => window.App.live && window.App.live.run);
      const run = await page.evaluate(() => window.App.live.run);
      await page.click('#b-stop');
      await page.click('dialog.kmodal[open] .kchoice[data-choice="stop"]');
      first.release();
      await endedOnOverview(page, run);
      assert.ok(
          await page.evaluate((r) => window.K.resumable(window.crawlMeta(r)), run),
          'the stopped crawl can be resumed');

      const second = B.hold('/p35');
      await page.locator('#studio')
          .getByRole('button', {name: 'Resume', exact: true})
          .first()
          .click();
      await second.asked;
      await page.evaluate(() => window.ZeltoShell.go('home'));
      await settled(page);
      second.release();
      await B.endedBehind(page);
      assert.equal(await page.evaluate(() => window.App.section), 'home');
      await B.assertShown(page, run, 'resumed');
      assert.deepEqual(problems, []);
      await page.close();
    });
