// The record of drawn texts behind scripts/drawn-texts, in Debian's
// Chromium: a screen's texts, the sentence it draws in pieces, its tips,
// placeholders and labels, and a native dialog's message reach the file,
// each once; a text the page holds but never puts on screen does not.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

// This file's own folder, whatever a run of scripts/drawn-texts names.
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zelto-drawn-test-'));
process.env.ZELTO_DRAWN_TEXTS = folder;

const test = require('node:test');
const assert = require('node:assert/strict');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {guard} = require('./support/guard');

guard.removeAtEnd(folder);
const browser = browserForTests(test);
const {skip} = browser;

function drawn() {
  return fs.readdirSync(folder)
      .flatMap((f) => fs.readFileSync(path.join(folder, f), 'utf8').split('\n'))
      .filter(Boolean);
}

test('the texts a screen draws are recorded once each, and only those', {skip}, async () => {
  const fx = loadFixture(path.join(__dirname, 'fixtures', 'bridge.json'));
  const {page} = await browser.page(fx);
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async () => {
    const K = window.K;
    const box = K.el(
        'section', {},
        K.el('p', {}, 'The crawl found ', K.el('b', {}, '12'), ' copies of its pages.'),
        K.el('button', {type: 'button', title: 'Open the copies', 'aria-label': 'Copies'}, '⋯'),
        K.el('input', {placeholder: 'Search the copies'}));
    document.body.appendChild(box);
    box.querySelector('b').textContent = '13';
    box.appendChild(K.el('p', {}, 'The crawl found 12 copies of its pages.'));
    window.neverDrawn = 'A text kept in the page and never shown.';
    await window.engine.confirm('Move the copies to the Trash?', 'Move');
  });
  // The batches reach the binding in order: once an empty one is answered,
  // every batch before it is written.
  await page.evaluate(() => Promise.resolve().then(() => window.__zeltoDrawn([])));
  const texts = drawn();
  for (const t
           of ['The crawl found 12 copies of its pages.', 'The crawl found 13 copies of its pages.',
               'Open the copies', 'Copies', 'Search the copies', 'Move the copies to the Trash?'])
    assert.ok(texts.includes(t), `"${t}" is recorded`);
  assert.equal(texts.filter((t) => t === 'The crawl found 12 copies of its pages.').length, 1);
  assert.ok(!texts.some((t) => t.includes('never shown')));
  await page.close();
});
