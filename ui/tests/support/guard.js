// Nothing a test file starts outlives it. Every process the file starts (a
// browser, an engine host, a stand-in, and what they start in turn) carries
// the file's mark in its environment; when the file ends, each process that
// carries the mark or descends from the file is killed, and the folders the
// helpers made for them are removed. The file ends:
//  - when its tests are done: should a timer, server or child left open
//    keep the process alive, it exits once the hooks after the tests have
//    had their time, naming what it still held;
//  - when the test runner ends it at its time limit (SIGTERM): the
//    browser's own handler would close the browser and leave the process
//    running, so the guard exits;
//  - for any other reason, even killed without a word: a watcher process
//    ends what the file left, and kills a file that outlives its time
//    limit by a minute (one blocked in a synchronous call).
// The file's temporary folder (TMPDIR) is a folder of its own, removed at
// its end with the rest.
// The test runner loads this into every file (scripts/test-node); the
// shared helpers require it too, for a file run alone. In the runner's own
// process it does nothing.
'use strict';
const fs = require('node:fs');
const crypto = require('node:crypto');
const {spawn} = require('node:child_process');

// The environment variable holding the marks of the test files a process
// descends from, separated by spaces (a file may run another).
const MARK_VAR = 'ZTEST_FILE_MARKS';
// How long the hooks after a file's tests may run before a process still
// held open by something is ended.
const LINGER_MS = 20000;
// How long past its time limit a file that did not end on SIGTERM is left.
const OVERDUE_MS = 60000;
const POLL_MS = 1000;
// How long the processes a file killed may take to go before its folders
// are removed anyway: a killed browser still writes its profile while it
// goes down, and a folder removed meanwhile is filled again.
const GONE_MS = 15000;
const GONE_POLL_MS = 20;
// How long a removed folder is watched for a dying process writing into it.
const REMOVED_AGAIN_MS = 100;
const SIGNALS = ['SIGTERM', 'SIGINT', 'SIGHUP'];
// What node's names of the resources holding a process open stand for; the
// file's own output pipes are left out.
const HELD = {
  ProcessWrap: 'a child process',
  TCPServerWrap: 'a server',
  TCPSocketWrap: 'a connection',
  Timeout: 'a timer',
  FSReqCallback: 'a file operation',
};
const OWN = new Set(['PipeWrap', 'TTYWrap']);

// The parent of each process, and each process's marks, read from /proc.
function processTable() {
  const table = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const pid = Number(name);
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const [state, parent] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      // A process that has ended but not been waited for runs nothing.
      if (state === 'Z') continue;
      const ppid = Number(parent);
      let marks = '';
      try {
        const env = fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
        const entry = env.find((e) => e.startsWith(`${MARK_VAR}=`));
        marks = entry ? entry.slice(MARK_VAR.length + 1) : '';
      } catch (e) {
        // Another user's process, or one that just ended.
      }
      table.push({pid, ppid, marks: marks.split(' ')});
    } catch (e) {
      // The process ended while the table was read.
    }
  }
  return table;
}

// The processes that carry `mark` or descend from `root`, but not `spare`.
function startedBy(root, mark, spare) {
  const table = processTable();
  const children = new Map();
  for (const p of table) {
    if (!children.has(p.ppid)) children.set(p.ppid, []);
    children.get(p.ppid).push(p.pid);
  }
  const found = new Set(table.filter((p) => p.marks.includes(mark)).map((p) => p.pid));
  const stack = [root];
  while (stack.length) {
    for (const child of children.get(stack.pop()) || []) {
      if (found.has(child) && child !== root) continue;
      found.add(child);
      stack.push(child);
    }
  }
  for (const pid of [root, ...spare]) found.delete(pid);
  return [...found];
}

// Whether any thread of `pid` still runs. A killed process's first thread
// can have ended (and show as ended, not yet waited for) while the others
// are still finishing what they were writing.
function running(pid) {
  try {
    return fs.readdirSync(`/proc/${pid}/task`).some((task) => {
      try {
        const stat = fs.readFileSync(`/proc/${pid}/task/${task}/stat`, 'utf8');
        return stat[stat.lastIndexOf(')') + 2] !== 'Z';
      } catch (e) {
        return false;
      }
    });
  } catch (e) {
    return false;
  }
}

// Waits, blocking (the file may be on its way out), until none of `pids`
// runs, or GONE_MS has passed.
function awaitGone(pids) {
  const pause = new Int32Array(new SharedArrayBuffer(4));
  const until = Date.now() + GONE_MS;
  while (pids.some(running) && Date.now() < until) Atomics.wait(pause, 0, 0, GONE_POLL_MS);
}

// Kills what `startedBy` finds, twice over for what was starting meanwhile,
// and waits for it to go.
function killStarted(root, mark, spare = []) {
  const killed = new Set();
  for (let round = 0; round < 2; round++) {
    for (const pid of startedBy(root, mark, spare)) {
      try {
        process.kill(pid, 'SIGKILL');
        killed.add(pid);
      } catch (e) {
        // Already gone.
      }
    }
  }
  awaitGone([...killed]);
  return killed.size;
}

// Removes the folders; one a process just killed is still writing into
// (a loaded machine ends it late) is removed again until it stays empty.
function removeFolders(folders) {
  const pause = new Int32Array(new SharedArrayBuffer(4));
  const until = Date.now() + GONE_MS;
  let left = folders;
  while (left.length) {
    for (const dir of left) {
      try {
        fs.rmSync(dir, {recursive: true, force: true, maxRetries: 20, retryDelay: 100});
      } catch (e) {
        process.stderr.write(`The test folder ${dir} could not be removed: ${e.message}\n`);
      }
    }
    // A folder written into again after its removal is removed once more.
    Atomics.wait(pause, 0, 0, REMOVED_AGAIN_MS);
    left = left.filter((dir) => fs.existsSync(dir));
    if (left.length && Date.now() > until) {
      process.stderr.write(`The test folders ${left.join(', ')} kept being written into.\n`);
      return;
    }
  }
}

// The file's time limit, as the runner passed it on (--test-timeout).
function fileLimit() {
  const arg = process.execArgv.find((a) => a.startsWith('--test-timeout='));
  const ms = arg ? Number(arg.split('=')[1]) : NaN;
  return Number.isFinite(ms) && ms > 0 ? ms : 0;
}

// The watcher: `node guard.js watch PID MARK DEADLINE FOLDERS-FILE`. Once
// PID has ended it ends what carries MARK and removes the folders listed in
// FOLDERS-FILE; past DEADLINE (epoch ms, 0 for none) it kills PID first.
function watch([pid, mark, deadline, list]) {
  const file = Number(pid);
  const alive = () => {
    try {
      process.kill(file, 0);
      return true;
    } catch (e) {
      return false;
    }
  };
  const timer = setInterval(() => {
    if (alive() && !(Number(deadline) && Date.now() > Number(deadline))) return;
    clearInterval(timer);
    if (alive()) {
      process.stderr.write(`The test file process ${file} outlived its time limit; killing it.\n`);
      process.kill(file, 'SIGKILL');
    }
    killStarted(file, mark, [process.pid]);
    let folders = [];
    try {
      folders = fs.readFileSync(list, 'utf8').split('\n').filter(Boolean);
    } catch (e) {
      // The file ended cleanly and removed the list.
    }
    removeFolders([...folders, list]);
  }, POLL_MS);
}

// The guard of this test file's process.
function guardFile() {
  const mark = `${process.pid}-${crypto.randomBytes(6).toString('hex')}`;
  const marks = (process.env[MARK_VAR] || '').split(' ').filter(Boolean);
  process.env[MARK_VAR] = [...marks, mark].join(' ');
  const folders = new Set();
  const os = require('node:os');
  const path = require('node:path');
  const outer = os.tmpdir();
  const list = path.join(outer, `zelto-test-folders-${mark}`);
  let ended = false;
  // Once the file has ended its list is gone: a helper's own exit handler
  // that forgets a folder afterwards must not write it again.
  const keepList = () => ended || fs.writeFileSync(list, [...folders].join('\n'));
  // The watcher keeps the system's temporary folder.
  const env = Object.assign({}, process.env);
  delete env[MARK_VAR];
  // The file and everything it starts write their temporary files in a
  // folder of the file's own, which goes with it: what a killed process
  // leaves there (a browser's shared memory or socket, a helper's folder
  // whose exit handler never ran) goes too.
  const temporary = fs.mkdtempSync(path.join(outer, 'zt-'));
  folders.add(temporary);
  process.env.TMPDIR = temporary;
  keepList();

  const limit = fileLimit();
  const watcher = spawn(
      process.execPath,
      [
        __filename, 'watch', String(process.pid), mark,
        String(limit ? Date.now() + limit + OVERDUE_MS : 0), list
      ],
      {detached: true, stdio: 'ignore', env});
  watcher.unref();

  function end() {
    if (ended) return;
    ended = true;
    killStarted(process.pid, mark, [watcher.pid]);
    removeFolders([...folders, list]);
    folders.clear();
    try {
      process.kill(watcher.pid, 'SIGKILL');
    } catch (e) {
      // The watcher has gone.
    }
  }
  process.on('exit', end);
  for (const signal of SIGNALS) {
    process.on(signal, () => {
      process.stderr.write(`The test file ended on ${signal}: ending what it started.\n`);
      end();
      process.exit(128 + require('node:os').constants.signals[signal]);
    });
  }

  // Once the hooks after the tests have had their time, a process still
  // running is held by something a test left open.
  require('node:test').after(() => {
    setTimeout(() => {
      const held = [...new Set(process.getActiveResourcesInfo().filter((r) => !OWN.has(r)))];
      process.stderr.write(`The test file's tests have ended, but it still held ${
          held.map((r) => HELD[r] || r).join(', ') || 'nothing named'}; ending it.\n`);
      end();
      process.exit(process.exitCode || 0);
    }, LINGER_MS).unref();
  });

  return {
    mark,
    // The guard's own processes (its watcher), which the file leaves.
    own: [watcher.pid],
    // Removes `dir` when the file ends, should its test not have.
    removeAtEnd(dir) {
      folders.add(dir);
      keepList();
    },
    // Forgets `dir`, removed by its test.
    removed(dir) {
      if (folders.delete(dir)) keepList();
    },
  };
}

// The runner's own process (node --test) spawns the files and guards none;
// nor is a script that is no test file (ui/dev/record.js) guarded.
const RUNNER = process.execArgv.includes('--test') && !process.env.NODE_TEST_CONTEXT;
const TEST_FILE = !!process.env.NODE_TEST_CONTEXT ||
    (!!require.main && /\.test\.[cm]?js$/.test(require.main.filename));
const INERT = {
  mark: '',
  removeAtEnd() {},
  removed() {}
};

if (require.main === module && process.argv[2] === 'watch') {
  watch(process.argv.slice(3));
} else if (!global.__zeltoTestGuard) {
  global.__zeltoTestGuard = RUNNER || !TEST_FILE ? INERT : guardFile();
}

module.exports = {
  guard : global.__zeltoTestGuard, MARK_VAR, killStarted, startedBy
};
