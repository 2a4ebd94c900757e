// Hostile crawled texts written by the kit's CSV export and opened by
// LibreOffice (headless, converted to a flat OpenDocument sheet) hold no
// formula. Skipped when LibreOffice is not installed.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {KIT, loadWindow} = require('./support/window');
const {homeEnv} = require('./support/browser');

const SOFFICE = ['/usr/bin/soffice', '/usr/bin/libreoffice'].find((p) => fs.existsSync(p));
const skip =
    SOFFICE ? false : 'LibreOffice is not installed (Debian package libreoffice-calc-nogui)';

const HOSTILE = [
  '=HYPERLINK("http://evil.test","click")',
  '+1+cmd|\' /C calc\'!A0',
  '-2+3+cmd|\' /C calc\'!A0',
  '@SUM(1+1)*cmd|\' /C calc\'!A0',
  '\t=1+1',
  '\r=1+1',
  '=1+1',
];

// Writes the CSV, converts it, and returns the cells that hold a formula.
function formulasOf(csv) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zelto-csv-'));
  try {
    const file = path.join(dir, 'export.csv');
    fs.writeFileSync(file, csv);
    const done = spawnSync(
        SOFFICE,
        [
          '--headless', `-env:UserInstallation=file://${dir}/profile`, '--convert-to', 'fods',
          '--outdir', dir, file
        ],
        {encoding: 'utf8', timeout: 120000, env: homeEnv(path.join(dir, 'home'))});
    const out = path.join(dir, 'export.fods');
    assert.ok(fs.existsSync(out), `LibreOffice did not convert the file: ${done.stderr}`);
    const xml = fs.readFileSync(out, 'utf8');
    return [...xml.matchAll(/table:formula="([^"]*)"/g)].map((m) => m[1]);
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
}

test('hostile cells exported by the kit hold no formula in LibreOffice', {skip}, () => {
  const K = loadWindow([...KIT]).K;
  const rows = HOSTILE.map((cell, i) => [`https://shop.test/${i}`, cell, '-12.5']);
  assert.deepEqual(formulasOf(K.csvText(['URL', 'Title', 'Number'], rows)), []);
  // The same cells unguarded do become formulas: the check can see them.
  const raw = 'URL,Title\nhttps://shop.test/,=1+1\n';
  assert.ok(formulasOf(raw).length > 0, 'LibreOffice read no formula from an unguarded cell');
});
