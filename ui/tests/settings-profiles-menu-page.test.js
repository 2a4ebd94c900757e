// Settings › Expert › Crawl › Profiles in Debian's Chromium: a saved
// profile's menu, opened with its "…" or a right click on its row, lies
// over the Settings sheet, so a mouse user sees it and a click on
// "Rename…" lands on it (before, the menu opened under the sheet and that
// click landed on the sheet's "New Crawl…").
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {settled} = require('./support/settle');
const {shootSizes} = require('./support/shots');

const browser = browserForTests(test);
const {skip} = browser;
const PROFILE = 'Shop, every page';
// The sizes the menu is looked at: wide and at 960 px.
const SIZES = [['1440', {width: 1440, height: 900}], ['960', {width: 960, height: 800}]];

// What a pointer at the middle of each of the open menu's items meets.
const underItems = (page) => page.evaluate(
    () => [...document.querySelectorAll('#kmenu:not([hidden]) [role="menuitem"]')].map((b) => {
      const r = b.getBoundingClientRect();
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      return Boolean(hit && b.contains(hit));
    }));

// [how the menu is opened, the action that opens it].
const OPENERS = [
  ['its "…"', (page) => page.click('[data-cpmenu="0"]')],
  ['a right click on its row', (page) => page.click('#c-prof-0', {button: 'right'})],
];

test(
    'a profile\'s menu opens over the Settings sheet, where the mouse reaches it', {skip},
    async () => {
      const fx = loadFixture(path.join(__dirname, 'fixtures', 'bridge.json'));
      const {page, problems} = await browser.page(fx, (pg) => pg.addInitScript((name) => {
        localStorage.setItem('zelto-profiles', JSON.stringify([{name, v: {speed: 2}, off: []}]));
      }, PROFILE));
      await page.waitForFunction(() => window.App && window.App.loaded);
      await page.evaluate(() => {
        window.ZeltoSettings.setMode('expert');
        window.ZeltoSettings.open({section: 'Crawl'});
      });
      await page.waitForSelector('[data-cpmenu="0"]');
      await page.evaluate(() => document.querySelector('#c-prof-0').scrollIntoView());
      await settled(page);
      for (const [how, open] of OPENERS) {
        await open(page);
        await page.waitForSelector('#kmenu:not([hidden])');
        const seen = await underItems(page);
        assert.equal(seen.length, 3, `the menu opened with ${how} has its three items`);
        assert.deepEqual(
            seen, [true, true, true], `the menu opened with ${how} lies over the sheet`);
        if (how === OPENERS[0][0]) await shootSizes(page, 'settings-profile-menu', SIZES);
        await page.keyboard.press('Escape');
        await page.waitForSelector('#kmenu', {state: 'hidden'});
      }
      // A click on "Rename…" renames: its dialog asks for the new name.
      await page.click('[data-cpmenu="0"]');
      await page.waitForSelector('#kmenu:not([hidden])');
      await page.click('#kmenu [role="menuitem"]:has-text("Rename…")');
      await page.waitForFunction(() => !document.querySelector('#kmenu:not([hidden])'));
      assert.equal(
          await page.evaluate(() => document.getElementById('wz').hidden), true,
          'the click did not start New Crawl');
      await page.waitForSelector('.kdlg #c-pname');
      assert.deepEqual(problems, []);
      await page.close();
    });
