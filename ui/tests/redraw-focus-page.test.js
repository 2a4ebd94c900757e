// A late answer that draws a screen again while someone types there takes
// no keystroke away: the test holds the answer and lets it land mid-typing.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const browser = browserForTests(test);
const {skip} = browser;

test(
    'Custom Search keeps the field typed in when the saved extractions come in', {skip},
    async () => {
      const fx = loadFixture(DEMO);
      const {page, problems} = await browser.page(fx);
      await page.waitForFunction(() => window.App && window.App.loaded);
      // The saved extractions' answer waits for the test.
      await page.evaluate(async (run) => {
        const store = window.engine.store.bind(window.engine);
        window.engine.store = (kind, verb, ...rest) => {
          if (kind !== 'extract' || verb !== 'get') return store(kind, verb, ...rest);
          return new Promise((resolve) => {
            window.__release = () => resolve({extractors: []});
          });
        };
        await window.loadCrawl(run);
        window.ZeltoShell.go('search');
      }, fx.answers.sites[0].crawls[0].run);
      await page.waitForSelector('[data-screen="search"]');
      await page.click('[data-ss-mode="extract"]');
      await page.waitForFunction(() => typeof window.__release === 'function');
      await page.click('#ss-q');
      await page.keyboard.type('h');
      // The answer lands between two keystrokes and draws the pane again.
      const before = await page.evaluate(() => {
        const node = document.querySelector('[data-screen="search"]');
        window.__release();
        return new Promise((resolve) => {
          const again = () => document.querySelector('[data-screen="search"]') !== node;
          if (again()) return resolve(true);
          new MutationObserver((_, o) => {
            if (again()) {
              o.disconnect();
              resolve(true);
            }
          }).observe(document.body, {childList: true, subtree: true});
        });
      });
      assert.equal(before, true, 'the pane was drawn again');
      await page.keyboard.type('1');
      assert.deepEqual(
          await page.evaluate(() => ({
                                focused: document.activeElement && document.activeElement.id,
                                value: document.getElementById('ss-q').value
                              })),
          {focused: 'ss-q', value: 'h1'});
      assert.deepEqual(problems, []);
      await page.close();
    });
