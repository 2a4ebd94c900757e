// A crawl started from the toolbar's Crawl menu, New Crawl… and its Start
// Crawl pressed with the keyboard, in Debian's Chromium over the real
// engine host with the demo crawl stored: the live screen's heading has the
// focus, as for a first crawl started from Home, whether another crawl
// still runs or one has just ended; never the toolbar's Crawl button the
// menu gave it back to.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {demoSiteWindow} = require('./support/demo-site-window');
const {settled} = require('./support/settle');

// The first crawl's speed in URLs a second: slow enough to still run as
// the second starts.
const SLOW_RPS = 1;

const site = demoSiteWindow(test, 'second');

// A page whose shell runs the engine host's requests and jobs as the
// desktop shell does, on the demo crawl's Overview.
async function openPage() {
  const opened =
      await site.open({until: () => window.App && window.App.loaded && window.App.sites.length});
  const {page} = opened;
  await page.evaluate((run) => window.loadCrawl(run), site.host().runs[0]);
  await page.waitForFunction(() => window.App.data);
  await page.evaluate(() => window.ZeltoShell.go('overview'));
  await settled(page);
  return opened;
}

// The first crawl, started as the window's own start does: still running,
// or run to its end on its Overview.
const FIRSTS = {
  running: async (page) => {
    await page.evaluate(
        ([url, rps]) => window.startCrawl({url, rps}),
        [`http://127.0.0.1:${site.port()}/`, SLOW_RPS]);
    await page.waitForFunction(
        () => window.App.live && window.App.live.run &&
            document.querySelector('#studio .livescreen h1'));
  },
  ended: async (page) => {
    await page.evaluate(
        (url) => window.startCrawl({url, rps: 50, max: 5}), `http://127.0.0.1:${site.port()}/`);
    await page.waitForFunction(() => window.App.lives.length === 1);
    await page.waitForFunction(
        () => !window.App.lives.length && !window.App.ending && window.App.data);
  },
};

// The toolbar's Crawl menu › New Crawl… for the demo site under another
// name of the loopback address, on to Review, and Enter on Start Crawl.
async function startSecond(page) {
  await page.click('#b-recrawl');
  await page.click('#rcmenu [role="menuitem"]:first-child');
  await page.waitForSelector('#wz:not([hidden]) .wzsheet');
  await page.click('#wz-main');
  await page.fill('#wz-host', `http://localhost:${site.port()}/`);
  await page.waitForFunction(() => {
    const st = document.getElementById('wz-stage');
    return st && /Pre-Crawl Analysis/.test(st.textContent) &&
        !document.getElementById('wz-main').disabled;
  });
  for (let i = 0; i < 8; i++) {
    if (/Review/.test(await page.textContent('.wzsteps [aria-current=step]'))) break;
    await page.click('#wz-main');
  }
  const lives = await page.evaluate(() => window.App.lives.length);
  await page.focus('#wz-main');
  await page.keyboard.press('Enter');
  await page.waitForFunction(
      (n) => window.App.lives.length > n && document.getElementById('wz').hidden, lives);
  await settled(page);
}

// Where the keyboard is: 'live heading', 'body', or the element.
const focusAt = (page) => page.evaluate(() => {
  const a = document.activeElement;
  if (!a || a === document.body) return 'body';
  if (a.matches('#studio .livescreen h1')) return 'live heading';
  return `${a.tagName}#${a.id} ${a.textContent.replace(/\s+/g, ' ').trim().slice(0, 30)}`;
});

test(
    'a second crawl started gives its live screen the keyboard', {skip: site.skip, timeout: 280000},
    async () => {
      const seen = {};
      for (const [first, startFirst] of Object.entries(FIRSTS)) {
        const {page, problems, shell} = await openPage();
        page.setDefaultTimeout(120000);
        await startFirst(page);
        await startSecond(page);
        seen[first] = await focusAt(page);
        assert.deepEqual(problems, [], first);
        await page.close();
        await shell.stopAllEnded();
      }
      assert.deepEqual(seen, {running: 'live heading', ended: 'live heading'});
    });
