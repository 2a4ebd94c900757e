// The property switcher and what its foot opens, from the keyboard alone in
// Debian's Chromium over the recorded demo answers: real key presses, no
// click. The switcher, the Import sheet and New Crawl each take the focus
// when they open (their first choice), keep Tab and Shift+Tab inside, close
// on Escape and give the focus back to the switcher's button, which opened
// them; a choice changed with the keys keeps the focus where it was.
//
// With ZELTO_UI_SHOTS set, each dialog is saved there at 1,440 and 800 px.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {settled} = require('./support/settle');
const {focusOf, pressUntil, tabAround} = require('./support/keys');
const {shootSizes, KEYBOARD_SIZES} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
// Enough presses to go round each dialog at least once.
const ROUND = 30;
// Enough presses to go round the whole narrow window.
const NARROW_ROUND = 60;

const browser = browserForTests(test);
const {skip} = browser;

async function open() {
  const opened = await browser.page(loadFixture(DEMO));
  await opened.page.waitForFunction(
      () => window.App && window.App.loaded && window.App.sites.length);
  await settled(opened.page);
  return opened;
}

// Opens the switcher with Enter on its button; its search field has the focus.
async function openSwitcher(page) {
  await page.focus('#sw');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#swpop:not([hidden])');
  await page.waitForFunction(
      () => document.getElementById('swpop').contains(document.activeElement));
}

// Walks the switcher to its foot's `sel` and presses Enter on it.
async function pickFromFoot(page, sel) {
  await openSwitcher(page);
  await pressUntil(page, 'Tab', sel, '#swpop');
  await page.keyboard.press('Enter');
}

// Escape closes what `shownSel` shows, and the switcher's button has the
// focus again, whatever had it before.
async function escapeBackToSwitcher(page, shownSel, what, to = 'sw') {
  await page.keyboard.press('Escape');
  await page.waitForSelector(shownSel, {state: 'hidden'});
  await settled(page);
  const f = await focusOf(page, null);
  assert.equal(f.name, to, `${what}: after Escape the focus is on ${f.name}, not ${to}`);
}

test('the switcher holds the focus from Enter to Escape', {skip}, async () => {
  const {page, problems} = await open();
  await openSwitcher(page);
  assert.equal((await focusOf(page, '#swpop')).name, 't-q', 'the search field has the focus');
  // The Presentation Mode switch shows its track, off as on: the foot's
  // plain buttons lose their background, the switch keeps its own.
  const track = await page.$eval('#t-present', (b) => getComputedStyle(b).backgroundColor);
  assert.notEqual(track, 'rgba(0, 0, 0, 0)', 'the switch has no track to see');
  await shootSizes(page, 'kbd-switcher', KEYBOARD_SIZES.slice(0, 1));
  assert.deepEqual(await tabAround(page, '#swpop', ROUND, false), [], 'Tab left the switcher');
  assert.deepEqual(await tabAround(page, '#swpop', ROUND, true), [], 'Shift+Tab left it');
  await escapeBackToSwitcher(page, '#swpop', 'the switcher');
  assert.deepEqual(problems, []);
  await page.close();
});

test('Import a Crawl from the switcher is used and left with the keys', {skip}, async () => {
  const {page, problems} = await open();
  await pickFromFoot(page, '#b-import');
  await page.waitForSelector('#panel:not([hidden]) .isheet');
  await page.waitForFunction(
      () => document.getElementById('panel').contains(document.activeElement));
  const first = await focusOf(page, '#panel');
  assert.equal(first.name, 'i-tool', `the sheet opens on its first choice, not ${first.name}`);
  // The arrow keys change the Source Tool (Any Other Tool, the last, is
  // chosen first); the sheet drawn for the new tool leaves the focus on
  // the choice, not on a field further down.
  const before = await page.inputValue('#i-tool');
  await page.keyboard.press('ArrowUp');
  await page.waitForFunction((b) => window.ZeltoImport.state.tool !== b, before);
  await settled(page);
  assert.equal((await focusOf(page, '#panel')).name, 'i-tool', 'the focus stays on Source Tool');
  await shootSizes(page, 'kbd-import', KEYBOARD_SIZES);
  assert.deepEqual(await tabAround(page, '#panel', ROUND, false), [], 'Tab left Import');
  assert.deepEqual(await tabAround(page, '#panel', ROUND, true), [], 'Shift+Tab left Import');
  await escapeBackToSwitcher(page, '#panel', 'Import');
  assert.deepEqual(problems, []);
  await page.close();
});

test('New Crawl from the switcher gives the focus back to it on Escape', {skip}, async () => {
  const {page, problems} = await open();
  await pickFromFoot(page, '#sw-new');
  await page.waitForSelector('#wz:not([hidden]) .wzsheet');
  await page.waitForFunction(() => document.getElementById('wz').contains(document.activeElement));
  assert.deepEqual(await tabAround(page, '#wz', ROUND, false), [], 'Tab left New Crawl');
  assert.deepEqual(await tabAround(page, '#wz', ROUND, true), [], 'Shift+Tab left New Crawl');
  await escapeBackToSwitcher(page, '#wz', 'New Crawl');
  await shootSizes(page, 'kbd-new-crawl-closed', KEYBOARD_SIZES.slice(0, 1));
  assert.deepEqual(problems, []);
  await page.close();
});

test('in a narrow window the focus goes back to the menu button', {skip}, async () => {
  const {page, problems} = await open();
  await page.setViewportSize(KEYBOARD_SIZES[1][1]);
  await settled(page);
  // The sidebar is a drawer: the menu button opens it, and it closes under
  // New Crawl, so the switcher's button is out of view once New Crawl closes.
  await page.focus('#m-menu');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.body.classList.contains('side-open'));
  await openSwitcher(page);
  // The switcher fits the drawer: nothing of it cut at the drawer's edge,
  // and the drawer not scrolled sideways to show its search field.
  const fit = await page.evaluate(() => {
    const side = document.querySelector('aside.side').getBoundingClientRect();
    const pop = document.getElementById('swpop').getBoundingClientRect();
    const drawer = document.querySelector('aside.side');
    return {
      left: pop.left >= side.left,
      right: pop.right <= side.right,
      scrolled: drawer.scrollLeft,
      wider: drawer.scrollWidth > drawer.clientWidth,
    };
  });
  assert.deepEqual(fit, {left: true, right: true, scrolled: 0, wider: false});
  await shootSizes(page, 'kbd-switcher', KEYBOARD_SIZES.slice(1));
  await pressUntil(page, 'Tab', '#sw-new', '#swpop');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#wz:not([hidden]) .wzsheet');
  await page.waitForFunction(() => !document.body.classList.contains('side-open'));
  await settled(page);
  await escapeBackToSwitcher(page, '#wz', 'New Crawl at 800 px', 'm-menu');
  await shootSizes(page, 'kbd-new-crawl-closed', KEYBOARD_SIZES.slice(1));
  assert.deepEqual(problems, []);
  await page.close();
});

test('in a narrow window Tab never stops in the closed drawer', {skip}, async () => {
  const {page, problems} = await open();
  await page.setViewportSize(KEYBOARD_SIZES[1][1]);
  await settled(page);
  await page.focus('#m-menu');
  // Round the whole window both ways: no stop in the sidebar out of view.
  for (const shift of [false, true]) {
    const hidden = [];
    for (let i = 0; i < NARROW_ROUND; i++) {
      await page.keyboard.press(shift ? 'Shift+Tab' : 'Tab');
      const f = await focusOf(page, 'aside.side');
      if (f.inside) hidden.push(f.name);
    }
    assert.deepEqual(hidden, [], `${shift ? 'Shift+Tab' : 'Tab'} stopped in the closed drawer`);
  }
  // Opened with the menu button, the drawer is reached again.
  await page.focus('#m-menu');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.body.classList.contains('side-open'));
  await pressUntil(page, 'Tab', 'aside.side #sw');
  assert.deepEqual(problems, []);
  await page.close();
});

// The search field leads to what it found without a Tab: Down goes to the
// first row, Up and Down move between the rows, Up from the first goes back
// to the field, and Enter in the field opens the first property found.
test('the switcher search opens what it found with Down and Enter', {skip}, async () => {
  const {page, problems} = await open();
  const host = await page.evaluate(() => window.App.sites[0].host);
  await openSwitcher(page);
  await page.keyboard.type(host.slice(0, 6));
  const rowAt = () => page.evaluate(
      () => [...document.querySelectorAll('#tree .tbody .trow .tname')].indexOf(
          document.activeElement));
  await page.keyboard.press('ArrowDown');
  assert.equal(
      await rowAt(), 0,
      `Down left the focus on ${(await focusOf(page, null)).name}, not the first row`);
  const names = await page.$$eval('#tree .tbody .trow .tname', (bs) => bs.length);
  if (names > 1) {
    await page.keyboard.press('ArrowDown');
    assert.equal(await rowAt(), 1, 'Down on a row goes to the next row');
    await page.keyboard.press('ArrowUp');
  }
  await page.keyboard.press('ArrowUp');
  assert.equal(
      (await focusOf(page, '#swpop')).name, 't-q', 'Up from the first row goes back to the field');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#swpop', {state: 'hidden'});
  await page.waitForFunction(
      (h) => (window.App.sites.find((s) => s.host === h).crawls ||
              []).some((c) => c.run === window.App.run) ||
          window.App.section === 'property',
      host);
  assert.deepEqual(problems, []);
  await page.close();
});

// In a narrow window the switcher lives in the closed drawer: Ctrl+K opens
// the drawer and its search field takes the keyboard.
test('in a narrow window Ctrl+K opens the drawer on the switcher', {skip}, async () => {
  const {page, problems} = await open();
  await page.setViewportSize(KEYBOARD_SIZES[1][1]);
  await settled(page);
  await page.focus('#m-menu');
  await page.keyboard.press('Control+k');
  await page.waitForFunction(() => document.body.classList.contains('side-open'));
  await page.waitForSelector('#swpop:not([hidden])');
  assert.equal((await focusOf(page, '#swpop')).name, 't-q', 'the search field has the keyboard');
  assert.deepEqual(problems, []);
  await page.close();
});
