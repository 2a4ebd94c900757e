// The Mac's words of every page script as Linux reads them: no text of the
// page that names the keychain keeps that word on Linux, where secrets stay
// in the system keyring (the secret service), and Windows names its own.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const UI = path.join(__dirname, '..');

function platformTable() {
  const window = {navigator: {userAgent: 'X11; Linux x86_64'}};
  vm.runInNewContext(fs.readFileSync(path.join(UI, 'shell', 'platform.js'), 'utf8'), {window});
  return window.ZeltoPlatformTable;
}

// Every quoted text of the page's scripts that names the keychain.
function keychainTexts() {
  const out = [];
  const walk = (dir) => {
    for (const e of fs.readdirSync(dir, {withFileTypes: true})) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) {
        if (!['node_modules', 'tests', 'vendor', 'dev', 'i18n'].includes(e.name)) walk(p);
      } else if (e.name.endsWith('.js') && e.name !== 'platform.js') {
        const src = fs.readFileSync(p, 'utf8');
        for (const m of src.matchAll(/'((?:[^'\\\n]|\\.)*keychain(?:[^'\\\n]|\\.)*)'/gi))
          out.push([path.relative(UI, p), m[1].replace(/\\'/g, '\'')]);
      }
    }
  };
  walk(UI);
  return out;
}

test('no text of the page names the keychain on Linux', () => {
  const T = platformTable();
  const linux = T.fixFor('linux');
  const texts = keychainTexts();
  assert.ok(texts.length > 10, `${texts.length} texts name the keychain`);
  for (const [file, text] of texts) {
    const said = linux(text);
    assert.doesNotMatch(said, /keychain/i, `${file}: ${text} → ${said}`);
  }
  assert.equal(linux('Kept in the system keychain.'), 'Kept in the system keyring.');
  assert.equal(linux('Removed from the keychain.'), 'Removed from the system keyring.');
  assert.equal(
      T.fixFor('windows')('a secret header kept in your keychain'),
      'a secret header kept in the Windows Credential Manager');
});

// Every quoted text of the page's scripts that names the Trash's Put Back.
function putBackTexts() {
  const out = [];
  const walk = (dir) => {
    for (const e of fs.readdirSync(dir, {withFileTypes: true})) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) {
        if (!['node_modules', 'tests', 'vendor', 'dev', 'i18n'].includes(e.name)) walk(p);
      } else if (e.name.endsWith('.js') && e.name !== 'platform.js') {
        const src = fs.readFileSync(p, 'utf8');
        for (const m of src.matchAll(
                 /['"`]((?:[^'"`\\\n]|\\.)*Put Back(?!\sin the Corner)(?:[^'"`\\\n]|\\.)*)['"`]/g))
          out.push([path.relative(UI, p), m[1]]);
      }
    }
  };
  walk(UI);
  return out;
}

test(
    'the Trash\'s Put Back reads as Restore on Windows and Linux, never "Restore restores"', () => {
      const T = platformTable();
      const texts = putBackTexts();
      assert.ok(texts.length >= 5, `${texts.length} texts name Put Back`);
      for (const os of ['linux', 'windows']) {
        const fix = T.fixFor(os);
        for (const [file, text] of texts) {
          const said = fix(text);
          assert.doesNotMatch(said, /Put Back|Restore\b.*\brestores\b/, `${os} ${file}: ${said}`);
        }
      }
      const cases = [
        [
          'Move the crawl of May 1 to the Trash? Put Back in the Trash restores it.',
          'Move the crawl of May 1 to the Trash? Restore in the Trash brings it back.'
        ],
        [
          'Its crawl goes to the Trash, where Put Back restores it.',
          'Its crawl goes to the Trash, where Restore brings it back.'
        ],
        [
          'Their 3 crawls go to the Trash, where Put Back restores each one.',
          'Their 3 crawls go to the Trash, where Restore brings each one back.'
        ],
        ['Put Back in the Corner', 'Put Back in the Corner'],
      ];
      for (const [mac, linux] of cases) assert.equal(T.fixFor('linux')(mac), linux);
    });
