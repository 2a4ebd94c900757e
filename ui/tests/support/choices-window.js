// The window's choices as a new user makes them, the steps their files
// share (window-choices-engine-page, window-choices-live-engine-page): the
// demo site's window over the real engine host (support/demo-site-window.js)
// with a page opened, the demo crawl opened, a slow crawl of the served demo
// site started, and where the keyboard is.
'use strict';
const {demoSiteWindow} = require('./demo-site-window');
const {settled} = require('./settle');

// The live crawl's speed in URLs a second: slow enough to last through
// what the tests do while it runs.
const SLOW_RPS = 1;
const NARROW = {
  width: 960,
  height: 800
};

// The demo site's window of a file, registered under `name` (its port
// file's and profile's name), with the steps over it.
function choicesWindow(test, name) {
  const site = demoSiteWindow(test, name);

  // A page whose shell runs the engine host's requests and jobs as the
  // desktop shell does.
  function openPage(size) {
    return site.open(
        {size, until: () => window.App && window.App.loaded && window.App.sites.length});
  }

  async function openDemo(page) {
    await page.evaluate((run) => window.loadCrawl(run), site.host().runs[0]);
    await page.waitForFunction(() => window.App.data);
    await page.evaluate(() => window.ZeltoShell.go('overview'));
    await settled(page);
  }

  return {site, openPage, openDemo};
}

// A slow crawl of the served demo site, on its live screen.
async function startSlow(page, address) {
  await page.evaluate(([url, rps]) => window.startCrawl({url, rps}), [address, SLOW_RPS]);
  await page.waitForFunction(
      () => window.App.live && window.App.live.run &&
          document.querySelector('#studio .livescreen h1'));
  await settled(page);
}

// Where the keyboard is: 'body', 'sidebar', 'content: <tag> <text>' or
// another place.
const focusAt = (page) => page.evaluate(() => {
  const a = document.activeElement;
  if (!a || a === document.body) return 'body';
  if (a.closest('aside.side')) return `sidebar: ${a.textContent.trim().slice(0, 30)}`;
  if (a.closest('main.content'))
    return `content: ${a.tagName} ${a.textContent.replace(/\s+/g, ' ').trim().slice(0, 30)}`;
  return `${a.tagName}#${a.id}`;
});

module.exports = {
  NARROW,
  choicesWindow,
  focusAt,
  startSlow
};
