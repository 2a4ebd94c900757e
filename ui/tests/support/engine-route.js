// A page whose fixture stand-in answers the crawl while chosen commands go
// to the real engine host, worded as the desktop shell words them: the
// connections, the trackers (Jira and the export server), the dashboards,
// the projects record, the export list and the store words named. Each page starts with an empty
// local storage; each test gets fresh folders.
'use strict';
const {runEngine} = require('./engine-run');
const {wordsOf} = require('./shell-words');
const {settled} = require('./settle');

// Runs in the page before its scripts.
function routeInPage(storeWords) {
  const standIn = window.__ZELTO__;
  const invoke = standIn.invoke;
  standIn.invoke = async (command, args) => {
    const a = args || {};
    const routed =
        ['connections', 'tracker', 'dashboards', 'export_crawl', 'projects'].includes(command) ||
        (command === 'store' && storeWords.includes(a.cmd));
    if (!routed) return invoke(command, args);
    standIn.calls.push({command, args: JSON.parse(JSON.stringify(a))});
    window.__zeltoRouted = (window.__zeltoRouted || 0) + 1;
    let r;
    try {
      r = await window.__zeltoEngineHost(command, a);
    } finally {
      window.__zeltoRouted--;
    }
    if (r.status !== 0) throw r.err.trim();
    return r.out;
  };
}

function hostWords(command, a) {
  if (command === 'tracker')
    return {words: ['tracker', String(a.action), String(a.name)], input: String(a.input || '')};
  return wordsOf(command, a);
}

// Opens `fixture` with those commands answered by the engine host of env.
async function openRouted(browser, fixture, env, storeWords) {
  const opened = await browser.page(fixture, async (page) => {
    await page.exposeFunction('__zeltoEngineHost', (command, a) => {
      const {words, input} = hostWords(command, a);
      return runEngine(env, words, input);
    });
    await page.addInitScript(() => localStorage.clear());
    await page.addInitScript(routeInPage, storeWords || []);
  });
  await opened.page.waitForFunction(() => window.App && window.App.loaded);
  return opened;
}

// Waits until the page has read its sites and no answer it asked for at
// its start is still to come (a late one redraws what a test then points
// at), then opens the first site's first crawl unless the page already
// shows a crawl's data.
async function openFirstCrawl(page) {
  await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
  await settled(page);
  if (await page.evaluate(() => !!(window.App.data && window.App.data.pages))) return;
  const run = await page.evaluate(() => window.App.sites[0].crawls[0].run);
  await page.evaluate((r) => window.loadCrawl(r), run);
  await page.waitForFunction(() => window.App.data && window.App.data.pages);
}

module.exports = {
  openRouted,
  openFirstCrawl
};
