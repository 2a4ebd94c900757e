// What the crawl engine reads with a crawl, in Debian's Chromium (on Linux)
// over the recorded demo answers: the New Crawl sheet offers robots.txt's
// Use Draft, the server log and DataForSEO, and the crawl it starts asks for
// none of them unless chosen.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture, siteInfo} = require('./support/fixtures');
const {shoot} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const SITE = 'http://127.0.0.1:8000/';
const LATER = /comes with a later version of Zelto/;

const browser = browserForTests(test);
const {skip} = browser;

function rowOf(page, id) {
  return page.evaluate((key) => {
    const row = document.querySelector(`#wz-stage .wzrow[data-row="${key}"]`);
    return row ? row.textContent : null;
  }, id);
}

test('Use Draft, the server log and DataForSEO are offered', {skip}, async () => {
  const fx = loadFixture(DEMO);
  fx.answers.siteinfo = siteInfo(SITE);
  const {page, problems} = await browser.page(fx);
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(() => window.ZeltoWizard.open());
  await page.click('#wz-main');
  await page.fill('#wz-host', SITE);
  await page.waitForSelector('.wzfacts[aria-label="Pre-Crawl Analysis"]');
  const seen = {};
  while ((await page.textContent('#wz-main')) !== 'Start Crawl') {
    if (await page.$('#wz-allset') && !seen.draft) {
      await page.click('#wz-allset');
      seen.draft = await page.evaluate(() => {
        const group = document.querySelector('#wz-stage .seg[aria-label="robots.txt"]');
        const draft =
            [...group.querySelectorAll('button')].find((b) => b.textContent === 'Use Draft');
        draft.scrollIntoView();
        return {disabled: draft.disabled, title: draft.title};
      });
      await shoot(page, 'wizard-robots-draft');
    }
    if (await page.$('#wz-stage .wzrow[data-row="wz-log"]')) {
      seen.log = await rowOf(page, 'wz-log');
      seen.dfs = await rowOf(page, 'wz-dfs');
      await shoot(page, 'wizard-checks-step');
      await page.evaluate(() => document.getElementById('wz-tally').scrollIntoView());
      await shoot(page, 'wizard-checks-tally');
    }
    await page.click('#wz-main');
  }
  assert.ok(seen.draft, 'the scope step lists robots.txt');
  assert.equal(seen.draft.disabled, false);
  assert.doesNotMatch(seen.draft.title || '', LATER);
  assert.match(seen.log || '', /Server Log/);
  assert.match(seen.log || '', /Choose File…/);
  assert.doesNotMatch(seen.log, /Not Available/);
  assert.doesNotMatch(seen.log, LATER);
  assert.doesNotMatch(seen.dfs || '', LATER);
  await page.click('#wz-main');
  await page.waitForFunction(() => window.__ZELTO__.calls.some((c) => c.command === 'run_job'));
  const args =
      await page.evaluate(() => window.__ZELTO__.calls.find((c) => c.command === 'run_job').args);
  for (const flag of ['--robots-draft', '--log', '--dataforseo'])
    assert.ok(!args.args.some((a) => a.split('=')[0] === flag), args.args.join(' '));
  assert.deepEqual(problems, []);
  await page.close();
});
