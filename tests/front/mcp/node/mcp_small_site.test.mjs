// A one-page site crawled whole, its sitemap read: the diagnosis counts the
// one page in the singular and does not advise crawling the sitemaps' URLs,
// which the crawl read already.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { SERVE, connected, crawled, sleep } from './mcp_session.mjs';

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
