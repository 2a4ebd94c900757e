// The Ask box's answer line in Debian's Chromium over the recorded demo
// answers: a failure hangs under the field without covering the toolbar's
// buttons or squeezing the field, and it leaves with the screen it was said
// on.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {shootLooks} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const OLLAMA = 'Ollama is not running on this computer: start it (ollama serve), or add your ' +
    'own AI key in Settings, AI Assistants, then ask again.';
const FIELD_MIN_PX = 120;

const browser = browserForTests(test);
const {skip} = browser;

const overlaps = (a, b) =>
    a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

const boxes = (page) => page.evaluate(() => {
  const rect = (id) => {
    const r = document.getElementById(id).getBoundingClientRect();
    return {left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width};
  };
  return {
    said: rect('ask-said'),
    text: document.getElementById('ask-said').textContent,
    field: rect('ask'),
    buttons: ['b-export', 'b-recrawl'].map(rect),
  };
});

test('a failed question leaves the toolbar usable and stays on its screen', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const {page, problems} = await browser.page(fx);
  await page.waitForFunction(() => window.App && window.App.loaded);
  const run = fx.answers.sites[0].crawls[0].run;
  await page.evaluate(async ([r, why]) => {
    window.ZeltoShell.go('overview');
    await window.loadCrawl(r);
    window.engine.ask = async () => {
      throw new Error(why);
    };
  }, [run, OLLAMA]);
  for (const width of [1400, 1100]) {
    await page.setViewportSize({width, height: 900});
    await page.fill('#ask', 'which pages are slow?');
    await page.press('#ask', 'Enter');
    await page.waitForFunction(
        () => /I could not ask/.test(document.getElementById('ask-said').textContent));
    const seen = await boxes(page);
    for (const b of seen.buttons)
      assert.ok(!overlaps(seen.said, b), `${width}: ${JSON.stringify(seen)}`);
    assert.ok(seen.field.width >= FIELD_MIN_PX, `${width}: the field is ${seen.field.width} px`);
  }
  await shootLooks(page, 'ask-failed', null);
  await page.evaluate(() => window.ZeltoShell.go('urls'));
  assert.equal((await boxes(page)).text, '');
  assert.deepEqual(problems, []);
});
