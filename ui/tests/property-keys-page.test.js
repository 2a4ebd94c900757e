// The property as a person at the keyboard meets it: Home's row checkbox and
// the Delete dialog name the site by its address (host and port as typed),
// never its folder key; the property page's "⋯" menu opened with Enter takes
// the focus, its arrows move within it (the page does not scroll), and
// Cancel in Delete Property gives the focus back to "⋯". Before, the
// checkbox read "Select 127.0.0.1_8000", the arrows scrolled the page and
// Cancel left the focus on a heading scrolled off the screen.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {ringOf} = require('./support/keys');
const {settled} = require('./support/settle');
const {shootSizes, KEYBOARD_SIZES} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const KEY = '127.0.0.1_8000';
const ADDRESS = '127.0.0.1:8000';
// The keyboard walk's pictures: wide, at 960 px and narrow.
const SHOT_SIZES = [...KEYBOARD_SIZES, ['960', {width: 960, height: 800}]];
const browser = browserForTests(test);
const {skip} = browser;

async function openHome() {
  const opened = await browser.page(loadFixture(DEMO));
  await opened.page.waitForFunction(() => window.App && window.App.loaded);
  await opened.page.waitForSelector(`.hmcard-link[data-prop="${KEY}"]`);
  await settled(opened.page);
  return opened;
}

function focusedText(page) {
  return page.evaluate(() => {
    const a = document.activeElement;
    return !a || a === document.body ? 'the page itself' :
                                       a.getAttribute('aria-label') || (a.textContent || '').trim();
  });
}

test('Home\'s row checkbox names the site by its address', {skip}, async () => {
  const {page, problems} = await openHome();
  const labels = await page.$$eval(
      '#studio input[type="checkbox"][aria-label^="Select "]',
      (els) => els.map((e) => e.getAttribute('aria-label')));
  assert.ok(labels.length > 0, 'Home draws a checkbox for the property');
  assert.ok(labels.includes(`Select ${ADDRESS}`), labels.join(', '));
  assert.deepEqual(labels.filter((l) => l.includes(KEY)), []);
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'the property\'s "⋯" menu walks by arrows; Cancel in Delete gives the focus back', {skip},
    async () => {
      const {page, problems} = await openHome();
      await page.click(`.hmcard-link[data-prop="${KEY}"] .hmhost`);
      await page.waitForSelector('.khead-a .kmore');
      await settled(page);
      await page.focus('.khead-a .kmore');
      const scroll = () => page.evaluate(() => {
        const main = document.querySelector('main.content');
        return [window.scrollY, main ? main.scrollTop : 0];
      });
      const start = await scroll();
      await page.keyboard.press('Enter');
      await page.waitForSelector('#kmenu:not([hidden])');
      assert.equal(await focusedText(page), 'Share a Link…');
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowDown');
      assert.equal(await focusedText(page), 'Delete Property…');
      assert.deepEqual(await scroll(), start, 'the arrows scrolled the page');
      await shootSizes(page, 'keys-property-menu', SHOT_SIZES);
      await page.keyboard.press('Enter');
      await page.waitForSelector('.kdlg');
      assert.equal(await page.textContent('.kdlg h2'), `Delete ${ADDRESS}?`);
      // The question opens on Cancel, ringed.
      await page.waitForFunction(
          () => document.activeElement && document.activeElement.matches('.kdlg [data-kclose]'));
      const ring = await ringOf(page);
      assert.ok(ring.drawn, `no ring on ${ring.what}`);
      await page.click('.kdlg [data-kclose]');
      await page.waitForFunction(() => !document.querySelector('.kdlg'));
      await page.waitForFunction(
          () => document.activeElement && document.activeElement.matches('.khead-a .kmore'));
      // Escape in the menu gives the focus back to "⋯" too.
      await page.keyboard.press('Enter');
      await page.waitForSelector('#kmenu:not([hidden])');
      await page.keyboard.press('Escape');
      await page.waitForSelector('#kmenu', {state: 'hidden'});
      assert.equal(await focusedText(page), `More for ${ADDRESS}`);
      assert.deepEqual(problems, []);
      await page.close();
    });
