// The window's Overview of one crawl, for tests written in other languages:
// node overview-of.js RUN opens the page in Debian's Chromium over the real
// engine host (the data and runs folders of this process's ZELTO_DATA and
// ZELTO_RUNS, its start-up requests among the host's answers), opens the
// crawl RUN on the Overview and prints one JSON text: the banners' statuses
// and words, the failed sources the Overview lists, each "Not run:" reason
// it gives and the whole screen's text. With ZELTO_UI_SHOTS set to a
// folder, the Overview is photographed there, wide and at 960 px.
'use strict';
const {settled} = require('./settle');
const {printWindow, shootWhole} = require('./crawl-window');

// The Overview's banners, failed sources, "Not run:" reasons and text.
async function overviewOf(page, run) {
  await page.evaluate(() => window.ZeltoShell.go('overview'));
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
  await shootWhole(page, `overview-${run}`);
  return seen;
}

printWindow(process.argv[2], (page) => overviewOf(page, process.argv[2]));
