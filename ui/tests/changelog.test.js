// What's New (shell/changelog.json) against what is built (docs/features.md):
// nothing built is promised as Coming Soon, and the built parts a person
// meets first are in the versions' lists.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const UI = path.resolve(__dirname, '..');
const LOG = JSON.parse(fs.readFileSync(path.join(UI, 'shell', 'changelog.json'), 'utf8'));
const FEATURES = fs.readFileSync(path.join(UI, '..', 'docs', 'features.md'), 'utf8');
const SHIPPED =
    fs.readFileSync(path.join(UI, 'i18n', 'i18n.js'), 'utf8').match(/const SHIPPED = \[([^\]]*)\]/);

// [what the change log calls it, the row of docs/features.md that says it is built]
const BUILT = [
  [/terminal command/i, '| Terminal command |'],
  [/alerts/i, '| Change alerts |'],
];

test('nothing built is listed as Coming Soon, and the built parts are listed as new', () => {
  const soon = (LOG.coming_soon || []).map((c) => `${c.title} ${c.text}`);
  const listed = (LOG.versions || []).flatMap((v) => (v.items || []).map((i) => i.text));
  for (const [name, row] of BUILT) {
    assert.ok(FEATURES.includes(row), `docs/features.md lists ${row}`);
    assert.deepEqual(soon.filter((s) => name.test(s)), [], `${name} is built, not coming`);
    assert.ok(listed.some((t) => name.test(t)), `${name} is in What's New`);
  }
});

test('What\'s New names as many languages as the window ships', () => {
  assert.ok(SHIPPED, 'i18n.js names its shipped languages');
  const shipped = SHIPPED[1].split(',').filter((c) => c.trim()).length;
  const listed = (LOG.versions || []).flatMap((v) => (v.items || []).map((i) => i.text));
  assert.deepEqual(listed.filter((t) => /English only/i.test(t)), [], 'no item says English only');
  assert.ok(
      listed.some((t) => t.includes(`${shipped} languages`)), `an item names ${shipped} languages`);
});

// The version the build sets, which the window's framework reports.
const BUILT_VERSION = fs.readFileSync(path.join(UI, '..', 'CMakeLists.txt'), 'utf8')
                          .match(/project\(zelto VERSION ([0-9.]+)/);

test('What\'s New has the version the build sets, newest first', () => {
  assert.ok(BUILT_VERSION, 'CMakeLists.txt sets the project\'s version');
  const versions = (LOG.versions || []).map((v) => v.version);
  assert.equal(versions[0], BUILT_VERSION[1], `the newest entry of ${versions.join(', ')}`);
  const top = LOG.versions[0];
  assert.ok(top.date && top.summary && (top.items || []).length > 0, 'it says what changed');
  const parts = (v) => v.split('.').map(Number);
  const older = (a, b) => {
    const [x, y] = [parts(a), parts(b)];
    for (let i = 0; i < Math.max(x.length, y.length); i++)
      if ((x[i] || 0) !== (y[i] || 0)) return (x[i] || 0) < (y[i] || 0);
    return false;
  };
  for (let i = 1; i < versions.length; i++)
    assert.ok(older(versions[i], versions[i - 1]), `${versions[i]} comes after ${versions[i - 1]}`);
});
