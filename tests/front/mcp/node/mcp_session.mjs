// What the MCP client tests share: the programs under test, the demo site
// on loopback, a client connected to the server over a runs folder laid
// out by hand in a scratch home, and a crawl started with the person's yes.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const HERE = path.dirname(fileURLToPath(import.meta.url));
export const SOURCE = process.env.ZELTO_SOURCE_DIR;
const ENGINE = process.env.ZELTO_ENGINE_DIR;
export const SERVE = process.env.ZELTO_SERVE;
export const BRIDGE = path.join(ENGINE, 'app', 'bridge');
// ZELTO_MCP_VIA names the terminal command: the client then starts the
// server as `zelto mcp`, which replaces itself with it.
export const VIA = process.env.ZELTO_MCP_VIA;

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function demoSite(scratch) {
  const portFile = path.join(scratch, 'port');
  const child = spawn(SERVE, ['--root', path.join(SOURCE, 'demo', 'site'), '--port-file', portFile], {
    stdio: 'ignore',
  });
  for (let i = 0; i < 600 && !fs.existsSync(portFile); i++) await sleep(50);
  const port = fs.readFileSync(portFile, 'utf8').trim();
  return { child, origin: `http://127.0.0.1:${port}` };
}

export function text(result) {
  return result.content[0].text;
}

// A scratch home with the fixture's runs folder, the demo site served, and
// a client connected to the server over them.
export async function connected(t) {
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
export async function crawled(runs, ok, url) {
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
