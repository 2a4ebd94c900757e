// The quit question while a crawl of this window runs, over the real engine
// host in Debian's Chromium: the question says the crawl is running; once
// the crawl's engine process has ended, and the screen says how it ended,
// the open question says so too (it used to go on saying the crawl was
// running), and its button quits without a save to wait for.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {CHROMIUM} = require('./support/browser');
const {demoSiteSuite, missing} = require('./support/engine-host');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const suite = demoSiteSuite(test, skip);

// The open quit question: its paragraphs and its buttons.
const question = (page) => page.evaluate(() => {
  const d = document.querySelector('dialog.kmodal[open]');
  return d ? {
    paragraphs: [...d.querySelectorAll('p')].map((x) => x.textContent),
    buttons: [...d.querySelectorAll('.kmodal-f button')].map((b) => b.textContent)
  } :
             null;
});

test(
    'the quit question stops saying a crawl runs once its engine process ended',
    {skip, timeout: 240000}, async () => {
      // The crawl's end is held until the question is open.
      const held = {};
      held.open = new Promise((resolve) => {
        held.release = resolve;
      });
      held.started = new Promise((resolve) => {
        held.came = resolve;
      });
      const {page, problems} = await suite.browser.page(
          {answers: {quit_now: 'null', quit_cancel: 'null'}, jobs: {}, engine: true},
          async (pg) => {
            await pg.exposeFunction('__zeltoEngine', (c, a) => suite.host.answer(c, a));
            await pg.exposeFunction('__zeltoEngineJob', async (kind, args) => {
              const ran = suite.host.job(kind, args);
              if (kind === 'crawl') {
                held.came();
                await held.open;
              }
              return ran;
            });
          });
      await page.waitForFunction(() => window.App && window.App.loaded);
      const start = `http://127.0.0.1:${suite.served.port}/`;
      await page.evaluate((url) => {
        window.startCrawl({url, max: 5});
      }, start);
      await held.started;
      await page.evaluate(() => window.__ZELTO__.emit('zelto-quit-ask', {jobs: 1, background: []}));
      const running = await question(page);
      assert.match(running.paragraphs[0], /^The crawl of 127\.0\.0\.1:\d+ is running\./);
      assert.deepEqual(running.buttons, ['Cancel', 'Save and quit']);

      held.release();
      await page.waitForFunction(() => window.App.lastJob && !window.App.lives.length);
      const ended = await question(page);
      assert.ok(ended, 'the question is still open');
      assert.ok(
          !ended.paragraphs.some((t) => /crawl of .* is running/.test(t)),
          ended.paragraphs.join(' '));
      assert.deepEqual(ended.paragraphs, ['Nothing is running any more: Zelto can quit now.']);
      assert.deepEqual(ended.buttons, ['Cancel', 'Quit']);
      await page.click('dialog.kmodal[open] .kmodal-f button:has-text("Quit")');
      const asked = await page.evaluate(
          () => window.__ZELTO__.calls.filter((c) => c.command === 'quit_now').map((c) => c.args));
      assert.deepEqual(asked, [{background: true}]);
      assert.deepEqual(problems, []);
      await page.close();
    });
