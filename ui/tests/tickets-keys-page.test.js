// Tickets opened by the keyboard, in Debian's Chromium over the recorded
// demo crawl: the Tickets table is one Tab stop, Down and Up move from row to
// row with the page left where it is, End goes to the last row, and Enter
// opens the focused ticket in the inspector, the focus staying on its row.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {settled} = require('./support/settle');
const {pressUntil} = require('./support/keys');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');

const browser = browserForTests(test);
const {skip} = browser;

// The focused row's ticket, the selected one, and how far the content is
// scrolled.
function state(page) {
  return page.evaluate(() => {
    const a = document.activeElement;
    return {
      focused: a && a.matches('tr[data-ticket]') ? a.getAttribute('data-ticket') : null,
      selected: window.App.sel && window.App.sel.kind === 'ticket' ? window.App.sel.key : null,
      stops: document.querySelectorAll('#grid tr[data-ticket][tabindex="0"]').length,
      scrolled: [...document.querySelectorAll('main.content, main.content *')].reduce(
          (n, el) => n + el.scrollTop, 0),
    };
  });
}

const rowKeys = (page) => page.evaluate(
    () => [...document.querySelectorAll('#grid tr[data-ticket]')].map(
        (tr) => tr.getAttribute('data-ticket')));

test(
    'tickets open by the keyboard: one Tab stop, arrows between rows, Enter opens', {skip},
    async () => {
      const fx = loadFixture(DEMO);
      const {page, problems} = await browser.page(fx);
      await page.waitForFunction(() => window.App && window.App.loaded);
      await page.evaluate(async (run) => {
        await window.loadCrawl(run);
        window.ZeltoShell.go('issues', {tab: 'tickets'});
      }, fx.answers.sites[0].crawls[0].run);
      await page.waitForSelector('#grid tr[data-ticket]');
      await settled(page);
      const keys = await rowKeys(page);
      assert.ok(keys.length >= 3, `the demo has tickets: ${keys.length}`);
      await page.evaluate(() => window.K.focusPage());
      await pressUntil(page, 'Tab', '#grid tr[data-ticket]');
      let now = await state(page);
      assert.equal(now.focused, keys[0], 'Tab reaches the first ticket');
      assert.equal(now.stops, 1, 'the table is one Tab stop');
      const scrolled = now.scrolled;
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowDown');
      now = await state(page);
      assert.equal(now.focused, keys[2], 'Down moves from row to row');
      assert.equal(now.stops, 1);
      await page.keyboard.press('ArrowUp');
      assert.equal((await state(page)).focused, keys[1], 'Up moves back');
      await page.keyboard.press('Enter');
      await settled(page);
      now = await state(page);
      assert.equal(now.selected, keys[1], 'Enter opens the focused ticket');
      assert.equal(now.focused, keys[1], 'the focus stays on its row');
      assert.ok(now.scrolled <= scrolled + 200, 'the arrows do not scroll the page away');
      // The inspector shows that ticket: its check's ID among its text.
      const check = await page.evaluate(
          (k) => window.ZeltoTabs.ticketRows(window.App.data)
                     .find((t) => String(t.key) === k)
                     .check_id,
          keys[1]);
      assert.ok(await page.isVisible('#detail'), 'the inspector is open');
      assert.match(await page.textContent('#detail'), new RegExp(check));
      await page.keyboard.press('End');
      assert.equal((await state(page)).focused, keys[keys.length - 1]);
      assert.deepEqual(problems, []);
      await page.close();
    });
