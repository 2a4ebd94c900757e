// The MCP server through the official MCP client library over stdio, as an
// assistant application runs it: a runs folder laid out by hand, the demo
// site on loopback for the tools that fetch, and every tool called once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { BRIDGE, SOURCE, connected, sleep, text } from './mcp_session.mjs';

// A stamp "YYYYMMDD-HHMMSS" read as UTC is within ten minutes of now: a
// stamp in another zone is off by its offset.
function assertUtcNow(stamp) {
  const [, y, mo, d, h, mi, s] = /^(\d{4})(\d\d)(\d\d)-(\d\d)(\d\d)(\d\d)$/.exec(stamp).map(Number);
  const off = Math.abs(Date.UTC(y, mo - 1, d, h, mi, s) - Date.now());
  assert.ok(off < 10 * 60_000, `${stamp} is no UTC time of now`);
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
  // The start log is named by the UTC time, as the crawl's run folder is.
  assertUtcNow(/crawl-(\d{8}-\d{6})/.exec(started.log)[1]);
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
  // The stopped crawl says so wherever an assistant reads its counts; how
  // far it came is said once a page has answered.
  const stoppedRow = (await ok('list_crawls')).find((c) => c.crawl_id === started.crawl_id);
  assert.match(stoppedRow.stopped_early ?? '',
    /^this crawl stopped early \(by the user( after [1-9]\d* fetched)?; Resume in the Zelto app continues it\): its pages, /);
  const stoppedSummary = await ok('crawl_summary', { crawl_id: started.crawl_id });
  assert.equal(stoppedSummary.stopped_early, stoppedRow.stopped_early);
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
    assertUtcNow(/-(\d{8}-\d{4})-watch$/.exec(watched.structuredContent.crawl_id)[1] + '00');
    assert.equal(watched.structuredContent.rps, 3);
  }

  // Deleting takes the token; the folder goes to the trash folder.
  const ask = await ok('delete_crawl', { crawl_id: 'shop.test-2' });
  assert.equal(ask.deleted, false);
  const gone = await ok('delete_crawl', { crawl_id: 'shop.test-2', confirm_token: ask.confirm_token });
  assert.ok(gone.moved_to.startsWith(path.join(trash, 'shop.test-2-')));
  assert.ok(!fs.existsSync(path.join(runs, 'shop.test-2')));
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

// A settings file written by a newer version keeps keys this one does not
// know: a crawl is planned from it and a change is saved over it, keeping
// them, as `zelto crawl` and the window do; a key of the caller's own that
// no setting names, and a known key of the wrong kind, are still refused.
test('a settings file of a newer version is crawled and changed', { timeout: 60_000 }, async (t) => {
  const { data, site, call, ok } = await connected(t);
  const file = path.join(data, 'crawl-settings.json');
  const newer = {
    exclude: [],
    defaults: { max_urls: 40, crawl_fonts_later: true },
    properties: { 'shop.test': { rps: 2, seen_by_a_later_version: { on: 1 } } },
  };
  fs.writeFileSync(file, JSON.stringify(newer));

  // get_settings lists those keys as kept, not as problems to fix first.
  const read = await ok('get_settings', {});
  assert.deepEqual(read.problems, []);
  assert.equal(read.kept_unknown.length, 2);
  assert.match(read.kept_unknown.join('\n'), /defaults: crawl_fonts_later is not a crawl setting/);
  assert.match(read.kept_unknown.join('\n'), /seen_by_a_later_version is not a crawl setting/);

  const plan = await ok('start_crawl', { url: site.origin + '/' });
  assert.equal(plan.started, false);
  assert.match(plan.confirm_token, /^[0-9a-f]{8}$/);

  const saved = await ok('set_settings', { changes: { max_urls: 30 } });
  assert.equal(saved.defaults.max_urls, 30);
  const kept = JSON.parse(fs.readFileSync(file, 'utf8'));
  assert.equal(kept.defaults.crawl_fonts_later, true);
  assert.deepEqual(kept.properties['shop.test'].seen_by_a_later_version, { on: 1 });
  assert.ok((await ok('set_settings', { property: 'shop.test', changes: { rps: 1 } })).applies);

  const slip = await call('set_settings', { changes: { max_url: 10 } });
  assert.equal(slip.isError, true);
  assert.match(text(slip), /defaults: max_url is not a crawl setting/);
  assert.equal(JSON.parse(fs.readFileSync(file, 'utf8')).defaults.max_url, undefined);

  fs.writeFileSync(file, JSON.stringify({ ...newer, defaults: { ...newer.defaults, max_urls: 'ten' } }));
  const wrong = await call('start_crawl', { url: site.origin + '/' });
  assert.equal(wrong.isError, true);
  assert.match(text(wrong), /^the settings file has problems; fix them with set_settings first: .*max_urls/);
  assert.doesNotMatch(text(wrong), /crawl_fonts_later/);
  const wrongRead = await ok('get_settings', {});
  assert.equal(wrongRead.problems.length, 1);
  assert.match(wrongRead.problems[0], /max_urls/);
});
