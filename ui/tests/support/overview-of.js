// The window's Overview of one crawl, for tests written in other languages:
// node overview-of.js RUN opens the page in Debian's Chromium over the real
// engine host (the data and runs folders of this process's ZELTO_DATA and
// ZELTO_RUNS, its start-up requests among the host's answers), opens the
// crawl RUN on the Overview and prints one JSON text: the banners' statuses
// and words, the failed sources the Overview lists, each "Not run:" reason
// it gives and the whole screen's text. With ZELTO_UI_SHOTS set to a
// folder, the Overview is photographed there, wide and at 960 px.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const {openBrowser} = require('./browser');
const {hostFor, answerWith} = require('./engine-host');
const {settled} = require('./settle');

const SIZES = [['wide', {width: 1440, height: 920}], ['960', {width: 960, height: 920}]];

async function main(run) {
  const browser = await openBrowser();
  try {
    const host = hostFor(process.env);
    const {page, problems} =
        await browser.page({answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, host));
    await page.waitForFunction(() => window.App && window.App.loaded);
    await page.evaluate(async (r) => {
      await window.loadSites();
      await window.loadCrawl(r);
      window.ZeltoShell.go('overview');
    }, run);
    await page.waitForSelector('#studio .ov');
    await settled(page);
    const seen = await page.evaluate(() => {
      const text = (el) => (el ? el.innerText.replace(/\s+/g, ' ').trim() : '');
      const studio = document.getElementById('studio');
      return {
        banners: [...studio.querySelectorAll('.kbanner[data-status]')].map(
            (b) => ({status: b.dataset.status, text: text(b)})),
        failed: [...studio.querySelectorAll('[data-failed] li')].map(text),
        notRun: [...studio.querySelectorAll('.knone')].map(text).filter((t) => /Not run/.test(t)),
        studio: text(studio),
      };
    });
    const folder = process.env.ZELTO_UI_SHOTS || '';
    if (folder) {
      fs.mkdirSync(folder, {recursive: true});
      for (const [look, size] of SIZES) {
        await page.setViewportSize(size);
        await settled(page);
        await page.screenshot(
            {path: path.join(folder, `overview-${run}-${look}.png`), fullPage: true});
      }
    }
    seen.problems = problems;
    await page.close();
    return seen;
  } finally {
    await browser.close();
  }
}

main(process.argv[2])
    .then((seen) => {
      process.stdout.write(`${JSON.stringify(seen)}\n`);
      process.exit(0);
    })
    .catch((e) => {
      process.stderr.write(`${e && e.stack ? e.stack : e}\n`);
      process.exit(1);
    });
