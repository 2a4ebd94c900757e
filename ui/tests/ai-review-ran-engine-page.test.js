// The Accessibility screen before and after an AI review, in Debian's
// Chromium over the real engine host with a loopback Ollama stand-in: a
// crawl of the demo site counts its AI reader checks apart as not run;
// Run AI review from that screen's Not Run box runs the review, and then no
// AI reader check is counted as not run. It used to say "4 AI Review Checks
// Not Run" still.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {openBrowser, CHROMIUM, WAIT_MS} = require('./support/browser');
const {demoHost, answerWith, missing} = require('./support/engine-host');
const {settled} = require('./support/settle');
const {startOllama} = require('./support/ollama-standin');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

let browser;
let host;
let model;

test.before(async () => {
  if (skip) return;
  model = await startOllama();
  host = await demoHost([['--max=12']]);
  host.env.ZELTO_OLLAMA_URL = model.url;
  host.env.ZELTO_READER_MAX_GB = '100';
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (model) model.close();
  if (host) host.close();
});

// What the Accessibility screen counts of its checks, and the AI reader
// checks of its crawl that did not run.
const counted = (page) => page.evaluate(() => {
  const guesses = new Set(window.App.data.guesses || []);
  return {
    runs:
        [...document.querySelectorAll('#grid .tlist .csum .csum-run b')].map((b) => b.textContent),
    waiting: window.App.data.checks
                 .filter(
                     (c) => guesses.has(c.check_id) && c.state === 'cant' &&
                         window.ZeltoShell.topicOf(c) === 'accessibility')
                 .map((c) => c.check_id),
  };
});

test(
    'after an AI review no AI reader check of the Accessibility screen is counted as not run',
    {skip, timeout: 290000}, async () => {
      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
      await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
      await page.evaluate(async (run) => {
        await window.loadCrawl(run);
        window.ZeltoShell.go('accessibility');
      }, host.runs[0]);
      await page.waitForSelector('#grid .tlist');
      await settled(page);
      const before = await counted(page);
      assert.ok(before.waiting.length > 0, 'the crawl ran no AI review');
      assert.ok(
          before.runs.some((t) => /^\d+ AI Review Checks? Not Run$/.test(t)),
          before.runs.join(' | '));

      await page.click('#grid .cnotrun button:has-text("Run AI review")');
      await page.waitForFunction(
          () => !window.App.busy && window.App.data &&
              /AI review done in/.test(document.body.textContent),
          null, {timeout: WAIT_MS});
      await settled(page);
      const after = await counted(page);
      assert.deepEqual(after.waiting, [], 'the review ran every AI reader check');
      assert.ok(
          !after.runs.some((t) => /AI Review Checks? Not Run/.test(t)), after.runs.join(' | '));
      assert.deepEqual(problems, []);
      await page.close();
    });
