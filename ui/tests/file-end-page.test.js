// A page-test file ends with its tests, and what it started ends with it:
// the fixture files of fixtures/file-end run under node's test runner, as
// scripts/test-node runs every file, one past a short file limit with a
// browser, a stand-in, an engine host's job, a child and a timer running,
// one with a failed test that leaves a timer, a server and a child. The
// runner must end, report the one cancelled and the other failed, and
// leave no process of either behind, nor any file in their temporary
// folder, not even one a process wrote there and never removed.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {spawn} = require('node:child_process');
const {MISSING} = require('./support/browser');
const {missing} = require('./support/engine-host');
const {guard, startedBy} = require('./support/guard');

const FIXTURES = path.join(__dirname, 'fixtures', 'file-end');
const GUARD = path.join(__dirname, 'support', 'guard.js');
// Long enough for the browser and the engine host to start on a loaded
// machine; the runner then ends the file.
const FILE_LIMIT_MS = 60000;
// The runner has ended by then, or it never will.
const RUN_LIMIT_MS = FILE_LIMIT_MS + 120000;

const skip = MISSING || missing();

// Runs the fixture files under the test runner, with `tmp` their temporary
// folder: {status, out, ended}, ended false when the runner was still
// running at RUN_LIMIT_MS (it is then killed with its whole group).
function runFixtures(dir, tmp) {
  // A runner of its own, not this file's child context, with a temporary
  // folder of its own: what the fixtures leave there is left for good.
  const env = {...process.env, FILE_END_DIR: dir, TMPDIR: tmp};
  delete env.NODE_TEST_CONTEXT;
  return new Promise((resolve) => {
    const child = spawn(
        process.execPath,
        [
          '--require', GUARD, '--test', '--test-reporter=tap', `--test-timeout=${FILE_LIMIT_MS}`,
          path.join(FIXTURES, 'hangs.js'), path.join(FIXTURES, 'lingers.js')
        ],
        {env, detached: true, stdio: ['ignore', 'pipe', 'pipe']});
    let out = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (out += d));
    const limit = setTimeout(() => {
      process.kill(-child.pid, 'SIGKILL');
      resolve({status: null, out, ended: false});
    }, RUN_LIMIT_MS);
    child.on('exit', (status) => {
      clearTimeout(limit);
      resolve({status, out, ended: true});
    });
  });
}

// The guards' watchers of the fixture files run with `tmp` their temporary
// folder: a file the runner killed is cleaned up after by its watcher,
// which ends once it has removed the file's folders.
function watchersOf(tmp) {
  const own = `TMPDIR=${tmp}`;
  const out = [];
  for (const pid of fs.readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const args = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
      if (args[1] !== GUARD || args[2] !== 'watch') continue;
      if (fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(own)) out.push(pid);
    } catch (e) {
      // The process ended meanwhile.
    }
  }
  return out;
}

// Resolves once no watcher of the fixtures runs, or after RUN_LIMIT_MS.
async function watchersEnded(tmp) {
  const until = Date.now() + RUN_LIMIT_MS;
  while (watchersOf(tmp).length && Date.now() < until) await new Promise((r) => setTimeout(r, 100));
}

// What a process is, for a failure's message.
function described(pid) {
  try {
    return `${pid} ${fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').join(' ')}`;
  } catch (e) {
    return `${pid} (ended)`;
  }
}

test(
    'a file past its limit and a file left open both end, and nothing they started outlives them',
    {skip, timeout: 2 * RUN_LIMIT_MS + 60000}, async () => {
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zelto-file-end-'));
      guard.removeAtEnd(dir);
      // Short, as the sockets the fixtures' browser makes under it must be.
      const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'zfe-'));
      guard.removeAtEnd(tmp);
      const run = await runFixtures(dir, tmp);
      await watchersEnded(tmp);
      // What the run left: every process this file started, the runner's
      // and the fixtures' alike, carries its mark.
      const left = startedBy(process.pid, guard.mark, guard.own).map(described);
      const ready = fs.existsSync(path.join(dir, 'ready'));
      const stray = fs.readdirSync(tmp, {recursive: true});
      for (const made of [dir, tmp]) fs.rmSync(made, {recursive: true, force: true});
      assert.ok(run.ended, `the test runner had not ended ${RUN_LIMIT_MS} ms on:\n${run.out}`);
      assert.ok(ready, `the hanging file did not start all it starts in time:\n${run.out}`);
      assert.deepEqual(left, [], 'processes left behind');
      assert.deepEqual(
          stray, [],
          `files left in the fixtures' temporary folder: ${stray.join(', ')}\n${run.out}`);
      assert.notEqual(run.status, 0, run.out);
      assert.match(run.out, /^# cancelled 1$/m, run.out);
      assert.match(run.out, /^# fail 1$/m, run.out);
    });
