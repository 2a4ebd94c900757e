// The check of the installed Lighthouse before it is loaded: the version
// and the download's integrity digest npm recorded must be the lockfile's.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');

const {checkInstalled} = require(
    path.join(process.env.ZELTO_SOURCE_DIR, 'engine', 'browser', 'program', 'lighthouse_run.js'));

const PINNED = {
  'node_modules/lighthouse': {version: '12.8.2', integrity: 'sha512-lh'},
  'node_modules/third-party-web': {version: '0.27.0', integrity: 'sha512-tpw'},
  'node_modules/legacy-javascript': {version: '0.0.4', integrity: 'sha512-lj'},
};

// A program folder with the lockfile above and packages installed as given.
function folder(installed) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lh-check-'));
  fs.writeFileSync(path.join(dir, 'package-lock.json'), JSON.stringify({packages: PINNED}));
  const modules = path.join(dir, 'node_modules');
  fs.mkdirSync(modules);
  if (installed) {
    fs.writeFileSync(path.join(modules, '.package-lock.json'), JSON.stringify({packages: installed}));
    for (const [key, entry] of Object.entries(installed)) {
      const pkg = path.join(dir, key);
      fs.mkdirSync(pkg, {recursive: true});
      fs.writeFileSync(path.join(pkg, 'package.json'), JSON.stringify({version: entry.version}));
    }
  }
  return dir;
}

test('the pinned copies pass and give the version', (t) => {
  const dir = folder(PINNED);
  t.after(() => fs.rmSync(dir, {recursive: true, force: true}));
  assert.strictEqual(checkInstalled(dir), '12.8.2');
});

test('a missing, other or altered copy is refused with the reason', (t) => {
  const cases = [
    {name: 'nothing installed', installed: null, says: /not installed/},
    {
      name: 'another version',
      installed: Object.assign({}, PINNED, {'node_modules/lighthouse': {version: '13.0.0', integrity: 'sha512-lh'}}),
      says: /lighthouse is not the pinned 12\.8\.2 \(found 13\.0\.0\)/,
    },
    {
      name: 'another download',
      installed: Object.assign({}, PINNED, {'node_modules/third-party-web': {version: '0.27.0', integrity: 'sha512-x'}}),
      says: /third-party-web is not the pinned 0\.27\.0/,
    },
  ];
  for (const c of cases) {
    const dir = folder(c.installed);
    t.after(() => fs.rmSync(dir, {recursive: true, force: true}));
    assert.throws(() => checkInstalled(dir), (e) => e.kind === 'missing' && c.says.test(e.message), c.name);
  }
});
