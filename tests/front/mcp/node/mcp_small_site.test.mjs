// Small sites crawled whole through the MCP tools: what the diagnosis
// advises, and what a watch crawl of them compares.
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
