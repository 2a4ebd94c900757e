// The strips at the top of two screens, in Debian's Chromium over the real
// engine host with the demo crawl, in a window 960 px wide with Settings'
// Text size at 120 % (the page's zoom) and in a wide one at 100 %:
//   - the Dashboard's row of page tabs ends before "Make Your Own": no tab
//     runs under the button;
//   - All Flags' strip of figures keeps a margin from the window's right
//     edge: no figure is cut or touches it.
// Measured with the boxes the page lays out (getBoundingClientRect).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedSuite} = require('./support/shared-crawl');
const {settled} = require('./support/settle');
const {shootSizes} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

// [name, window, text size]: the window's narrow width at the largest text
// a person picks there, and a wide window at the default size.
// The last is the screenshots' name for the window.
const WINDOWS = [
  ['960 px at Text 120 %', {width: 960, height: 800}, '1.2', '960-text-120'],
  ['960 px at Text 100 %', {width: 960, height: 800}, '1', '960'],
  ['1440 px at Text 100 %', {width: 1440, height: 900}, '1', 'wide'],
];
// The least space, in CSS pixels, between a strip and what it must not reach.
const MARGIN = 4;

const suite = sharedSuite(test, skip, 'demo');

// The page over the engine host at `size` with the text size `zoom`, the
// demo crawl open on `section`.
async function openAt(size, zoom, section) {
  const opened = await suite.browser.page({answers: {}, jobs: {}, engine: true}, async (page) => {
    await page.setViewportSize(size);
    await page.addInitScript((z) => window.localStorage.setItem('zelto-zoom', z), zoom);
    await answerWith(page, suite.host);
  });
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
  await page.evaluate(async ([run, s]) => {
    await window.loadCrawl(run);
    window.ZeltoShell.go(s);
  }, [suite.host.runs[0], section]);
  return opened;
}

// How the row of dashboard tabs fits, in the window's pixels: the space
// left between each control the row draws (its whole box, as it would be
// drawn uncut) and the row's own right edge, and the button after the row
// when on its line.
function tabRowFit() {
  const row = document.querySelector('#studio .db-tabrow');
  const button = document.querySelector('#d-new');
  const shown = [...row.children].filter((c) => c.getClientRects().length);
  const rowBox = row.getBoundingClientRect();
  const buttonBox = button.getBoundingClientRect();
  const sameLine = (box) => buttonBox.top < box.bottom && buttonBox.bottom > box.top;
  const room = shown.map((c) => {
    const box = c.getBoundingClientRect();
    const end = sameLine(box) ? Math.min(rowBox.right, buttonBox.left) : rowBox.right;
    return {text: c.id || c.textContent.trim(), gap: Math.floor(end - box.right)};
  });
  return {
    tight: room.filter((r) => r.gap < 0),
    buttonInside: buttonBox.right <= document.documentElement.clientWidth,
  };
}

// The space between All Flags' figure strip (and each figure) and the
// window's right edge.
function stripFit() {
  const strip = document.querySelector('#grid .afstrip');
  const edge = document.documentElement.clientWidth;
  const tiles = [...strip.children].map((t) => t.getBoundingClientRect());
  return {
    strip: edge - strip.getBoundingClientRect().right,
    tiles: Math.min(...tiles.map((t) => edge - t.right)),
    cut: [...strip.querySelectorAll('.k')].filter((k) => k.scrollWidth > k.clientWidth + 1).length,
  };
}

test(
    'the dashboard\'s tabs end before Make Your Own at 960 px and Text 120 %', {skip}, async () => {
      const faults = [];
      for (const [name, size, zoom, shot] of WINDOWS) {
        const {page, problems} = await openAt(size, zoom, 'dashboard');
        await page.waitForSelector('#studio .db-tabrow .db-tab');
        await settled(page);
        const fit = await page.evaluate(tabRowFit);
        for (const tab of fit.tight)
          faults.push(
              `${name}: "${tab.text}" runs ${- tab.gap} px past the row's end or under the button`);
        if (!fit.buttonInside) faults.push(`${name}: Make Your Own is past the window's edge`);
        await shootSizes(page, 'dashboard-tabs', [[shot, size]]);
        assert.deepEqual(problems, [], name);
        await page.close();
      }
      assert.deepEqual(faults, []);
    });

test(
    'All Flags\' figures keep off the window\'s edge at 960 px and Text 120 %', {skip},
    async () => {
      const faults = [];
      for (const [name, size, zoom, shot] of WINDOWS) {
        const {page, problems} = await openAt(size, zoom, 'issues');
        await page.waitForSelector('#grid .afstrip .k');
        await settled(page);
        const fit = await page.evaluate(stripFit);
        if (fit.strip < MARGIN)
          faults.push(`${name}: the strip ends ${fit.strip} px from the edge`);
        if (fit.tiles < MARGIN) faults.push(`${name}: a figure ends ${fit.tiles} px from the edge`);
        if (fit.cut) faults.push(`${name}: ${fit.cut} figures are cut`);
        await shootSizes(page, 'allflags-strip', [[shot, size]]);
        assert.deepEqual(problems, [], name);
        await page.close();
      }
      assert.deepEqual(faults, []);
    });
