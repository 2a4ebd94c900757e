// Crawls through the MCP server of a site that never answers: each after
// the first on a machine starts, and the diagnosis says nothing answered.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { connected, crawled } from './mcp_session.mjs';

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
