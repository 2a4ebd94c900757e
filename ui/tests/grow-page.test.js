// The live screen's growth part in Debian's Chromium, fed the recorded demo
// crawl's lines (with its "@STAGE", "@DISK", "@GROW" and "@CHK" lines) by
// hand: the stages, the disk line and the Discovery groups show, and an
// exclusion from the Discovery box reaches the crawl's live controls, an
// error answer staying in its dialog.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const skip =
    fs.existsSync(CHROMIUM) ? false : `${CHROMIUM} is not installed; scripts/setup installs it`;

let browser;
test.before(async () => {
  if (!skip) browser = await openBrowser();
});
test.after(async () => {
  if (browser) await browser.close();
});

async function liveScreen(fx) {
  const opened = await browser.page(fx);
  await opened.page.waitForFunction(() => window.App && window.App.loaded);
  await opened.page.evaluate((lines) => {
    const record = window.ZeltoControls.newRecord({url: 'http://127.0.0.1:8000/', job: 7});
    window.App.lives.push(record);
    window.App.live = record;
    window.ZeltoShell.go('overview');
    for (const line of lines) {
      if (line.startsWith('STEP 2/')) break;  // still crawling
      window.onLine(line, record);
    }
    window.refreshLiveScreen();
  }, fx.jobs.crawl.lines);
  return opened;
}

test(
    'the recorded stream draws the stages, the disk line and the Discovery groups', {skip},
    async () => {
      const fx = demo();
      const grow = JSON.parse(fx.jobs.crawl.lines.find((l) => l.startsWith('@GROW\t')).slice(6));
      const {page, problems} = await liveScreen(fx);
      const shown = await page.evaluate(
          () => ({
            stages: [...document.querySelectorAll('#studio .gstage')].map(
                (li) => [li.dataset.stage, li.querySelector('.gname').textContent]),
            disk: document.querySelector('#studio .gdisk').textContent,
            groups: [...document.querySelectorAll('#vl-grow tbody tr')].map((tr) => tr.dataset.key),
          }));
      assert.deepEqual(shown.stages.slice(0, 3), [
        ['links', 'Website Crawled'],
        ['sitemaps', 'XML Sitemaps Crawled'],
        ['resources', 'Resources Crawled'],
      ]);
      assert.equal(shown.stages[shown.stages.length - 1][0], 'checks');
      assert.match(shown.disk, /^Disk \d+ MB stored/);
      assert.deepEqual(shown.groups.sort(), grow.groups.map((g) => g.key).sort());
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'an exclusion from the Discovery box goes to the crawl; a refused one stays in its dialog',
    {skip}, async () => {
      const fx = demo((f) => {
        f.answers.store.$of.crawlctl = {
          error: 'That pattern is not a valid regular expression: missing ).'
        };
      });
      const {page, problems} = await liveScreen(fx);
      await page.evaluate(() => window.App.live.run = '127.0.0.1_8000-20261217-234931');
      await page.click('#vl-grow tbody tr:first-child button');
      await page.waitForSelector('dialog.gexclude[open]');
      await page.fill('#gx-pat', '   ');
      await page.click('dialog.gexclude .btn.go');
      assert.equal(await page.textContent('#gx-err'), 'Type a pattern first.');
      await page.fill('#gx-pat', '/tag/(');
      await page.click('dialog.gexclude .btn.go');
      await page.waitForFunction(
          () => document.getElementById('gx-err').textContent.includes('not a valid'));
      const sent = await page.evaluate(
          () => window.__ZELTO__.calls
                    .filter((c) => c.command === 'store' && c.args.cmd === 'crawlctl')
                    .map((c) => [c.args.action, c.args.arg, c.args.input]));
      assert.deepEqual(sent, [['exclude', '127.0.0.1_8000-20261217-234931', '/tag/(']]);
      assert.equal(
          await page.evaluate(() => !!document.querySelector('dialog.gexclude[open]')), true);
      assert.deepEqual(problems, []);
      await page.close();
    });

function demo(change) {
  const fx = loadFixture(DEMO);
  if (change) change(fx);
  return fx;
}
