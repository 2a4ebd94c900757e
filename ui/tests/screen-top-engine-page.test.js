// A screen chosen from the sidebar after another was scrolled, in Debian's
// Chromium over the real engine host with the demo crawl stored, wide and
// at 960 px: it opens at its top, its heading (which has the keyboard) in
// the window, never at the scroll of the screen before (Property scrolled
// to its end, then the Overview opened 700 px down at "By Category", its
// heading at y = -700); Back gives the screen left the place it was left at.
//
// With ZELTO_UI_SHOTS set, each screen opened is saved there.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {demoSiteWindow} = require('./support/demo-site-window');
const {settled} = require('./support/settle');
const {shootSizes} = require('./support/shots');

const WIDE = {
  width: 1440,
  height: 900
};
const AT_960 = {
  width: 960,
  height: 860
};

const site = demoSiteWindow(test, 'screen-top');

// [window, the screen scrolled, the screen chosen after it].
const CASES = [
  ['1440', WIDE, 'property', 'overview'],
  ['1440', WIDE, 'overview', 'dashboard'],
  ['1440', WIDE, 'dashboard', 'property'],
  ['960', AT_960, 'property', 'overview'],
  ['960', AT_960, 'overview', 'dashboard'],
  ['960', AT_960, 'dashboard', 'property'],
];

// The screen's scrolling boxes (the studio, and the columns of a screen in
// columns) once its content is drawn, the one that scrolls scrolled to its
// end: how far it scrolled.
const scrollToEnd = async (page) => {
  await page.waitForFunction(() => {
    const studio = document.getElementById('studio');
    return [studio, ...studio.querySelectorAll('.scol')].some(
        (b) => b.scrollHeight > b.clientHeight + 60);
  });
  return page.evaluate(() => {
    const studio = document.getElementById('studio');
    const box = [studio, ...studio.querySelectorAll('.scol')].find(
        (b) => b.scrollHeight > b.clientHeight + 60);
    box.scrollTop = box.scrollHeight;
    return box.scrollTop;
  });
};

// The screen shown: what has the keyboard (its heading, else the content
// area for a screen without one), whether a heading is in the window, and
// how far the studio and its columns are scrolled.
const shown = (page) => page.evaluate(() => {
  const a = document.activeElement;
  const r = a.getBoundingClientRect();
  const studio = document.getElementById('studio');
  return {
    section: window.App.section,
    focused: a.matches('main.content h1') ? 'heading' :
        a.matches('main.content')         ? 'content' :
                                            a.outerHTML.slice(0, 80),
    top: Math.round(r.top),
    inView: !a.matches('h1') || (r.top >= 0 && r.bottom <= window.innerHeight),
    scrolled: [studio, ...studio.querySelectorAll('.scol')].map((b) => b.scrollTop),
  };
});

// A sidebar item pressed, as its click does (the drawer's items at 960 px).
async function choose(page, section) {
  await page.evaluate((s) => document.querySelector(`#nav [data-section="${s}"]`).click(), section);
  await page.waitForFunction((s) => window.App.section === s, section);
  await settled(page);
}

test(
    'a screen chosen after another was scrolled opens at its top, its heading in view',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await site.open({
        size: WIDE,
        until: () => window.App && window.App.loaded && window.App.sites.length,
      });
      await page.evaluate((run) => window.loadCrawl(run), site.host().runs[0]);
      await page.waitForFunction(() => window.App.data);
      for (const [look, size, from, to] of CASES) {
        await page.setViewportSize(size);
        await choose(page, from);
        const scrolled = await scrollToEnd(page);
        assert.ok(scrolled > 60, `${look}: ${from} scrolls, by ${scrolled} px`);
        await choose(page, to);
        const now = await shown(page);
        assert.equal(now.section, to);
        assert.equal(
            now.focused, to === 'dashboard' ? 'content' : 'heading',
            `${look}: ${to}'s heading has the keyboard`);
        assert.deepEqual(
            now.scrolled.filter(Boolean), [],
            `${look}: ${to} opens at its top ${JSON.stringify(now)}`);
        assert.equal(now.inView, true, `${look}: ${to}'s heading in view ${JSON.stringify(now)}`);
        await shootSizes(page, `screen-top-${from}-then-${to}`, [[look, size]]);

        // Back: the screen left, where it was left.
        await page.click('#b-back');
        await page.waitForFunction((s) => window.App.section === s, from);
        await settled(page);
        const back = await shown(page);
        assert.ok(
            Math.abs(Math.max(...back.scrolled) - scrolled) <= 2,
            `${look}: back on ${from} at ${scrolled} px ${JSON.stringify(back)}`);
      }
      assert.deepEqual(problems, []);
      await page.close();
    });

// What the studio shows: the Overview, the dashboards, or their reading.
const studioShows = (page) => page.evaluate(() => {
  const studio = document.getElementById('studio');
  return ['.ov', '.dashv', '.kbusy'].filter((s) => studio.querySelector(`:scope > ${s}`));
});

test(
    'a screen chosen while the dashboards are read keeps the studio when they arrive',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems, shell} = await site.open({
        size: WIDE,
        until: () => window.App && window.App.loaded && window.App.sites.length,
      });
      await page.evaluate((run) => window.loadCrawl(run), site.host().runs[0]);
      await page.waitForFunction(() => window.App.data);
      const release = shell.holdAnswers('dashboards');
      await choose(page, 'dashboard');
      assert.deepEqual(await studioShows(page), ['.kbusy'], 'the dashboards are being read');
      await choose(page, 'overview');
      assert.deepEqual(await studioShows(page), ['.ov']);
      release();
      while (!shell.log.some((l) => l.words && l.words.includes('dashboards')))
        await new Promise((resolve) => setImmediate(resolve));
      await settled(page);
      assert.equal(await page.evaluate(() => window.App.section), 'overview');
      assert.deepEqual(await studioShows(page), ['.ov'], 'the dashboards drew over the Overview');
      // The dashboards read then are the ones shown next.
      await choose(page, 'dashboard');
      assert.deepEqual(await studioShows(page), ['.dashv']);
      assert.deepEqual(problems, []);
      await page.close();
    });
