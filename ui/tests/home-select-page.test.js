// Home's selection and drag into order in Debian's Chromium over the real
// engine host: the demo site crawled as 127.0.0.1 and as "localhost". With
// no competitors listed, dragging a card keeps the new order in the real
// projects record; with "localhost" listed as a competitor, a selection
// holds properties or the competitors of one property, and deleting the
// selected competitor moves its crawls to the Trash.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {demoHost, answerWith, missing} = require('./support/engine-host');
const {settled, settledBox} = require('./support/settle');

// A site as people write its address ("127.0.0.1:8000" for the folder key
// "127.0.0.1_8000").
const shown = (key) => key.replace(/_(\d{1,5})$/, ':$1');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

let browser;
let host;
let main;
let rival;

test.before(async () => {
  if (skip) return;
  host = await demoHost([[], {host: 'localhost'}]);
  main = `127.0.0.1_${host.port}`;
  rival = `localhost_${host.port}`;
  browser = await openBrowser();
});
// The real engine answers what the fixture lacks; the one-time proposal to
// put the competitors in a portfolio of their own is declined beforehand.
async function prepare(page) {
  await answerWith(page, host);
  await page.addInitScript(
      (h) => localStorage.setItem('zelto-rivals-declined', JSON.stringify([h])), main);
}

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});

async function record(value) {
  const put = await host.words(['projects', 'put'], JSON.stringify(value));
  assert.equal(put.status, 0, put.err);
}

async function openHome() {
  const opened = await browser.page({answers: {}, jobs: {}, engine: true}, prepare);
  await opened.page.waitForFunction(() => window.App && window.App.loaded);
  await opened.page.waitForSelector('.hmfam');
  // The schedules answer redraws Home once it is in.
  await opened.page.waitForFunction(() => window.ZeltoHome.schedulesAnswer());
  return opened;
}

const familyHosts = (page) =>
    page.$$eval('#studio .hmfam', (els) => els.map((e) => e.getAttribute('data-host')));

// Home sorted by name with the first card's grip and the second card
// measured once Home is still, and the hosts in that order.
async function sortedHome() {
  await record({order: [main, 'gone.test']});
  const opened = await openHome();
  const {page} = opened;
  await page.selectOption('#hm-sort', 'name');
  await page.waitForFunction(
      () => JSON.parse(localStorage.getItem('zelto-home-filter') || '{}').sort === 'name');
  // A late answer draws Home again: the cards are measured once it is still.
  const first = await settledBox(page, '#studio .hmfam >> nth=0 >> .hmgrip');
  const second = await settledBox(page, '#studio .hmfam >> nth=1');
  return Object.assign(opened, {first, second, before: await familyHosts(page)});
}

// Drags the first card below the second; `midway` runs halfway through.
async function dragFirstBelowSecond(page, first, second, midway) {
  await page.mouse.move(first.x + first.width / 2, first.y + first.height / 2);
  await page.mouse.down();
  await page.mouse.move(second.x + 20, second.y + second.height * 0.5, {steps: 4});
  if (midway) await midway();
  await page.mouse.move(second.x + 40, second.y + second.height * 0.8, {steps: 4});
  await page.mouse.up();
}

// The order in the projects record once every write the page asked for is
// answered, so that nothing the page still writes lands over what the next
// test stores.
async function keptOrder(page) {
  await settled(page);
  return (await page.evaluate(() => window.engine.projects('get'))).order;
}

test('dragging a card puts it in your order, kept in the projects record', {skip}, async () => {
  const {page, problems, first, second, before} = await sortedHome();
  assert.equal(before.length, 2);
  await dragFirstBelowSecond(page, first, second);
  await page.waitForFunction(
      () => JSON.parse(localStorage.getItem('zelto-home-filter') || '{}').sort === 'mine');
  assert.match(
      await page.textContent('#toast'), /Your order is kept\. Sort By, My Order shows it\./);
  const want = [before[1], before[0]];
  assert.deepEqual(await keptOrder(page), [...want, 'gone.test']);
  await page.evaluate(() => window.ZeltoHome.draw());
  assert.deepEqual(await familyHosts(page), want, 'My Order shows the new order');
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'a late answer that draws Home again in the middle of a drag keeps the drag', {skip},
    async () => {
      const {page, problems, first, second, before} = await sortedHome();
      // The late answer lands mid-drag and asks Home to draw again.
      await dragFirstBelowSecond(
          page, first, second, () => page.evaluate(() => window.ZeltoHome.draw()));
      const want = [before[1], before[0]];
      assert.deepEqual(await keptOrder(page), [...want, 'gone.test']);
      // The drawing held during the drag came once it ended.
      assert.deepEqual(await familyHosts(page), want);
      assert.equal(await page.evaluate(() => Boolean(window.App.homeHeld)), false);
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'a selection holds properties or competitors of one property; deleting the competitor', {skip},
    async () => {
      await record({competitors: {[main]: [rival]}});
      const {page, problems} = await openHome();
      await page.waitForSelector('.hmcomp:not(.hmcomp-head)');
      await page.check(`.hmcard input[aria-label="Select ${shown(main)}"]`);
      await page.waitForSelector('.hmselbar');
      assert.match(await page.textContent('.hmselbar'), /^1 property selected/);
      await page.check(`.hmcomp input[aria-label="Select ${shown(rival)}"]`);
      await page.waitForFunction(
          () => /1 competitor of/.test(document.querySelector('.hmselbar').textContent));
      assert.match(await page.textContent('#toast'), /the earlier one is cleared/);
      assert.equal(
          await page.isChecked(`.hmcard input[aria-label="Select ${shown(main)}"]`), false,
          'the property is cleared');
      assert.equal(
          await page.isChecked(
              `input[aria-label="Select all competitors of 127.0.0.1:${host.port}"]`),
          true);
      assert.equal(
          await page.getAttribute('.hmcomp:not(.hmcomp-head)', 'class'), 'hmcomp hmpicked');
      assert.equal(await page.textContent('.hmselbar b'), `1 competitor of ${main} selected`);
      await page.click('.hmselbar .kdanger');
      await page.waitForSelector('[data-delprops]');
      assert.equal(await page.textContent('.kdlg-box h2'), `Delete ${shown(rival)}?`);
      await page.click('[data-delprops]');
      await page.waitForFunction(
          () => !document.querySelector('.hmselbar') && document.querySelector('.hmfam.solo'));
      const sites = JSON.parse((await host.answer('sites', {})).text);
      assert.deepEqual(sites.map((s) => s.host), [main]);
      assert.deepEqual(problems, []);
      await page.close();
    });
