// The window's page tests' shared kit: the fixtures recorded from the
// engine crawling the demo site, changed as a test needs, and the window
// opened over them in Debian's Chromium with the bridge stand-in answering.
// window.test.js and window-screens.test.js use it.
'use strict';
const path = require('node:path');
const {browserForTests} = require('./browser');
const {loadFixture} = require('./fixtures');

const FIXTURES = path.join(__dirname, '..', 'fixtures');
const DEMO = path.join(FIXTURES, 'demo.json');

function demo(change) {
  const fx = loadFixture(DEMO);
  if (change) change(fx);
  return fx;
}

// The file's browser around its tests: {browser, skip, open(fx)}, open
// answering the page once the window has loaded.
function windowKit(test) {
  const browser = browserForTests(test);
  async function open(fx) {
    const opened = await browser.page(fx);
    await opened.page.waitForFunction(() => window.App && window.App.loaded);
    return opened;
  }
  return {browser, skip: browser.skip, open};
}

module.exports = {
  DEMO,
  demo,
  windowKit
};
