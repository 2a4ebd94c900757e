// Finished crawls as a person at the keyboard meets them, in Debian's
// Chromium over the real engine host and a loopback site crawled as two
// properties (127.0.0.1 and localhost):
//   - All Flags' rows open a check's page by Enter as by a click, and the
//     arrows move between them (before, only a click opened one);
//   - Property's "Open Tickets" and a property chosen in the switcher give
//     the keyboard to the screen shown, its heading or content (before,
//     the page's body and the switcher's button);
//   - a crawl of the other property ending while Home is shown leaves the
//     keyboard on the table's link it was on (before, the content area);
//   - at 960 px Tab from the drawer's "Menu" walks the drawer's items and
//     comes back round to "Menu", never the dimmed screen behind it, and a
//     property chosen in the drawer's switcher closes the drawer (before,
//     it stayed open).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {WAIT_MS} = require('./support/browser');
const {focused} = require('./support/keys');
const {crawlFromQueue, crawlToEnd, loopbackWindow, html} = require('./support/loopback-window');
const {shootSizes, AT_960} = require('./support/shots');
const {settled} = require('./support/settle');

const PAGES = 6;
// While set, the pages after the first answer slowly: a crawl that runs
// until the test lets it end.
let slow = false;
const SLOW_MS = 600;

function route(req, res) {
  const [url] = req.url.split('?');
  const at = /^\/p\/(\d+)\/$/.exec(url);
  const n = url === '/' ? 0 : at ? Number(at[1]) : -1;
  setTimeout(() => {
    if (n < 0) {
      res.writeHead(404, {'Content-Type': 'text/html'});
      res.end(html('Not found', ''));
      return;
    }
    const links = n >= PAGES ? '' : `<a href="/p/${n + 1}/">Next</a> <a href="/p/${n}//x/">X</a>`;
    res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
    res.end(html(`Page ${n}`, links));
  }, slow && n > 0 ? SLOW_MS : 5);
}

const site = loopbackWindow(test, 'screen-keys', route);
const OTHER = () => site.url().replace('127.0.0.1', 'localhost');

let opened = null;
// The run of each property: {own, other}.
const runs = {};

async function openWindow() {
  if (opened) return opened;
  opened = await site.open();
  runs.own = await crawlToEnd(opened.page, site.url());
  runs.other = await crawlToEnd(opened.page, OTHER());
  return opened;
}

// What holds the keyboard over the screen (kit/focus-hold.js).
const OPEN = '.modal.on:not([hidden]), #wz:not([hidden]), #swpop:not([hidden]), ' +
    '#panel:not([hidden]), .kdlg, dialog[open]';

const hostOf = (page, run) => page.evaluate((r) => window.crawlMeta(r).host, run);

test('All Flags\' rows open a check by Enter', {skip: site.skip, timeout: 290000}, async () => {
  const {page, problems} = await openWindow();
  // The ended crawl's Overview may still be opening on a loaded machine:
  // All Flags is chosen again until it stays the screen shown.
  const choose = () => page.waitForFunction(() => {
    if (window.App.section !== 'issues') window.ZeltoShell.go('issues');
    return window.App.section === 'issues';
  }, null, {polling: 250, timeout: WAIT_MS});
  for (let i = 0; i < 3; i++) {
    await choose();
    await settled(page);
  }
  assert.equal(await page.evaluate(() => window.App.section), 'issues');
  const rows = '#grid [data-ktable="issues:checks"] tbody tr[data-check]';
  await page.waitForSelector(`${rows}[tabindex="0"]`, {state: 'attached'});
  const [first, second] =
      await page.$$eval(rows, (trs) => trs.slice(0, 2).map((tr) => tr.dataset.check));
  assert.ok(first && second, 'All Flags lists two checks');
  await page.focus(`${rows}[tabindex="0"]`);
  await page.keyboard.press('ArrowDown');
  assert.equal(
      await page.evaluate(() => document.activeElement.dataset.check), second,
      'Down moved to the next check');
  await page.keyboard.press('Enter');
  await page.waitForSelector(`#grid .cpage[data-open-check="${second}"]`);
  assert.equal(await page.evaluate(() => window.App.issue), second);
  assert.deepEqual(problems, []);
});

test(
    'Open Tickets and a property chosen give the keyboard to the screen shown',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await openWindow();
      await page.evaluate(() => window.ZeltoShell.go('property'));
      await page.waitForSelector('#pp-tix');
      await page.focus('#pp-tix');
      await page.keyboard.press('Enter');
      await page.waitForFunction(
          () => window.App.section === 'issues' && window.App.tab === 'tickets');
      await page.waitForSelector('#grid [data-ktable="issues:tickets"]');
      assert.match(await focused(page), /^the (heading|content)$/);
      await shootSizes(page, 'screen-keys-tickets', AT_960);
      // The other property, chosen in the switcher by its name and Enter.
      await page.click('#sw');
      await page.waitForSelector('#swpop:not([hidden]) #t-q');
      await page.fill('#t-q', 'localhost');
      await page.keyboard.press('Enter');
      await page.waitForFunction((r) => window.App.run === r, runs.other);
      await page.waitForFunction(() => document.getElementById('swpop').hidden);
      assert.match(await focused(page), /^the (heading|content)$/);
      assert.deepEqual(problems, []);
    });

test(
    'a crawl of another property ending leaves the keyboard on Home\'s link',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await openWindow();
      slow = true;
      await crawlFromQueue(page, site.url(), 50);
      const other = await hostOf(page, runs.other);
      await page.evaluate((h) => window.ZeltoSites.openProperty(h), other);
      await page.waitForFunction(() => window.App.browse && window.App.section === 'property');
      await page.evaluate(() => {
        window.K.set('zelto-home-view', 'list');
        window.ZeltoShell.go('home');
      });
      const link = '#studio table tbody button, #studio table tbody a[href]';
      await page.waitForSelector(link);
      await page.focus(link);
      const was = await focused(page);
      assert.doesNotMatch(was, /^the /);
      await page.evaluate(() => {
        document.querySelector('#studio table').dataset.seen = '1';
      });
      slow = false;
      await page.waitForFunction(() => !window.App.lives.length, null, {timeout: WAIT_MS});
      // The end draws Home again once the properties are read, and Home
      // draws itself again once the schedules it asks for then are in: the
      // keyboard is where it is once both are done.
      await page.waitForFunction(
          () => document.querySelector('#studio table') &&
              !document.querySelector('#studio table').dataset.seen,
          null, {timeout: WAIT_MS});
      await settled(page);
      assert.equal(await focused(page), was);
      assert.deepEqual(problems, []);
    });

test(
    'at 960 px the drawer holds Tab, and a property chosen in it closes it',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await openWindow();
      await page.setViewportSize({width: 960, height: 900});
      // What the last test's crawl opened as it ended (a dialog, the
      // switcher, the detail panel) holds Tab itself: the drawer is walked
      // once it has gone.
      await page.waitForFunction((open) => !document.querySelector(open), OPEN, {timeout: WAIT_MS});
      await settled(page);
      await page.focus('#m-menu');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.body.classList.contains('side-open'));
      await shootSizes(page, 'screen-keys-drawer', [AT_960[1]]);
      // Round the drawer: every stop in it, then "Menu" again.
      const stops = [];
      for (let i = 0; i < 200; i++) {
        await page.keyboard.press('Tab');
        const where = await page.evaluate(() => {
          const a = document.activeElement;
          return a.id === 'm-menu' ? 'menu' : a.closest('aside.side') ? 'drawer' : 'behind';
        });
        stops.push(where);
        if (where !== 'drawer') break;
      }
      assert.ok(stops.length > 3, JSON.stringify(stops));
      // Said with what held Tab instead, should the walk leave the drawer.
      const holder = await page.evaluate(
          (open) =>
              (document.querySelector(open) || document.activeElement).outerHTML.slice(0, 200),
          OPEN);
      assert.equal(stops[stops.length - 1], 'menu', `${JSON.stringify(stops)} ${holder}`);
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
      assert.ok(await page.evaluate(() => !!document.activeElement.closest('aside.side')));
      // A property chosen in the drawer's switcher.
      await page.click('#sw');
      await page.waitForSelector('#swpop:not([hidden]) #t-q');
      await page.fill('#t-q', '127.0.0.1');
      await page.keyboard.press('Enter');
      const own = await hostOf(page, runs.own);
      await page.waitForFunction((h) => window.crawlMeta(window.App.run).host === h, own);
      await page.waitForFunction(() => !document.body.classList.contains('side-open'));
      assert.match(await focused(page), /^the (heading|content)$/);
      await page.setViewportSize({width: 1440, height: 920});
      assert.deepEqual(problems, []);
    });
