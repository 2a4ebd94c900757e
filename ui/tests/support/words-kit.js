// The shipped languages' words page tests' shared kit: the page opened in a
// language with the shipped tables over the recorded demo answers, its
// crawl loaded, and the real engine host answering what the recorded
// answers lack. german-words-page and japanese-words-page use it.
'use strict';
const path = require('node:path');
const {browserForTests} = require('./browser');
const {loadFixture} = require('./fixtures');
const {engineBehind} = require('./screens');

const DEMO = path.join(__dirname, '..', 'fixtures', 'demo.json');

// The page opener of a test file's own browser, with the engine host behind
// it: `inGerman(lang, edit)` opens the page in `lang`, German unless told,
// over the recorded answers as `edit(fx)` changes them, when given.
function wordsKit(test) {
  const browser = browserForTests(test);
  // The real engine host answers what the recorded answers lack (the export
  // destinations), as on a computer with nothing connected.
  const engine = engineBehind(test, browser.skip);

  async function inGerman(lang = 'de', edit = null) {
    const fx = loadFixture(DEMO);
    if (edit) edit(fx);
    const opened = await browser.page(...engine.page(fx));
    const {page} = opened;
    await page.evaluate((code) => {
      localStorage.clear();
      localStorage.setItem('zelto-lang', code);
    }, lang);
    await page.reload();
    await page.waitForFunction(
        (code) => window.App && window.App.loaded && window.ZeltoLang &&
            window.ZeltoLang.get() === code && document.body.hasAttribute('data-translated'),
        lang);
    await page.evaluate(async (run) => {
      window.ZeltoShell.go('urls');
      await window.loadCrawl(run);
    }, fx.answers.sites[0].crawls[0].run);
    return opened;
  }

  return {browser, engine, skip: engine.skip, inGerman};
}

module.exports = {
  DEMO,
  wordsKit
};
