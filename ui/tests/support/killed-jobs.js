// What the tests that kill an engine job part way share: the children they
// start, each in a process group of its own so a kill reaches the whole
// job and nothing outlives the test; a wait bounded by a time-out that says
// what did not come; and the crawls the engine host lists.
'use strict';
const {spawn} = require('node:child_process');

// Resolves as `promise` does, or rejects saying `what` did not come within
// `ms` milliseconds.
function within(promise, what, ms) {
  let timer;
  return Promise
      .race([
        promise, new Promise((_, reject) => {
          timer = setTimeout(() => reject(new Error(`${what} did not come within ${ms} ms`)), ms);
        })
      ])
      .finally(() => clearTimeout(timer));
}

// The children a test starts: start() runs one in a process group of its
// own, track() follows one started otherwise, and killAll() ends every
// group still running (in the test's after).
function processGroups() {
  const started = new Set();
  const track = (child) => {
    started.add(child.pid);
    child.on('close', () => started.delete(child.pid));
  };
  // {child, ended, text}: ended resolves with all it printed once it closes.
  const start = (program, words, env) => {
    const child = spawn(program, words, {env, detached: true, stdio: ['ignore', 'pipe', 'pipe']});
    track(child);
    let text = '';
    child.stdout.on('data', (d) => (text += d));
    child.stderr.on('data', (d) => (text += d));
    const ended = new Promise((resolve) => child.on('close', () => resolve(text)));
    return {child, ended, text: () => text};
  };
  const killAll = () => {
    for (const pid of started) {
      try {
        process.kill(-pid, 'SIGKILL');
      } catch (e) {
        // already gone
      }
    }
  };
  return {start, track, killAll};
}

// Every crawl the engine host `host` lists, of all its sites.
async function crawlsOf(host) {
  return JSON.parse((await host.answer('sites', {})).text).flatMap((s) => s.crawls);
}

module.exports = {
  within,
  processGroups,
  crawlsOf
};
