// The pop-ups of the window with real key presses: a menu or the grid's
// Filter opened with Enter takes the focus on its first item, the arrows
// move within it (never scrolling the page or dropping the focus), Escape
// closes it and gives the focus back to its button, and Tab goes on from
// there. A redraw keeps the focus where it was (a sorted column's header).
// Before, Filter's first choice lay 19 Tabs on, each arrow dropped the focus
// to the page's body, All URLs › More's first arrow opened another screen,
// and a sort sent the focus to the page's heading.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {settled} = require('./support/settle');
const {shootSizes, KEYBOARD_SIZES} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
// The keyboard walk's pictures: wide, at 960 px and narrow.
const SHOT_SIZES = [...KEYBOARD_SIZES, ['960', {width: 960, height: 800}]];
const browser = browserForTests(test);
const {skip} = browser;

async function openUrls() {
  const fx = loadFixture(DEMO);
  const opened = await browser.page(fx);
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (run) => {
    await window.loadCrawl(run);
    window.ZeltoShell.go('urls');
  }, fx.answers.sites[0].crawls[0].run);
  await page.waitForSelector('#tabs .tabmore');
  await settled(page);
  return opened;
}

// The focused element: its text, whether it is the page's body, whether
// `sel` matches it, and how far the page is scrolled.
function focused(page, sel) {
  return page.evaluate((s) => {
    const a = document.activeElement;
    const main = document.querySelector('main.content');
    return {
      text: a ? (a.textContent || '').trim().slice(0, 40) : '',
      body: !a || a === document.body,
      matches: Boolean(a && s && a.matches(s)),
      scroll: [window.scrollY, main ? main.scrollTop : 0],
    };
  }, sel || null);
}

test(
    'All URLs › More opened with Enter walks its menu by arrows, then opens Tickets', {skip},
    async () => {
      const {page, problems} = await openUrls();
      const before = await page.textContent('#vt');
      await page.focus('#tabs .tabmore');
      await page.keyboard.press('Enter');
      await page.waitForSelector('#kmenu:not([hidden])');
      let f = await focused(page, '#kmenu button[role="menuitem"]');
      assert.ok(f.matches, `the menu's first item has the focus, not ${f.text}`);
      assert.equal(f.text, 'AI Bots');
      const walked = [];
      for (let i = 0; i < 3; i++) {
        await page.keyboard.press('ArrowDown');
        f = await focused(page, '#kmenu button[role="menuitem"]');
        assert.ok(f.matches, `ArrowDown left the menu for ${f.text}`);
        walked.push(f.text);
      }
      assert.deepEqual(walked, ['Logs', 'Tickets', 'Alerts']);
      assert.equal(await page.textContent('#vt'), before, 'an arrow opened another screen');
      await page.keyboard.press('ArrowUp');
      assert.equal((await focused(page)).text, 'Tickets');
      await shootSizes(page, 'keys-more-menu', SHOT_SIZES);
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.querySelector('#vt').textContent === 'Tickets');
      await page.waitForSelector('#tabs .tabmore.on');
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'Escape closes a menu and gives the focus back to its button; Tab goes on from it', {skip},
    async () => {
      const {page, problems} = await openUrls();
      await page.focus('#tabs .tabmore');
      await page.keyboard.press('Enter');
      await page.waitForSelector('#kmenu:not([hidden])');
      const last = await page.evaluate(
          () => [...document.querySelectorAll('#kmenu button[role="menuitem"]')].pop().textContent);
      await page.keyboard.press('End');
      assert.equal((await focused(page)).text, last);
      await page.keyboard.press('ArrowDown');
      assert.equal((await focused(page)).text, 'AI Bots', 'ArrowDown goes round to the top');
      await page.keyboard.press('Escape');
      await page.waitForSelector('#kmenu', {state: 'hidden'});
      assert.ok((await focused(page, '#tabs .tabmore')).matches, 'focus is back on More');
      await page.keyboard.press('Tab');
      const f = await focused(page, '#tabs .tabmore');
      assert.ok(!f.body && !f.matches, `Tab went on from More, not to ${f.text}`);
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'the grid\'s Filter opened with Enter holds the arrows; Escape gives the focus back', {skip},
    async () => {
      const {page, problems} = await openUrls();
      const filter = '.gbar [data-gfilter]';
      await page.focus(filter);
      const start = (await focused(page)).scroll;
      await page.keyboard.press('Enter');
      await page.waitForSelector('#gpop:not([hidden])');
      let f = await focused(page, '#gpop *');
      assert.ok(f.matches, `the Filter pop-up's first choice has the focus, not ${f.text}`);
      for (const key of ['ArrowDown', 'ArrowDown', 'ArrowUp', 'End', 'Home']) {
        await page.keyboard.press(key);
        f = await focused(page, '#gpop *');
        assert.ok(f.matches, `${key} left the Filter pop-up for ${f.text}`);
      }
      assert.deepEqual(f.scroll, start, 'the arrows scrolled the page');
      await shootSizes(page, 'keys-filter', SHOT_SIZES);
      await page.keyboard.press('Escape');
      await page.waitForSelector('#gpop', {state: 'hidden'});
      assert.ok((await focused(page, filter)).matches, 'focus is back on Filter');
      await page.keyboard.press('Tab');
      f = await focused(page, filter);
      assert.ok(!f.body && !f.matches, `Tab went on from Filter, not to ${f.text}`);
      assert.deepEqual(problems, []);
      await page.close();
    });

test('a column sorted from the keyboard keeps the focus on its header button', {skip}, async () => {
  const {page, problems} = await openUrls();
  const header = '#grid [data-ktable] [data-ksort="title"]';
  await page.focus(header);
  for (const round of [1, 2]) {
    await page.keyboard.press('Enter');
    await settled(page);
    const f = await focused(page, header);
    assert.ok(f.matches, `sort ${round} sent the focus to ${f.body ? 'the body' : f.text}`);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test('an inspector tab chosen from the keyboard keeps the focus on the tab', {skip}, async () => {
  const {page, problems} = await openUrls();
  await page.evaluate(() => {
    const row = document.querySelector('#grid [data-ktable] tr[data-url]');
    window.inspectUrl(row.getAttribute('data-url'));
  });
  await page.waitForSelector('[data-dtab]');
  await settled(page);
  const tabs = await page.$$eval('[data-dtab]', (els) => els.map((e) => e.dataset.dtab));
  for (const key of tabs.slice(1, 4)) {
    const tab = `[data-dtab="${key}"]`;
    await page.focus(tab);
    await page.keyboard.press('Enter');
    await settled(page);
    const f = await focused(page, tab);
    assert.ok(f.matches, `the tab ${key} sent the focus to ${f.body ? 'the body' : f.text}`);
    assert.ok(await page.$eval(tab, (b) => b.classList.contains('on')), `${key} is shown`);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

// The skip link names the screen it leads to, in the window's language:
// before, it read "Skip to Content" whatever the screen, so nothing said that
// it passes the sidebar's 57 stops to the screen's own controls.
const SKIP_NAMES = [
  ['en', 'Skip to Content: All URLs'],
  ['de', 'Zum Inhalt springen: Alle URLs'],
  ['fr', 'Aller au contenu: Toutes les URL'],
];

test(
    'the first Tab reaches a skip link that names the screen shown and passes the sidebar to it',
    {skip}, async (t) => {
      let opened = null;
      // The pages share their storage: the language chosen here is put back,
      // so that the tests after this one open in English.
      t.after(async () => {
        const page = await browser.page(loadFixture(DEMO)).then((o) => o.page);
        await page.evaluate(() => localStorage.removeItem('zelto-lang'));
        await page.close();
      });
      for (const [code, name] of SKIP_NAMES) {
        // A page of its own for each language: the Tab starts from its top.
        if (opened) await opened.page.close();
        opened = await openUrls();
        const {page} = opened;
        await page.evaluate((c) => window.ZeltoLang.set(c), code);
        await page.waitForFunction((c) => document.documentElement.lang === c, code);
        await settled(page);
        await page.evaluate(() => document.activeElement && document.activeElement.blur());
        await page.keyboard.press('Tab');
        const skipLink = await page.evaluate(() => {
          const a = document.activeElement;
          const r = a.getBoundingClientRect();
          return {id: a.id, text: a.textContent, seen: r.top >= 0 && r.bottom <= innerHeight};
        });
        assert.deepEqual(skipLink, {id: 'kskip', text: name, seen: true}, code);
        await shootSizes(page, `keys-skip-link-${code}`, SHOT_SIZES);
        assert.deepEqual(opened.problems, [], code);
      }
      const {page, problems} = opened;
      await page.keyboard.press('Enter');
      const inMain = () => page.evaluate(() => {
        const a = document.activeElement;
        return Boolean(a && a.closest('main.content'));
      });
      assert.ok(await inMain(), 'Enter on the skip link puts the focus on the screen shown');
      assert.equal(
          await page.textContent('#vt'), 'Toutes les URL', 'the focus is on the screen named');
      await page.keyboard.press('Tab');
      assert.ok(await inMain(), 'the next Tab goes on in the screen, not in the sidebar');
      assert.deepEqual(problems, []);
      await page.close();
    });

// The toolbar's Crawl menu is kept in the page (its schedule items are added
// as it opens), and behaves as the kit's menus: before, Enter opened it with
// the focus left on its button, Down did nothing, and the button's tip lay
// over "New Crawl…".
test(
    'the toolbar\'s Crawl menu opened with Enter takes the focus and walks by arrows', {skip},
    async () => {
      const {page, problems} = await openUrls();
      const items = () => page.evaluate(
          () => [...document.querySelectorAll('#rcmenu [role="menuitem"]:not([disabled])')].map(
              (b) => b.querySelector('span').textContent));
      await page.focus('#b-recrawl');
      await page.keyboard.press('Enter');
      await page.waitForSelector('#rcmenu:not([hidden])');
      const list = await items();
      assert.ok(list.length > 2, list.join(' | '));
      let f = await focused(page, '#rcmenu [role="menuitem"]');
      assert.ok(f.matches, `the menu's first item has the focus, not ${f.text}`);
      assert.ok(f.text.startsWith(list[0].slice(0, 30)), f.text);
      const open = await page.evaluate(() => {
        const b = document.getElementById('b-recrawl');
        return {expanded: b.getAttribute('aria-expanded'), tip: b.getAttribute('title')};
      });
      assert.deepEqual(open, {expanded: 'true', tip: null}, 'no tip over the open menu');
      // [key, the item then focused].
      const moves = [
        ['ArrowDown', list[1]], ['ArrowDown', list[2]], ['ArrowUp', list[1]],
        ['End', list[list.length - 1]], ['ArrowDown', list[0]], ['ArrowUp', list[list.length - 1]],
        ['Home', list[0]]
      ];
      for (const [key, want] of moves) {
        await page.keyboard.press(key);
        f = await focused(page, '#rcmenu [role="menuitem"]');
        assert.ok(
            f.matches && f.text.startsWith(want.slice(0, 30)), `${key}: ${f.text}, not ${want}`);
      }
      await shootSizes(page, 'keys-crawl-menu', SHOT_SIZES);
      await page.keyboard.press('Escape');
      await page.waitForSelector('#rcmenu', {state: 'hidden'});
      assert.ok((await focused(page, '#b-recrawl')).matches, 'focus is back on Crawl');
      assert.equal(
          await page.evaluate(() => document.getElementById('b-recrawl').getAttribute('title')),
          'New crawl, re-crawl and re-fetch', 'the tip is back once the menu closed');
      await page.keyboard.press('Enter');
      await page.waitForSelector('#rcmenu:not([hidden])');
      await page.keyboard.press('Tab');
      await page.waitForSelector('#rcmenu', {state: 'hidden'});
      f = await focused(page, '#b-recrawl');
      assert.ok(
          !f.body && !f.matches, `Tab closed the menu and went on from Crawl, not to ${f.text}`);
      assert.deepEqual(problems, []);
      await page.close();
    });
