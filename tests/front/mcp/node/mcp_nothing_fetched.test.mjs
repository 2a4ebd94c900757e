// Crawls that fetched nothing, started through the MCP tools: one of an
// address where nothing answers (its checks never began) and one stopped
// while its first page was held (its checks ran on nothing). Neither has
// flags to quote, and the checks catalogue of the first is a sentence,
// never the store's own error.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { connected, crawled, sleep, text } from './mcp_session.mjs';

// The figures of a crawl that fetched nothing, as each tool gives them.
// The findings of a crawl whose checks never began are refused with a
// sentence.
async function nothingToQuote(ok, call, id) {
  const summary = await ok('crawl_summary', { crawl_id: id });
  assert.equal(summary.flags, null, JSON.stringify(summary));
  assert.doesNotMatch(summary.figures_note, /quote it/, summary.figures_note);
  assert.match(summary.figures_note, /^this crawl fetched nothing/, summary.figures_note);
  const asked = await call('findings', { crawl_id: id });
  if (asked.isError) {
    assert.match(text(asked), /^no checks ran on this crawl/, text(asked));
    return;
  }
  const findings = asked.structuredContent ?? JSON.parse(text(asked));
  assert.equal(findings.flags, null, JSON.stringify(findings));
  assert.match(findings.figures_note, /^this crawl fetched nothing/, findings.figures_note);
}

test('a crawl where nothing answers has no flags to quote and no checks to list', { timeout: 90_000 }, async (t) => {
  const { runs, ok, call } = await connected(t);
  const id = await crawled(runs, ok, 'http://127.0.0.1:1/');
  const catalogue = await call('checks_catalogue', { crawl_id: id });
  assert.equal(catalogue.isError, true, text(catalogue));
  assert.match(text(catalogue), new RegExp(`^no checks ran on the crawl ${id} `), text(catalogue));
  assert.doesNotMatch(text(catalogue), /no such table|SELECT|sqlite/i, text(catalogue));
  await nothingToQuote(ok, call, id);
  // A silent address refused nothing: its stop is told as its silence.
  const summary = await ok('crawl_summary', { crawl_id: id });
  assert.doesNotMatch(summary.stopped_early, /by the site/, summary.stopped_early);
  assert.match(summary.stopped_early, /nothing answered at the site's address/, summary.stopped_early);
});

test('a crawl stopped before its first answer has no flags to quote', { timeout: 90_000 }, async (t) => {
  const { runs, ok, call } = await connected(t);
  // A site whose first page is held until the stop is sent.
  let asked;
  const held = new Promise((resolve) => { asked = resolve; });
  let answer;
  const release = new Promise((resolve) => { answer = resolve; });
  const site = http.createServer(async (req, res) => {
    if (req.url !== '/') { res.writeHead(404).end(); return; }
    asked();
    await release;
    res.writeHead(200, { 'Content-Type': 'text/html' }).end('<title>Late</title>');
  });
  await new Promise((resolve) => site.listen(0, '127.0.0.1', resolve));
  t.after(() => { answer(); site.close(); });
  const url = `http://127.0.0.1:${site.address().port}/`;
  const plan = await ok('start_crawl', { url });
  const started = await ok('start_crawl', { url, confirm_token: plan.confirm_token });
  await held;
  await ok('stop_crawl', { crawl_id: started.crawl_id });
  answer();
  const job = path.join(runs, started.crawl_id, 'job.json');
  const ended = () => fs.readFileSync(started.log, 'utf8').includes('\nRESULT ') && !fs.existsSync(job);
  for (let i = 0; i < 600 && !ended(); i++) await sleep(100);
  assert.ok(ended(), `the crawl ${started.crawl_id} did not end`);
  await nothingToQuote(ok, call, started.crawl_id);
});
