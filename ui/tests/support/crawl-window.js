// The window over one crawl, for the scripts that tell tests written in
// other languages what it shows (overview-of.js, copies-of.js): Debian's
// Chromium over the real engine host of this process's ZELTO_DATA and
// ZELTO_RUNS, its start-up requests among the host's answers, the crawl
// open; what the script reads is printed as one JSON text.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const {openBrowser} = require('./browser');
const {hostFor, answerWith} = require('./engine-host');
const {settled} = require('./settle');

const SIZES = [['wide', {width: 1440, height: 920}], ['960', {width: 960, height: 920}]];

// Photographs the whole page as `name`-wide.png and `name`-960.png in the
// folder ZELTO_UI_SHOTS names (nothing without it), and leaves it wide.
async function shootWhole(page, name) {
  const folder = process.env.ZELTO_UI_SHOTS || '';
  if (!folder) return;
  fs.mkdirSync(folder, {recursive: true});
  for (const [look, size] of SIZES) {
    await page.setViewportSize(size);
    await settled(page);
    await page.screenshot({path: path.join(folder, `${name}-${look}.png`), fullPage: true});
  }
  await page.setViewportSize(SIZES[0][1]);
}

// What `look(page)` reads of the window with the crawl `run` open, and the
// page's problems beside it.
async function readWindow(run, look) {
  const browser = await openBrowser();
  try {
    const host = hostFor(process.env);
    const {page, problems} =
        await browser.page({answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, host));
    await page.waitForFunction(() => window.App && window.App.loaded);
    await page.evaluate(async (r) => {
      await window.loadSites();
      await window.loadCrawl(r);
    }, run);
    const seen = await look(page);
    seen.problems = problems;
    await page.close();
    return seen;
  } finally {
    await browser.close();
  }
}

// Prints what `look` reads of the crawl `run` as one JSON line and ends the
// process; on a failure its stack goes to stderr and the status is 1.
function printWindow(run, look) {
  readWindow(run, look)
      .then((seen) => {
        process.stdout.write(`${JSON.stringify(seen)}\n`);
        process.exit(0);
      })
      .catch((e) => {
        process.stderr.write(`${e && e.stack ? e.stack : e}\n`);
        process.exit(1);
      });
}

module.exports = {
  printWindow,
  shootWhole
};
