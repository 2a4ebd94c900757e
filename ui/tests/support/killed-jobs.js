// What the tests that kill an engine job part way share: the children they
// start, each in a process group of its own so a kill reaches the whole
// job and nothing outlives the test; a wait bounded by a time-out that says
// what did not come; the crawls the engine host lists; and the banner the
// window's Overview heads a crawl with.
'use strict';
const {spawn} = require('node:child_process');
const {settled} = require('./settle');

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
  // A child followed by track() may have no group of its own: then the
  // child itself is killed.
  const killAll = () => {
    for (const pid of started) {
      try {
        process.kill(-pid, 'SIGKILL');
      } catch (e) {
        try {
          process.kill(pid, 'SIGKILL');
        } catch (e2) {
          // already gone
        }
      }
    }
  };
  return {start, track, killAll};
}

// Every crawl the engine host `host` lists, of all its sites.
async function crawlsOf(host) {
  return JSON.parse((await host.answer('sites', {})).text).flatMap((s) => s.crawls);
}

// The window opens the crawl `run` on its Overview: the status and words of
// the banner it heads it with ({} when it has none).
async function overviewBanner(page, run) {
  await page.evaluate(async (r) => {
    await window.loadCrawl(r);
    window.ZeltoShell.go('overview');
  }, run);
  await page.waitForSelector('#studio .ov');
  await settled(page);
  return page.evaluate(() => {
    const b = document.querySelector('#studio .kbanner[data-status]');
    return b ? {status: b.dataset.status, text: b.innerText.replace(/\s+/g, ' ')} : {};
  });
}

module.exports = {
  within,
  processGroups,
  crawlsOf,
  overviewBanner
};
