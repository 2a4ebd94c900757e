// A crawl started from the toolbar's Crawl menu, New Crawl… and its Start
// Crawl pressed with the keyboard, in Debian's Chromium over the real
// engine host with the demo crawl stored: the live screen's heading has the
// focus, as for a first crawl started from Home, whether another crawl
// still runs or one has just ended; never the toolbar's Crawl button the
// menu gave it back to.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {CHROMIUM, homeEnv, launchProfile} = require('./support/browser');
const {guard} = require('./support/guard');
const {startServer} = require('./support/server');
const {serveFolder, missing} = require('./support/engine-host');
const {sharedHost} = require('./support/shared-crawl');
const {EngineShell, connect} = require('./support/engine-shell');
const {BRIDGE, ROOT} = require('./support/engine-run');
const {settled} = require('./support/settle');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
// The first crawl's speed in URLs a second: slow enough to still run as
// the second starts.
const SLOW_RPS = 1;

let host;
let served;
let pageServer;
let context;
const shells = [];

test.before(async () => {
  if (skip) return;
  host = await sharedHost('demo');
  served = await serveFolder(path.join(ROOT, 'demo', 'site'), host.dir, 'second-port');
  pageServer = await startServer();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zelto-second-ui-'));
  guard.removeAtEnd(profile);
  context = await launchProfile(
      path.join(profile, 'profile'), {env: homeEnv(path.join(profile, 'browser-home'))});
});

test.after(async () => {
  for (const shell of shells) shell.stopAll();
  if (context) await context.close();
  if (pageServer) await pageServer.close();
  if (served) served.child.kill('SIGTERM');
  if (host) host.close();
});

// A page whose shell runs the engine host's requests and jobs as the
// desktop shell does, on the demo crawl's Overview.
async function openPage() {
  const shell = new EngineShell(BRIDGE, host.env);
  shells.push(shell);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  await connect(page, shell);
  await page.goto(pageServer.url);
  await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
  await page.evaluate((run) => window.loadCrawl(run), host.runs[0]);
  await page.waitForFunction(() => window.App.data);
  await page.evaluate(() => window.ZeltoShell.go('overview'));
  await settled(page);
  return {page, problems, shell};
}

// Stops the shell's jobs and waits for their processes to end.
async function stopped(shell) {
  const ends = [...shell.jobs.values()].map(
      (child) => child.exitCode !== null ? null : new Promise((r) => child.once('exit', r)));
  shell.stopAll();
  await Promise.all(ends);
}

// The first crawl, started as the window's own start does: still running,
// or run to its end on its Overview.
const FIRSTS = {
  running: async (page) => {
    await page.evaluate(
        ([url, rps]) => window.startCrawl({url, rps}),
        [`http://127.0.0.1:${served.port}/`, SLOW_RPS]);
    await page.waitForFunction(
        () => window.App.live && window.App.live.run &&
            document.querySelector('#studio .livescreen h1'));
  },
  ended: async (page) => {
    await page.evaluate(
        (url) => window.startCrawl({url, rps: 50, max: 5}), `http://127.0.0.1:${served.port}/`);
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
  await page.fill('#wz-host', `http://localhost:${served.port}/`);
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
    'a second crawl started gives its live screen the keyboard', {skip, timeout: 280000},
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
        await stopped(shell);
      }
      assert.deepEqual(seen, {running: 'live heading', ended: 'live heading'});
    });
