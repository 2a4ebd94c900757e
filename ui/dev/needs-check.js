#!/usr/bin/env node
// Every needs text names a kind the page knows: the catalogue's needs (the
// needs map the build writes) and the needs texts a fresh crawl of the demo
// site gives the checks that could not run. A text that classifies as
// "other" would show as "Needs configuration" without an action, so each
// one found is listed and the check fails.
//
//   node ui/dev/needs-check.js --build BUILD
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const {record} = require('./record');

const UI = path.resolve(__dirname, '..');

function fail(text) {
  process.stderr.write(`${text}\n`);
  process.exit(1);
}

function buildFolder() {
  const list = process.argv.slice(2);
  const at = list.indexOf('--build');
  if (at < 0 || !list[at + 1])
    fail('Say where the build is: --build BUILD_FOLDER (the folder CMake built into).');
  return path.resolve(list[at + 1]);
}

function needsWindow(build) {
  const map = path.join(build, 'ui', 'generated', 'needs-map.js');
  if (!fs.existsSync(map)) fail(`${map} is missing: build the tree first.`);
  const win = {};
  win.window = win;
  vm.createContext(win);
  vm.runInContext(fs.readFileSync(map, 'utf8'), win, {filename: 'needs-map.js'});
  vm.runInContext(
      fs.readFileSync(path.join(UI, 'crawl', 'needs.js'), 'utf8'), win,
      {filename: 'crawl/needs.js'});
  return win;
}

async function main() {
  const build = buildFolder();
  const win = needsWindow(build);
  const of = (text) => win.ZeltoNeeds.of(text).kind;
  const other = [];
  for (const [id, entry] of Object.entries(win.ZELTO_NEEDS)) {
    if (entry[1] !== 'crawl' && of(entry[1]) === 'other')
      other.push(`catalogue ${id}: "${entry[1]}"`);
  }
  const rec = await record(build);
  const checks = (rec.answers['crawl-data'] || {}).checks || [];
  let notRun = 0;
  let notYet = 0;
  for (const c of checks) {
    if (c.state !== 'cant') continue;
    notRun++;
    const text = c.why === 'render' ? 'render' : c.needs;
    // A check whose own part is not built yet says so: no need to classify.
    if (win.ZeltoNeeds.notYet(text))
      notYet++;
    else if (of(text) === 'other')
      other.push(`demo crawl ${c.check_id}: "${text}"`);
  }
  if (other.length) fail(`These needs texts name no kind the page knows:\n- ${other.join('\n- ')}`);
  process.stdout.write(`${Object.keys(win.ZELTO_NEEDS).length} catalogue needs and ${
      notRun - notYet} needs of checks the demo crawl could not run name their kinds; ${
      notYet} of those checks are not available yet.\n`);
}

main().catch((e) => fail(e.stack || String(e)));
