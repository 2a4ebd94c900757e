// The skip link names the screen shown, in the window's language, after
// every move between screens: in Debian's Chromium over the real engine
// host on a copy of the demo crawl, in German, the screens chosen in the
// sidebar by click and by key. It used to be named only as it took the
// focus, so it went on naming the Overview after a move (to a screen
// reader's reading cursor, and while it held the focus).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedSuite} = require('./support/shared-crawl');
const {settled} = require('./support/settle');
const {shootSizes, AT_960} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

const suite = sharedSuite(test, skip, 'demo');
const DE =
    JSON.parse(fs.readFileSync(path.join(__dirname, '..', 'i18n', 'lang', 'de.json'), 'utf8'));
// The screens walked, by their sidebar entry, and the name each has.
const MOVES = [
  ['urls', 'All URLs'],
  ['content', 'Content'],
  ['accessibility', 'Accessibility'],
  ['overview', 'Overview'],
  ['issues', 'All Flags'],
];

// The window over the engine host in `lang` (German unless given), on the
// Overview of the crawl.
async function openGerman(size, lang = 'de') {
  const opened = await suite.browser.page({answers: {}, jobs: {}, engine: true}, async (pg) => {
    await answerWith(pg, suite.host);
    await pg.addInitScript((l) => window.localStorage.setItem('zelto-lang', l), lang);
  });
  const {page} = opened;
  if (size) await page.setViewportSize(size);
  await page.waitForFunction(
      (l) => window.App && window.App.loaded && window.App.sites.length &&
          (l === 'en' || document.body.hasAttribute('data-translated')),
      lang);
  await page.evaluate(async (run) => {
    await window.loadCrawl(run);
    window.ZeltoShell.go('overview');
  }, suite.host.runs[0]);
  await page.waitForFunction(() => window.App.data && document.querySelector('main.content h1'));
  await settled(page);
  return opened;
}

// The skip link's name (a button's name is its text), and whether it has the focus.
const skipLink = (page) => page.evaluate(() => {
  const el = document.getElementById('kskip');
  return {name: el.textContent, focused: document.activeElement === el};
});

const named = (key) => `${DE['Skip to Content']}: ${DE[key]}`;

test('the skip link names each screen the sidebar moves to, in German', {skip}, async () => {
  const {page, problems} = await openGerman();
  try {
    await page.evaluate(() => document.activeElement && document.activeElement.blur());
    await page.keyboard.press('Tab');
    assert.deepEqual(await skipLink(page), {name: named('Overview'), focused: true});
    for (const [section, key] of MOVES) {
      await page.click(`#nav [data-section="${section}"]`);
      await page.waitForFunction(
          (s) => document.querySelector(`#nav [data-section="${s}"]`).classList.contains('on'),
          section);
      await settled(page);
      assert.equal((await skipLink(page)).name, named(key), `after the move to ${section}`);
    }
    // By key: the sidebar entry of All URLs reached from the skip link and
    // chosen with Enter; Shift+Tab back to the skip link reads the same.
    await page.focus('#kskip');
    await page.focus('#nav [data-section="urls"]');
    await page.keyboard.press('Enter');
    await page.waitForFunction(
        () => document.querySelector('#nav [data-section="urls"]').classList.contains('on'));
    await settled(page);
    assert.equal((await skipLink(page)).name, named('All URLs'));
    await page.focus('#nav .brand, .side .brand');
    await page.keyboard.press('Shift+Tab');
    assert.deepEqual(await skipLink(page), {name: named('All URLs'), focused: true});
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

// A screen that changes while the skip link is shown (it holds the focus):
// the Overview opened again behind it, as a crawl's end opens its results.
test('the skip link shown while the screen changes names the new screen', {skip}, async () => {
  const {page, problems} = await openGerman({width: 960, height: 800});
  try {
    // At 960 px the sidebar is a drawer, opened by the menu button.
    await page.click('#m-menu');
    await page.click('#nav [data-section="content"]');
    await page.waitForFunction(
        () => document.querySelector('#nav [data-section="content"]').classList.contains('on'));
    await settled(page);
    await page.focus('#kskip');
    assert.deepEqual(await skipLink(page), {name: named('Content'), focused: true});
    await page.evaluate(() => window.ZeltoShell.go('overview'));
    await page.waitForFunction(
        () => document.querySelector('#nav [data-section="overview"]').classList.contains('on'));
    await settled(page);
    assert.deepEqual(await skipLink(page), {name: named('Overview'), focused: true});
    await shootSizes(page, 'skip-link-de', AT_960);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

// German chosen in Settings › General while the Overview is shown in
// English: the skip link names it in German.
test('the skip link names the screen in the language chosen in Settings', {skip}, async () => {
  const {page, problems} = await openGerman(null, 'en');
  try {
    assert.equal((await skipLink(page)).name, 'Skip to Content: Overview');
    await page.evaluate(() => window.ZeltoSettings.open('General'));
    await page.selectOption('#s-lang', 'de');
    // The language is marked at once, the page translated once its tables
    // are read: a busy machine reads them late.
    await page.waitForFunction(
        () => document.documentElement.lang === 'de' &&
            document.body.hasAttribute('data-translated'));
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('#sm.on'));
    await settled(page);
    assert.equal((await skipLink(page)).name, named('Overview'));
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});
