// A site whose pages are kept out of the index by an X-Robots-Tag header,
// crawled through the MCP tools: the pages tool, the sitemap the engine
// makes and the HTML Pages workbook (read back with openpyxl) call each such
// page not indexable, as they call the pages a robots meta keeps out, while
// a header for another crawler leaves its page indexable.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { BRIDGE, SERVE, connected, crawled, sleep } from './mcp_session.mjs';

// Each page: its path, the X-Robots-Tag it is sent with, its robots meta,
// and the noindex reason the engine gives it (null: indexable).
const PAGES = [
  ['h-noindex/', 'noindex', '', 'header'],
  ['h-noindex-nofollow/', 'noindex, nofollow', '', 'header'],
  ['h-none/', 'none', '', 'header'],
  ['h-none-upper/', 'NONE', '', 'header'],
  ['h-googlebot/', 'googlebot: noindex', '', 'header:googlebot'],
  ['h-googlebot-none/', 'GoogleBot: none', '', 'header:googlebot'],
  ['h-two-agents/', 'otherbot: nofollow, googlebot: noindex', '', 'header:googlebot'],
  ['h-otherbot/', 'otherbot: noindex', '', null],
  ['m-noindex/', '', 'noindex, follow', 'meta'],
  ['m-none/', '', 'NONE', 'meta'],
  ['plain/', 'noarchive', '', null],
];

function writeSite(root) {
  const links = PAGES.map(([p]) => `<a href="/${p}">${p}</a>`).join(' ');
  const page = (title, meta) =>
    `<!doctype html><html lang="en"><head><title>${title}</title>` +
    (meta ? `<meta name="robots" content="${meta}">` : '') +
    `</head><body><h1>${title}</h1>${links}</body></html>`;
  fs.mkdirSync(root);
  fs.writeFileSync(path.join(root, 'index.html'), page('Home', ''));
  const script = {};
  for (const [p, header, meta] of PAGES) {
    fs.mkdirSync(path.join(root, p), { recursive: true });
    fs.writeFileSync(path.join(root, p, 'index.html'), page(`Page ${p}`, meta));
    if (header) script[`/${p}`] = { headers: { 'X-Robots-Tag': header } };
  }
  fs.writeFileSync(path.join(root, '_server.json'), JSON.stringify(script));
}

// The engine host's answer to the request words, its input on stdin.
function host(env, words, input = '') {
  const done = spawnSync(BRIDGE, words, { env, input, encoding: 'utf8', timeout: 120_000 });
  assert.equal(done.status, 0, done.stderr);
  return done.stdout;
}

// The HTML Pages sheet's rows as openpyxl reads them: URL -> Indexable.
function indexableColumn(file) {
  const py = 'import json, sys, openpyxl\n' +
    'ws = openpyxl.load_workbook(sys.argv[1], read_only=True)["HTML Pages"]\n' +
    'rows = list(ws.iter_rows(values_only=True))\n' +
    'col = rows[0].index("Indexable")\n' +
    'print(json.dumps({r[0]: r[col] for r in rows[1:] if r[0] and r[0].startswith("http")}))\n';
  const done = spawnSync('/usr/bin/python3', ['-c', py, file], { encoding: 'utf8' });
  assert.equal(done.status, 0, done.stderr);
  return JSON.parse(done.stdout);
}

test('a page kept out by its X-Robots-Tag header is not indexable to the pages tool, the sitemap and the workbook',
  { timeout: 120_000 }, async (t) => {
    const { scratch, runs, data, ok } = await connected(t);
    const root = path.join(scratch, 'header-site');
    writeSite(root);
    const portFile = path.join(scratch, 'header-port');
    const child = spawn(SERVE, ['--root', root, '--port-file', portFile], { stdio: 'ignore' });
    t.after(() => child.kill());
    for (let i = 0; i < 600 && !fs.existsSync(portFile); i++) await sleep(50);
    const origin = `http://127.0.0.1:${fs.readFileSync(portFile, 'utf8').trim()}`;
    const id = await crawled(runs, ok, origin + '/');
    const want = Object.fromEntries([[`${origin}/`, null], ...PAGES.map(([p, , , r]) => [`${origin}/${p}`, r])]);
    const kept = Object.keys(want).filter((u) => want[u] === null).sort();
    const out = Object.keys(want).filter((u) => want[u] !== null).sort();

    const listed = async (indexable) =>
      (await ok('pages', { crawl_id: id, indexable, status: 200, limit: 100 })).pages;
    const indexable = await listed(true);
    assert.deepEqual(indexable.map((p) => p.url).sort(), kept);
    const not = await listed(false);
    assert.deepEqual(not.map((p) => p.url).sort(), out);
    for (const p of [...indexable, ...not]) assert.equal(p.noindex, want[p.url], p.url);

    const env = { PATH: process.env.PATH, HOME: scratch, ZELTO_RUNS: runs, ZELTO_DATA: data,
                  ZELTO_DOWNLOADS: path.join(scratch, 'downloads') };
    const to = path.join(scratch, 'made');
    fs.mkdirSync(to);
    const made = JSON.parse(host(env, ['sitemap', 'make', id], JSON.stringify({ to })));
    assert.equal(made.urls, kept.length, JSON.stringify(made));
    assert.equal(made.left_out.noindex, out.length, JSON.stringify(made));
    const xml = fs.readFileSync(made.files[0].path, 'utf8');
    const locs = [...xml.matchAll(/<loc>([^<]*)<\/loc>/g)].map((m) => m[1]).sort();
    assert.deepEqual(locs, kept);

    const sheets = path.join(scratch, 'sheets');
    fs.mkdirSync(sheets);
    const built = JSON.parse(host(env, ['-m', 'zelto_xlsx', path.join(runs, id), '--html', '--out', sheets]));
    const column = indexableColumn(built.file);
    assert.deepEqual(Object.keys(column).sort(), Object.keys(want).sort());
    for (const [url, reason] of Object.entries(want))
      assert.equal(column[url], reason === null ? 'Yes' : 'No: noindex', url);
  });
