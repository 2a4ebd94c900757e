// The New Crawl wizard's portfolio choice and its Review's Before You
// Start in Debian's Chromium (support/wizard-checks.js): a new portfolio
// written when the crawl starts, a property keeping its portfolio, and the
// site and disk sized from the estimate, a disk too small and an estimate
// that fails. The checks step is wizard-checks-page and
// wizard-sources-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {SITE_KEY, PROJECTS, KEY, fixture, serious, stage, written, wizardKit} =
    require('./support/wizard-checks');

const {skip, toChecks, toReview} = wizardKit(test);

test(
    'a new portfolio named in the wizard holds the property once the crawl starts', {skip},
    async () => {
      const {page, problems} = await toChecks(fixture());
      await page.click('#wz-back');
      await page.click('#wz-back');
      await page.click('#wz-back');
      assert.equal(await page.inputValue('#wz-client'), '');
      assert.deepEqual(
          await page.$$eval('#wz-client option', (o) => o.map((x) => x.textContent)),
          ['No Portfolio', 'Acme', 'New Portfolio…']);
      await page.selectOption('#wz-client', '+');
      assert.equal(await page.textContent('#wz-why'), 'Name the new portfolio, or choose one');
      await page.fill('#wz-newclient', 'Client Co');
      assert.deepEqual(await serious(page), []);
      for (let i = 0; i < 4; i++) await page.click('#wz-main');
      assert.match(await stage(page), /PortfolioClient Co/);
      await page.click('#wz-main');
      await page.waitForFunction(() => window.__ZELTO__.calls.some((c) => c.command === 'run_job'));
      await page.waitForFunction(
          () => window.__ZELTO__.calls.some(
              (c) => c.command === 'projects' && c.args.action === 'put'));
      const folders = (await written(page)).map((f) => ({name: f.name, sites: f.sites}));
      assert.deepEqual(folders, [
        {name: 'Acme', sites: ['other.example']},
        {name: 'Client Co', sites: [SITE_KEY]},
      ]);
      assert.deepEqual(problems, []);
      await page.close();
    });

test('a property in a portfolio keeps it unless another is chosen', {skip}, async () => {
  const fx = fixture();
  const mine = JSON.parse(JSON.stringify(PROJECTS));
  mine.folders.push({id: 'beta', name: 'Beta', color: '#2BB5B5', sites: [KEY]});
  fx.answers.projects = {$by: 'action', $of: {get: mine, put: {$echo: 'input'}}};
  const {page, problems} = await toChecks(fx);
  for (let i = 0; i < 3; i++) await page.click('#wz-back');
  assert.equal(await page.inputValue('#wz-client'), 'beta');
  assert.match(await stage(page), /PortfolioPortfolio of this property/);
  await page.selectOption('#wz-client', 'acme');
  for (let i = 0; i < 4; i++) await page.click('#wz-main');
  assert.match(await stage(page), /PortfolioAcme/);
  await page.click('#wz-main');
  await page.waitForFunction(
      () =>
          window.__ZELTO__.calls.some((c) => c.command === 'projects' && c.args.action === 'put'));
  const folders = (await written(page)).map((f) => [f.id, f.sites]);
  assert.deepEqual(folders, [['acme', ['other.example', SITE_KEY]], ['beta', []]]);
  assert.deepEqual(problems, []);
  await page.close();
});

test('Before You Start sizes the site and the disk from the estimate', {skip}, async () => {
  const {page, problems} =
      await toReview({pages: 1200, urls: 3000, disk_bytes: 150000000, basis: {}});
  const size = await page.textContent('#wz-size');
  assert.match(size, /1,200HTML Pages \(XML Sitemaps\)/);
  assert.match(size, /3,000URLs in All/);
  assert.match(size, /150 MBDisk Needed/);
  assert.match(size, /Memoryi?Under 1 GB: Zelto keeps the crawl on disk, not in memory\./);
  assert.match(size, /Approximate: from a few HTML pages read now/);
  const faults = {review: await serious(page)};
  await page.click('button[aria-label="Edit Level"]');
  assert.match(
      await stage(page), /Requests: about 3,000 URLs of 127\.0\.0\.1:8000, nothing else\./);
  assert.match(await stage(page), /about 1,200 HTML pages/);
  assert.deepEqual(faults, {review: []});
  assert.deepEqual(problems, []);
  await page.close();
});

test('a disk too small says so and offers a URL limit', {skip}, async () => {
  const {page, problems} = await toReview({
    pages: 40,
    urls: 400,
    need: 999999999,
    free: 800000000,
    verdict: 'low',
    mix: {
      pages: 5,
      per_page: {images: 6, files: 1, docs: 0, pages: 20},
      params: [['color', 'size']],
      broken: {}
    },
  });
  const size = await page.textContent('#wz-size');
  assert.match(size, /1000 MBDisk Neededi?Not enough room: 800 MB free on this computer/);
  assert.match(size, /6Images per HTML Pagei?From 5 HTML pages read now/);
  assert.match(size, /Mostly images: about 6 per HTML page, about 240 in all\./);
  assert.match(size, /Links carry parameters \?color= \+ \?size=\. The same HTML pages again/);
  assert.match(size, /DiskAbout 1000 MB needed · 800 MB free on this computer Not Enough Room/);
  assert.deepEqual(await serious(page), []);
  await page.click('#wz-setmax');
  assert.equal(await page.textContent('.wzstep'), 'Scope and Limits');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'wz-max');
  assert.deepEqual(problems, []);
  await page.close();
});

test('an estimate that fails says why and the review goes on', {skip}, async () => {
  const {page, problems} = await toReview({$error: 'The runs folder could not be read.'});
  const size = await page.textContent('#wz-size');
  assert.match(size, /The runs folder could not be read\./);
  assert.match(size, /–HTML PagesNo XML Sitemap to count from/);
  assert.match(size, /No XML Sitemap to count the HTML pages from/);
  assert.equal(await page.isDisabled('#wz-main'), false);
  assert.deepEqual(problems, []);
  await page.close();
});
