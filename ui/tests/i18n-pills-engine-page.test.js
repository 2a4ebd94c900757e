// The Overview's change pills in German and Japanese, in Debian's Chromium
// over the real engine host on two crawls of the demo site: each pill's tip
// (the previous crawl's count, this one's and the previous crawl's start)
// is one whole text the window's language words.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {CHROMIUM, launchFresh} = require('./support/browser');
const {startServer} = require('./support/server');
const {missing} = require('./support/engine-host');
const {sharedHost} = require('./support/shared-crawl');
const {EngineShell, connect} = require('./support/engine-shell');
const {BRIDGE} = require('./support/engine-run');
const {settled} = require('./support/settle');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const LANG = path.join(__dirname, '..', 'i18n', 'lang');

let host;
let pageServer;
let context;
const shells = [];

test.before(async () => {
  if (skip) return;
  host = await sharedHost('twice');
  pageServer = await startServer();
  context = await launchFresh('zelto-i18n-pills-');
});

test.after(async () => {
  for (const shell of shells) shell.stopAll();
  if (context) await context.close();
  if (pageServer) await pageServer.close();
  if (host) host.close();
});

for (const lang of ['de', 'ja']) {
  test(`the Overview's change pills say their tips in ${lang}`, {skip}, async () => {
    const table = JSON.parse(fs.readFileSync(path.join(LANG, `${lang}.json`), 'utf8'));
    // The words each tip opens with in this language.
    const opening = table['Previous crawl: {1}, now {2} ({date})'].split('{1}')[0];
    const shell = new EngineShell(BRIDGE, host.env);
    shells.push(shell);
    const page = await context.newPage();
    await page.setViewportSize({width: 960, height: 900});
    const problems = [];
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    await connect(page, shell);
    await page.addInitScript((l) => window.localStorage.setItem('zelto-lang', l), lang);
    await page.goto(pageServer.url);
    await page.waitForFunction(
        () => window.App && window.App.loaded && window.App.sites.length &&
            document.body.hasAttribute('data-translated'));
    await page.evaluate((run) => window.loadCrawl(run), host.runs[1]);
    await page.waitForFunction(() => window.App.data && window.App.prevRun);
    await page.evaluate(() => window.ZeltoShell.go('overview'));
    await page.waitForSelector('#studio .kpill[title]');
    await settled(page);
    const tips = await page.$$eval('#studio .kpill[title]', (pills) => pills.map((p) => p.title));
    assert.ok(tips.length >= 2, JSON.stringify(tips));
    // The Must Fix and Review tiles' pills, and every other, in the language.
    assert.ok(tips.some((t) => t.startsWith(opening)), `${JSON.stringify(tips)} with "${opening}"`);
    for (const tip of tips) assert.doesNotMatch(tip, /previous crawl|\bnow\b|\b(AM|PM)\b/, tip);
    assert.deepEqual(problems, []);
    await page.close();
  });
}
