// The property view of a blocked crawl in Debian's Chromium, answered from
// the demo fixture recorded from the real engine with the crawl's state
// set to "blocked" (a real crawl of the demo site is never refused): the
// full audit is disabled with its reason, the banner offers the re-crawl
// with Chrome, which opens the wizard with Chrome fetching at 1 URL/s.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');

const browser = browserForTests(test);
const {skip} = browser;

test(
    'a blocked crawl disables the full audit and offers Re-Crawl With Chrome', {skip}, async () => {
      const fx = loadFixture(DEMO);
      const crawl = fx.answers.sites[0].crawls[0];
      Object.assign(crawl, {state: 'blocked', blocked_status: 403, checks_ran: false});
      fx.answers.projects =
          {folders: [], recent: [], pinned: [], order: [], competitors: {}, competitors2: {}};
      const {page, problems} = await browser.page(fx);
      await page.waitForFunction(() => window.App && window.App.loaded);
      await page.evaluate((host) => window.ZeltoSites.openProperty(host), fx.answers.sites[0].host);
      await page.waitForSelector('[data-card="pc-crawls"] tr[data-run]');
      const head = await page.evaluate(() => {
        const audit = document.getElementById('pp-audit');
        return {
          disabled: audit.disabled,
          title: audit.title,
          strip: document.querySelector('.ppstrip').textContent,
        };
      });
      assert.equal(head.disabled, true);
      assert.equal(
          head.title, 'The crawl was blocked: re-crawl with Chrome or another user agent first');
      assert.match(head.strip, /Not Run.*Must Fix Checks.*Not Run.*Review Checks/);
      await page.click('#pp-chrome');
      await page.waitForSelector('#wz:not([hidden])');
      const state = await page.evaluate(() => {
        const S = window.ZeltoWizard.state();
        return {chrome: S.chrome, speed: Number(S.speed)};
      });
      assert.deepEqual(state, {chrome: true, speed: 1});
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'while a crawl of the property runs, the strip counts it live and the checks wait', {skip},
    async () => {
      const fx = loadFixture(DEMO);
      fx.answers.projects =
          {folders: [], recent: [], pinned: [], order: [], competitors: {}, competitors2: {}};
      const {page, problems} = await browser.page(fx);
      await page.waitForFunction(() => window.App && window.App.loaded);
      const host = fx.answers.sites[0].host;
      await page.evaluate(async (h) => {
        await window.ZeltoSites.openProperty(h);
        const record = window.ZeltoControls.newRecord({url: 'http://127.0.0.1:8000/', job: 9});
        record.fetched = 7;
        window.App.lives.push(record);
        window.App.browse = true;
        await window.ZeltoProperty.draw();
      }, host);
      await page.waitForSelector('[data-card="pp-steps"]');
      const strip = () => page.evaluate(
          () => [...document.querySelectorAll('.ppstrip .k')].map(
              (k) =>
                  [k.querySelector(':scope > span').firstChild.textContent,
                   k.querySelector('b').textContent]));
      assert.deepEqual(await strip(), [
        ['URLs Fetched (Crawling Now)', '7'],
        ['Must Fix Checks', 'After the Crawl'],
        ['Review Checks', 'After the Crawl'],
      ]);
      await page.evaluate(() => (window.App.lives[0].fetched = 12));
      await page.waitForFunction(
          () => document.querySelector('.ppstrip .k b').textContent === '12');
      await page.evaluate(() => (window.App.lives[0].ended = true));
      await page.waitForFunction(() => !document.querySelector('[data-card="pp-steps"]'));
      assert.deepEqual(problems, []);
      await page.close();
    });

test('a finished crawl with recorded steps shows them in a Crawl Steps card', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const site = fx.answers.sites[0];
  fx.answers.projects =
      {folders: [], recent: [], pinned: [], order: [], competitors: {}, competitors2: {}};
  const {page, problems} = await browser.page(fx);
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate((h) => window.ZeltoSites.openProperty(h), site.host);
  await page.waitForSelector('[data-card="pc-crawls"] tr[data-run]');
  assert.equal(await page.$('[data-card="pp-steps"]'), null, 'no steps recorded, no card');
  await page.evaluate(async () => {
    const c = window.App.sites[0].crawls[0];
    c.stages = {links: {state: 'done', detail: ''}, sitemaps: {state: 'skipped', detail: ''}};
    await window.ZeltoProperty.draw();
  });
  await page.waitForSelector('[data-card="pp-steps"] [data-stage]');
  const stages = await page.$$eval(
      '[data-card="pp-steps"] [data-stage]', (lis) => lis.map((li) => li.dataset.stage));
  assert.ok(stages.includes('links'), `the links stage is listed: ${stages}`);
  const {default: AxeBuilder} = require('@axe-core/playwright');
  const result = await new AxeBuilder({page}).include('[data-card="pp-steps"]').analyze();
  assert.deepEqual(
      result.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious')
          .map((v) => v.id),
      []);
  assert.deepEqual(problems, []);
  await page.close();
});
