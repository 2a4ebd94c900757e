// Page tests of the crawl settings against the real engine host: a fresh
// data and runs folder per test, the host asked as the shell asks it, and a
// page whose stand-in answers everything but "crawlsettings" and the
// saving of keys ("connections key-set"), which go to the host with those
// folders.
'use strict';
const {BRIDGE, engineFolders, runEngine, runEngineNow} = require('./engine-run');

const REQUEST_MS = 120000;

// Runs in the page before its scripts: "crawlsettings" and "connections
// key-set" go to the host, as the shell words them.
function routeToEngine() {
  const standIn = window.__ZELTO__;
  const invoke = standIn.invoke;
  standIn.invoke = async (command, args) => {
    const settings = command === 'store' && args && args.cmd === 'crawlsettings';
    const key = command === 'connections' && args && args.action === 'key-set';
    if (!settings && !key) return invoke(command, args);
    standIn.calls.push({command, args: JSON.parse(JSON.stringify(args))});
    const words = [settings ? args.cmd : command, args.action].concat(args.arg ? [args.arg] : []);
    // Counted as engine-route.js counts its commands, so that `settled`
    // waits for the answer.
    window.__zeltoRouted = (window.__zeltoRouted || 0) + 1;
    let r;
    try {
      r = await window.__zeltoEngineHost(words, args.input || '');
    } finally {
      window.__zeltoRouted--;
    }
    if (r.status !== 0) throw r.err.trim();
    return r.out;
  };
}

// Opens the fixture's page routed to the host of env, with storage as the
// page's local storage, once the page has loaded.
async function openRouted(browser, fixture, env, storage) {
  const opened = await browser.page(fixture);
  const {page} = opened;
  await page.exposeFunction('__zeltoEngineHost', (words, input) => runEngine(env, words, input));
  await page.addInitScript(routeToEngine);
  await page.evaluate((s) => {
    localStorage.clear();
    for (const [k, v] of Object.entries(s || {})) localStorage.setItem(k, v);
  }, storage || {});
  await page.reload();
  await page.waitForFunction(() => window.App && window.App.loaded);
  return opened;
}

// A data folder and a runs folder for the engine host, fresh per test.
function crawlsetFolders(prefix) { return engineFolders(prefix || 'zelto-crawlset-'); }

// One request of the engine host, as the shell runs it, to its end.
function askNow(env, words, input) {
  return runEngineNow(env, words, input, {timeout: REQUEST_MS});
}

module.exports = {
  BRIDGE,
  engineFolders : crawlsetFolders,
  ask : runEngine, askNow, openRouted
};
