// The Content screen's count of the AI review checks not run, in Debian's
// Chromium over the real engine host on a copy of the demo crawl: CO-047,
// an AI reader's check that waits for the tracked searches DataForSEO
// asks, is not counted as waiting for the review (the count said 27 beside
// the Not Run box's 26), and stays under Not Run with DataForSEO's reason.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedSuite} = require('./support/shared-crawl');
const {settled} = require('./support/settle');
const {shoot} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

const suite = sharedSuite(test, skip, 'demo');

// What the Content screen says of the checks that did not run.
function contentSays(page) {
  return page.evaluate(() => {
    const waiting = (window.App.aiWaiting || [])
                        .filter((c) => window.ZeltoShell.topicOf(c) === 'content')
                        .map((c) => c.check_id);
    const pill = document.querySelector('#grid .tlist .csum .csum-ai');
    return {
      waiting,
      review: waiting.filter(
          (id) =>
              window.ZeltoApp.waitsForReview(window.App.aiWaiting.find((c) => c.check_id === id))),
      pill: pill ? pill.textContent : '',
      box: (document.querySelector('#grid .cnotrun') || {}).textContent || '',
    };
  });
}

test(
    'the AI review count leaves out CO-047, which waits for DataForSEO', {skip, timeout: 300000},
    async () => {
      const {page, problems} = await suite.browser.page(
          {answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, suite.host));
      try {
        await page.waitForFunction(
            () => window.App && window.App.loaded && window.App.sites.length);
        await page.evaluate(async (run) => {
          window.ZeltoShell.go('urls');
          await window.loadCrawl(run);
          window.ZeltoShell.go('content');
        }, suite.host.runs[0]);
        await page.waitForSelector('#grid .tlist');
        await settled(page);
        const before = await contentSays(page);
        assert.ok(before.waiting.includes('CO-047'), before.waiting.join(', '));
        assert.ok(!before.review.includes('CO-047'));
        assert.ok(before.review.length > 0, 'the demo crawl ran no AI review');
        const n = before.review.length;
        assert.equal(before.pill, `${n} AI Review ${n === 1 ? 'Check' : 'Checks'} Not Run`);
        assert.match(before.box, /Requires AI Review \(Ollama\)/);
        assert.match(before.box, /DataForSEO/);
        await shoot(page, 'ai-review-count', '#grid');
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });
