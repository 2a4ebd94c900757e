// Check switches set through the MCP tools reach the crawl start_crawl
// starts: its plan lists the switches the crawl applies, and the crawl runs
// without the check turned off (nor brings it back through the
// accessibility title test that folds into it) and stores the held check's
// pages at Must Fix.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { SERVE, connected, crawled, sleep } from './mcp_session.mjs';

const SWITCHES = { off: ['ON-036'], level: { 'IN-097': 'Must Fix' } };

// Three pages: home, one without a title element, one marked noindex.
function writeSite(root) {
  const links = '<a href="/">Home</a> <a href="/untitled/">Untitled</a> <a href="/hidden/">Hidden</a>';
  const pages = {
    '': '<title>Tea at home</title>',
    'untitled/': '<meta charset="utf-8">',
    'hidden/': '<title>Hidden tea</title><meta name="robots" content="noindex">',
  };
  for (const [at, head] of Object.entries(pages)) {
    fs.mkdirSync(path.join(root, at), { recursive: true });
    fs.writeFileSync(path.join(root, at, 'index.html'),
      `<!doctype html><html lang="en"><head>${head}</head><body><h1>Tea</h1>${links}</body></html>`);
  }
}

test('start_crawl plans and applies the switches of the site', { timeout: 120_000 }, async (t) => {
  const { scratch, runs, ok } = await connected(t);
  const root = path.join(scratch, 'switches-site');
  writeSite(root);
  const portFile = path.join(scratch, 'switches-port');
  const child = spawn(SERVE, ['--root', root, '--port-file', portFile], { stdio: 'ignore' });
  t.after(() => child.kill());
  for (let i = 0; i < 600 && !fs.existsSync(portFile); i++) await sleep(50);
  const port = fs.readFileSync(portFile, 'utf8').trim();
  const origin = `http://127.0.0.1:${port}`;

  const changes = { checks: SWITCHES, lighthouse: false, external: false, from_sitemaps: false };
  const asked = await ok('set_settings', { property: `127.0.0.1:${port}`, changes });
  // Turning a check off loosens the audit, so the person says yes first.
  assert.ok(asked.confirm_token, JSON.stringify(asked));
  await ok('set_settings', { confirm_token: asked.confirm_token });

  const plan = await ok('start_crawl', { url: origin + '/' });
  assert.deepEqual(plan.plan.check_switches, SWITCHES);
  const id = await crawled(runs, ok, origin + '/');

  const found = await ok('findings', { crawl_id: id, limit: 500 });
  assert.equal(found.per_check['ON-036'], undefined, JSON.stringify(found.per_check));
  const held = found.findings.filter((f) => f.check === 'IN-097');
  assert.deepEqual(held.map((f) => [f.url, f.severity]), [[`${origin}/hidden/`, 'fail']]);
  const checks = JSON.parse(fs.readFileSync(path.join(runs, id, 'checks_summary.json'), 'utf8'));
  assert.equal(checks.find((c) => c.check === 'ON-036'), undefined);
});
