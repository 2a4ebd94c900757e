// The window's benchmark driver (bench/scale/window), injected by zelto-app
// in self-test mode ZELTO_SELFTEST="scale <run> [one-answer] [shots]": opens the
// crawl, waits for its Overview, then opens All URLs and waits for its
// rows; reports the seconds to each, the count All URLs names and what went
// wrong ("shots": with a screenshot of each screen). "one-answer" reads the crawl as
// one answer of crawl_data, as the window did before it read the engine's
// lines as they come.
(function () {
  'use strict';
  if (window.__ZELTO_PET_WINDOW) return;
  const Z = window.__ZELTO__;
  const $ = (sel) => document.querySelector(sel);
  const report = {};
  let shot = () => {};

  // Polls the page once a frame (every 50 ms at most) until test() holds.
  function until(test, what, seconds) {
    const end = performance.now() + seconds * 1000;
    return new Promise((resolve, reject) => {
      const look = () => {
        let held = false;
        try {
          held = test();
        } catch (e) {
          reject(e);
          return;
        }
        if (held) resolve();
        else if (performance.now() > end) reject(new Error('timed out waiting for ' + what));
        else setTimeout(look, 50);
      };
      look();
    });
  }

  const failed = () => window.App.loadError && window.App.loadError.run === window.App.run;

  async function main() {
    const mode = String(await Z.invoke('selftest_mode'));
    const [, run, ...options] = mode.split(' ');
    const form = options.includes('one-answer') ? 'one-answer' : '';
    // Screenshots are taken by the program, whose memory they would add to:
    // only when asked for.
    shot = options.includes('shots') ? (name) => Z.invoke('selftest_screenshot', { name }) : () => {};
    if (form === 'one-answer') {
      window.engine.crawlData = (name) =>
        window.engine.invoke('crawl_data', { run: name }).then((text) => JSON.parse(text));
    }
    await until(() => window.App && window.App.loaded, 'the list of crawls', 600);
    const start = performance.now();
    window.loadCrawl(run);
    window.ZeltoShell.go('overview');
    until(() => window.App.data, 'the data', 3600)
      .then(() => { report.data_s = (performance.now() - start) / 1000; }, () => {});
    const overview = () =>
      window.App.data && window.App.section === 'overview' && $('#studio .ov [data-figure]');
    await until(() => failed() || overview(), 'the Overview', 3600);
    if (failed()) {
      report.error = window.App.loadError.why;
      report.shown = ($('#grid .kerr') || document.body).textContent.trim().slice(0, 600);
      await shot('refused');
      return;
    }
    report.overview_s = (performance.now() - start) / 1000;
    await shot('overview');
    const urls = performance.now();
    window.ZeltoShell.go('urls');
    await until(() => $('#grid tbody tr[data-url]'), 'All URLs', 3600);
    report.urls_s = (performance.now() - urls) / 1000;
    report.named = ($('#grid .ktcount') || $('#grid .gcount') || { textContent: '' }).textContent.trim();
    await shot('all-urls');
  }

  main()
    .catch(async (e) => {
      report.error = String(e && e.message ? e.message : e);
      await shot('failed');
    })
    .then(() => Z.invoke('selftest_report', { report: JSON.stringify(report) }));
})();
