// The AI Prompts tool in Debian's Chromium over the recorded demo crawl: the
// saved prompts and the model list come from the stand-in's "aiprompts"
// answer, the crawl's answers draw as a table of text, and the run button
// starts the prompts job with every saved prompt's name.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {shoot} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const browser = browserForTests(test);
const {skip} = browser;

test('saved prompts, their answers and a run', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const run = fx.answers.sites[0].crawls[0].run;
  const data = fx.answers.crawl_data.$of[run];
  const urls = data.pages.filter((p) => p.status === 200 && /^text\/html/.test(p.content_type))
                   .map((p) => p.url);
  const hostile = '<img src=x onerror="window.owned=1">';
  data.prompts = {
    names: ['Search Intent', hostile],
    values: {
      'Search Intent': {[urls[0]]: 'Commercial\nIt sells tea', [urls[1]]: '"Informational"'},
      [hostile]: {[urls[0]]: hostile},
    },
    meta: {},
  };
  fx.answers.store.$of.aiprompts = {
    prompts: [
      {
        name: 'Search Intent',
        prompt: 'Classify.',
        provider: 'ollama',
        model: 'qwen3:8b',
        input: 'text'
      },
      {name: hostile, prompt: 'x', provider: 'openai', model: 'gpt-5', input: 'meta'},
    ],
    models: {ollama: {ok: true, models: ['qwen3:8b']}, openai: {ok: true, models: ['gpt-5']}},
  };
  const {page, problems} = await browser.page(fx);
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (r) => {
    await window.loadCrawl(r);
    window.ZeltoShell.go('prompts');
  }, run);
  await page.waitForFunction(() => document.querySelector('[data-screen="prompts"] table'));
  const text = await page.textContent('[data-screen="prompts"]');
  assert.ok(text.includes('Commercial. It sells tea'), text);
  assert.ok(text.includes('Informational'), text);
  assert.ok(text.includes(hostile), 'names and answers are text');
  assert.equal(await page.evaluate(() => window.owned), undefined);
  assert.equal(await page.locator('[data-screen="prompts"] img').count(), 0);
  await shoot(page, 'ai-prompts');

  // The answers are columns of All URLs' set "AI Prompts".
  await page.evaluate(() => window.ZeltoShell.go('urls', {urlset: 'prompts'}));
  await page.waitForFunction(() => document.body.textContent.includes('Commercial'));
  const grid = await page.evaluate(() => document.querySelector('main').textContent);
  assert.ok(grid.includes('Search Intent'), 'the column title');
  assert.ok(
      grid.includes('Commercial\nIt sells tea') || grid.includes('Commercial'), grid.slice(0, 200));
  assert.equal(await page.evaluate(() => window.owned), undefined);
  await shoot(page, 'ai-prompts-grid');
  await page.evaluate(() => window.ZeltoShell.go('prompts'));
  await page.waitForFunction(() => document.querySelector('[data-screen="prompts"] table'));

  // The run asks first (OpenAI reads the pages), then starts the job.
  await page.evaluate(() => {
    window.engine.confirm = async () => true;
  });
  await page.click('[data-screen="prompts"] [data-krun]');
  await page.waitForFunction(
      () =>
          window.__ZELTO__.calls.some((c) => c.command === 'run_job' && c.args.kind === 'prompts'));
  const args = await page.evaluate(
      () => window.__ZELTO__.calls.find((c) => c.command === 'run_job' && c.args.kind === 'prompts')
                .args.args);
  // The demo's HTML pages are fewer than 100: the first choice, 10, is taken.
  assert.deepEqual(
      args, [run, '--names', `Search Intent,${hostile}`, '--limit', '10', '--only', '']);
  assert.deepEqual(problems, []);
  await page.close();
});
