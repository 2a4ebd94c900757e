// The inspector's Flags tab in Debian's Chromium over the recorded demo
// answers, docked beside the grid: the page's address is shown whole, the
// severity reads as every other screen says it (Must Fix, Review), and the
// check names keep their words whole in the narrow pane.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {shootLooks} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const START = 'http://127.0.0.1:8000/';
// [window width, where the inspector docks]
const WINDOWS = [[1400, 'right'], [1100, 'bottom']];

const browser = browserForTests(test);
const {skip} = browser;

// Every word of the Check cells that the layout split over two lines.
const brokenWords = (page) => page.evaluate(() => {
  const broken = [];
  for (const cell of document.querySelectorAll('#dview tbody tr td:nth-child(2)')) {
    const walker = document.createTreeWalker(cell, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      // A hyphen is a place to break, as in All Flags: "x-default" may read
      // "x-" and "default".
      for (const m of node.textContent.matchAll(/[^\s-]+-?/g)) {
        const range = document.createRange();
        range.setStart(node, m.index);
        range.setEnd(node, m.index + m[0].length);
        const tops = new Set([...range.getClientRects()].map((r) => Math.round(r.top)));
        if (tops.size > 1) broken.push(m[0]);
      }
    }
  }
  return broken;
});

test('the Flags tab keeps words and the address whole and says Must Fix', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const run = fx.answers.sites[0].crawls[0].run;
  const {page, problems} = await browser.page(fx);
  await page.waitForFunction(() => window.App && window.App.loaded);
  for (const [width] of WINDOWS) {
    await page.setViewportSize({width, height: 900});
    await page.evaluate(async (r) => {
      window.ZeltoShell.go('urls');
      await window.loadCrawl(r);
    }, run);
    await page.click(`#grid tr[data-url="${START}"] td:nth-child(2)`);
    await page.waitForSelector('#detail:not([hidden]) .dtabrow');
    await page.click('#dtabs [data-dtab="findings"]');
    await page.waitForSelector('#dview tbody tr');
    const seen = await page.evaluate(() => {
      const url = document.querySelector('#dtabs .durl');
      return {
        url: url.textContent,
        whole: url.scrollWidth <= url.clientWidth + 1,
        tags: [...document.querySelectorAll('#dview tbody tr td:first-child')].map(
            (td) => td.textContent.trim()),
      };
    });
    assert.equal(seen.url, '127.0.0.1:8000/');
    assert.ok(seen.whole, `${width}: the address is cut`);
    assert.ok(seen.tags.length > 0);
    for (const t of seen.tags) assert.ok(['Must Fix', 'Review'].includes(t), `${width}: ${t}`);
    assert.deepEqual(await brokenWords(page), [], `${width} px`);
  }
  await page.setViewportSize({width: 1400, height: 900});
  await shootLooks(page, 'inspector-flags', null);
  assert.deepEqual(problems, []);
});

// Pieces of the address `host` in the Evidence cells that a line break
// split, and the cells' inner widths.
const splitHosts = (page, host) => page.evaluate((h) => {
  const split = [];
  for (const cell of document.querySelectorAll('#dview tbody tr td:nth-child(3)')) {
    const walker = document.createTreeWalker(cell, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (let at = node.data.indexOf(h); at >= 0; at = node.data.indexOf(h, at + 1)) {
        const range = document.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + h.length);
        const tops = new Set([...range.getClientRects()].map((r) => Math.round(r.top)));
        if (tops.size > 1)
          split.push(`${node.data.slice(at, at + h.length)} in ${cell.clientWidth} px`);
      }
    }
  }
  return split;
}, host);

test('the Flags tab gives the evidence room for an address', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const run = fx.answers.sites[0].crawls[0].run;
  const {page, problems} = await browser.page(fx);
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.setViewportSize({width: 1440, height: 900});
  await page.evaluate(async (r) => {
    window.ZeltoShell.go('urls');
    await window.loadCrawl(r);
  }, run);
  await page.click(`#grid tr[data-url="${START}"] td:nth-child(2)`);
  await page.waitForSelector('#detail:not([hidden]) .dtabrow');
  await page.click('#dtabs [data-dtab="findings"]');
  await page.waitForSelector('#dview tbody tr');
  // The check's ID stands under its title; the pane has no column for it.
  const heads =
      await page.$$eval('#dview thead th', (ths) => ths.map((th) => th.textContent.trim()));
  assert.deepEqual(heads, ['Severity', 'Check', 'Evidence']);
  const ids = await page.$$eval('#dview tbody .dckid', (els) => els.map((e) => e.textContent));
  assert.ok(ids.includes('HR-032'), ids.join());
  // The start page's evidence names its hreflang targets: the scheme, host
  // and port of an address read on one line, never broken a few letters at a time.
  assert.deepEqual(await splitHosts(page, 'http://127.0.0.1:8000'), []);
  assert.deepEqual(problems, []);
  await page.close();
});
