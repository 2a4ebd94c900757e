// The sidebar's size in Debian's Chromium over the recorded demo answers
// (support/resize-kit.js): its edge dragged by the pointer and moved by the
// keys stops at its limits, follows the text size, is kept after a reload
// and resets on a double click, and stored sizes are read back clamped.
// Panes drawn later, the crawls list and the narrow layouts are
// resize-panes-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {drag, resizeKit} = require('./support/resize-kit');

const {skip, ready} = resizeKit(test);

const sideWidth = (page) =>
    page.evaluate(() => ({
                    width: document.querySelector('aside.side').offsetWidth,
                    variable: document.documentElement.style.getPropertyValue('--side-w'),
                    stored: localStorage.getItem('zelto-size---side-w'),
                  }));

test('the sidebar edge follows the pointer within its limits and is kept', {skip}, async () => {
  const {page, problems} = await ready();
  assert.deepEqual(await sideWidth(page), {width: 264, variable: '', stored: null});
  assert.equal(
      await page.getAttribute('aside.side > .rsz', 'title'),
      'Drag to resize, double-click to reset');
  await drag(page, 'aside.side > .rsz.side-h', 40, 0);
  assert.deepEqual(await sideWidth(page), {width: 304, variable: '304px', stored: '304'});
  // To 120 pixels stops at 200; to 1000 stops at 440.
  await drag(page, 'aside.side > .rsz.side-h', 120 - 304, 0);
  assert.deepEqual(await sideWidth(page), {width: 200, variable: '200px', stored: '200'});
  await drag(page, 'aside.side > .rsz.side-h', 1000 - 200, 0);
  assert.deepEqual(await sideWidth(page), {width: 440, variable: '440px', stored: '440'});

  await page.reload();
  await page.waitForSelector('aside.side > .rsz.side-h');
  assert.deepEqual(await sideWidth(page), {width: 440, variable: '440px', stored: '440'});

  await page.dblclick('aside.side > .rsz.side-h');
  assert.deepEqual(await sideWidth(page), {width: 264, variable: '264px', stored: '264'});
  assert.deepEqual(problems, []);
  await page.close();
});

test('at a text size of 150% the pointer travel is divided by the zoom', {skip}, async () => {
  const {page, problems} = await ready({'zelto-zoom': '1.5'});
  assert.equal(await page.textContent('#ts-val'), 'Text 150%');
  await drag(page, 'aside.side > .rsz.side-h', 150, 0);
  assert.equal((await sideWidth(page)).stored, String(264 + 100));
  assert.deepEqual(problems, []);
  await page.close();
});

test('a focused handle moves with the keys within the limits', {skip}, async () => {
  const {page, problems} = await ready();
  const handle = 'aside.side > .rsz.side-h';
  await page.focus(handle);
  const cases = [
    ['ArrowRight', 274],
    ['Shift+ArrowRight', 324],
    ['ArrowLeft', 314],
    ['ArrowUp', 314],
    ['End', 440],
    ['ArrowRight', 440],
    ['Home', 200],
    ['Shift+ArrowLeft', 200],
  ];
  for (const [key, want] of cases) {
    await page.keyboard.press(key);
    assert.equal((await sideWidth(page)).stored, String(want), key);
    assert.equal(await page.getAttribute(handle, 'aria-valuenow'), String(want), key);
  }
  assert.deepEqual(await page.evaluate((h) => {
    const el = document.querySelector(h);
    return [
      el.getAttribute('role'), el.getAttribute('aria-valuemin'), el.getAttribute('aria-valuemax'),
      el.getAttribute('aria-orientation')
    ];
  }, handle), ['separator', '200', '440', 'vertical']);

  // The detail pane's edge is on its left: Left widens it.
  await page.evaluate(() => document.documentElement.style.setProperty('--detail-w', '460px'));
  await page.evaluate(() => {
    document.getElementById('detail').hidden = false;
    document.querySelector('.work').hidden = false;
    document.querySelector('.work').classList.remove('nosel');
  });
  await page.focus('#detail > .rsz.detail-h');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await page.evaluate(() => localStorage.getItem('zelto-size---detail-w')), '470');
  assert.deepEqual(problems, []);
  await page.close();
});

test('stored sizes are read back clamped; junk and 0 are ignored', {skip}, async () => {
  const {page, problems} = await ready({
    'zelto-size---side-w': '9999',
    'zelto-size---tlist-w': 'wide',
    'zelto-size---snav-w': '0',
    'zelto-size---kpane-w': '250.6',
  });
  assert.deepEqual(
      await page.evaluate(
          () => ['--side-w', '--tlist-w', '--snav-w', '--kpane-w'].map(
              (n) => document.documentElement.style.getPropertyValue(n))),
      ['440px', '', '', '251px']);
  assert.deepEqual(problems, []);
  await page.close();
});
