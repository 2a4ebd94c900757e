// axe's colour-contrast rule on the Overview in Debian's Chromium, over the
// recorded demo answers, in every look and every accent, light and dark.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {settled} = require('./support/settle');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const LOOKS = ['zelto', 'marble', 'macos', 'glass', 'windows', 'gnome', 'terminal', 'contrast'];
const ACCENTS = ['violet', 'plum', 'blue', 'teal', 'green', 'graphite'];

const browser = browserForTests(test);
const {skip} = browser;

async function ready() {
  const opened = await browser.page(loadFixture(DEMO));
  await opened.page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoDesign);
  return opened;
}

// One screen per look and per accent, light and dark, under axe's
// colour-contrast rule; one page serves them all.
test.describe('text keeps its contrast', {skip}, () => {
  let opened;
  test.before(async () => {
    opened = await ready();
    await opened.page.evaluate(() => window.ZeltoShell.go('overview'));
    await settled(opened.page);
  });
  test.after(async () => {
    assert.deepEqual(opened.problems, []);
    await opened.page.close();
  });
  async function contrast(state) {
    const {default: AxeBuilder} = require('@axe-core/playwright');
    const failed = [];
    for (const mode of ['light', 'dark']) {
      const s = Object.assign({mode}, state);
      await opened.page.evaluate((x) => window.ZeltoDesign.set(x), s);
      const result =
          await new AxeBuilder({page: opened.page}).withRules(['color-contrast']).analyze();
      for (const v of result.violations)
        for (const n of v.nodes) failed.push(`${mode} ${n.target.join(' ')}: ${n.failureSummary}`);
    }
    assert.deepEqual(failed, []);
  }
  for (const theme of LOOKS) test(`in the look ${theme}`, () => contrast({theme, accent: 'theme'}));
  for (const accent of ACCENTS)
    test(`with the accent ${accent}`, () => contrast({theme: 'zelto', accent}));
});
