// A crawl of an address where nothing answers, started through the MCP
// tools: it fetched nothing, so its flags are none to quote and its checks
// catalogue is a sentence, never the store's own error.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { connected, crawled, text } from './mcp_session.mjs';

test('a crawl that fetched nothing has no flags to quote and no checks to list', { timeout: 90_000 }, async (t) => {
  const { runs, ok, call } = await connected(t);
  const id = await crawled(runs, ok, 'http://127.0.0.1:1/');
  const row = (await ok('list_crawls')).find((c) => c.crawl_id === id);
  assert.ok(row, id);
  assert.equal(row.whole, false);

  const summary = await ok('crawl_summary', { crawl_id: id });
  assert.equal(summary.flags, null, JSON.stringify(summary));
  assert.doesNotMatch(summary.figures_note, /quote it/, summary.figures_note);
  assert.match(summary.figures_note, /fetched nothing/, summary.figures_note);
  const findings = await ok('findings', { crawl_id: id });
  assert.equal(findings.flags, null, JSON.stringify(findings));

  const catalogue = await call('checks_catalogue', { crawl_id: id });
  assert.equal(catalogue.isError, true, text(catalogue));
  assert.match(text(catalogue), new RegExp(`^no checks ran on the crawl ${id} `), text(catalogue));
  assert.doesNotMatch(text(catalogue), /no such table|SELECT|sqlite/i, text(catalogue));
});
