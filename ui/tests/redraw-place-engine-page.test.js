// A screen drawn again in place leaves a person where they were, in
// Debian's Chromium over the real engine host and a loopback site crawled
// as two properties (127.0.0.1 and localhost):
//   - the link the keyboard was on in Home's table keeps it when the rows
//     come back in another order, never the other property's link drawn
//     where it stood, nor when Home draws itself again once the schedules
//     it asked for are in (before, the keyboard went to the heading when a
//     crawl of another property ended);
//   - the screen shown, scrolled down, stays scrolled when it is drawn
//     again, never thrown back to its top;
//   - a field that has the keyboard does not undo a scroll the page made
//     itself while what the box holds changed.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {focused} = require('./support/keys');
const {crawlToEnd, loopbackWindow, html} = require('./support/loopback-window');
const {settled} = require('./support/settle');

const PAGES = 12;

function route(req, res) {
  const [url] = req.url.split('?');
  const at = /^\/p\/(\d+)\/$/.exec(url);
  const n = url === '/' ? 0 : at ? Number(at[1]) : -1;
  if (n < 0) {
    res.writeHead(404, {'Content-Type': 'text/html'});
    res.end(html('Not found', ''));
    return;
  }
  // Each page links on and to a missing one: the crawl has flags to list.
  const links = n >= PAGES ? '' : `<a href="/p/${n + 1}/">Next</a> <a href="/gone/${n}">Gone</a>`;
  res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
  res.end(html(`Page ${n}`, links));
}

const site = loopbackWindow(test, 'redraw-place', route);
const OTHER = () => site.url().replace('127.0.0.1', 'localhost');
const AT_960 = {
  width: 960,
  height: 480
};

let opened = null;


async function openWindow() {
  if (opened) return opened;
  opened = await site.open();
  await crawlToEnd(opened.page, site.url());
  await crawlToEnd(opened.page, OTHER());
  return opened;
}

// The property links of Home's list, in the order drawn.
const HOME_LINKS = '#studio table tbody tr button[aria-label^="Open the property"]';

// Home's list sorted by its Property column (`dir` 1 for A to Z, -1 for Z
// to A), as its heading sorts it, drawn again by the shell.
const sortHome = (page, dir) => page.evaluate((d) => {
  window.K.set('zelto-sort:home', {k: 'name', dir: d});
  window.drawAll();
}, dir);

const homeLinks = (page) => page.$$eval(HOME_LINKS, (els) => els.map((e) => e.textContent.trim()));

test(
    'Home drawn again in another order keeps the keyboard on the same property\'s link',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await openWindow();
      await page.evaluate(() => {
        window.K.set('zelto-home-view', 'list');
        window.ZeltoShell.go('home');
      });
      await page.waitForSelector(HOME_LINKS);
      await sortHome(page, 1);
      await settled(page);
      const byName = await homeLinks(page);
      assert.equal(byName.length, 2, JSON.stringify(byName));
      assert.match(byName[0], /127\.0\.0\.1/);
      await page.focus(HOME_LINKS);
      const was = await focused(page);
      assert.match(was, /127\.0\.0\.1/);
      // Z to A: localhost now stands where 127.0.0.1 stood.
      await sortHome(page, -1);
      await settled(page);
      const backwards = await homeLinks(page);
      assert.match(backwards[0], /localhost/, JSON.stringify(backwards));
      assert.equal(await focused(page), was);
      assert.deepEqual(problems, []);
    });

test(
    'Home drawn again by the schedules it read keeps the keyboard on the property\'s link',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await openWindow();
      await page.evaluate(() => {
        window.K.set('zelto-home-view', 'list');
        window.ZeltoShell.go('home');
      });
      await page.waitForSelector(HOME_LINKS);
      await settled(page);
      await page.focus(HOME_LINKS);
      const was = await focused(page);
      assert.match(was, /^Open the property (127\.0\.0\.1|localhost):/);
      // The schedules read longer ago than Home keeps them (as when a crawl
      // ends half a minute after Home was drawn): drawn by the shell, Home
      // asks for them again and draws itself once they are in.
      await page.evaluate(() => {
        window.ZeltoHome.forget();
        window.drawAll();
      });
      await settled(page);
      assert.equal(await focused(page), was);
      // A schedule changed elsewhere (the Schedule screen, an audit) draws
      // Home at once.
      await page.evaluate(() => window.dispatchEvent(new Event('zelto-schedules')));
      await settled(page);
      assert.equal(await focused(page), was);
      assert.deepEqual(problems, []);
    });

// The box that scrolls the screen shown: the studio, or the column of a
// screen drawn in columns that scrolls.
function scrollerOf() {
  const studio = document.getElementById('studio');
  return [studio, ...studio.querySelectorAll('.scol')].find(
      (b) => b.scrollHeight > b.clientHeight + 200);
}

test(
    'the screen shown, drawn again, keeps the place it was scrolled to',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await openWindow();
      await page.setViewportSize(AT_960);
      try {
        await page.evaluate(() => window.ZeltoShell.go('overview'));
        await settled(page);
        await page.waitForFunction(`!!(${scrollerOf})()`);
        const at = await page.evaluate(`(${scrollerOf})().scrollTop = 150`);
        // As a late answer or a crawl's end elsewhere draws it.
        await page.evaluate(() => window.drawAll());
        await settled(page);
        assert.equal(await page.evaluate(() => window.App.section), 'overview');
        assert.equal(await page.evaluate(`(${scrollerOf})().scrollTop`), at);
        assert.deepEqual(problems, []);
      } finally {
        await page.setViewportSize({width: 1440, height: 920});
      }
    });

// Runs in the page: the scroll of the box that holds Home's search, found
// again at each reading (a late answer may draw Home again; the box is the
// screen's and outlives it). With `move`, the page brings something into
// sight and writes a line above the field, in one go.
function homeSearchScroll(move) {
  let box = document.querySelector('#hm-q').parentElement;
  while (box && !/auto|scroll/.test(getComputedStyle(box).overflowY)) box = box.parentElement;
  const before = box.scrollTop;
  if (move) {
    box.scrollTop = before + 120;
    const h = box.querySelector('h1, h2');
    h.textContent = h.textContent;
  }
  return {box: box.id || box.className, before, after: box.scrollTop};
}

test(
    'a field with the keyboard keeps a scroll the page made while the screen changed',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await openWindow();
      await page.setViewportSize(AT_960);
      try {
        await page.evaluate(() => {
          window.K.set('zelto-home-view', 'cards');
          window.ZeltoShell.go('home');
        });
        await page.waitForSelector('#hm-q');
        await settled(page);
        // Home's search has the keyboard.
        await page.focus('#hm-q');
        const moved = await page.evaluate(homeSearchScroll, true);
        assert.ok(moved.after > moved.before, JSON.stringify(moved));
        await settled(page);
        assert.equal(
            (await page.evaluate(homeSearchScroll, false)).after, moved.after,
            JSON.stringify(moved));
        assert.deepEqual(problems, []);
      } finally {
        await page.setViewportSize({width: 1440, height: 920});
      }
    });
