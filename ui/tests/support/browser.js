// Debian's Chromium driven by playwright-core, on a fresh profile, showing
// the page from the loopback server with the bridge stand-in installed.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {chromium} = require('playwright-core');
const {guard} = require('./guard');
const {startServer} = require('./server');
const {installStandIn} = require('./standin');
const {watchTimers} = require('./settle');
const {recordDrawn} = require('./drawn');

const CHROMIUM = '/usr/bin/chromium';
const ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  // The browser's own services (autofill, accounts, updates) are never
  // looked up: a page test's pages are all on loopback.
  '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1, EXCLUDE localhost',
];
// How long a wait on the page (a selector, a function, an action, a load)
// may take unless the test says otherwise: an event a test expects comes
// however slowly a loaded machine runs, so this only bounds a wait that
// fails, below the test runner's 300 s a test so that it still says what
// it waited for. Playwright's own 30 s is passed under load.
const WAIT_MS = 240000;
// The window sizes the page tests look at: the browser opens wide.
const WIDE = {
  width: 1440,
  height: 920
};
const NARROW = {
  width: 660,
  height: 900
};

// The environment of a browser or office program a test starts: a home and
// XDG base folders in `folder`, where its crash reports and desktop
// settings go, never the caller's.
function homeEnv(folder) {
  const env = Object.assign({}, process.env, {HOME: folder});
  for (const [name, sub] of [
           ['XDG_CONFIG_HOME', 'config'], ['XDG_CACHE_HOME', 'cache'], ['XDG_DATA_HOME', 'share'],
           ['XDG_STATE_HOME', 'state'], ['XDG_RUNTIME_DIR', 'runtime']]) {
    env[name] = path.join(folder, sub);
    fs.mkdirSync(env[name], {recursive: true, mode: 0o700});
  }
  return env;
}

// Opens Debian's Chromium on the profile folder `profile`, headless and
// wide, with ARGS and `extraArgs`, its page waits bounded by WAIT_MS.
// Chromium keeps its singleton socket in a folder of the system's temporary
// folder, linked from the profile, and leaves that folder when it is
// killed: it goes when the file ends.
async function launchProfile(profile, {env, extraArgs = []}) {
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: [...ARGS, ...extraArgs],
    env,
    viewport: WIDE
  });
  try {
    guard.removeAtEnd(path.dirname(fs.readlinkSync(path.join(profile, 'SingletonSocket'))));
  } catch (e) {
    // This Chromium keeps no socket beside its profile.
  }
  context.setDefaultTimeout(WAIT_MS);
  // scripts/drawn-texts: the texts its pages draw, when asked for.
  await recordDrawn(context);
  return context;
}

// Chromium on a fresh profile and home of their own, in a temporary
// folder named from `prefix` that goes when the file ends.
async function launchFresh(prefix, options = {}) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  guard.removeAtEnd(folder);
  return launchProfile(
      path.join(folder, 'profile'), {...options, env: homeEnv(path.join(folder, 'browser-home'))});
}

async function openBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zelto-ui-'));
  guard.removeAtEnd(profile);
  const server = await startServer();
  const context = await launchProfile(
      path.join(profile, 'profile'), {env: homeEnv(path.join(profile, 'home'))});
  return {
    server,
    // A new page with the stand-in answering from `fixture`. `problems`
    // collects page errors and native dialogs (alert, confirm, prompt).
    // `setup(page)`, when given, runs before the page loads (after the
    // stand-in is installed).
    async page(fixture, setup) {
      const page = await context.newPage();
      const problems = [];
      page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
      page.on('dialog', (d) => {
        problems.push(`dialog: ${d.message()}`);
        d.dismiss().catch(() => {});
      });
      await watchTimers(page);
      await page.addInitScript(installStandIn, fixture);
      if (setup) await setup(page);
      await page.goto(server.url);
      // The page's fonts swap in when loaded and change text widths: tests
      // measure after they are in.
      await page.evaluate(
          () => new Promise((r) => requestAnimationFrame(() => document.fonts.ready.then(r))));
      return {page, problems};
    },
    async close() {
      await context.close();
      await server.close();
      // A closed browser's last processes can still be writing its profile,
      // filling the folder again: the guard removes it once more at the end.
      fs.rmSync(profile, {recursive: true, force: true});
    },
  };
}

// Why the page tests cannot run here, or false when they can.
const MISSING =
    fs.existsSync(CHROMIUM) ? false : `${CHROMIUM} is not installed; scripts/setup installs it`;

// One browser for the tests of a file: opened before them and closed after,
// none when `skip` (by default MISSING) says why they cannot run. Its
// `page()` is the opened browser's.
function browserForTests(test, skip = MISSING) {
  let opened = null;
  test.before(async () => {
    if (!skip) opened = await openBrowser();
  });
  test.after(async () => {
    if (opened) await opened.close();
  });
  return {skip, page: (...args) => opened.page(...args)};
}

module.exports = {
  homeEnv,
  launchFresh,
  launchProfile,
  openBrowser,
  browserForTests,
  CHROMIUM,
  MISSING,
  WIDE,
  NARROW,
  WAIT_MS
};
