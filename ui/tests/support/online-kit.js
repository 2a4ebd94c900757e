// The Zelto Online section's page tests' shared kit: the page served on
// 127.0.0.1, a browser profile of the file's own, a home of a test's own
// whose account service is the loopback stand-in (tests/kit/online_standin.py),
// and the section opened with every request going to the engine host as the
// desktop shell sends it, confirmations accepted and their texts kept.
// online-engine-page and online-account-engine-page use it.
//
// The engine host is `<build>/engine/app/bridge`, the build being
// $ZELTO_BUILD; the tests are skipped without it.
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {startOnline} = require('./online-standin');
const {CHROMIUM, WAIT_MS, homeEnv, launchProfile} = require('./browser');
const {guard} = require('./guard');
const {NEWS_CLOSED} = require('./engine-run');
const {startServer} = require('./server');
const {EngineShell, connect} = require('./engine-shell');

const BUILD = process.env.ZELTO_BUILD || '';
const BRIDGE = path.join(BUILD, 'engine', 'app', 'bridge');
const skip = !BUILD          ? 'ZELTO_BUILD names no build' :
    !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(BRIDGE) ? `${BRIDGE} is missing: build the engine first` :
                             false;
const GIB = 1024 ** 3;
// The page asks a sync asked while one runs this long after it.
const SYNC_SOON_MS = 4000;

let pageServer;
let context;

// Serves the page and opens the browser's profile around a file's tests.
function register(test) {
  test.before(async () => {
    if (skip) return;
    pageServer = await startServer();
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zelto-online-ui-'));
    guard.removeAtEnd(profile);
    context = await launchProfile(path.join(profile, 'profile'), {
      env: homeEnv(path.join(profile, 'browser-home')),
    });
    context.profile = profile;
  });

  test.after(async () => {
    if (context) {
      await context.close();
      fs.rmSync(context.profile, {recursive: true, force: true});
    }
    if (pageServer) await pageServer.close();
  });
}

// A home of its own whose default account service is the stand-in.
function home(online) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zelto-online-home-'));
  guard.removeAtEnd(folder);
  const env = Object.assign(homeEnv(folder), NEWS_CLOSED, {
    ZELTO_HOME: path.join(BUILD, 'engine'),
    ZELTO_DATA: path.join(folder, 'data'),
    ZELTO_RUNS: path.join(folder, 'runs'),
    ZELTO_SECRETS_FILE: '1',
    ZELTO_ENDPOINT_ZELTO_ONLINE: online.base,
  });
  fs.mkdirSync(env.ZELTO_DATA, {recursive: true});
  fs.mkdirSync(env.ZELTO_RUNS, {recursive: true});
  // An engine request the page started may still be writing as the page
  // closes: the folder goes once it has ended. A sync the page started can
  // outlast that too and write the folder again: the folder goes once more
  // when the test file ends (the guard ends what the file started first),
  // and a test never fails on its own cleanup.
  const done = () => {
    try {
      fs.rmSync(folder, {recursive: true, force: true, maxRetries: 20, retryDelay: 250});
    } catch (e) {
      // Removed when the file ends.
    }
  };
  return {env, folder, done};
}

// A stored crawl folder; finished ones carry their ledger.
function storedCrawl(h, run, finished) {
  const dir = path.join(h.env.ZELTO_RUNS, run);
  fs.mkdirSync(dir, {recursive: true});
  fs.writeFileSync(path.join(dir, 'crawl.sqlite'), '');
  fs.writeFileSync(path.join(dir, 'bodies.bin'), Buffer.alloc(150000, 7));
  if (finished) fs.writeFileSync(path.join(dir, 'ledger.json'), '{}');
}

async function signIn(shell) {
  const r = await shell.request(
      ['online', 'link'], JSON.stringify({email: 'ann@example.com', password: 'right'}));
  assert.equal(r.status, 0, r.err);
  return JSON.parse(r.out);
}

async function openPage(h) {
  const shell = new EngineShell(BRIDGE, h.env);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  await connect(page, shell);
  await page.addInitScript(() => {
    const asked = (window.__asked = []);
    const message = window.__ZELTO__.dialog.message;
    window.__ZELTO__.dialog.message = (text, opts) => {
      asked.push(text);
      return message(text, opts);
    };
  });
  await page.goto(pageServer.url);
  await page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoSettings);
  return {shell, page, problems};
}

async function openSection(page) {
  await page.evaluate(() => window.ZeltoSettings.open({section: 'Zelto Online'}));
  await page.waitForSelector('#s-panes .so-pane');
}

function paneText(page) { return page.textContent('#s-panes'); }

async function waitText(page, re, selector) {
  await page.waitForFunction(
      ([source, sel]) => new RegExp(source).test(document.querySelector(sel).textContent),
      [re.source, selector || '#s-panes'], {timeout: WAIT_MS});
}

module.exports = {
  skip,
  BRIDGE,
  GIB,
  SYNC_SOON_MS,
  WAIT_MS,
  get context() { return context; },
  get pageServer() { return pageServer; },
  register,
  startOnline,
  EngineShell,
  connect,
  home,
  storedCrawl,
  signIn,
  openPage,
  openSection,
  paneText,
  waitText
};
