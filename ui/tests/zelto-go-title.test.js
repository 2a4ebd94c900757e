// The Zelto Go button's title is true on the system the window runs on in
// every shipped language: the page's Mac words are rewritten for Linux in
// English only, so the title itself names no Mac.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const UI = path.resolve(__dirname, '..');
const HTML = fs.readFileSync(path.join(UI, 'index.html'), 'utf8');
const SHIPPED = fs.readFileSync(path.join(UI, 'i18n', 'i18n.js'), 'utf8')
                    .match(/const SHIPPED = \[([^\]]*)\]/)[1]
                    .split(',')
                    .map((c) => c.trim().replace(/'/g, ''))
                    .filter((c) => c && c !== 'en');

test('the Zelto Go button\'s title names no Mac in any shipped language', () => {
  const title = HTML.match(/id="b-companion" title="([^"]*)"/)[1].replace(/&#39;|&apos;/g, '\'');
  assert.doesNotMatch(title, /\bMac\b|menu bar/, title);
  for (const code of SHIPPED) {
    const table =
        JSON.parse(fs.readFileSync(path.join(UI, 'i18n', 'lang', `${code}.json`), 'utf8'));
    assert.ok(table[title], `${code} translates "${title}"`);
    assert.doesNotMatch(table[title], /Mac/, `${code}: ${table[title]}`);
  }
});
