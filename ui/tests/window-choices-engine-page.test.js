// The window's choices as a new user makes them, in Debian's Chromium over
// the real engine host, with the demo crawl stored (support/choices-window.js);
// the choices made while a crawl of the demo site runs are
// window-choices-live-engine-page:
//   - a section chosen in the sidebar (a click, Enter), in the drawer of a
//     narrow window, or by Ctrl+[ gives its screen's heading the keyboard,
//     never the page's body, with or without a crawl running;
//   - Property › Tickets' Open Tickets opens All Flags' Tickets;
//   - the Tickets rows and the ticket pane name a page group readably.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {settled} = require('./support/settle');
const {NARROW, choicesWindow, focusAt, startSlow} = require('./support/choices-window');

const {site, openPage, openDemo} = choicesWindow(test, 'choices');

// Chooses a section as a person does: a click, or Enter on its sidebar
// item; in a narrow window through the drawer.
async function choose(page, how, section) {
  const item = `#nav [data-section="${section}"]`;
  if (how === 'drawer') {
    await page.click('#m-menu');
    await page.waitForFunction(() => document.body.classList.contains('side-open'));
  }
  if (how === 'enter') {
    await page.focus(item);
    await page.keyboard.press('Enter');
  } else {
    await page.click(item);
  }
  await settled(page);
}

// [how, the section chosen, the window's size, a crawl running].
const CHOICES = [
  ['click', 'urls', null, false],
  ['enter', 'issues', null, false],
  ['click', 'home', null, false],
  ['drawer', 'overview', NARROW, false],
  ['click', 'history', null, true],
  ['enter', 'structured', null, true],
  ['drawer', 'home', NARROW, true],
];

test(
    'a section chosen gives its screen the keyboard, not the page\'s body', {skip: site.skip},
    async () => {
      for (const [how, section, size, live] of CHOICES) {
        const {page, problems, shell} = await openPage(size);
        await openDemo(page);
        if (live) await startSlow(page, `http://127.0.0.1:${site.port()}/`);
        await choose(page, how, section);
        const at = await focusAt(page);
        assert.match(at, /^content: /, `${how} on ${section}${live ? ' while a crawl runs' : ''}`);
        // The next Tab goes on in the screen, not from the sidebar's top.
        await page.keyboard.press('Tab');
        assert.doesNotMatch(
            await focusAt(page), /^(sidebar|body)/, `Tab after ${how} on ${section}`);
        assert.deepEqual(problems, []);
        await page.close();
        await shell.stopAllEnded();
      }
    });

test('Ctrl+[ gives the screen gone back to the keyboard', {skip: site.skip}, async () => {
  const {page, problems} = await openPage();
  await openDemo(page);
  await choose(page, 'click', 'urls');
  await choose(page, 'click', 'issues');
  await page.keyboard.press('Control+BracketLeft');
  await settled(page);
  assert.equal(await page.evaluate(() => window.App.section), 'urls');
  assert.match(await focusAt(page), /^content: /);
  assert.deepEqual(problems, []);
  await page.close();
});

test('Property › Tickets\' Open Tickets opens the Tickets list', {skip: site.skip}, async () => {
  const {page, problems} = await openPage();
  await openDemo(page);
  await page.evaluate(() => window.ZeltoShell.go('property'));
  await page.waitForSelector('#pp-tix');
  await page.click('#pp-tix');
  await settled(page);
  assert.deepEqual(
      await page.evaluate(() => [window.App.section, window.App.tab]), ['issues', 'tickets']);
  assert.equal((await page.textContent('#vt')).trim(), 'Tickets');
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'the Tickets rows and the ticket pane name page groups readably', {skip: site.skip},
    async () => {
      const {page, problems} = await openPage();
      await openDemo(page);
      await page.evaluate(() => window.ZeltoShell.go('issues', {tab: 'tickets'}));
      await page.waitForSelector('#grid tbody tr');
      const keyed = /\bt-[0-9a-f]{6,}\b/;
      const rows = await page.$$eval('#grid tbody tr', (trs) => trs.map((tr) => tr.textContent));
      for (const row of rows) assert.doesNotMatch(row, keyed, row);
      await page.click('#grid tbody tr td:nth-child(2)');
      await page.waitForSelector('#detail:not([hidden])');
      await settled(page);
      const title = await page.textContent('#detail');
      assert.doesNotMatch(title.slice(0, 400), keyed);
      assert.deepEqual(problems, []);
      await page.close();
    });
