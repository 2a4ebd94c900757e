// The crawls a test starts through a front end (the window, `zelto crawl`,
// an assistant), found in the engine host's runs folder once their jobs end.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const {spawn} = require('node:child_process');

function sleep(ms) { return new Promise((r) => setTimeout(r, ms)); }

// The run folders of a runs folder, oldest first.
function runFolders(runs) {
  return fs.readdirSync(runs).filter((n) => fs.existsSync(path.join(runs, n, 'crawl.log'))).sort();
}

// A run folder not in `before` once its job has ended: its record gone and
// the checks' last line (the crawl's counts) in its log. Looked for until
// then, however long a loaded machine takes; the test's own limit ends the
// wait.
async function newRun(runs, before) {
  for (;;) {
    const fresh = runFolders(runs).filter((r) => !before.includes(r));
    if (fresh.length && !fs.existsSync(path.join(runs, fresh[0], 'job.json')) &&
        / checks ran of \d+ counted/.test(
            fs.readFileSync(path.join(runs, fresh[0], 'crawl.log'), 'utf8')))
      return fresh[0];
    await sleep(100);
  }
}

// A program run to its end: {status, out, err}.
function runProgram(command, args, env) {
  return new Promise((resolve) => {
    const child = spawn(command, args, {env});
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (err += d));
    child.on('close', (status) => resolve({status, out, err}));
  });
}

module.exports = {
  runFolders,
  newRun,
  runProgram
};
