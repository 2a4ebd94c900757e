// The demo crawl, crawled by the real engine host, read in the window as the
// engine's lines as they come (crawl_lines through the bridge's read, as the
// window's scheme gives them) instead of as one answer: the page holds the
// same pages, findings and members that crawl_data answers, its findings as
// a table, and reads the Link Score of every URL the same way; and a crawl the computer's free
// memory could not hold (here a room of one megabyte, set by ZELTO_WINDOW_ROOM_MB, then one just
// under the engine's own estimate) is refused with the page's own "This Crawl Could Not Be Read"
// and the engine's reason.
//
// With ZELTO_UI_SHOTS set, the refusal is saved there at 1,440 and 960 px.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedSuite} = require('./support/shared-crawl');
const {shootLooks} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const plain = (t) => String(t || '').replace(/\s+/g, ' ').trim();

const suite = sharedSuite(test, skip, 'demo');

async function openPage() {
  const opened = await suite.browser.page(
      {answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, suite.host));
  await opened.page.waitForFunction(() => window.App && window.App.loaded);
  return opened;
}

// The commands the page sent, and whether each went through read.
const asked = (page) => page.evaluate(
    () => window.__ZELTO__.calls.map(
        (c) =>
            `${c.read ? 'read ' : ''}${c.command}${c.args && c.args.cmd ? ` ${c.args.cmd}` : ''}`));

test(
    'the window reads the crawl as lines into the answer crawl_data gives', {skip, timeout: 300000},
    async () => {
      const run = suite.host.runs[0];
      const whole = JSON.parse((await suite.host.answer('crawl_data', {run})).text);
      assert.ok(whole.pages.length > 50 && whole.findings.length > 100, 'the demo crawl has flags');
      const {page, problems} = await openPage();
      const read = await page.evaluate(async (r) => {
        const data = await window.engine.crawlData(r);
        const table = data.findings instanceof window.K.FindingTable;
        return {data: JSON.parse(JSON.stringify(data)), table};
      }, run);
      assert.equal(read.table, true, 'the findings are a table');
      // A page row also has room for what the screens derive from it.
      const own = (p, keys) => Object.fromEntries(keys.map((k) => [k, p[k]]));
      assert.deepEqual(
          read.data.pages.map((p, i) => own(p, Object.keys(whole.pages[i]))), whole.pages);
      assert.deepEqual(read.data.findings, whole.findings);
      for (const key of Object.keys(whole)) {
        if (key !== 'pages' && key !== 'findings')
          assert.deepEqual(read.data[key], whole[key], key);
      }
      assert.deepEqual(Object.keys(read.data).sort(), Object.keys(whole).sort());

      // Opened, the crawl is read the same way, and its screens count as the
      // answer does: All URLs every URL, All Flags every flag.
      await page.evaluate((r) => window.loadCrawl(r), run);
      const calls = await asked(page);
      assert.ok(calls.includes('read crawl_lines'), calls.join(', '));
      assert.ok(!calls.includes('crawl_data'), 'never asked as one answer');
      await page.evaluate(() => window.ZeltoShell.go('urls'));
      await page.waitForSelector('#grid tbody tr[data-url]');
      const n = (v) => v.toLocaleString('en-US');
      assert.equal(
          plain(await page.textContent('#grid .ktcount')), `${n(whole.pages.length)} URLs`);
      const sidebar = await page.evaluate(() => window.App.data.findings.length);
      assert.equal(sidebar, whole.findings.length);
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'a crawl too large for the free memory is refused with the page\'s sentence',
    {skip, timeout: 300000}, async () => {
      const run = suite.host.runs[0];
      suite.host.env.ZELTO_WINDOW_ROOM_MB = '1';
      try {
        const {page, problems} = await openPage();
        await page.evaluate((r) => {
          window.loadCrawl(r);
          window.ZeltoShell.go('overview');
        }, run);
        await page.waitForSelector('#studio .kerr h3');
        assert.equal(
            plain(await page.textContent('#studio .kerr h3')), 'This Crawl Could Not Be Read');
        const said = plain(await page.textContent('#studio .kerr p'));
        assert.match(
            said,
            /could not be read from this computer: this crawl holds [\d,]+ URLs and [\d,]+ flags, which would take the window about [\d.]+ [KMG]B of memory, and this computer has 1 MB free; close other programs and Try Again, or read its flags with zelto findings or the All Flags workbook\.$/);
        await shootLooks(page, 'crawl-refused');
        // A room just under the engine's own estimate (the sentence's
        // megabytes, whole ones cut off below) is still too small; one
        // megabyte over it opens the crawl on Try Again.
        const need =
            Number(said.match(/take the window about ([\d,]+) MB of memory/)[1].replace(/,/g, ''));
        suite.host.env.ZELTO_WINDOW_ROOM_MB = String(need - 0.01);
        await page.click('#studio .kerr button');
        // The crawl opened, or refused again with the new room.
        const under = `has ${(need - 1).toLocaleString('en-US')} MB free`;
        await page.waitForFunction(
            (text) => (window.App.data && !window.App.loadError) ||
                ((document.querySelector('#studio .kerr p') || {}).textContent ||
                 '').includes(text),
            under);
        assert.equal(
            await page.evaluate(() => Boolean(window.App.data && !window.App.loadError)), false,
            'a room just under the estimate is too small');
        assert.match(plain(await page.textContent('#studio .kerr p')), new RegExp(under));
        suite.host.env.ZELTO_WINDOW_ROOM_MB = String(need + 1);
        await page.click('#studio .kerr button');
        await page.waitForFunction(() => window.App.data && !window.App.loadError);
        assert.deepEqual(problems, []);
        await page.close();
      } finally {
        delete suite.host.env.ZELTO_WINDOW_ROOM_MB;
      }
    });
