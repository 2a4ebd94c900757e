// The update check's and the Help menu's page tests' shared kit: the
// recorded demo answers with the update check answering a newer version or
// the latest, the page opened over them with a version and local storage of
// a test's own, and the addresses the page asked to open. update-page and
// help-menu-page use it.
'use strict';
const path = require('node:path');
const {browserForTests} = require('./browser');
const {loadFixture} = require('./fixtures');

const DEMO = path.join(__dirname, '..', 'fixtures', 'demo.json');
const LINKS = {
  help: 'https://zelto.example/help',
  library: 'https://zelto.example/checks',
  downloads: 'https://zelto.example/download',
  support: 'help@zelto.example',
};
const NEWER = {
  available: true,
  current: '0.1.0',
  version: '0.2.0',
  url: 'https://zelto.example/dl/0.2.0',
  notes: 'Faster crawls.',
  links: LINKS,
};
const LATEST = {
  available: false,
  current: '0.1.0',
  version: '0.1.0',
  links: LINKS
};

// The engine's answer when no update address is set: nothing was asked.
const UNCHECKED = {
  available: false,
  current: '0.1.0',
  version: '0.1.0',
  unchecked: 'No update check was made: this copy of Zelto has no update address ' +
      '(ZELTO_VENDOR_UPDATE is not set), so it cannot tell whether a newer version exists.',
  links: {}
};

const opened = (page) => page.evaluate(
    () => window.__ZELTO__.calls.filter((c) => c.command === 'openUrl').map((c) => c.args.url));

// The page opener of a test file's own browser: `ready(answer, storage,
// version, clock)` opens the page with the update check's answer.
function updateKit(test) {
  const browser = browserForTests(test);

  async function ready(answer, storage, version, clock) {
    const fx = loadFixture(DEMO);
    fx.answers.update_check = answer;
    fx.version = version || '';
    const opened = await browser.page(fx);
    const {page} = opened;
    if (clock) await page.clock.install();
    await page.evaluate((s) => {
      localStorage.clear();
      for (const [k, v] of Object.entries(s || {})) localStorage.setItem(k, v);
    }, storage);
    await page.reload();
    await page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoUpdate);
    return opened;
  }

  return {browser, skip: browser.skip, ready};
}

module.exports = {
  DEMO,
  NEWER,
  LATEST,
  UNCHECKED,
  opened,
  updateKit
};
