// Controls that remove what the user made ask first, with the keyboard on
// Cancel, in Debian's Chromium over the real engine host in a scratch home
// (support/dash-kit.js): Cancel keeps it, the answer button removes it.
//   - a custom dashboard's Delete, and a block removed from it;
//   - a saved view of All URLs;
//   - a saved crawl profile deleted in the New Crawl wizard.
// Before, each was gone at once, with no question and no undo.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {engineFolders, runEngineNow} = require('./support/engine-run');
const {settled} = require('./support/settle');
const {skip, dashKit} = require('./support/dash-kit');
const {answerQuestions, questionsAsked} = require('./support/questions');

const {openDash} = dashKit(test);

const stored = (env) => JSON.parse(runEngineNow(env, ['dashboards', 'get']).out);

// One question, opened on Cancel, whose text matches `text`.
async function askedOnce(page, text) {
  await page.waitForFunction(() => (window.__asked || []).length > 0);
  const asked = await questionsAsked(page);
  assert.equal(asked.length, 1, JSON.stringify(asked));
  assert.match(asked[0].text, text);
  assert.equal(asked[0].cancelFirst, true, `${asked[0].text} opens on its answer button`);
}

test('a custom dashboard and its blocks are removed only once asked', {skip}, async () => {
  const home = engineFolders('zelto-dash-del-');
  const {page, problems} = await openDash(home.env);
  try {
    await answerQuestions(page, 'cancel');
    await page.click('#d-copy');
    await page.click('#d-save');
    await page.waitForSelector('#d-edit');
    assert.equal(stored(home.env).length, 1);
    await page.click('#d-edit');
    await page.waitForSelector('#d-del');

    // A block: Cancel keeps it, Remove takes it out of the edit.
    const blocks = () => page.evaluate(() => window.SIP.state.edit.blocks.length);
    const before = await blocks();
    for (const [button, left] of [['cancel', before], ['ok', before - 1]]) {
      await answerQuestions(page, button);
      await page.click('#studio [data-kmenu="dash-0"]');
      await page.click('#kmenu button[role="menuitem"]:has-text("Remove from This Dashboard")');
      await askedOnce(page, /^Remove the block .+ from this dashboard\?$/);
      await settled(page);
      assert.equal(await blocks(), left, `answered ${button}`);
    }

    // The dashboard: Cancel keeps it and the edit; Delete removes it.
    await answerQuestions(page, 'cancel');
    await page.click('#d-del');
    await askedOnce(page, /^Delete the dashboard My Summary\?/);
    await settled(page);
    assert.ok(await page.$('#d-del'), 'the edit stays open after Cancel');
    assert.equal(stored(home.env).length, 1, 'Cancel keeps the dashboard');
    await answerQuestions(page, 'ok');
    await page.click('#d-del');
    await askedOnce(page, /^Delete the dashboard My Summary\?/);
    await page.waitForFunction(() => !window.SIP.state.edit);
    assert.equal(stored(home.env).length, 0);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    home.done();
  }
});

test('a saved view of All URLs is deleted only once asked', {skip}, async () => {
  const home = engineFolders('zelto-view-del-');
  const {page, problems} = await openDash(home.env);
  const views = () => page.evaluate(() => window.K.getJson('zelto-views', []).map((v) => v.name));
  try {
    await page.evaluate(
        () => window.K.set('zelto-views', [{name: 'Long titles', urlset: 'internal'}]));
    await page.evaluate(() => window.ZeltoShell.go('urls'));
    const filter = '#grid .gbar [data-gfilter] >> visible=true';
    await page.click(filter);
    // The popover stays open after each question, drawn again.
    for (const [button, left] of [['cancel', ['Long titles']], ['ok', []]]) {
      await answerQuestions(page, button);
      await page.waitForSelector('#gpop:not([hidden]) .gviews');
      await page.click('#gpop .gsaved [aria-label="Delete Long titles"]');
      await askedOnce(page, /^Delete the saved view Long titles\?$/);
      await settled(page);
      assert.deepEqual(await views(), left, `answered ${button}`);
    }
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    home.done();
  }
});

test('a saved crawl profile is deleted in New Crawl only once asked', {skip}, async () => {
  const home = engineFolders('zelto-prof-del-');
  const {page, problems} = await openDash(home.env);
  const names = () => page.evaluate(() => window.ZeltoWizard.profiles().map((p) => p.name));
  try {
    // New Crawl of the open property, on the step that offers profiles.
    await page.evaluate(() => {
      window.K.set('zelto-profiles', [{name: 'Shop', v: {speed: 2}, off: []}]);
      const W = window.ZeltoWizard;
      W.open({host: window.crawlMeta().host});
      W.state().step = 'scope';
      W.draw();
    });
    assert.deepEqual(await names(), ['Shop']);
    for (const [button, left] of [['cancel', ['Shop']], ['ok', []]]) {
      await answerQuestions(page, button);
      await page.waitForSelector('#wz-prof');
      await page.selectOption('#wz-prof', '-');
      await page.click('#wz [data-prof="Shop"]');
      await askedOnce(
          page, /^Delete the profile Shop\? Crawls made with it keep their settings\.$/);
      await settled(page);
      assert.deepEqual(await names(), left, `answered ${button}`);
    }
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    home.done();
  }
});
