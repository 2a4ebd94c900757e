// The robots.txt Tester's Analysis tab as the user meets it, in Debian's
// Chromium over the real engine host, on the run's shared demo crawl: the
// link to the documentation the explanation follows, and the button that
// copies the line to write instead of a Sitemap line that cannot be used
// as written.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {answerWith} = require('./support/engine-host');
const fs = require('node:fs');
const path = require('node:path');
const {skip, register, SHOTS, WIDE} = require('./support/tools-crawl');
const {settled} = require('./support/settle');

let browser, host;
register(test, (opened) => ({browser, host} = opened));

async function openRobots() {
  const opened = await browser.page({answers: {}, jobs: {}, engine: true}, async (page) => {
    await answerWith(page, host);
    // What the page hands the clipboard and the system's browser, kept.
    await page.addInitScript(() => {
      window.__copied = [];
      window.__opened = [];
      Object.defineProperty(navigator, 'clipboard', {
        value: {writeText: async (t) => void window.__copied.push(t)},
      });
    });
  });
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.setViewportSize(WIDE);
  await page.evaluate(async (run) => {
    await window.loadCrawl(run);
    window.engine.openUrl = async (u) => void window.__opened.push(u);
  }, host.runs[0]);
  await page.evaluate(() => window.ZeltoShell.go('robots'));
  await page.waitForSelector('[data-screen="robots"]');
  await page.waitForFunction(() => {
    const r = window.ZeltoRobots.state();
    return r.record && !r.explaining;
  });
  return opened;
}

test('the Analysis tab links its source and copies the fix of a Sitemap line', {skip}, async () => {
  const {page, problems} = await openRobots();
  try {
    // A draft with a relative Sitemap line: the explanation says to write
    // the full address, and offers it to copy.
    await page.click('[data-rb-tab="draft"]');
    await page.waitForSelector('#rb-text');
    const live = await page.inputValue('#rb-text');
    await page.fill('#rb-text', `${live.trimEnd()}\nSitemap: /sitemap-extra.xml\n`);
    await page.click('[data-rb-tab="analysis"]');
    await page.waitForSelector('[data-rb-fix]');
    await settled(page);

    if (SHOTS) {
      fs.mkdirSync(SHOTS, {recursive: true});
      for (const [look, size] of [['wide', WIDE], ['960', {width: 960, height: WIDE.height}]]) {
        await page.setViewportSize(size);
        await settled(page);
        await page.screenshot({path: path.join(SHOTS, `robots-analysis-${look}.png`)});
      }
      await page.setViewportSize(WIDE);
    }
    const fixes = await page.$$eval('[data-rb-fix]', (bs) => bs.map((b) => b.textContent));
    assert.deepEqual(fixes, ['Copy the Fix']);
    await page.click('[data-rb-fix]');
    await page.waitForFunction(() => window.__copied.length === 1);
    const copied = await page.evaluate(() => window.__copied[0]);
    assert.match(copied, /^Sitemap: https?:\/\/[^/]+\/sitemap-extra\.xml$/);

    assert.equal(await page.textContent('#rb-source'), 'How Google Reads robots.txt');
    await page.click('#rb-source');
    await page.waitForFunction(() => window.__opened.length === 1);
    assert.equal(
        await page.evaluate(() => window.__opened[0]),
        'https://developers.google.com/search/docs/crawling-indexing/robots/robots_txt');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});
