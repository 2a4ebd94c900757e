// The record of drawn texts behind scripts/drawn-texts, in Debian's
// Chromium: a screen's texts, the sentence it draws in pieces, its
// placeholders and a native dialog's message reach the file, each once; a
// text the page holds but never puts on screen does not (a tip or a label
// for screen readers), nor one a person could not see when it was drawn:
// in a hidden menu, a closed dialog, a folded details, a box of no height,
// text for screen readers only, text its parent cuts away, the English a
// translation replaced, a node removed before it was painted. A hidden
// menu once opened is seen.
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

// The batches reach the binding in order: once an empty one sent after the
// next frame is answered, every batch before it is written.
async function allWritten(page) {
  await page.evaluate(
      () =>
          new Promise((resolve) => requestAnimationFrame(() => resolve(window.__zeltoDrawn([])))));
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
  await allWritten(page);
  const texts = drawn();
  for (const t
           of ['The crawl found 12 copies of its pages.', 'The crawl found 13 copies of its pages.',
               'Search the copies', 'Move the copies to the Trash?'])
    assert.ok(texts.includes(t), `"${t}" is recorded`);
  // A tip and a label are not drawn.
  for (const t of ['Open the copies', 'Copies'])
    assert.ok(!texts.includes(t), `"${t}" is not recorded`);
  assert.equal(texts.filter((t) => t === 'The crawl found 12 copies of its pages.').length, 1);
  assert.ok(!texts.some((t) => t.includes('never shown')));
  await page.close();
});

// [what is drawn, how it is kept from sight, its text]: each text a person
// could not see when it was put in the page.
const UNSEEN = [
  ['a menu', 'hidden', 'Rename the unseen profile'],
  ['a dialog', 'closed', 'Delete the unseen crawl?'],
  ['a details', 'folded', 'The unseen folded explanation.'],
  ['a tip', 'transparent', 'The unseen faded tip.'],
  ['a label', 'put off the page', 'Skip to the unseen content'],
  ['a line', 'removed before it was painted', 'The unseen line removed at once.'],
  ['a title', 'on a hidden button', 'The unseen button title'],
  ['a line', 'in a box of no height', 'The unseen line of no height.'],
  ['a label', 'for screen readers only', 'The unseen reader-only label.'],
  ['a line', 'cut away by its parent', 'The unseen line cut away.'],
];

test('a text no one could see when it was drawn is not recorded', {skip}, async () => {
  const fx = loadFixture(path.join(__dirname, 'fixtures', 'bridge.json'));
  const {page} = await browser.page(fx);
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate((texts) => {
    const K = window.K;
    const [menu, dialog, folded, faded, skipped, removed, titled, flat, reader, cut] = texts;
    const box = K.el(
        'section', {id: 'unseen'},
        K.el('div', {id: 'unseen-menu', hidden: true}, K.el('button', {type: 'button'}, menu)),
        K.el('dialog', {}, K.el('p', {}, dialog)),
        K.el('details', {}, K.el('summary', {}, 'Why'), K.el('p', {}, folded)),
        K.el('p', {style: 'opacity:0'}, faded),
        K.el('a', {href: '#', style: 'position:fixed;top:-80px;left:8px'}, skipped),
        K.el('button', {type: 'button', hidden: true, title: titled}, 'Hidden'),
        K.el('p', {style: 'height:0;overflow:hidden;margin:0'}, flat),
        K.el(
            'span', {
              style: 'position:absolute;width:1px;height:1px;overflow:hidden;' +
                  'clip:rect(0,0,0,0);white-space:nowrap'
            },
            reader),
        K.el(
            'div', {style: 'height:20px;overflow:hidden'},
            K.el('p', {style: 'height:20px'}, 'Over'), K.el('p', {}, cut)),
        K.el('p', {}, 'A line that was seen.'));
    document.body.appendChild(box);
    const gone = K.el('p', {}, removed);
    document.body.appendChild(gone);
    gone.remove();
  }, UNSEEN.map((row) => row[2]));
  // The English of a screen drawn in German is replaced before a frame.
  await page.evaluate(() => window.ZeltoLang.set('de'));
  await page.evaluate(() => document.body.appendChild(window.K.el('p', {}, 'Crawled URLs')));
  await allWritten(page);
  let texts = drawn();
  assert.ok(texts.includes('A line that was seen.'), 'the line shown is recorded');
  for (const [what, how, text] of UNSEEN)
    assert.ok(!texts.includes(text), `${what} ${how}: "${text}" is not recorded`);
  assert.ok(texts.includes('Gecrawlte URLs'), 'the German shown is recorded');
  assert.ok(!texts.includes('Crawled URLs'), 'the English it replaced is not');
  // The menu opened: its item is seen now.
  await page.evaluate(() => {
    document.getElementById('unseen-menu').hidden = false;
  });
  await allWritten(page);
  texts = drawn();
  assert.ok(texts.includes(UNSEEN[0][2]), 'the item of the menu opened is recorded');
  await page.close();
});
