// The page's scripts that the build writes from the check catalogue
// (library-map.js, needs-map.js): written once per test process by the
// catalogue's own generate.py into a temporary folder, as the build writes
// them into <build>/ui/generated/.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {UI} = require('./window');

const CATALOGUE = path.join(UI, '..', 'engine', 'folders', 'check_library', 'catalogue');
const NAMES = ['library-map.js', 'needs-map.js'];
let folder = null;

function generatedFolder() {
  if (folder) return folder;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zelto-ui-generated-'));
  const app = path.join(dir, 'app');
  const done = spawnSync(
      'python3',
      [path.join(CATALOGUE, 'generate.py'), '--catalogue', CATALOGUE, '--app', app, '--ui', dir],
      {encoding: 'utf8'});
  if (done.status !== 0)
    throw new Error(`The check catalogue's generate.py failed: ${String(done.stderr).trim()}`);
  process.on('exit', () => fs.rmSync(dir, {recursive: true, force: true}));
  folder = dir;
  return folder;
}

// The list of the checks this engine has comes from the build, which
// writes it once the check groups are built; without a build the page reads
// a list that is not there and counts over the catalogue.
const ENGINE_CHECKS = 'engine-checks.js';
function engineChecks() {
  const built = path.join(
      process.env.ZELTO_BUILD || path.join(UI, '..', 'build'), 'ui', 'generated', ENGINE_CHECKS);
  if (fs.existsSync(built)) return built;
  const none = path.join(generatedFolder(), ENGINE_CHECKS);
  if (!fs.existsSync(none)) fs.writeFileSync(none, 'window.ZELTO_ENGINE_CHECKS = null;\n');
  return none;
}

// The generated file for a path of the page ("/needs-map.js"), or null.
function generatedFile(urlPath) {
  const name = String(urlPath || '').replace(/^\//, '');
  if (name === ENGINE_CHECKS) return engineChecks();
  return NAMES.includes(name) ? path.join(generatedFolder(), name) : null;
}

module.exports = {
  generatedFolder,
  generatedFile,
  NAMES
};
