// Sentences that carry values, in German and French, in Debian's Chromium
// with the shipped tables over the recorded demo answers
// (support/words-kit.js): each is drawn whole in the language, its numbers
// and sizes written the language's way. The real engine host answers what
// the recorded answers lack.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {settled} = require('./support/settle');
const {wordsKit} = require('./support/words-kit');

const {skip, inGerman} = wordsKit(test);

// ---- The live screen's disk warning, with the size the crawl stops at --------

// The disk as the engine reads it: 2.5 GB stored, 5.4 GB free, stopping at 3 GB.
const DISK = {
  used: 2.5e9,
  est: 0,
  free: 5.4e9,
  stop: 3e9
};
// [language, the disk line with its warning].
const DISK_WORDS = [
  [
    'de',
    'Festplatte: 2,5 GB gespeichert · 5,4 GB frei Die Festplatte wird voll. Der Crawl stoppt ' +
        'sicher, wenn noch 3 GB übrig sind, und behält alles Abgerufene; „Fortsetzen“ setzt ' +
        'ihn fort, sobald Platz frei ist.'
  ],
  [
    'fr',
    'Disque : 2,5 GB stockés · 5,4 GB libres Le disque se remplit. Le crawl s\'arrête ' +
        'proprement quand il reste 3 GB, et conserve tout ce qu\'il a récupéré ; « Reprendre » ' +
        'le poursuit une fois de l\'espace libéré.'
  ],
];

test('the disk warning is drawn whole in German and French', {skip}, async () => {
  for (const [lang, disk] of DISK_WORDS) {
    const {page, problems} = await inGerman(lang);
    await page.evaluate((d) => {
      const box = document.createElement('div');
      box.id = 'disk-under-test';
      box.append(window.ZeltoGrow.diskHtml({disk: d}));
      document.getElementById('studio').append(box);
    }, DISK);
    await settled(page);
    const text = await page.textContent('#disk-under-test');
    assert.equal(text.replace(/\s+/g, ' ').trim(), disk, lang);
    assert.deepEqual(problems, []);
    await page.close();
  }
});
