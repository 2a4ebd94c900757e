// What the command palette of the Ask box opens, in Debian's Chromium over
// the recorded demo crawl (support/palette-kit.js): Export listed once,
// from the Crawl menu, opening the export sheet; a site its newest crawl;
// a layout kept and opening the flags; and the technical tabs of All Flags
// on their own tab. The list itself, its keys and recent choices are
// palette-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {loadFixture} = require('./support/fixtures');
const {shoot} = require('./support/shots');
const {DEMO, shown, paletteKit} = require('./support/palette-kit');

const {browser, skip, ready} = paletteKit(test);

test('Export is listed once, from the Crawl menu, and opens the export sheet', {skip}, async () => {
  const {page, problems} = await ready();
  await page.focus('#ask');
  await page.keyboard.type('export');
  const list = await shown(page);
  const exports = list.items.filter((i) => /^Export\b/.test(i[1]));
  assert.deepEqual(
      exports,
      [['Crawl', 'Export…', 'The PDF report, the workbook, the pages as Markdown and more']]);
  await shoot(page, 'palette-export');
  // The shots' width changes close the list: it opens again as it was.
  await page.fill('#ask', 'export');
  await page.click(`#pal-${list.items.findIndex((i) => i[1] === 'Export…')}`);
  await page.waitForSelector('.xsheet[aria-label="Export"]');
  assert.deepEqual(problems, []);
  await page.close();
});

test('a site opens its newest crawl; a layout is kept and opens the flags', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const {page, problems} = await browser.page(fx);
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  await page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoPalette);
  assert.equal(await page.evaluate(() => window.App.run), null);
  const site = fx.answers.sites[0];
  // No crawl open: the toolbar is in global scope and the box is hidden.
  assert.equal(await page.isHidden('#ask'), true);
  await page.evaluate(async (run) => {
    window.ZeltoShell.go('urls');
    await window.loadCrawl(run);
    // Its data shown, the crawl marked closed: choosing the site opens it.
    window.App.run = null;
    window.ZeltoShell.go('overview');
  }, site.crawls[0].run);
  await page.focus('#ask');
  await page.fill('#ask', site.host);
  let list = await shown(page);
  const at = list.items.findIndex((i) => i[0] === 'Site' && i[1] === site.host);
  assert.ok(at >= 0, JSON.stringify(list.items));
  assert.ok(list.items[at][2].length > 0);
  for (let n = 0; n < at; n++) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await page.waitForFunction(
      (run) => window.App.run === run && window.App.data, site.crawls[0].run);
  assert.equal(await page.inputValue('#crawl'), site.crawls[0].run);

  await page.focus('#ask');
  await page.keyboard.type('split layout');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.App.section === 'issues');
  assert.equal(await page.evaluate(() => localStorage.getItem('zelto-tech-layout')), 'split');
  assert.deepEqual(problems, []);
  await page.close();
});

// [what is typed, All Flags' tab it opens].
const FLAG_TABS = [
  ['Checks', 'issues'],
  ['Tickets', 'tickets'],
  ['Alerts', 'alerts'],
];

test('the technical tabs of All Flags open on their own tab', {skip}, async () => {
  const {page, problems} = await ready();
  for (const [typed, tab] of FLAG_TABS) {
    await page.evaluate(() => window.ZeltoShell.go('overview'));
    await page.focus('#ask');
    await page.fill('#ask', typed);
    const list = await shown(page);
    const at = list.items.findIndex((i) => i[0] === 'Technical' && i[1] === typed);
    assert.ok(at >= 0, JSON.stringify(list.items));
    for (let n = 0; n < at; n++) await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await page.waitForFunction(
        (want) => window.App.section === 'issues' && window.App.tab === want, tab);
  }
  assert.deepEqual(problems, []);
  await page.close();
});
