// The Analysis screen of a property with no report yet, in Debian's
// Chromium over the real engine host: beside "Write Analysis" it lists
// what an analysis contains, section by section, and closes with where its
// numbers come from and how an analyst's report is added.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedSuite} = require('./support/shared-crawl');
const {shootSizes} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const SECTIONS = [
  'Business Context', 'Prioritized Flags', 'False Positives', 'Beyond Automated Checks',
  'Prioritized Actions', 'Methodology and Limitations'
];

const suite = sharedSuite(test, skip, 'demo');

test('an empty Analysis screen says what an analysis contains', {skip}, async () => {
  const {page, problems} = await suite.browser.page(
      {answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, suite.host));
  await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
  await page.evaluate(async (run) => {
    window.ZeltoShell.go('urls');
    await window.loadCrawl(run);
    window.ZeltoShell.go('analysis');
  }, suite.host.runs[0]);
  await page.waitForSelector('#studio .qcontents');
  const said = await page.evaluate(() => {
    const box = document.querySelector('#studio .qcontents');
    return {
      state: box.closest('.kstate').querySelector('h3').textContent,
      head: box.querySelector('h4').textContent,
      names: [...box.querySelectorAll('dt')].map((dt) => dt.textContent),
      texts: [...box.querySelectorAll('dd')].map((dd) => dd.textContent),
      note: box.querySelector('p').textContent,
    };
  });
  assert.equal(said.state, 'No Analysis Yet');
  assert.equal(said.head, 'What an Analysis Contains');
  assert.deepEqual(said.names, SECTIONS);
  assert.ok(said.texts.every((t) => t.endsWith('.')), said.texts.join(' | '));
  assert.match(
      said.note, /^The numbers come from the crawl and the connected data\..*Add Report….$/);
  await shootSizes(
      page, 'analysis-empty',
      [['wide', {width: 1440, height: 900}], ['960', {width: 960, height: 900}]]);
  assert.deepEqual(problems, []);
  await page.close();
});
