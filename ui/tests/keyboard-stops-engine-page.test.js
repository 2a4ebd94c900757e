// Where the keyboard is, and whether it shows, as a keyboard user goes on
// from a choice, in Debian's Chromium over the real engine host with the
// demo crawl stored:
//   - a menu opened with the mouse and then used with the arrows rings the
//     item they reach (the kit's menus and the toolbar's Crawl menu), and
//     rings none again once opened anew with the mouse.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedHost} = require('./support/shared-crawl');
const {settled} = require('./support/settle');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

let browser;
let host;

test.before(async () => {
  if (skip) return;
  host = await sharedHost('demo');
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});

async function openPage() {
  const opened =
      await browser.page({answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, host));
  await opened.page.waitForFunction(
      () => window.App && window.App.loaded && window.App.sites.length);
  await settled(opened.page);
  return opened;
}

// The focused element's name and the ring drawn around it: 'ring' for the
// kit's (a solid line two pixels wide), 'none' for none, else the outline.
const focusRing = (page) => page.evaluate(() => {
  const a = document.activeElement;
  const s = getComputedStyle(a);
  const ring = s.outlineStyle === 'none' ? 'none' :
      s.outlineStyle === 'solid' && s.outlineWidth === '2px' ?
                                           'ring' :
                                           `${s.outlineStyle} ${s.outlineWidth}`;
  return `${a.querySelector('span') ? a.querySelector('span').textContent : a.textContent}: ${
      ring}`;
});

// The menus, each shown on its screen and opened by a click on `button`.
const MENUS = [
  {name: 'a property card\'s menu', screen: 'home', button: 'main.content .kmore'},
  {name: 'the toolbar\'s Crawl menu', screen: 'overview', button: '#b-recrawl'},
];

test('a menu opened with the mouse rings the item the arrows reach', {skip}, async () => {
  const {page, problems} = await openPage();
  // What a click waits for is drawn at once here: a failing click says so
  // long before the file's time is up.
  page.setDefaultTimeout(20000);
  await page.evaluate((run) => window.loadCrawl(run), host.runs[0]);
  const seen = {};
  for (const {name, screen, button} of MENUS) {
    await page.evaluate((s) => window.ZeltoShell.go(s), screen);
    await settled(page);
    await page.click(button);
    const opened = await focusRing(page);
    await page.keyboard.press('ArrowDown');
    const down = await focusRing(page);
    await page.keyboard.press('End');
    const end = await focusRing(page);
    await page.keyboard.press('Escape');
    // A click on the status bar's text, then on the button: the mouse again.
    await page.click('footer.status', {position: {x: 4, y: 4}});
    await page.click(button);
    const again = await focusRing(page);
    await page.keyboard.press('Escape');
    seen[name] = [opened, down, end, again].map((said) => said.replace(/^.*: /, ''));
  }
  assert.deepEqual(
      seen, Object.fromEntries(MENUS.map(({name}) => [name, ['none', 'ring', 'ring', 'none']])));
  assert.deepEqual(problems, []);
  await page.close();
});
