// The translator's page tests' shared kit: the recorded demo answers with
// the engine's answer on alerts, the real engine host behind them for what
// they lack, and the page opened with the fixture tables (fixtures/lang)
// standing in for the shipped ones. i18n-page and i18n-pseudo-page use it.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const {browserForTests} = require('./browser');
const {loadFixture} = require('./fixtures');
const {engineBehind} = require('./screens');

const DEMO = path.join(__dirname, '..', 'fixtures', 'demo.json');

const TABLES = path.join(__dirname, '..', 'fixtures', 'lang');

const demoRun = (fx) => fx.answers.sites[0].crawls[0].run;

// The engine's answer to `alerts get` on a computer without alerts.
const ALERTS = {
  login: false,
  menubar: false,
  dock: true,
  pending: 'Not available yet: the alert list comes with site alerts.',
};

// The page opener of a test file's own browser, with the engine host behind
// it: `ready(storage)` opens the page with `storage` in its local storage.
function i18nKit(test) {
  const browser = browserForTests(test);
  const engine = engineBehind(test, browser.skip);

  async function ready(storage) {
    const fx = loadFixture(DEMO);
    fx.answers.store.$of.alerts = ALERTS;
    const opened = await browser.page(...engine.page(fx));
    const {page} = opened;
    // The fixture tables stand in for the shipped ones; a language without a
    // fixture has no table.
    await page.route(/\/lang\/(checks-)?[a-z]{2}\.json$/, (route) => {
      const name = path.basename(new URL(route.request().url()).pathname);
      const file = path.join(TABLES, name);
      if (fs.existsSync(file))
        route.fulfill({contentType: 'application/json', body: fs.readFileSync(file)});
      else if (/xx\.json$/.test(name))
        route.continue();
      else
        route.fulfill({status: 404, body: 'not found'});
    });
    await page.evaluate((s) => {
      localStorage.clear();
      for (const [k, v] of Object.entries(s || {})) localStorage.setItem(k, v);
    }, storage);
    await page.reload();
    await page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoLang);
    return opened;
  }

  return {browser, engine, skip: engine.skip, ready};
}

module.exports = {
  DEMO,
  ALERTS,
  demoRun,
  i18nKit
};
