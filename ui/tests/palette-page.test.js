// The command palette of the Ask box in Debian's Chromium over the recorded
// demo crawl (support/palette-kit.js): the shortcut opens it, words filter
// it with sheets before checks, the keyboard moves and chooses, a long
// question is left to the box, Escape closes then leaves, recent choices
// come back on an empty box, a failing action is ignored, and axe finds no
// critical or serious violation in the open list. What Export, a site, a
// layout and the technical tabs open is palette-actions-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {shown, paletteKit} = require('./support/palette-kit');

const {skip, ready} = paletteKit(test);

test('the shortcut opens the list; words filter it, sheets before checks', {skip}, async () => {
  const {page, problems} = await ready();
  assert.equal(await page.textContent('#ask-kbd'), 'Ctrl /');
  await page.keyboard.press('Control+/');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'ask');
  let list = await shown(page);
  assert.equal(list.open, true);
  // The question box is there: the hint offers asking too.
  assert.equal(
      list.head, 'Type a check, a page, a view or a site, or ask the crawl in plain words');
  assert.deepEqual(list.items, []);

  await page.keyboard.type('set');
  list = await shown(page);
  assert.deepEqual(list.items[0], ['Open', 'Settings']);
  assert.equal(list.on, 0);
  // A short word picks an item: the foot offers asking the crawl instead.
  assert.match(list.foot, /^Enter with nothing picked asks the crawl: "set"$/);
  // Every check shown comes after every other kind, pages last.
  const kinds = list.items.map((i) => i[0]);
  const firstCheck = kinds.indexOf('Check');
  if (firstCheck >= 0)
    assert.ok(kinds.slice(firstCheck).every((k) => k === 'Check' || k === 'Page'), kinds.join());
  assert.ok(kinds.filter((k) => k !== 'Page').length <= 8);
  assert.ok(kinds.filter((k) => k === 'Page').length <= 3);

  // Every word must match somewhere in the kind, text or second text.
  await page.fill('#ask', 'technical split');
  assert.deepEqual((await shown(page)).items, [['Layout', 'Technical, Split layout']]);
  await page.fill('#ask', 'nothing matches zzqq');
  assert.deepEqual((await shown(page)).items, []);

  await page.fill('#ask', 'set');
  await page.keyboard.press('Enter');
  assert.equal(
      await page.evaluate(() => document.getElementById('sm').classList.contains('on')), true);
  assert.deepEqual(
      await page.evaluate(() => ({
                            value: document.getElementById('ask').value,
                            focused: document.activeElement.id === 'ask',
                            open: !document.getElementById('palette').hidden,
                            recent: localStorage.getItem('zelto-palette-recent'),
                          })),
      {value: '', focused: false, open: false, recent: '["open:settings"]'});
  assert.deepEqual(problems, []);
  await page.close();
});

test('arrows move the highlight with wrap-around and Enter runs it', {skip}, async () => {
  const {page, problems} = await ready();
  const check = await page.evaluate(() => window.App.issues.find((c) => c.count > 0));
  await page.focus('#ask');
  await page.keyboard.type(check.check_id);
  let list = await shown(page);
  const at = list.items.findIndex((i) => i[0] === 'Check' && i[2] === check.check_id);
  assert.ok(at >= 0, JSON.stringify(list.items));
  await page.keyboard.press('ArrowUp');
  assert.equal((await shown(page)).on, list.items.length - 1);
  await page.keyboard.press('ArrowDown');
  assert.equal((await shown(page)).on, 0);
  for (let n = 0; n < at; n++) await page.keyboard.press('ArrowDown');
  list = await shown(page);
  assert.equal(list.on, at);
  assert.equal(await page.getAttribute('#ask', 'aria-activedescendant'), `pal-${at}`);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.App.section === 'issues');
  assert.deepEqual(
      await page.evaluate(() => window.App.sel && [window.App.sel.kind, window.App.sel.key]),
      ['check', check.check_id]);

  // A page: its path and status code; choosing it filters All URLs by it.
  const url =
      await page.evaluate(() => window.App.data.pages.find((p) => /\/shop\//.test(p.url)).url);
  const slice = new URL(url).pathname.toLowerCase();
  await page.focus('#ask');
  await page.keyboard.type(slice);
  list = await shown(page);
  const pages = list.items.filter((i) => i[0] === 'Page');
  assert.ok(pages.length >= 1 && pages.length <= 3, JSON.stringify(list.items));
  const pick = list.items.findIndex((i) => i[0] === 'Page' && i[1] === new URL(url).pathname);
  assert.ok(pick >= 0, JSON.stringify(list.items));
  await page.click(`#pal-${pick}`);
  await page.waitForFunction(() => window.App.section === 'urls');
  assert.equal(await page.inputValue('#q'), url);
  assert.equal(await page.evaluate(() => window.App.q), url);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a long question, Escape and a failing action leave the page as it was', {skip}, async () => {
  const {page, problems} = await ready();
  await page.focus('#ask');
  // Five words: Enter is the box's own, even with an item highlighted.
  await page.keyboard.type('open settings general open settings');
  const list = await shown(page);
  assert.deepEqual(list.items[0], ['Open', 'Settings, General']);
  assert.equal(list.on, 0);
  await page.keyboard.press('Enter');
  assert.deepEqual(
      await page.evaluate(() => ({
                            settings: document.getElementById('sm').classList.contains('on'),
                            open: !document.getElementById('palette').hidden,
                            value: document.getElementById('ask').value,
                            recent: localStorage.getItem('zelto-palette-recent'),
                          })),
      {settings: false, open: false, value: 'open settings general open settings', recent: null});
  // Down opens the list again.
  await page.keyboard.press('ArrowDown');
  assert.equal((await shown(page)).open, true);

  // Escape closes the list, then leaves the box.
  await page.fill('#ask', 'all');
  assert.equal((await shown(page)).open, true);
  await page.keyboard.press('Escape');
  assert.equal((await shown(page)).open, false);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'ask');
  await page.keyboard.press('Escape');
  assert.notEqual(await page.evaluate(() => document.activeElement.id), 'ask');

  // The design sheet's script gone: choosing it is ignored and the list closes.
  await page.evaluate(() => delete window.ZeltoDesign);
  await page.fill('#ask', 'design');
  assert.deepEqual((await shown(page)).items[0], ['Open', 'Design and colors']);
  await page.keyboard.press('Enter');
  assert.equal((await shown(page)).open, false);
  assert.equal(
      await page.evaluate(() => localStorage.getItem('zelto-palette-recent')), '["open:design"]');
  assert.deepEqual(problems, []);
  await page.close();
});

test('an empty box lists the recent choices that still exist', {skip}, async () => {
  const stored = [
    'view:issues', 'check:NO-SUCH-CHECK', 'open:design', 'site:nowhere.example', 'view:home',
    'open:settings', 'help:shortcuts'
  ];
  const {page, problems} = await ready({'zelto-palette-recent': JSON.stringify(stored)});
  await page.focus('#ask');
  let list = await shown(page);
  assert.equal(list.head, 'Recent');
  assert.deepEqual(list.items.map((i) => i.slice(0, 2)), [
    ['View', 'All Flags'],
    ['Open', 'Design and colors'],
    ['View', 'Home'],
    ['Open', 'Settings'],
    ['Help', 'Keyboard Shortcuts…'],
  ]);
  // Choosing one moves it first, with no duplicate, at most six kept.
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#dm.on');
  const recent =
      await page.evaluate(() => JSON.parse(localStorage.getItem('zelto-palette-recent')));
  assert.deepEqual(
      recent, ['open:design', ...stored.filter((x) => x !== 'open:design')].slice(0, 6));
  await page.keyboard.press('Escape');

  // A recent page comes back while its crawl is open.
  const url = await page.evaluate(() => window.App.data.pages[1].url);
  await page.evaluate(
      (u) => localStorage.setItem('zelto-palette-recent', JSON.stringify([`page:${u}`])), url);
  await page.evaluate(() => window.ZeltoPalette.open());
  list = await shown(page);
  assert.deepEqual(list.items.map((i) => i[0]), ['Page']);
  assert.deepEqual(problems, []);
  await page.close();
});

test('the open list has no critical or serious accessibility violation', {skip}, async () => {
  const {page, problems} = await ready();
  await page.focus('#ask');
  await page.keyboard.type('s');
  assert.ok((await shown(page)).items.length > 3);
  const {default: AxeBuilder} = require('@axe-core/playwright');
  const result = await new AxeBuilder({page}).include('.askbar').analyze();
  const serious = result.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious')
                      .map((v) => `${v.id}: ${v.nodes.map((x) => x.target.join(' ')).join(', ')}`);
  assert.deepEqual(serious, []);
  assert.deepEqual(problems, []);
  await page.close();
});
