// The Content screen's count of the AI review checks not run, in Debian's
// Chromium over the real engine host on a copy of the demo crawl: CO-047,
// an AI reader's check that waits for the tracked searches DataForSEO
// asks, is not counted as waiting for the review (the count said 27 beside
// the Not Run box's 26), and stays under Not Run with DataForSEO's reason.
// Run AI review from the Not Run box, against a loopback Ollama: with no
// model pulled it is refused in words and the count stays (it used to say
// "AI review done in 0 seconds" beside "26 AI Review Checks Not Run");
// with one, no check is counted as waiting for the review afterwards, and
// CO-047 still waits for DataForSEO.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedSuite} = require('./support/shared-crawl');
const {settled} = require('./support/settle');
const {shoot} = require('./support/shots');
const {startOllama} = require('./support/ollama-standin');
const {WAIT_MS} = require('./support/browser');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

// An Ollama with the reader's model, and one with nothing pulled.
const models = {};
const suite = sharedSuite(test, skip, 'demo', async (host) => {
  models.ready = await startOllama();
  models.empty = await startOllama({models: []});
  host.env.ZELTO_READER_MAX_GB = '100';
});
test.after(() => Object.values(models).forEach((m) => m.close()));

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

// The window over the engine host, on the Content screen of the crawl.
async function openContent() {
  const opened = await suite.browser.page(
      {answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, suite.host));
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
  await page.evaluate(async (run) => {
    window.ZeltoShell.go('urls');
    await window.loadCrawl(run);
    window.ZeltoShell.go('content');
  }, suite.host.runs[0]);
  await page.waitForSelector('#grid .tlist');
  await settled(page);
  return opened;
}

// Run AI review in the Not Run box, as a person does; resolves with the job
// panel's title and line once the job has ended and the crawl was read again.
async function reviewFromBox(page) {
  await page.click('#grid .cnotrun button:has-text("Run AI review")');
  await page.waitForFunction(
      () => !window.App.busy &&
          /Done|Stopped/.test(document.querySelector('#job .jtitle').textContent),
      null, {timeout: WAIT_MS});
  await settled(page);
  return {
    title: await page.textContent('#job .jtitle'),
    step: await page.textContent('#job .jstep'),
  };
}

test(
    'the AI review count leaves out CO-047, which waits for DataForSEO', {skip, timeout: 300000},
    async () => {
      const {page, problems} = await openContent();
      try {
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

test(
    'a review from the Not Run box with no model to ask says so and keeps the count', {skip},
    async () => {
      suite.host.env.ZELTO_OLLAMA_URL = models.empty.url;
      const {page, problems} = await openContent();
      try {
        const before = await contentSays(page);
        const end = await reviewFromBox(page);
        assert.match(end.title, /^Stopped on 127\.0\.0\.1:\d+$/);
        assert.match(
            end.step,
            /: The AI review did not run, and this crawl's results are as they were: Ollama runs, but has none of the models the reader uses \(no model installed\): pull one of qwen3\.5:9b/);
        assert.doesNotMatch(end.step, /AI review done/);
        assert.deepEqual(await contentSays(page), before);
        await shoot(page, 'ai-review-no-model');
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });

test(
    'after a review from the Not Run box no check waits for it, and CO-047 for DataForSEO', {skip},
    async () => {
      suite.host.env.ZELTO_OLLAMA_URL = models.ready.url;
      const {page, problems} = await openContent();
      try {
        const before = await contentSays(page);
        assert.ok(before.review.length > 0, 'the crawl ran no AI review');
        const end = await reviewFromBox(page);
        assert.match(end.title, /^AI Review Done on 127\.0\.0\.1:\d+$/);
        assert.match(end.step, /^AI review done in \d+ seconds?\./);
        const after = await contentSays(page);
        assert.deepEqual(after.review, []);
        assert.equal(after.pill, '');
        assert.ok(after.waiting.includes('CO-047'), after.waiting.join(', '));
        assert.doesNotMatch(after.box, /Requires AI Review/);
        assert.match(after.box, /Requires DataForSEO/);
        const text = await page.textContent('#grid');
        assert.doesNotMatch(text, /AI Review Checks? Not Run/);
        assert.doesNotMatch(text, /the AI review did not run on this crawl/);
        await shoot(page, 'ai-review-count-after', '#grid');
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });
