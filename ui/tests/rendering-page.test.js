// The JavaScript Rendering switch of New Crawl in Debian's Chromium: the
// crawl it starts carries the chosen mode, an off switch sends none, and
// the re-crawl of an opened crawl starts its site again rendering every
// page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');

const browser = browserForTests(test);
const {skip} = browser;

const crawlArgs = (page) => page.evaluate(
    () => window.__ZELTO__.calls.filter((c) => c.command === 'run_job' && c.args.kind === 'crawl')
              .map((c) => c.args.args));

test('the switch sets the rendering of the crawl New Crawl starts', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const {page, problems} = await browser.page(fx);
  await page.waitForFunction(
      () => window.App && window.App.loaded && document.getElementById('r-switch'));
  await page.evaluate(() => window.openSheet('demo.test'));
  // Nothing stored: 5 pages per page group.
  assert.deepEqual(
      await page.evaluate(
          () =>
              [document.getElementById('r-switch').getAttribute('aria-checked'),
               document.getElementById('r-state').textContent,
               document.getElementById('r-line').textContent]),
      ['true', 'On', '5 HTML pages per page group are also rendered in Chrome.']);
  assert.equal(await page.evaluate(() => window.startRow().render), 'g5');
  await page.click('#r-switch');
  assert.equal(
      await page.textContent('#r-line'), 'Raw HTML only. Enable it to check what JavaScript adds.');
  await page.click('#b-start');
  await page.waitForFunction(() => window.__ZELTO__.calls.some((c) => c.command === 'run_job'));
  const [off] = await crawlArgs(page);
  assert.ok(!off.some((a) => a.startsWith('--render')), JSON.stringify(off));
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'the re-crawl with rendering starts the opened crawl\'s site rendering every page', {skip},
    async () => {
      const fx = loadFixture(DEMO);
      const {page, problems} = await browser.page(fx);
      await page.waitForFunction(() => window.App && window.App.loaded);
      const run = fx.answers.sites[0].crawls[0].run;
      await page.evaluate(async (r) => {
        localStorage.setItem('zelto-render', 'off');
        await window.loadCrawl(r);
      }, run);
      assert.equal(await page.evaluate(() => window.ZeltoRendering.recrawl()), true);
      await page.waitForFunction(() => window.__ZELTO__.calls.some((c) => c.command === 'run_job'));
      const [args] = await crawlArgs(page);
      assert.ok(args.includes('--render=all'), JSON.stringify(args));
      // The crawl starts again from the opened crawl's own start address.
      const start = fx.answers.sites[0].crawls[0].start;
      assert.ok(args.includes(start), JSON.stringify(args));
      assert.equal(await page.evaluate(() => localStorage.getItem('zelto-render')), 'all');
      // A second re-crawl while that crawl runs starts nothing.
      assert.equal(await page.evaluate(() => window.ZeltoRendering.recrawl()), false);
      assert.deepEqual(problems, []);
      await page.close();
    });
