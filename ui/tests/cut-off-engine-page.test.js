// A crawl whose job is killed (kill -9 of its process group) in a step of
// its own, made by the real engine host, then the window opened over that
// host: its start-up asks the engine to clear the dead job's record
// (`leftovers stop`). Before and after, every reader tells the crawl as one
// that did not end: the run list, the SEO gate (`zelto check`, exit 1),
// the official MCP client's diagnose_crawl, the window's Overview and the
// next crawl's comparison base (the whole crawl before it). A resume then
// ends it whole.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const {spawn} = require('node:child_process');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {ROOT, BUILD, BRIDGE, engineFolders, runEngine, nextSecond} = require('./support/engine-run');
const {hostFor, answerWith, missing} = require('./support/engine-host');
const {settled} = require('./support/settle');
const {startOllama} = require('./support/ollama-standin');
const {shoot} = require('./support/shots');

const ZELTO = path.join(BUILD, 'bin', 'zelto');
const CALL_TOOL = path.join(ROOT, 'tests', 'front', 'mcp', 'node', 'call_tool.mjs');
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(ZELTO) ? `${ZELTO} is missing: build the tree first` :
                            missing();
// How long a crawl of the shop, or a wait inside one, may take on a loaded
// machine.
const CRAWL_MS = 240000;

// Where each job is killed: the step its output names as it begins, and
// what holds it there (the model's answer in its AI review, after the
// checks; a page while it fetches).
const CUTS = [
  {name: 'killed in its AI review, after its checks', words: ['--ai-review'], holdModel: true},
  {name: 'killed while fetching', holdPage: '/p2'},
];

let browser;
let folders;
let host;
let shop;
let model;
const held = {
  page: '',
  model: true,
  waiting: [],
  arrived: null
};
const started = new Set();

function listen(server) {
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const PAGE = (title, body) => `<!doctype html><html lang="en"><head><title>${
    title}</title></head><body><main><h1>${title}</h1>${body}</main></body></html>`;

function arrival() { return new Promise((resolve) => (held.arrived = resolve)); }

function keep(answer) {
  held.waiting.push(answer);
  if (held.arrived) held.arrived();
}

// A home page and four pages, each with a paragraph for the AI review.
function startShop() {
  return listen(http.createServer((req, res) => {
    const answer = () => {
      const p = /^\/p(\d)$/.exec(req.url);
      let body = null;
      if (req.url === '/')
        body = PAGE('Tea shop', [0, 1, 2, 3].map((i) => `<a href="/p${i}">Tea ${i}</a>`).join(' '));
      else if (p)
        body = PAGE(`Tea ${p[1]}`, `<p>Green tea number ${p[1]}.</p><a href="/">home</a>`);
      res.writeHead(body ? 200 : 404, {'Content-Type': 'text/html; charset=utf-8'});
      res.end(body || 'not here');
    };
    if (held.page && req.url === held.page) return keep(answer);
    answer();
  }));
}

// Ollama's API as the AI reader asks it: one model, and every question
// held while `held.model` is on, else answered "fine".
function startModel() { return startOllama({hold: () => held.model, keep}); }

function release() {
  held.page = '';
  held.arrived = null;
  for (const answer of held.waiting.splice(0)) answer();
}

function within(promise, what) {
  let timer;
  return Promise
      .race([
        promise, new Promise((_, reject) => {
          timer = setTimeout(
              () => reject(new Error(`${what} did not come within ${CRAWL_MS} ms`)), CRAWL_MS);
        })
      ])
      .finally(() => clearTimeout(timer));
}

// The engine host's job in a process group of its own: {child, ended}.
function startJob(words) {
  const child =
      spawn(BRIDGE, words, {env: folders.env, detached: true, stdio: ['ignore', 'pipe', 'pipe']});
  started.add(child.pid);
  let text = '';
  child.stdout.on('data', (d) => (text += d));
  child.stderr.on('data', (d) => (text += d));
  const ended = new Promise((resolve) => child.on('close', () => {
    started.delete(child.pid);
    resolve(text);
  }));
  return {child, ended, text: () => text};
}

async function entries() {
  return JSON.parse((await host.answer('sites', {})).text).flatMap((s) => s.crawls);
}

function shopStart() { return `http://127.0.0.1:${shop.address().port}/`; }

// A crawl run to its end by the engine host: its RESULT record and the
// output lines before it.
async function crawlToEnd(words) {
  await nextSecond();
  const done = await runEngine(folders.env, words, '', {killAfter: CRAWL_MS});
  const line = done.out.split('\n').find((l) => l.startsWith('RESULT '));
  assert.ok(line, `the crawl printed no RESULT line: ${done.out} ${done.err}`);
  return {result: JSON.parse(line.slice(7)), out: done.out};
}

// A crawl killed as `cut` says: its run.
async function cutOff(cut) {
  await nextSecond();
  const before = new Set((await entries()).map((c) => c.run));
  held.model = Boolean(cut.holdModel);
  held.page = cut.holdPage || '';
  held.waiting = [];
  const waited = arrival();
  const job = startJob(['crawl', shopStart(), '--rps=100', ...(cut.words || [])]);
  const ended = job.ended.then((text) => {
    throw new Error(`The crawl ended before it was held: ${text}`);
  });
  await within(Promise.race([waited, ended]), `the held request of the crawl ${cut.name}`);
  ended.catch(() => {});
  process.kill(-job.child.pid, 'SIGKILL');
  await within(job.ended, 'the end of the killed job');
  release();
  const run = (await entries()).map((c) => c.run).find((r) => !before.has(r));
  assert.ok(run, `the crawl ${cut.name} made no run: ${job.text()}`);
  return run;
}

// The terminal command's words: {status, out}.
function zelto(words) {
  return new Promise((resolve) => {
    const child = spawn(ZELTO, words, {env: folders.env, stdio: ['ignore', 'pipe', 'pipe']});
    started.add(child.pid);
    let out = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (out += d));
    child.on('close', (status) => {
      started.delete(child.pid);
      resolve({status, out});
    });
  });
}

// diagnose_crawl through the official MCP client.
function diagnosis(run) {
  return new Promise((resolve) => {
    const child = spawn(
        process.execPath, [CALL_TOOL, BRIDGE, 'diagnose_crawl', JSON.stringify({crawl_id: run})],
        {env: folders.env, cwd: folders.dir, stdio: ['ignore', 'pipe', 'pipe']});
    started.add(child.pid);
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (err += d));
    child.on('close', (status) => {
      started.delete(child.pid);
      resolve(status === 0 ? JSON.parse(out) : {error: err});
    });
  });
}

// What the readers outside the window tell of the crawl `run`, whose
// site's whole crawl is `whole`.
async function told(run, whole) {
  const c = (await entries()).find((e) => e.run === run);
  const gate = await zelto(['check', run, '--baseline', whole]);
  const d = await diagnosis(run);
  return {
    state: c.state,
    whole: c.whole,
    partial: c.partial,
    gate: gate.status,
    gateSays: /did not end/.test(gate.out),
    verdict: d.verdict,
    diagnosed: (d.problems || []).some((p) => /did not end/.test(p.what || '')),
  };
}

const NOT_ENDED = {
  state: 'interrupted',
  whole: false,
  partial: 'did not end',
  gate: 1,
  gateSays: true,
  verdict: 'problems',
  diagnosed: true,
};

test.before(async () => {
  if (skip) return;
  shop = await startShop();
  model = await startModel();
  folders = engineFolders('zelto-cut-off-');
  folders.env.ZELTO_OLLAMA_URL = `http://127.0.0.1:${model.address().port}`;
  folders.env.ZELTO_READER_MAX_GB = '100';
  host = hostFor(folders.env);
  browser = await openBrowser();
});

test.after(async () => {
  release();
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
  if (browser) await browser.close();
  if (shop) shop.close();
  if (model) {
    model.closeAllConnections();
    model.close();
  }
  if (folders) folders.done();
});

test(
    'a crawl whose job was killed reads as not ended before and after the window opens',
    {skip, timeout: 1800000}, async () => {
      const whole = (await crawlToEnd(['crawl', shopStart(), '--rps=100'])).result.run;
      const cuts = [];
      for (const cut of CUTS) cuts.push([cut, await cutOff(cut)]);
      const before = new Map();
      for (const [cut, run] of cuts) before.set(run, await told(run, whole));

      // The window's start-up clears the dead jobs' records.
      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      await page.waitForFunction(() => !document.getElementById('toast').hidden);
      assert.match(
          await page.locator('#toast .ktoast-t').textContent(), /did not reach their end/,
          'the window cleared both records');
      for (const [, run] of cuts)
        assert.ok(!fs.existsSync(path.join(folders.env.ZELTO_RUNS, run, 'job.json')), run);

      const faults = [];
      for (const [cut, run] of cuts) {
        const after = await told(run, whole);
        assert.deepEqual(before.get(run), NOT_ENDED, `${cut.name}, before the window`);
        if (JSON.stringify(after) !== JSON.stringify(NOT_ENDED))
          faults.push(`${cut.name}: ${JSON.stringify(after)}`);
        await page.evaluate(async (r) => {
          await window.loadSites();
          await window.loadCrawl(r);
          window.ZeltoShell.go('overview');
        }, run);
        await page.waitForSelector('#studio .ov');
        await settled(page);
        const banner = await page.evaluate(() => {
          const b = document.querySelector('#studio .kbanner[data-status]');
          return b ? {status: b.dataset.status, text: b.innerText.replace(/\s+/g, ' ')} : {};
        });
        const tags = await page.evaluate(
            () => [...document.querySelectorAll('.ktag')].map((t) => t.innerText).join(' · '));
        await shoot(page, `cut-off-${cut.name.replace(/[^a-z0-9]+/gi, '-').toLowerCase()}`);
        if (banner.status !== 'interrupted' || !/did not reach its end/.test(banner.text))
          faults.push(`${cut.name}: the Overview says ${JSON.stringify(banner)}`);
        if (/\bComplete\b/.test(tags)) faults.push(`${cut.name}: the Overview tags it ${tags}`);
      }
      assert.deepEqual(faults, []);

      // The next crawl is compared with the whole crawl, not a cut-off one.
      const next = await crawlToEnd(['crawl', shopStart(), '--rps=100']);
      assert.match(next.out, new RegExp(`^@CMP ${whole}$`, 'm'), next.out);

      // A resume writes the crawl's end: the crawl killed after its checks
      // ends whole.
      held.model = false;
      const [, afterChecks] = cuts[0];
      const resumed = await crawlToEnd(['resume', afterChecks]);
      assert.equal(resumed.result.ok, true, resumed.out);
      const c = (await entries()).find((e) => e.run === afterChecks);
      assert.equal(c.state, 'done', JSON.stringify(c));
      assert.equal(c.whole, true, c.partial);
      assert.deepEqual(problems, []);
      await page.close();
    });
