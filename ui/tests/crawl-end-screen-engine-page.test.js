// A crawl's end as a person at the window meets it, in Debian's Chromium
// over the real engine host and a loopback site: a screen chosen while the
// ended crawl is still being read stays shown once it has been read
// (before, the end then went to the Overview and took the person's screen
// away); a crawl whose end nobody moves from still opens its Overview.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {WAIT_MS} = require('./support/browser');
const {crawlFromQueue, loopbackWindow, html} = require('./support/loopback-window');
const {hold} = require('./support/held-answer');
const {settled} = require('./support/settle');

// The second page answers once the test releases the site: the crawl runs
// until then.
const site = loopbackWindow(test, 'crawl-end-screen', async (req, res) => {
  const [url] = req.url.split('?');
  if (url === '/p/1/') await site.released;
  const known = url === '/' || url === '/p/1/';
  res.writeHead(known ? 200 : 404, {'Content-Type': 'text/html; charset=utf-8'});
  res.end(
      known ? html(url === '/' ? 'Home' : 'Page one', '<a href="/p/1/">One</a>') :
              html('Not found', ''));
});

test(
    'a screen chosen while the ended crawl is read stays shown', {skip: site.skip, timeout: 290000},
    async () => {
      const {page, problems} = await site.open();
      const run = await crawlFromQueue(page, site.url(), 50);
      await hold(page, 'crawlData', []);
      site.release();
      // The end asks for the crawl's data: All Flags is chosen before it
      // has the answer.
      await page.waitForFunction(() => window.__held.asked > 0, null, {timeout: WAIT_MS});
      await page.evaluate(() => window.ZeltoShell.go('issues'));
      await page.evaluate(() => window.__held.go());
      await page.waitForFunction(
          (r) => !window.App.lives.length && window.App.run === r && window.App.data, run,
          {timeout: WAIT_MS});
      await settled(page);
      assert.equal(await page.evaluate(() => window.App.section), 'issues');
      assert.ok(await page.$('#grid [data-ktable="issues:checks"]'), 'All Flags is drawn');
      // The next crawl, ending with nobody moving, opens its Overview.
      await page.evaluate(() => window.ZeltoShell.go('home'));
      const next = await crawlFromQueue(page, site.url(), 50);
      await page.waitForFunction(
          (r) => !window.App.lives.length && window.App.run === r && window.App.data &&
              window.App.section === 'overview',
          next, {timeout: WAIT_MS});
      assert.deepEqual(problems, []);
    });
