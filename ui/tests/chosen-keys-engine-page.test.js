// The keyboard after a property is chosen, and in the narrow window's
// drawer, in Debian's Chromium over the real engine host and a loopback
// site crawled as two properties (127.0.0.1 and localhost):
//   - a property chosen in the switcher by Enter, and one chosen in the
//     960 px drawer, leave the keyboard on its screen's heading once the
//     screen has loaded (before, the heading lost it to the page a moment
//     later);
//   - Enter in the switcher's search opens the crawl running now when it
//     is the only match (before, nothing happened);
//   - a property's Schedule panel closes when another property is chosen
//     (before, it stayed over the other property's screen);
//   - the drawer opened by a click: Tab between its stops is the
//     browser's own, so each stop shows its ring, and only the turns
//     round it are moved by the page; Escape gives the keyboard to Menu
//     (before, every Tab was moved by the page and Escape left the
//     keyboard on the page itself);
//   - at 960 px with the drawer closed, Tab walks the screen, never back
//     to Menu at every press;
//   - the Language select in German, by a typed letter: "e" applies
//     English once and stays on it (before, the one press was read twice
//     and landed on Español).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {WAIT_MS} = require('./support/browser');
const {focused, ringOf} = require('./support/keys');
const {crawlFromQueue, crawlToEnd, endedOnOverview, loopbackWindow, html} =
    require('./support/loopback-window');
const {settled} = require('./support/settle');

const PAGES = 6;
let slow = false;
const SLOW_MS = 600;
const NARROW = {
  width: 960,
  height: 900
};
const WIDE = {
  width: 1440,
  height: 920
};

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
    const links = n >= PAGES ? '' : `<a href="/p/${n + 1}/">Next</a>`;
    res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
    res.end(html(`Page ${n}`, links));
  }, slow && n > 0 ? SLOW_MS : 5);
}

const site = loopbackWindow(test, 'chosen-keys', route);
const OTHER = () => site.url().replace('127.0.0.1', 'localhost');
const OPEN = '.modal.on:not([hidden]), #wz:not([hidden]), #swpop:not([hidden]), ' +
    '#panel:not([hidden]), .kdlg, dialog[open]';

let opened = null;
const runs = {};

async function openWindow() {
  if (!opened) opened = await site.open();
  if (!runs.own) runs.own = await crawlToEnd(opened.page, site.url());
  if (!runs.other) runs.other = await crawlToEnd(opened.page, OTHER());
  return opened;
}

const hostOf = (page, run) => page.evaluate((r) => window.crawlMeta(r).host, run);

// Nothing over the screen holds the keyboard, and the page has settled.
async function calm(page) {
  await page.waitForFunction((open) => !document.querySelector(open), OPEN, {timeout: WAIT_MS});
  await settled(page);
}

// The property of `run` chosen in the switcher by its name and Enter; the
// keyboard once its screen has loaded and drawn whatever it read.
async function chooseInSwitcher(page, run, name) {
  await page.click('#sw');
  await page.waitForSelector('#swpop:not([hidden]) #t-q');
  await page.fill('#t-q', name);
  await page.keyboard.press('Enter');
  await page.waitForFunction((r) => window.App.run === r && window.App.data, run);
  await page.waitForFunction(() => document.getElementById('swpop').hidden);
  assert.match(await focused(page), /^the (heading|content)$/, 'as the screen is shown');
  await settled(page);
  const ring = await ringOf(page);
  assert.ok(ring.drawn, `no ring on ${ring.what}`);
  return focused(page);
}

// The first crawl, held running: while it runs, its live row is the one
// match of its name in the switcher.
test(
    'Enter in the switcher\'s search opens the running crawl that is its only match',
    {skip: site.skip, timeout: 290000}, async () => {
      opened = await site.open();
      const {page, problems} = opened;
      slow = true;
      const run = await crawlFromQueue(page, site.url(), 50);
      await page.evaluate(() => {
        window.K.callGlobal('browseAway');
        window.ZeltoShell.go('home');
      });
      await page.waitForFunction(() => window.App.browse && window.App.section === 'home');
      await page.click('#sw');
      await page.waitForSelector('#swpop:not([hidden]) #t-q');
      await page.fill('#t-q', '127.0.0.1');
      await page.waitForSelector('#swpop .tlive .tname');
      const rows = await page.$$eval(
          '#swpop .tbody .tname',
          (b) => b.map((x) => x.closest('.trow').classList.contains('tlive')));
      assert.deepEqual(rows, [true], 'the live row alone matches');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.getElementById('swpop').hidden);
      await page.waitForFunction(
          (r) => !window.App.browse && window.App.live && window.App.live.run === r, run);
      slow = false;
      await endedOnOverview(page, run);
      runs.own = run;
      assert.deepEqual(problems, []);
    });

test(
    'a property chosen in the switcher by Enter keeps the keyboard on its heading',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await openWindow();
      await calm(page);
      for (const [run, name] of [[runs.other, 'localhost'], [runs.own, '127.0.0.1']]) {
        assert.match(await chooseInSwitcher(page, run, name), /^the (heading|content)$/, name);
      }
      assert.deepEqual(problems, []);
    });

test(
    'a property\'s Schedule panel goes when another property is chosen',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await openWindow();
      await calm(page);
      const [from, to, name] = (await page.evaluate(() => window.App.run)) === runs.own ?
          [runs.own, runs.other, 'localhost'] :
          [runs.other, runs.own, '127.0.0.1'];
      const host = await hostOf(page, from);
      await page.evaluate((h) => window.ZeltoSchedule.open(null, h), host);
      await page.waitForSelector('#panel:not([hidden]) .schsheet #sch-save');
      await page.evaluate(() => window.ZeltoShell.go('property'));
      await page.click('#sw');
      await page.waitForSelector('#swpop:not([hidden]) #t-q');
      await page.fill('#t-q', name);
      await page.keyboard.press('Enter');
      await page.waitForFunction((r) => window.App.run === r && window.App.data, to);
      await settled(page);
      assert.equal(
          await page.$('#panel .schsheet'), null, 'the other property\'s schedules are gone');
      assert.equal(await page.$eval('#panel', (p) => p.hidden), true);
      assert.deepEqual(problems, []);
    });

test(
    'at 960 px the drawer opened by a click rings its stops, and Escape gives Menu the keyboard',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await openWindow();
      await page.setViewportSize(NARROW);
      await calm(page);
      // Whether the page moved the focus itself on each Tab.
      await page.evaluate(() => {
        window.__moved = [];
        document.addEventListener('keydown', (ev) => {
          if (ev.key === 'Tab') window.__moved.push(ev.defaultPrevented);
        });
      });
      await page.click('#m-menu');
      await page.waitForFunction(() => document.body.classList.contains('side-open'));
      const stops = [];
      for (let i = 0; i < 200; i++) {
        await page.keyboard.press('Tab');
        const at = await page.evaluate(() => {
          const a = document.activeElement;
          return {
            where: a.id === 'm-menu'    ? 'menu' :
                a.closest('aside.side') ? 'drawer' :
                                          'behind',
            ring: a.matches(':focus-visible'),
          };
        });
        stops.push(at);
        if (at.where !== 'drawer') break;
      }
      assert.ok(stops.length > 3, JSON.stringify(stops));
      assert.equal(stops[stops.length - 1].where, 'menu', JSON.stringify(stops));
      assert.ok(stops.every((s) => s.ring), `a stop without its ring: ${JSON.stringify(stops)}`);
      const moved = await page.evaluate(() => window.__moved);
      // The first press turns from Menu into the drawer; the rest are the
      // browser's own, the last one back to Menu included.
      assert.deepEqual(moved, [true, ...moved.slice(1).map(() => false)], JSON.stringify(moved));

      await page.keyboard.press('Shift+Tab');
      assert.ok(await page.evaluate(() => !!document.activeElement.closest('aside.side')));
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.body.classList.contains('side-open'));
      assert.equal(await page.evaluate(() => document.activeElement.id), 'm-menu');
      await page.setViewportSize(WIDE);
      assert.deepEqual(problems, []);
    });

test(
    'at 960 px a property chosen in the drawer keeps the keyboard on its heading',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await openWindow();
      await page.setViewportSize(NARROW);
      await calm(page);
      const other = await hostOf(page, runs.other);
      const current = await page.evaluate(() => window.App.run);
      const [run, name] =
          current === runs.other ? [runs.own, '127.0.0.1'] : [runs.other, 'localhost'];
      await page.click('#m-menu');
      await page.waitForFunction(() => document.body.classList.contains('side-open'));
      assert.match(await chooseInSwitcher(page, run, name), /^the (heading|content)$/);
      assert.ok(other);
      await page.waitForFunction(() => !document.body.classList.contains('side-open'));
      assert.match(await focused(page), /^the (heading|content)$/);
      await page.setViewportSize(WIDE);
      assert.deepEqual(problems, []);
    });

test(
    'at 960 px with the drawer closed Tab walks the screen', {skip: site.skip, timeout: 290000},
    async () => {
      const {page, problems} = await openWindow();
      await page.setViewportSize(NARROW);
      await calm(page);
      await page.evaluate(() => window.ZeltoShell.go('overview'));
      await settled(page);
      const stops = [];
      for (let i = 0; i < 12; i++) {
        await page.keyboard.press('Tab');
        stops.push(await page.evaluate(() => {
          const a = document.activeElement;
          return a.id || a.textContent.trim().slice(0, 30) || a.tagName;
        }));
      }
      assert.ok(stops.filter((s) => s === 'm-menu').length <= 1, JSON.stringify(stops));
      assert.ok(new Set(stops).size > 6, JSON.stringify(stops));
      await page.setViewportSize(WIDE);
      assert.deepEqual(problems, []);
    });

// Each language the window is set to, kept over the reload English makes.
// Presses a key on the Language select and waits until `code` is the
// language of a page that has loaded: English loads the page again, and the
// page before the reload already answers "en", so the wait is for a page
// that did not see the press.
async function pressForLanguage(page, key, code) {
  await page.evaluate(() => (window.__zeltoBeforePress = true));
  await page.keyboard.press(key);
  await page.waitForFunction(
      (w) => !!window.ZeltoLang && window.ZeltoLang.get() === w &&
          (w !== 'en' || (!window.__zeltoBeforePress && window.App && window.App.loaded)),
      code, {timeout: WAIT_MS});
  await settled(page);
}

function countSets() {
  const L = window.ZeltoLang;
  const set = L.set.bind(L);
  L.set = (code) => {
    const was = JSON.parse(sessionStorage.getItem('test-sets') || '[]');
    sessionStorage.setItem('test-sets', JSON.stringify([...was, code]));
    return set(code);
  };
}

test(
    'the Language select in German takes each typed letter once',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await openWindow();
      await calm(page);
      await page.evaluate(() => window.ZeltoLang.set('de'));
      await page.evaluate(() => window.ZeltoSettings.open({section: 'General'}));
      await page.waitForSelector('#s-lang');
      await settled(page);
      assert.equal(await page.$eval('#s-lang', (s) => s.value), 'de');
      await page.evaluate(countSets);
      const sets = () =>
          page.evaluate(() => JSON.parse(sessionStorage.getItem('test-sets') || '[]'));
      // The language a press reaches: the select's own type-ahead, from
      // the one shown to the next that begins with "e".
      const next = () => page.$eval('#s-lang', (s) => {
        const list = [...s.options];
        for (let i = 1; i <= list.length; i++) {
          const o = list[(s.selectedIndex + i) % list.length];
          if (/^e/i.test(o.textContent.trim())) return o.value;
        }
        return s.value;
      });
      const first = await next();
      await page.focus('#s-lang');
      await pressForLanguage(page, 'e', first);
      assert.deepEqual(await sets(), [first], 'one language a press');
      assert.equal(await page.$eval('#s-lang', (s) => s.value), first);
      assert.equal(await page.evaluate(() => document.activeElement.id), 's-lang');
      if (first !== 'en') {
        // English again loads the page again, Settings open on General.
        const second = await next();
        await pressForLanguage(page, 'e', second);
        assert.deepEqual(await sets(), [first, second], 'one language a press');
      }
      await page.evaluate(() => {
        window.__zeltoBeforePress = window.ZeltoLang.get() !== 'en';
        if (window.__zeltoBeforePress) window.ZeltoLang.set('en');
      });
      await page.waitForFunction(
          () => !window.__zeltoBeforePress && window.App && window.App.loaded &&
              !!window.ZeltoLang && window.ZeltoLang.get() === 'en',
          null, {timeout: WAIT_MS});
      assert.deepEqual(problems, []);
    });
