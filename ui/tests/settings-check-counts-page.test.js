// Settings › Crawl counts the checks a switch serves as New Crawl counts
// them: over the checks this engine has, not the whole check library, in
// Debian's Chromium over the bridge stand-in.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const browser = browserForTests(test);
const {skip} = browser;

function fixture() {
  const fx = loadFixture(DEMO);
  fx.answers.store.$of.crawlsettings = {$by: 'action', $of: {get: {properties: {}}}};
  fx.answers.tools = {ollama: {running: false}, node: true};
  return fx;
}

// The count line of the Settings row whose switch is `id`.
function rowCount(page, id) {
  return page.evaluate((sel) => {
    const row = document.querySelector(sel).closest('.srow');
    return row.querySelector('.sline > span').textContent.trim();
  }, `#${id}`);
}

test('a switch\'s count of checks is the one New Crawl gives', {skip}, async () => {
  const {page, problems} = await browser.page(fixture());
  await page.waitForFunction(() => window.App && window.App.loaded);
  // This engine lacks one check of each switch the library lists.
  const kinds = ['external', 'lighthouse'];
  const counts = await page.evaluate((list) => {
    const map = Object.entries(window.ZELTO_NEEDS);
    const left = new Set(list.map((k) => map.find(([, e]) => e[1] === k)[0]));
    window.ZELTO_ENGINE_CHECKS = map.map(([id]) => id).filter((id) => !left.has(id));
    return Object.fromEntries(list.map((k) => [k, {
                                         library: map.filter(([, e]) => e[1] === k).length,
                                         own: window.ZeltoNeeds.countOf(k)
                                       }]));
  }, kinds);
  await page.evaluate(() => {
    window.ZeltoSettings.setMode('expert');
    window.ZeltoSettings.open({section: 'Crawl'});
  });
  await page.waitForSelector('#c-external');
  for (const kind of kinds) {
    const {library, own} = counts[kind];
    assert.equal(own, library - 1, kind);
    assert.equal(await rowCount(page, `c-${kind}`), `${own} checks`, kind);
  }
  assert.deepEqual(problems, []);
  await page.close();
});
