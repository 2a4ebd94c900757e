// The Rendering tool of the demo crawl in Debian's Chromium over the real
// engine host: before any AI bot test, its AI Crawlers card says what has
// not been checked and offers the test; its By Page Group card counts each
// page group's judged HTML pages as the crawl's pages say.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedHost} = require('./support/shared-crawl');
const {shootSizes} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

let browser;
let host;

test.before(async () => {
  if (skip) return;
  host = await sharedHost('demo');
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});

test('the Rendering tool\'s AI Crawlers and By Page Group cards', {skip}, async () => {
  const {page, problems} =
      await browser.page({answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, host));
  await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
  await page.evaluate(async (run) => {
    window.ZeltoShell.go('urls');
    await window.loadCrawl(run);
    window.ZeltoShell.go('rendering');
  }, host.runs[0]);
  await page.waitForSelector('#grid .rview');
  const ai = '#grid [data-rcard="ai"]';
  assert.equal(
      await page.textContent(`${ai} p`),
      'What ChatGPT, Claude, Perplexity and Meta may take and are served has not been checked for this crawl.');
  assert.equal(await page.textContent(`${ai} [data-rbots]`), 'Run AI Bot Test');

  // Each group's judged pages, as the crawl's pages hold them.
  const want = await page.evaluate(() => {
    const by = {};
    for (const p of window.App.data.pages) {
      if (Number(p.status) !== 200 || !/text\/html/.test(p.content_type || '')) continue;
      if (!['server', 'partial', 'javascript'].includes(p.render_need)) continue;
      const g = p.group || p.template || '';
      by[g] = (by[g] || 0) + 1;
    }
    return by;
  });
  assert.ok(Object.keys(want).length > 1, JSON.stringify(want));
  const rows = await page.evaluate(
      () => window.K.TABLES['rendering:groups'].rows.map((r) => [r.group, r.all, r.share]));
  assert.deepEqual(Object.fromEntries(rows.map(([g, n]) => [g, n])), want);
  assert.ok(rows.every(([, , share]) => share >= 0 && share <= 100));
  await shootSizes(
      page, 'rendering-cards',
      [['wide', {width: 1440, height: 900}], ['960', {width: 960, height: 900}]], ai);
  assert.deepEqual(problems, []);
  await page.close();
});
