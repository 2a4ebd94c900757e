// The MCP server through the official MCP client library over stdio, as an
// assistant application runs it: a runs folder laid out by hand, the demo
// site on loopback for the tools that fetch, and every tool called once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const SOURCE = process.env.ZELTO_SOURCE_DIR;
const ENGINE = process.env.ZELTO_ENGINE_DIR;
const SERVE = process.env.ZELTO_SERVE;
const BRIDGE = path.join(ENGINE, 'app', 'bridge');
// ZELTO_MCP_VIA names the terminal command: the client then starts the
// server as `zelto mcp`, which replaces itself with it.
const VIA = process.env.ZELTO_MCP_VIA;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function demoSite(scratch) {
  const portFile = path.join(scratch, 'port');
  const child = spawn(SERVE, ['--root', path.join(SOURCE, 'demo', 'site'), '--port-file', portFile], {
    stdio: 'ignore',
  });
  for (let i = 0; i < 600 && !fs.existsSync(portFile); i++) await sleep(50);
  const port = fs.readFileSync(portFile, 'utf8').trim();
  return { child, origin: `http://127.0.0.1:${port}` };
}

function text(result) {
  return result.content[0].text;
}

// A scratch home with the fixture's runs folder, the demo site served, and
// a client connected to the server over them.
async function connected(t) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'zelto-mcp-client-'));
  const runs = path.join(scratch, 'runs');
  const data = path.join(scratch, 'data');
  const trash = path.join(scratch, 'trash');
  execFileSync('/usr/bin/python3', [path.join(HERE, 'make_runs.py'), runs]);
  fs.mkdirSync(data);
  const site = await demoSite(scratch);
  const transport = new StdioClientTransport({
    command: VIA || BRIDGE,
    args: VIA ? ['mcp'] : ['-m', 'zelto_mcp'],
    // A page that fails is asked again after a hundredth of the usual wait;
    // the crawls judge no page speed, so Lighthouse is off.
    env: { PATH: process.env.PATH, HOME: scratch, ZELTO_RUNS: runs, ZELTO_DATA: data, ZELTO_TRASH: trash,
           ZELTO_BACKOFF_PERCENT: '1', ZELTO_LIGHTHOUSE: 'off' },
    stderr: 'ignore',
  });
  const client = new Client({ name: 'zelto-test', version: '1.0.0' });
  t.after(async () => {
    await client.close();
    site.child.kill();
    fs.rmSync(scratch, { recursive: true, force: true });
  });
  await client.connect(transport);
  const call = async (name, args = {}, options = {}) =>
    client.callTool({ name, arguments: args }, undefined, { timeout: 100_000, ...options });
  const ok = async (name, args) => {
    const r = await call(name, args);
    assert.notEqual(r.isError, true, `${name}: ${text(r)}`);
    return r.structuredContent ?? JSON.parse(text(r));
  };
  return { scratch, runs, data, trash, site, client, call, ok };
}

// Starts a crawl with the person's yes and waits until its job has ended.
async function crawled(runs, ok, url) {
  const plan = await ok('start_crawl', { url });
  assert.equal(plan.started, false);
  const started = await ok('start_crawl', { url, confirm_token: plan.confirm_token });
  assert.equal(started.started, true);
  // The job's output ends with its result line, and its record goes.
  const job = path.join(runs, started.crawl_id, 'job.json');
  const ended = () => fs.readFileSync(started.log, 'utf8').includes('\nRESULT ') && !fs.existsSync(job);
  for (let i = 0; i < 600 && !ended(); i++) await sleep(100);
  assert.ok(ended(), `the crawl ${started.crawl_id} did not end`);
  return started.crawl_id;
}

test('an MCP client lists and calls every tool', { timeout: 110_000 }, async (t) => {
  const { scratch, runs, data, trash, site, client, call, ok } = await connected(t);

  const server = client.getServerVersion();
  assert.equal(server.name, 'zelto');
  assert.equal(server.title, 'Zelto');
  // The program's version, as the build sets it from the project.
  const project = fs.readFileSync(path.join(SOURCE, 'CMakeLists.txt'), 'utf8');
  assert.equal(server.version, /project\(zelto VERSION ([\d.]+)/.exec(project)[1]);
  assert.match(client.getInstructions(), /^Zelto's stored crawls, findings, tickets and alerts/);

  // The tools the client lists are the table the command line prints.
  const { tools } = await client.listTools();
  const printed = JSON.parse(execFileSync(BRIDGE, ['-m', 'zelto_mcp', 'tools'], { encoding: 'utf8' }));
  assert.equal(tools.length, 16);
  assert.deepEqual(
    tools.map((x) => x.name),
    printed.map((x) => x.name),
  );
  for (let i = 0; i < tools.length; i++) {
    assert.deepEqual(tools[i].inputSchema, printed[i].inputSchema, tools[i].name);
    assert.equal(tools[i].description, printed[i].description);
    assert.deepEqual(tools[i].annotations, printed[i].annotations);
  }

  for (const ask of [() => client.listResources(), () => client.listPrompts()]) {
    await assert.rejects(ask, (e) => e.code === -32601);
  }

  // The read tools over the fixture.
  const crawls = await ok('list_crawls');
  assert.deepEqual(
    crawls.map((c) => c.crawl_id),
    ['shop.test-1', 'shop.test-2'],
  );
  assert.deepEqual(crawls[0].ran, ['checks', 'tickets', 'alerts']);
  assert.equal((await ok('crawl_summary', { crawl_id: 'shop.test-1' })).findings, 2);
  assert.equal((await ok('pages', { crawl_id: 'shop.test-1', path_prefix: '/tea/' })).total, 1);
  assert.equal((await ok('page', { crawl_id: 'shop.test-1', url: 'https://shop.test/tea/' })).inlinks, 1);
  const findings = await ok('findings', { crawl_id: 'shop.test-1', limit: '1' });
  assert.equal(findings.total, 2);
  assert.equal(findings.returned, 1);
  assert.equal(findings.by_check[0].title, 'Meta description present');
  const outside = await call('findings', { crawl_id: '../x' });
  assert.equal(outside.isError, true);
  assert.equal(text(outside), 'crawl_id must be one of list_crawls');
  const tickets = await ok('tickets', { crawl_id: 'shop.test-1', key: 'T-1' });
  assert.equal(tickets.tickets[0].description, 'Add a description.');
  assert.equal((await ok('alerts', { crawl_id: 'shop.test-1' })).count, 1);
  assert.equal((await ok('templates', { crawl_id: 'shop.test-1' })).templates[0].name, 'product');
  assert.equal((await ok('checks_catalogue')).crawl_id, 'shop.test-1');

  // Settings.
  const settings = await ok('get_settings', { property: 'shop.test' });
  assert.equal(settings.property, 'shop.test');
  assert.deepEqual((await ok('set_settings', { changes: { max_urls: 40 } })).defaults, { max_urls: 40 });
  const loosen = await ok('set_settings', { changes: { robots: 'ignore' } });
  assert.equal(loosen.changed, false);
  assert.match(loosen.confirm_token, /^[0-9a-f]{8}$/);

  // A crawl of the demo site, started with the person's yes, then stopped.
  const plan = await ok('start_crawl', { url: site.origin + '/' });
  assert.equal(plan.started, false);
  const progress = [];
  const started = await ok('start_crawl', { url: site.origin + '/', confirm_token: plan.confirm_token });
  assert.equal(started.started, true);
  assert.ok(fs.existsSync(path.join(runs, started.crawl_id)), started.crawl_id);
  assert.ok(started.log.startsWith(path.join(data, 'mcp', 'crawl-')));
  const again = await call('start_crawl', { url: site.origin + '/', confirm_token: plan.confirm_token });
  assert.match(text(again), /^this token is not valid/);
  for (let i = 0; i < 100; i++) {
    const row = (await ok('list_crawls')).find((c) => c.crawl_id === started.crawl_id);
    if (row && row.running) break;
    await sleep(100);
  }
  assert.equal((await ok('stop_crawl', { crawl_id: started.crawl_id })).stopping, true);
  for (let i = 0; i < 300 && fs.existsSync(path.join(runs, started.crawl_id, 'job.json')); i++) {
    if (i === 100) await call('stop_crawl', { crawl_id: started.crawl_id });
    await sleep(100);
  }
  const diagnosis = await ok('diagnose_crawl', { crawl_id: started.crawl_id });
  assert.equal(diagnosis.crawl_id, started.crawl_id);
  assert.equal(diagnosis.running, false);

  // A watch of two demo pages against that crawl, with progress.
  const list = path.join(scratch, 'watch.txt');
  fs.writeFileSync(list, `${site.origin}/\n${site.origin}/about/\nhttp://127.0.0.2:9/elsewhere\n`);
  const watched = await call(
    'watch',
    { site_url: site.origin + '/', watch_list_path: list, previous_crawl_id: started.crawl_id, rps: 50 },
    { onprogress: (p) => progress.push(p) },
  );
  assert.ok(progress.length >= 2, JSON.stringify(progress));
  if (watched.isError) {
    assert.match(text(watched), /^Not available yet: /);
  } else {
    assert.equal(watched.structuredContent.dropped_other_sites, 1);
    assert.equal(watched.structuredContent.rps, 3);
  }

  // Deleting takes the token; the folder goes to the trash folder.
  const ask = await ok('delete_crawl', { crawl_id: 'shop.test-2' });
  assert.equal(ask.deleted, false);
  const gone = await ok('delete_crawl', { crawl_id: 'shop.test-2', confirm_token: ask.confirm_token });
  assert.ok(gone.moved_to.startsWith(path.join(trash, 'shop.test-2-')));
  assert.ok(!fs.existsSync(path.join(runs, 'shop.test-2')));
});

test('crawls after the first one on a machine start, and a site that never answered is diagnosed as such', { timeout: 140_000 }, async (t) => {
  const { runs, ok } = await connected(t);
  // Nothing listens on port 9 of the loopback; the crawl leaves the site's
  // lock file in the runs folder, beside the crawl folders.
  const silent = await crawled(runs, ok, 'http://127.0.0.1:9/');
  assert.ok(fs.readdirSync(runs).some((name) => name.startsWith('.') && name.endsWith('.lock')));
  const second = await crawled(runs, ok, 'http://127.0.0.1:9/');
  assert.notEqual(second, silent);

  const diagnosis = await ok('diagnose_crawl', { crawl_id: silent });
  const advice = JSON.stringify(diagnosis.problems);
  assert.doesNotMatch(advice, /from_sitemaps/);
  const unanswered = diagnosis.problems.find((p) => p.kind === 'no_answer');
  assert.ok(unanswered, advice);
  assert.match(unanswered.what, /^Nothing answered at 127\.0\.0\.1:9/);
});

test('page finds a URL written without its trailing slash or relative to the site', { timeout: 60_000 }, async (t) => {
  const { ok } = await connected(t);
  const cases = [
    ['https://shop.test/tea/', 'https://shop.test/tea/'],
    ['https://shop.test/tea', 'https://shop.test/tea/'],
    ['HTTPS://Shop.Test:443/tea/#top', 'https://shop.test/tea/'],
    ['/tea/', 'https://shop.test/tea/'],
    ['tea', 'https://shop.test/tea/'],
    ['https://shop.test/cart/', 'https://shop.test/cart'],
  ];
  for (const [asked, stored] of cases) {
    const page = await ok('page', { crawl_id: 'shop.test-1', url: asked });
    assert.equal(page.found, true, asked);
    assert.equal(page.url, stored, asked);
    assert.equal(page.response.status, 200, asked);
  }
  const missing = await ok('page', { crawl_id: 'shop.test-1', url: '/coffee/' });
  assert.equal(missing.found, false);
  assert.equal(missing.url, 'https://shop.test/coffee/');
});

test('set_settings refuses a value out of range before asking the person', { timeout: 60_000 }, async (t) => {
  const { data, call } = await connected(t);
  for (const changes of [{ rps: 99 }, { rps: 99, robots: 'ignore' }, { own_site: 'yes' }]) {
    const r = await call('set_settings', { changes });
    assert.equal(r.isError, true, JSON.stringify(changes));
    assert.doesNotMatch(text(r), /confirm/);
    assert.match(text(r), /rps is between 0\.1 and 50|own_site/);
  }
  assert.ok(!fs.existsSync(path.join(data, 'crawl-settings.json')));
});

// A one-page site crawled whole, its sitemap read: the diagnosis counts the
// one page in the singular and does not advise crawling the sitemaps' URLs,
// which the crawl read already.
test('a small site crawled whole is not told to crawl its sitemaps', { timeout: 90_000 }, async (t) => {
  const { scratch, runs, ok } = await connected(t);
  const root = path.join(scratch, 'one-page');
  fs.mkdirSync(root);
  fs.writeFileSync(path.join(root, 'index.html'),
    '<!doctype html><html lang="en"><head><title>One page</title></head><body><h1>One</h1></body></html>');
  const portFile = path.join(scratch, 'one-port');
  const child = spawn(SERVE, ['--root', root, '--port-file', portFile], { stdio: 'ignore' });
  t.after(() => child.kill());
  for (let i = 0; i < 600 && !fs.existsSync(portFile); i++) await sleep(50);
  const origin = `http://127.0.0.1:${fs.readFileSync(portFile, 'utf8').trim()}`;
  fs.writeFileSync(path.join(root, 'sitemap.xml'),
    `<?xml version="1.0"?><urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9"><url><loc>${origin}/</loc></url></urlset>`);
  const id = await crawled(runs, ok, origin + '/');
  const diagnosis = await ok('diagnose_crawl', { crawl_id: id });
  const advice = JSON.stringify(diagnosis.problems);
  assert.doesNotMatch(advice, /from_sitemaps/);
  const few = diagnosis.problems.find((p) => p.kind === 'too_few');
  assert.ok(few, advice);
  assert.match(few.what, /^1 HTML page was read/);
  assert.equal(few.evidence.queued_not_fetched, 0);
});

// A site of three pages crawled whole, its sitemap read, then watched: the
// watch crawl reads no sitemaps, so its alerts raise no sitemap loss and
// say why the sitemaps were not compared; the crawl list calls it a watch.
test('a watch crawl raises no sitemap alert for the sitemaps it does not read', { timeout: 120_000 }, async (t) => {
  const { scratch, runs, ok } = await connected(t);
  const root = path.join(scratch, 'three-pages');
  fs.mkdirSync(root);
  const pages = ['', 'tea/', 'cups/'];
  for (const page of pages) {
    fs.mkdirSync(path.join(root, page), { recursive: true });
    const links = pages.map((p) => `<a href="/${p}">${p || 'home'}</a>`).join(' ');
    fs.writeFileSync(path.join(root, page, 'index.html'),
      `<!doctype html><html lang="en"><head><title>Page ${page || 'home'}</title></head>` +
      `<body><h1>${page || 'home'}</h1>${links}</body></html>`);
  }
  const portFile = path.join(scratch, 'three-port');
  const child = spawn(SERVE, ['--root', root, '--port-file', portFile], { stdio: 'ignore' });
  t.after(() => child.kill());
  for (let i = 0; i < 600 && !fs.existsSync(portFile); i++) await sleep(50);
  const origin = `http://127.0.0.1:${fs.readFileSync(portFile, 'utf8').trim()}`;
  fs.writeFileSync(path.join(root, 'sitemap.xml'),
    '<?xml version="1.0"?><urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">' +
    pages.map((p) => `<url><loc>${origin}/${p}</loc></url>`).join('') + '</urlset>');
  const whole = await crawled(runs, ok, origin + '/');
  const ledger = JSON.parse(fs.readFileSync(path.join(runs, whole, 'ledger.json'), 'utf8'));
  assert.equal(ledger.sitemap_urls, 3);

  const list = path.join(scratch, 'three-watch.txt');
  fs.writeFileSync(list, pages.map((p) => `${origin}/${p}\n`).join(''));
  const watched = await ok('watch', { site_url: origin + '/', watch_list_path: list, previous_crawl_id: whole });
  const summary = watched.summary;
  assert.equal(summary.by_rule.sitemap, undefined, JSON.stringify(summary));
  assert.equal(summary.not_comparable_reasons['the current crawl is a watch crawl, which reads no sitemaps'], 1,
    JSON.stringify(summary));
  const row = (await ok('list_crawls')).find((c) => c.crawl_id === watched.crawl_id);
  assert.equal(row.mode, 'watch');
});
