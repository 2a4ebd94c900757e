// A crawl its URL limit ended and checked, continued past the limit to the
// end of its site, and killed (kill -9 of the job's group) as its new
// checks give their first progress line: its findings are the first
// audit's, of the few URLs it had fetched then. Over the real engine host,
// the report's cover, the All flags workbook's first row (read back with
// openpyxl), the MCP server (through the official SDK client), the
// terminal command's tickets and the window's Overview say whose flags
// they are, and the comparison with
// the site's whole crawl resolves nothing on a page no audit of this crawl
// read (the whole crawl flags a page without a title the first audit never
// came to).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const {spawn, spawnSync} = require('node:child_process');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {ROOT, BUILD, BRIDGE, engineFolders, runEngine, nextSecond} = require('./support/engine-run');
const {hostFor, answerWith, missing} = require('./support/engine-host');
const {within, processGroups} = require('./support/killed-jobs');
const {settled} = require('./support/settle');
const {shoot} = require('./support/shots');

const CALL_TOOL = path.join(ROOT, 'tests', 'front', 'mcp', 'node', 'call_tool.mjs');
const ZELTO = path.join(BUILD, 'bin', 'zelto');
// Debian's Python, with its python3-openpyxl.
const PYTHON = '/usr/bin/python3';
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
// How long a crawl of the shop, or a wait inside one, may take on a loaded
// machine.
const CRAWL_MS = 240000;
// The shop's pages past its home page; the last has no title.
const PAGES = ['/p0', '/p1', '/p2', '/p3', '/p4', '/untitled'];

let browser;
let folders;
let host;
let shop;
const jobs = processGroups();

const PAGE = (title, body) => `<!doctype html><html lang="en"><head>${
    title ? `<title>${title}</title>` : ''}<meta name="description" content="Tea of the shop, ${
    title || 'more'}."></head><body><main><h1>${title || 'More tea'} from the shop</h1><p>${
    body}</p></main></body></html>`;

function startShop() {
  const server = http.createServer((req, res) => {
    let body = null;
    if (req.url === '/')
      body = PAGE('Tea shop', PAGES.map((p) => `<a href="${p}">Tea ${p.slice(1)}</a>`).join(' '));
    else if (PAGES.includes(req.url))
      body = PAGE(
          req.url === '/untitled' ? '' : `Tea ${req.url.slice(1)}`,
          'Loose-leaf tea, packed by hand. <a href="/">Home</a>');
    res.writeHead(body ? 200 : 404, {'Content-Type': 'text/html; charset=utf-8'});
    res.end(body || 'not here');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function shopStart() { return `http://127.0.0.1:${shop.address().port}/`; }

// A crawl run to its end by the engine host: its run.
async function crawlToEnd(words) {
  await nextSecond();
  const done = await runEngine(folders.env, words, '', {killAfter: CRAWL_MS});
  const line = done.out.split('\n').find((l) => l.startsWith('RESULT '));
  assert.ok(line, `the crawl printed no RESULT line: ${done.out} ${done.err}`);
  return JSON.parse(line.slice(7)).run;
}

// The resume of `run` past its limit, in a process group of its own,
// killed as its checks print their first progress line: its output.
async function resumeKilledInChecks(run) {
  const {child, ended, text} =
      jobs.start(BRIDGE, ['resume', run, '--changes', JSON.stringify({max: 0})], folders.env);
  let killed = false;
  child.stdout.on('data', () => {
    if (killed || !/^@CHK\t/m.test(text())) return;
    killed = true;
    process.kill(-child.pid, 'SIGKILL');
  });
  await within(ended, 'the end of the killed resume', CRAWL_MS);
  assert.ok(killed, `the resume ended before its checks said a word: ${text()}`);
  return text();
}

// A tool's answer through the official MCP client.
function callTool(tool, args) {
  return new Promise((resolve) => {
    const child = spawn(
        process.execPath, [CALL_TOOL, BRIDGE, tool, JSON.stringify(args)],
        {env: folders.env, cwd: folders.dir, stdio: ['ignore', 'pipe', 'pipe']});
    jobs.track(child);
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (err += d));
    child.on('close', (status) => {
      resolve(status === 0 ? JSON.parse(out) : {error: err});
    });
  });
}

// The report's HTML cover of `run`: everything before its Summary.
async function reportCover(run) {
  const out = path.join(folders.dir, 'report');
  fs.mkdirSync(out, {recursive: true});
  const done = await runEngine(
      folders.env,
      ['-m', 'zelto_report', path.join(folders.env.ZELTO_RUNS, run), '--html', '--out', out], '',
      {killAfter: CRAWL_MS});
  assert.equal(done.status, 0, done.err);
  const said = JSON.parse(done.out.slice(done.out.lastIndexOf('{')));
  const doc = fs.readFileSync(said.path, 'utf8');
  return doc.slice(0, doc.indexOf('<section>'));
}

// The first row of the Summary of `run`'s All flags workbook, as openpyxl
// reads it.
async function workbookNote(run) {
  const out = path.join(folders.dir, 'workbook');
  fs.mkdirSync(out, {recursive: true});
  const done = await runEngine(
      folders.env, ['-m', 'zelto_xlsx', path.join(folders.env.ZELTO_RUNS, run), '--out', out], '',
      {killAfter: CRAWL_MS});
  assert.equal(done.status, 0, done.err);
  const file = JSON.parse(done.out.slice(done.out.lastIndexOf('{'))).file;
  const read = spawnSync(
      PYTHON,
      [
        '-c',
        'import openpyxl, sys; print(openpyxl.load_workbook(sys.argv[1])["Summary"]["A1"].value)',
        file
      ],
      {encoding: 'utf8'});
  assert.equal(read.status, 0, read.stderr);
  return read.stdout.trim();
}

test.before(async () => {
  if (skip) return;
  shop = await startShop();
  folders = engineFolders('zelto-resume-killed-');
  host = hostFor(folders.env);
  browser = await openBrowser();
});

test.after(async () => {
  jobs.killAll();
  if (browser) await browser.close();
  if (shop) shop.close();
  if (folders) folders.done();
});

test(
    'a resume killed in its checks says its flags are the first audit\'s, of the URLs it read',
    {skip, timeout: 1800000}, async () => {
      const whole = await crawlToEnd(['crawl', shopStart(), '--rps=100']);
      const run = await crawlToEnd(['crawl', shopStart(), '--rps=100', '--max=2']);
      await resumeKilledInChecks(run);

      const entry = JSON.parse((await host.answer('sites', {})).text)
                        .flatMap((s) => s.crawls)
                        .find((c) => c.run === run);
      assert.equal(entry.compared_with, whole);
      assert.ok(entry.audit && entry.audit.earlier, JSON.stringify(entry));
      const read = entry.audit.urls;
      assert.ok(read > 0 && read < entry.urls, `${read} of ${entry.urls} URLs read`);
      const flagsSay = `its flags are an earlier audit's, of the ${read} URLs it had fetched then`;

      // The report's cover.
      const cover = await reportCover(run);
      assert.ok(
          cover.includes(`This crawl did not end: ${flagsSay.replace(/'/g, '&#x27;')}`), cover);
      assert.doesNotMatch(cover, /its numbers cover the [\d,]+ URLs fetched/);
      // The workbook's first row.
      assert.equal(
          await workbookNote(run),
          `Partial crawl: this crawl did not end. ${
              flagsSay.replace(/^i/, 'I')}: the checks of all ` +
              `its ${entry.urls} URLs did not end, so no check read the other ${
                  entry.urls - read} URLs.`);

      // The MCP server: its row names no checks of this crawl, and its
      // figures are said to be the earlier audit's.
      const rows = await callTool('list_crawls', {});
      assert.ok(Array.isArray(rows), JSON.stringify(rows));
      const row = rows.find((r) => r.crawl_id === run);
      assert.ok(!row.ran.includes('checks') && !row.ran.includes('tickets'), JSON.stringify(row));
      assert.ok(String(row.earlier_audit).includes(flagsSay), JSON.stringify(row));
      const summary = await callTool('crawl_summary', {crawl_id: run});
      assert.ok(String(summary.figures_note).includes(flagsSay), JSON.stringify(summary));
      assert.ok(String(summary.stopped_early).includes(flagsSay), JSON.stringify(summary));

      // The terminal command's tickets say they cover the URLs the earlier
      // audit read, not all the crawl holds.
      const tickets = spawnSync(
          ZELTO, ['tickets', run],
          {env: Object.assign({}, folders.env, {COLUMNS: '400'}), encoding: 'utf8'});
      assert.equal(tickets.status, 0, tickets.stderr);
      const said = tickets.stdout.replace(/\s+/g, ' ');
      assert.ok(
          said.includes(`This crawl did not end: ${flagsSay}: the checks of all its ${
              entry.urls} URLs did not end, so no check read the other ${
              entry.urls - read} URLs; its tickets cover those ${read} URLs.`),
          said);
      assert.doesNotMatch(said, /its tickets cover what it holds/);

      // The window: the Overview says whose flags they are, and resolves
      // nothing the first audit never read.
      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      await page.evaluate(async (r) => {
        await window.loadSites();
        await window.loadCrawl(r);
        window.ZeltoShell.go('overview');
      }, run);
      await page.waitForFunction(() => window.App.diff && window.App.diff.known);
      await page.waitForSelector('#studio .kbanner[data-status]');
      await settled(page);
      await shoot(page, 'resume-killed-in-checks');
      const banner = await page.evaluate(
          () => document.querySelector('#studio .kbanner[data-status]')
                    .innerText.replace(/\s+/g, ' '));
      // Its whole sentence: the reason, the checks of every URL cut off, too.
      assert.ok(
          banner.includes(
              `Its flags are an earlier audit's, of the ${read} URLs it had fetched then: ` +
              `the checks of all its ${entry.urls} URLs did not end, so no check read the other ${
                  entry.urls - read} URLs.`),
          banner);
      assert.doesNotMatch(banner, /Results cover only the URLs fetched/);
      const diff = await page.evaluate(() => window.App.diff);
      assert.equal(diff.compared_with, whole);
      assert.equal(diff.partial, true, 'the comparison stands on the pages the audit read');
      const wholeData = JSON.parse((await host.answer('crawl_data', {run: whole})).text);
      const untitled =
          wholeData.findings.filter((f) => f.url.endsWith('/untitled')).map((f) => f.check_id);
      assert.ok(untitled.length > 0, 'the whole crawl flags the page without a title');
      const resolved = diff.fixed.map((f) => f[0]).filter((id) => untitled.includes(id));
      assert.deepEqual(resolved, [], 'checks resolved on a page no audit of this crawl read');
      assert.deepEqual(problems, []);
      await page.close();
    });
