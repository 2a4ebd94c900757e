// Controls that must do something, in Debian's Chromium over the recorded
// demo answers: the pet and the toolbar box offer asking in plain words
// only where the question box (ZeltoAsk) is there to answer; the script
// marks the global screens `scope-global`, which hides the Ask box and
// Export; the Crawler Log shows the lines of the crawl this window just ran.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture, siteInfo} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const SITE = 'http://127.0.0.1:8000/';

const browser = browserForTests(test);
const {skip} = browser;

// The page with a pet sitting in the window; `withoutBox` stands for a
// page whose question box script is missing (its global never set).
async function ready(withoutBox) {
  const fx = loadFixture(DEMO);
  fx.answers.siteinfo = siteInfo(SITE);
  const opened = await browser.page(fx, (page) => page.addInitScript((missing) => {
    localStorage.setItem('zelto-pet', 'head');
    localStorage.setItem('zelto-pet-where', 'window');
    if (missing)
      Object.defineProperty(
          window, 'ZeltoAsk', {configurable: true, get: () => undefined, set: () => {}});
  }, !!withoutBox));
  await opened.page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoPets);
  return Object.assign(opened, {run: fx.answers.sites[0].crawls[0].run});
}

// What offers a question: the pet's bubble form and menu entry, the
// toolbar box's placeholder and the palette's foot for five typed words.
async function offers(page, run) {
  await page.evaluate(async (r) => {
    window.ZeltoShell.go('urls');
    await window.loadCrawl(r);
  }, run);
  await page.waitForSelector('#npet .npbody svg');
  const pet = await page.evaluate(() => {
    window.ZeltoPets.speak({tone: 'info', keep: true, ask: true, lines: ['Ask in plain words.']});
    return {
      form: !!document.querySelector('.npbubble form.npask'),
      menu: window.ZeltoPets.menuItems ?
          window.ZeltoPets.menuItems(true).some((i) => i && /^Ask/.test(i.l)) :
          null
    };
  });
  await page.fill('#ask', 'which titles are too long');
  await page.waitForSelector('#palette:not([hidden])');
  return {
    form: pet.form,
    menu: pet.menu,
    placeholder: await page.getAttribute('#ask', 'placeholder'),
    foot: /asks the crawl/.test(await page.textContent('#palette'))
  };
}

test('asking is offered only where the question box answers', {skip}, async () => {
  const without = await ready(true);
  assert.deepEqual(
      await offers(without.page, without.run),
      {form: false, menu: false, placeholder: 'Find…', foot: false});
  assert.deepEqual(without.problems, []);
  await without.page.close();

  const withBox = await ready();
  assert.deepEqual(
      await offers(withBox.page, withBox.run),
      {form: true, menu: true, placeholder: 'Ask or find…', foot: true});
  assert.deepEqual(withBox.problems, []);
  await withBox.page.close();
});

test('global screens are marked scope-global and hide the Ask box and Export', {skip}, async () => {
  const {page, problems, run} = await ready();
  const state = () => page.evaluate(() => ({
                                      global: document.body.classList.contains('scope-global'),
                                      ask: document.getElementById('ask').offsetParent !== null,
                                      exp: document.getElementById('b-export').offsetParent !== null
                                    }));
  const seen = {};
  for (const section of ['home', 'progress', 'calendar', 'org']) {
    await page.evaluate((s) => window.ZeltoShell.go(s), section);
    seen[section] = await state();
  }
  await page.evaluate(async (r) => {
    window.ZeltoShell.go('urls');
    await window.loadCrawl(r);
    window.ZeltoShell.go('overview');
  }, run);
  seen.overview = await state();
  const hidden = {global: true, ask: false, exp: false};
  assert.deepEqual(seen, {
    home: hidden,
    progress: hidden,
    calendar: hidden,
    org: hidden,
    overview: {global: false, ask: true, exp: true}
  });
  assert.deepEqual(problems, []);
  await page.close();
});

test('the Crawler Log shows the crawl this window just ran', {skip}, async () => {
  const {page, problems} = await ready();
  await page.evaluate(() => window.ZeltoWizard.open());
  await page.click('#wz-main');
  await page.fill('#wz-host', SITE);
  await page.waitForSelector('.wzfacts[aria-label="Pre-Crawl Analysis"]');
  while ((await page.textContent('#wz-main')) !== 'Start Crawl') await page.click('#wz-main');
  await page.click('#wz-main');
  // The recorded crawl replays its several hundred lines; a loaded machine
  // takes a while.
  await page.waitForFunction(
      () => window.App.lastJob && window.App.lastJob.lines.length && !window.App.lives.length);
  const lines = await page.evaluate(() => window.App.lastJob.lines.length);
  await page.click('#st-log');
  await page.waitForSelector('#crawler-log');
  const log = await page.textContent('#crawler-log');
  assert.doesNotMatch(log, /No log yet/);
  assert.match(log, new RegExp(`${lines.toLocaleString('en-US')} log lines`));
  assert.ok(await page.$$eval('#crawler-log .kloglines li', (li) => li.length) > 0);
  assert.deepEqual(problems, []);
  await page.close();
});
