// A crawl job stopped while its loopback site holds an answer, as the
// window's Stop sends it (a TERM to the job's group): the answers a site
// holds, and the stopped crawl.
'use strict';
const assert = require('node:assert/strict');
const {spawn} = require('node:child_process');
const {BRIDGE} = require('./engine-run');

// The answers a site holds while `on`: `hold(answer)` keeps one and tells
// the crawl waiting for it; `release()` sends every one kept and holds no
// more.
function heldAnswers() {
  const held = {on: false, waiting: [], arrived: null};
  held.hold = (answer) => {
    held.waiting.push(answer);
    if (held.arrived) held.arrived();
  };
  held.release = () => {
    held.on = false;
    for (const answer of held.waiting.splice(0)) answer();
  };
  return held;
}

// A crawl job of `url` (`args` after it) stopped by a TERM to its group once
// the site holds an answer; resolves {status, said} once the job ended.
// `jobs` keeps the job for the test's end (killJobs); `within(promise,
// what)` bounds each wait.
async function stoppedCrawl(env, url, held, options = {}) {
  const {args = ['--rps=100'], jobs = [], within = (p) => p} = options;
  held.on = true;
  const arrived = new Promise((resolve) => (held.arrived = resolve));
  const job = spawn(
      BRIDGE, ['crawl', url, ...args], {env, detached: true, stdio: ['ignore', 'pipe', 'pipe']});
  jobs.push(job);
  let said = '';
  job.stdout.on('data', (d) => (said += d));
  job.stderr.on('data', (d) => (said += d));
  const ended = new Promise((resolve) => job.on('close', resolve));
  await within(
      Promise.race([arrived, ended.then(() => assert.fail(`the crawl ended early: ${said}`))]),
      'the held request');
  process.kill(-job.pid, 'SIGTERM');
  held.release();
  const status = await within(ended, 'the end of the stopped crawl');
  return {status, said};
}

// A bound on each wait of a test: `within(promise, what)` rejects, naming
// what did not come, once `ms` milliseconds passed.
function boundedBy(ms) {
  return (promise, what) => {
    let timer;
    return Promise
        .race([
          promise, new Promise((_, reject) => {
            timer = setTimeout(() => reject(new Error(`${what} did not come within ${ms} ms`)), ms);
          })
        ])
        .finally(() => clearTimeout(timer));
  };
}

// Kills every job of `jobs` still running.
function killJobs(jobs) {
  for (const job of jobs) {
    if (job.exitCode !== null || job.signalCode !== null) continue;
    try {
      process.kill(-job.pid, 'SIGKILL');
    } catch (e) {
      // already gone
    }
  }
}

module.exports = {
  heldAnswers,
  stoppedCrawl,
  boundedBy,
  killJobs
};
