// Crawl the Rest in Debian's Chromium over the recorded demo answers, the
// crawl made a sample that left 12 URLs out: the open crawl's actions, the
// Overview's Sample line, the property view and the property table offer
// it, and each sends the engine the one job the window sends for it,
// "resume RUN --rest"; a sample with nothing left offers it nowhere.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const browser = browserForTests(test);
const {skip} = browser;

function sample(left) {
  const fx = loadFixture(DEMO);
  const crawl = fx.answers.sites[0].crawls[0];
  Object.assign(crawl, {kind: 'sample', state: 'done', left, sample: 1});
  fx.jobs.resume =
      {lines: ['STEP 1/3 Crawling'], early: 0, ok: true, result: {ok: true, run: crawl.run}};
  return fx;
}

async function open(fx) {
  const opened = await browser.page(fx);
  await opened.page.waitForFunction(() => window.App && window.App.loaded);
  const run = fx.answers.sites[0].crawls[0].run;
  await opened.page.evaluate((r) => window.loadCrawl(r), run);
  await opened.page.waitForFunction((r) => window.App.run === r && window.App.data, run);
  return Object.assign(opened, {run});
}

// The jobs the page asked the shell to run.
function jobs(page) {
  return page.evaluate(
      () => window.__ZELTO__.calls.filter((c) => c.command === 'run_job')
                .map((c) => [c.args.kind, ...(c.args.args || [])]));
}

// A click on what `find` names, then the job it started.
async function sent(page, find) {
  await page.click(find);
  await page.waitForFunction(() => window.__ZELTO__.calls.some((c) => c.command === 'run_job'));
  return jobs(page);
}

test('every place that offers Crawl the Rest sends resume RUN --rest', {skip}, async () => {
  const places = [
    [
      'the open crawl\'s actions',
      async (page) => {
        await page.click('#b-recrawl');
        const item = page.locator('#rcmenu button:has-text("Crawl the Rest")');
        assert.equal(
            await item.locator('small').textContent(),
            '12 URLs this sample left out, then the checks run again');
        return '#rcmenu button:has-text("Crawl the Rest")';
      }
    ],
    [
      'the Overview\'s Sample line',
      async (page) => {
        await page.evaluate(() => window.ZeltoShell.go('overview'));
        const line = page.locator('#studio .ovfacts dd:has([data-samplerest])');
        assert.match(
            await line.textContent(), /^1 URL per page group, 12 URLs left out Crawl the Rest$/);
        assert.match(
            await page.getAttribute('#studio [data-samplerest]', 'title'),
            /^Fetches the 12 URLs this sample left out, then runs the checks again/);
        return '#studio [data-samplerest]';
      }
    ],
    [
      'the property view',
      async (page) => {
        await page.evaluate(() => window.ZeltoShell.go('property'));
        await page.waitForSelector('#studio .ksplit button:has-text("Crawl the Rest")');
        return '#studio .ksplit button:has-text("Crawl the Rest")';
      }
    ],
  ];
  for (const [where, reach] of places) {
    const fx = sample(12);
    const {page, problems, run} = await open(fx);
    const target = await reach(page);
    assert.deepEqual(await sent(page, target), [['resume', run, '--rest']], where);
    assert.deepEqual(problems, [], where);
    await page.close();
  }
});

test('a sample with nothing left out offers no Crawl the Rest', {skip}, async () => {
  const {page, problems} = await open(sample(0));
  await page.click('#b-recrawl');
  assert.equal(await page.locator('#rcmenu button:has-text("Crawl the Rest")').count(), 0);
  await page.evaluate(() => window.ZeltoShell.go('overview'));
  await page.waitForSelector('#studio .ovfacts');
  assert.equal(await page.locator('#studio [data-samplerest]').count(), 0);
  assert.deepEqual(problems, []);
  await page.close();
});
