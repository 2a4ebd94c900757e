// Sentences of two owners joined in one text, in Debian's Chromium over the
// real engine host on the demo crawl: the engine's refusal ends with its
// full stop, and the page's own sentence after it adds none of its own
// ("…; correct the pattern. Check the expression…", never "pattern..").
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {demoSiteWindow} = require('./support/demo-site-window');
const {settled} = require('./support/settle');

const site = demoSiteWindow(test, 'sentence-joins');

test(
    'a search with a broken regular expression says the engine\'s sentence and the page\'s once each',
    {skip: site.skip}, async () => {
      const {page, problems} = await site.open();
      try {
        await page.evaluate((run) => window.loadCrawl(run), site.host().runs[0]);
        await page.waitForFunction(() => window.App.data);
        await page.evaluate(() => window.ZeltoShell.go('search'));
        await page.waitForSelector('#ss-q');
        await page.check('#ss-rx');
        await page.fill('#ss-q', 'tea(');
        await page.click('#ss-run');
        await page.waitForSelector('[data-screen="search"] .kerr');
        await settled(page);
        const said = await page.textContent('[data-screen="search"] .kerr p');
        assert.match(
            said, /; correct the pattern\. Check the expression, then run it again\.$/, said);
        assert.doesNotMatch(said, /\.\./);
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });
