// Where the keyboard is, and whether it shows, as a keyboard user goes on
// from a choice, in Debian's Chromium over the real engine host with the
// demo crawl stored:
//   - a menu opened with the mouse and then used with the arrows rings the
//     item they reach (the kit's menus and the toolbar's Crawl menu), and
//     rings none again once opened anew with the mouse;
//   - a profile saved in New Crawl's Scope and Limits leaves the keyboard
//     on the profile row, on the profile saved, not on the step's first
//     field.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {openBrowser, CHROMIUM} = require('./support/browser');
const path = require('node:path');
const {answerWith, serveFolder, missing} = require('./support/engine-host');
const {ROOT} = require('./support/engine-run');
const {sharedHost} = require('./support/shared-crawl');
const {settled} = require('./support/settle');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

let browser;
let host;
let served;

test.before(async () => {
  if (skip) return;
  host = await sharedHost('demo');
  served = await serveFolder(path.join(ROOT, 'demo', 'site'), host.dir, 'keys-port');
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (served) served.child.kill('SIGTERM');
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

// New Crawl of the served demo site, on its Scope and Limits step.
async function toScope(page) {
  await page.evaluate(() => window.ZeltoWizard.open());
  await page.click('#wz-main');
  await page.fill('#wz-host', `http://127.0.0.1:${served.port}/`);
  await page.waitForFunction(() => {
    const st = document.getElementById('wz-stage');
    return st && /Pre-Crawl Analysis/.test(st.textContent) &&
        !document.getElementById('wz-main').disabled;
  });
  await page.click('#wz-main');
  await page.waitForSelector('#wz-prof');
  await settled(page);
}

// How a profile's name is saved: Enter in its field, or Tab to Save and
// Enter there.
const SAVES = [
  ['Enter in the name field', []],
  ['Enter on Save', ['Tab']],
];

test('a profile saved leaves the keyboard on the profile row', {skip}, async () => {
  const {page, problems} = await openPage();
  page.setDefaultTimeout(60000);
  const seen = {};
  for (const [how, keys] of SAVES) {
    await toScope(page);
    await page.focus('#wz-prof');
    await page.selectOption('#wz-prof', '+');
    await page.waitForSelector('#wz-pname');
    await page.focus('#wz-pname');
    await page.keyboard.type(`Shop ${keys.length}`);
    for (const key of keys) await page.keyboard.press(key);
    // Where the Enter's own key presses land: one on the profile choice
    // opens its list in the window's web view.
    await page.evaluate(() => {
      window.__pressedOn = [];
      document.addEventListener(
          'keypress', (e) => window.__pressedOn.push(e.target.id || e.target.tagName), true);
    });
    await page.keyboard.press('Enter');
    await settled(page);
    seen[how] = await page.evaluate(() => {
      const a = document.activeElement;
      const on = `${a.id || a.tagName}: ${a.id === 'wz-prof' ? a.value : a.textContent.trim()}`;
      return window.__pressedOn.includes('wz-prof') ? `${on}, its list opened` : on;
    });
    await page.evaluate(() => window.ZeltoWizard.close && window.ZeltoWizard.close());
  }
  assert.deepEqual(
      seen,
      Object.fromEntries(SAVES.map(([how, keys]) => [how, `wz-prof: p:Shop ${keys.length}`])));
  assert.deepEqual(problems, []);
  await page.close();
});
