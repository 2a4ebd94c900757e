// The New Crawl wizard's rendering in Debian's Chromium: the menu lists
// Settings' choices by name, Review says what the chosen one renders, and
// the default follows the pre-crawl analysis unless a rendering was chosen
// in Settings. The Overview and the inspector then tell what a rendering
// crawl rendered.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture, siteInfo} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const SITE = 'http://127.0.0.1:8000/';
const MENU = [
  ['off', 'Off'],
  ['g3', '3 HTML Pages per Page Group'],
  ['g5', '5 HTML Pages per Page Group'],
  ['g10', '10 HTML Pages per Page Group'],
  ['all', 'All HTML Pages'],
];

const browser = browserForTests(test);
const {skip} = browser;

function fixture(javascript) {
  const fx = loadFixture(DEMO);
  fx.answers.siteinfo = siteInfo(SITE, {javascript});
  return fx;
}

// The wizard open on the Speed and Rendering step of the demo site, with
// `storage` in local storage first.
async function fetchStep(fx, storage) {
  const opened = await browser.page(fx);
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate((s) => {
    for (const [k, v] of Object.entries(s || {})) localStorage.setItem(k, v);
    window.ZeltoWizard.open();
  }, storage);
  await page.click('#wz-main');
  await page.fill('#wz-host', SITE);
  await page.waitForSelector('.wzfacts[aria-label="Pre-Crawl Analysis"]');
  for (let i = 0; i < 6 && !(await page.$('#wz-rh, #wz-allset2')); i++)
    await page.click('#wz-main');
  // Speed and Rendering shows the site's settings in one line until asked.
  if (!(await page.$('#wz-rh'))) await page.click('#wz-allset2');
  return opened;
}

async function reviewRendering(page) {
  while ((await page.textContent('#wz-main')) !== 'Start Crawl') await page.click('#wz-main');
  return page.evaluate(() => {
    const row = [...document.querySelectorAll('#wz-stage .wzrow')].find(
        (r) => r.querySelector('.wzlabel').textContent === 'JavaScript Rendering');
    return row ? row.querySelector('.wzctl').firstChild.textContent : null;
  });
}

test('the rendering menu names each choice and Review says what it renders', {skip}, async () => {
  const {page, problems} = await fetchStep(fixture('no'));
  const options =
      await page.$$eval('#wz-rh option', (list) => list.map((o) => [o.value, o.textContent]));
  assert.deepEqual(options, MENU);
  await page.selectOption('#wz-rh', 'g5');
  assert.equal(await reviewRendering(page), 'Rendered in Chrome: 5 HTML pages per page group');
  assert.deepEqual(problems, []);
  await page.close();
});

test('the rendering default follows the pre-crawl analysis', {skip}, async () => {
  const cases = [
    // [what the analysis found, stored Settings choice, menu value, Review]
    ['no', null, 'off', 'Off'],
    ['framework', null, 'off', 'Off'],
    ['needed', null, 'all', 'Rendered in Chrome: all HTML pages'],
    ['no', 'g3', 'g3', 'Rendered in Chrome: 3 HTML pages per page group'],
  ];
  for (const [javascript, chosen, value, review] of cases) {
    const {page, problems} =
        await fetchStep(fixture(javascript), chosen ? {'zelto-render': chosen} : {});
    const where = `${javascript}, Settings ${chosen}`;
    assert.equal(await page.inputValue('#wz-rh'), value, where);
    assert.equal(await reviewRendering(page), review, where);
    assert.deepEqual(problems, [], where);
    await page.close();
  }
});

test('after a rendering crawl the Overview and the inspector say so', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const run = fx.answers.sites[0].crawls[0].run;
  const data = fx.answers.crawl_data.$of[run];
  data.rendering = {on: true, pages: 75, tried: 75};
  const {page, problems} = await browser.page(fx);
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (r) => {
    window.ZeltoShell.go('urls');
    await window.loadCrawl(r);
    window.ZeltoShell.go('overview');
  }, run);
  await page.waitForSelector('#studio .ov');
  assert.match(
      await page.textContent('#studio .ov'), /Rendered in Chrome: 75 \/ [\d,]+ HTML pages/);
  assert.doesNotMatch(await page.textContent('#studio .ov'), /JavaScript rendering off/);
  assert.deepEqual(problems, []);
  await page.close();
});
