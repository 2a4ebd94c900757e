// One site crawled from the three front ends with one crawl settings file:
// the window's New Crawl (the page in Debian's Chromium over the real
// engine host), the terminal command `zelto crawl` and the MCP server's
// start_crawl. Each crawl's run log names who started it, and the three
// logs carry the same crawl words, the ones the settings file gives: the
// property's speed, limit and agent, and the defaults of every property
// (no Lighthouse, no external links, no rendering, no XML sitemaps).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const {spawn} = require('node:child_process');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {runFolders: foldersIn, newRun: newRunIn, runProgram: run} = require('./support/new-runs');
const {demoHost, answerWith, missing} = require('./support/engine-host');
const {BUILD, BRIDGE, nextSecond} = require('./support/engine-run');

const ZELTO = path.join(BUILD, 'bin', 'zelto');
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(ZELTO) ? `${ZELTO} is missing: build the tree first` :
                            missing();

// The crawl words the settings below give, after the start address.
const WORDS = ['--rps=2', '--max=10', '--agent=googlebot'];

let browser;
let host;
let site;

// A small site on the loopback address.
function serveSite() {
  const page = (title, links) =>
      `<!doctype html><html lang="en"><head><title>${title}</title></head><body><h1>${title}</h1>${
          links.map((l) => `<a href="${l}">${l}</a>`).join(' ')}</body></html>`;
  const routes = {
    '/': page('Home', ['/a/', '/b/']),
    '/a/': page('A', ['/', '/b/']),
    '/b/': page('B', ['/', '/a/']),
  };
  const server = http.createServer((req, res) => {
    const body = routes[req.url.split('?')[0]];
    res.writeHead(
        body ? 200 : 404, {'Content-Type': body ? 'text/html; charset=utf-8' : 'text/plain'});
    res.end(body || 'none');
  });
  return new Promise(
      (resolve) =>
          server.listen(0, '127.0.0.1', () => resolve({
                                          server,
                                          origin: `http://127.0.0.1:${server.address().port}`,
                                          address: `127.0.0.1:${server.address().port}`,
                                        })));
}

// The run folders of the engine host, oldest first, and a new one once its
// job has ended.
function runFolders() { return foldersIn(host.env.ZELTO_RUNS); }
function newRun(before) { return newRunIn(host.env.ZELTO_RUNS, before); }

// The header of a crawl's run log: who started it and its words.
function header(run) {
  const text = fs.readFileSync(path.join(host.env.ZELTO_RUNS, run, 'crawl.log'), 'utf8');
  const line = text.split('\n').find((l) => l.startsWith('=== ')) || '';
  const by = / crawl started by (\S+)/.exec(line);
  return {by: by ? by[1] : '', words: line.split(' \u00b7 ').pop().split(' '), line};
}

// The MCP server over standard input and output, one JSON-RPC message a
// line: initialize, then the two start_crawl calls (the plan, then the yes).
async function startFromAssistant(url) {
  const child = spawn(BRIDGE, ['-m', 'zelto_mcp'], {env: host.env});
  let buffer = '';
  const waiting = new Map();
  child.stdout.on('data', (d) => {
    buffer += d;
    let nl;
    while ((nl = buffer.indexOf('\n')) >= 0) {
      const line = buffer.slice(0, nl);
      buffer = buffer.slice(nl + 1);
      let msg = null;
      try {
        msg = JSON.parse(line);
      } catch (e) {
        continue;
      }
      if (msg && waiting.has(msg.id)) waiting.get(msg.id)(msg);
    }
  });
  let id = 0;
  const ask = (method, params) => new Promise((resolve) => {
    id += 1;
    waiting.set(id, resolve);
    child.stdin.write(JSON.stringify({jsonrpc: '2.0', id, method, params}) + '\n');
  });
  await ask('initialize', {
    protocolVersion: '2025-06-18',
    capabilities: {},
    clientInfo: {name: 'zelto-test', version: '1.0.0'}
  });
  child.stdin.write(JSON.stringify({jsonrpc: '2.0', method: 'notifications/initialized'}) + '\n');
  const call = async (args) => {
    const answer = await ask('tools/call', {name: 'start_crawl', arguments: args});
    assert.ok(answer.result && !answer.result.isError, JSON.stringify(answer));
    return answer.result.structuredContent || JSON.parse(answer.result.content[0].text);
  };
  const plan = await call({url});
  assert.equal(plan.started, false);
  assert.deepEqual(plan.plan.crawl_words, [url, ...WORDS], 'the plan shows the crawl words');
  const started = await call({url, confirm_token: plan.confirm_token});
  assert.equal(started.started, true);
  child.stdin.end();
  return started;
}

// New Crawl in the window, from the start address to its start.
async function startFromWindow(url) {
  const fx = {answers: {}, jobs: {}, engine: true};
  const {page: p, problems} = await browser.page(fx, (pg) => answerWith(pg, host));
  await p.waitForFunction(() => window.App && window.App.loaded);
  // The property settings are read before the wizard recalls them.
  await p.evaluate(() => window.ZeltoWizardMemory.primeProps());
  await p.evaluate(() => window.ZeltoWizard.open());
  await p.click('#wz-main');
  await p.fill('#wz-host', url);
  await p.waitForFunction(() => {
    const st = document.getElementById('wz-stage');
    return st && /Pre-Crawl Analysis/.test(st.textContent) &&
        !document.getElementById('wz-main').disabled;
  });
  for (let i = 0; i < 8; i++) {
    const current = await p.textContent('.wzsteps [aria-current=step]');
    if (/Review/.test(current)) break;
    await p.click('#wz-main');
  }
  await p.click('#wz-main');
  await p.waitForFunction(() => window.App.lastJob && window.App.lastJob.ok !== undefined);
  const args = await p.evaluate(
      () => window.__ZELTO__.calls.find((c) => c.command === 'run_job' && c.args.kind === 'crawl')
                .args.args);
  assert.deepEqual(problems, []);
  await p.close();
  return args;
}

test.before(async () => {
  if (skip) return;
  host = await demoHost([]);
  site = await serveSite();
  fs.writeFileSync(path.join(host.env.ZELTO_DATA, 'crawl-settings.json'), JSON.stringify({
    version: 1,
    exclude: [],
    defaults: {lighthouse: false, external: false, render: 'off', from_sitemaps: false},
    properties: {[site.address]: {rps: 2, max_urls: 10, agent: 'googlebot'}},
  }));
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (site) await new Promise((r) => site.server.close(r));
  if (host) host.close();
});

test(
    'the window, zelto crawl and start_crawl give one site the same crawl words',
    {skip, timeout: 420000}, async () => {
      const url = `${site.origin}/`;
      const seen = {};

      let before = runFolders();
      const sent = await startFromWindow(url);
      assert.deepEqual(sent, [url, ...WORDS], 'the words the page sends');
      seen.window = header(await newRun(before));

      await nextSecond();
      before = runFolders();
      const terminal = await run(ZELTO, ['crawl', url], host.env);
      assert.equal(terminal.status, 0, terminal.err);
      assert.doesNotMatch(terminal.err, /Given here/, 'nothing was given on the command line');
      seen.terminal = header(await newRun(before));

      await nextSecond();
      before = runFolders();
      await startFromAssistant(url);
      seen.assistant = header(await newRun(before));

      for (const [who, h] of Object.entries(seen)) {
        assert.equal(h.by, who, h.line);
        assert.deepEqual(h.words, [url, ...WORDS], `${who}: ${h.line}`);
      }

      // Given on the command line, a word replaces the settings' and is named.
      await nextSecond();
      before = runFolders();
      const given = await run(ZELTO, ['crawl', url, '--rps', '1'], host.env);
      assert.equal(given.status, 0, given.err);
      assert.match(given.err, /Given here: --rps=1 \(the crawl settings give --rps=2\)/);
      const h = header(await newRun(before));
      assert.deepEqual(h.words, [url, '--max=10', '--agent=googlebot', '--rps=1'], h.line);
    });
