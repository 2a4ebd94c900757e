// Compare Crawls between two crawls of a small loopback site by the real
// engine host, both rendering every page in Debian's Chromium: the first
// renders them all; in the second the Skip of the Stop dialog (the job's
// move-on signal, as the shell sends it) ends the rendering after its first
// page, so its other pages are judged on their raw HTML. The flags of the
// checks that read the rendered page (the browser audits of the key pages,
// CO-031; the accessibility checks) on the pages Chrome rendered in the first
// crawl only are neither new nor resolved, and Compare Crawls says how many
// and why; its head's flag figures count the flags on the pages both crawls'
// checks read alike, as the engine's own comparison does, and say how many
// they leave out. Before, Compare Crawls listed the CO-031 flags of the
// pages Chrome never rendered as Resolved, its figures counted every flag,
// and the engine counted those flags as an earlier crawl's flags the newer
// one no longer had.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const {spawn, spawnSync} = require('node:child_process');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {BRIDGE, engineFolders, nextSecond} = require('./support/engine-run');
const {hostFor, answerWith, missing} = require('./support/engine-host');
const {settled} = require('./support/settle');
const {AT_960, shootSizes} = require('./support/shots');

const SQLITE = '/usr/bin/sqlite3';
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(SQLITE) ? `${SQLITE} is not installed` :
                             missing();
// The home page and the pages it links, each with an image without a text
// alternative and a button without a name (axe-core's WCAG A rules).
const PAGES = 8;
// Chrome is answered after this wait (the crawler at once), so the Skip
// lands with pages still to render.
const CHROME_WAIT_MS = 1500;
// The browser audits of the most linked pages.
const AUDITS = 'CO-031';

let browser;
let folders;
let host;
let site;

const html = (title, body) =>
    `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title>` +
    `<meta name="description" content="${title} of the loopback shop."></head>` +
    `<body><main><h1>${title}</h1><img src="/bowl.png"><button></button>${
        body}</main></body></html>\n`;

function startSite() {
  const server = http.createServer((req, res) => {
    const url = req.url.split('?')[0];
    const chrome = / Chrome$/.test(String(req.headers['user-agent'] || ''));
    const send = (status, body, type) => setTimeout(() => {
      if (res.destroyed) return;
      res.writeHead(status, {'Content-Type': type || 'text/html; charset=utf-8'});
      res.end(body);
    }, chrome && !type ? CHROME_WAIT_MS : 0);
    if (url === '/bowl.png') return send(200, Buffer.from('89504e470d0a1a0a', 'hex'), 'image/png');
    if (url === '/') {
      const links = Array.from({length: PAGES}, (_, i) => `<a href="/p${i + 1}">Bowl ${i + 1}</a>`);
      return send(200, html('Bowls', links.join(' ')));
    }
    const m = /^\/p(\d+)$/.exec(url);
    if (m && Number(m[1]) <= PAGES) return send(200, html(`Bowl ${m[1]}`, '<a href="/">Home</a>'));
    return send(404, html('Not found', ''));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

test.before(async () => {
  if (skip) return;
  site = await startSite();
  folders = engineFolders('zelto-compare-skipped-');
  host = hostFor(folders.env);
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (site) {
    site.closeAllConnections();
    site.close();
  }
  if (folders) folders.done();
});

// A crawl job rendering every page, as the window starts it; with `skip`,
// the Stop dialog's Skip once Chrome has rendered its first page: the
// move-on signal the shell sends the job. Gives the job's RESULT record.
function crawl(url, skipAfterFirst) {
  return new Promise((resolve, reject) => {
    const child = spawn(BRIDGE, ['crawl', url, '--rps=50', '--render=all'], {env: folders.env});
    let out = '';
    let err = '';
    let skipped = false;
    child.stdout.on('data', (d) => {
      out += d;
      if (skipAfterFirst && !skipped && /\n {2}rendered 1 of /.test(out)) {
        skipped = true;
        child.kill('SIGUSR1');
      }
    });
    child.stderr.on('data', (d) => (err += d));
    child.on('error', reject);
    child.stdin.end('');
    child.on('close', (status) => {
      const line = out.split('\n').find((l) => l.startsWith('RESULT '));
      if (status !== 0 || !line) return reject(new Error(`The crawl failed: ${err.slice(-800)}`));
      return resolve(JSON.parse(line.slice(7)));
    });
  });
}

function rows(run, sql) {
  const db = path.join(folders.env.ZELTO_RUNS, run, 'crawl.sqlite');
  const done = spawnSync(SQLITE, [db, sql], {encoding: 'utf8'});
  assert.equal(done.status, 0, done.stderr);
  return done.stdout.split('\n').filter((l) => l !== '');
}

test(
    'after Skip in Rendering, Compare Crawls resolves nothing on the pages Chrome never rendered and says what it set apart',
    {skip, timeout: 400000}, async () => {
      const url = `http://127.0.0.1:${site.address().port}/`;
      const whole = await crawl(url, false);
      assert.equal(whole.render, 'done', JSON.stringify(whole));
      await nextSecond();
      const skipped = await crawl(url, true);
      assert.equal(skipped.render, 'skipped', JSON.stringify(skipped));
      const [a, b] = [whole.run, skipped.run];

      // The pages the second crawl's Chrome rendered, and the first crawl's
      // CO-031 flags on the others: the second crawl's CO-031 never judged
      // them, it judged the pages it audited.
      const renderedB = rows(b, 'SELECT url FROM rendered WHERE state = \'rendered\'');
      assert.ok(renderedB.length >= 1 && renderedB.length < PAGES, renderedB.join(' '));
      const unrenderedFlags = rows(a, `SELECT url FROM findings WHERE check_id = '${AUDITS}'`)
                                  .filter((u) => !renderedB.includes(u));
      assert.ok(unrenderedFlags.length >= 2, `CO-031 flags: ${unrenderedFlags.join(' ')}`);

      // The engine's comparison sets them apart, standing on pages one
      // crawl did not read (rendered).
      const diff = JSON.parse(
          (await host.answer('store', {cmd: 'issuediff', action: 'get', arg: `${b}\t${a}`})).text);
      const apart = (diff.set_apart || []).find((row) => row[0] === AUDITS);
      assert.deepEqual(
          apart && [apart[2], apart[3]], [unrenderedFlags.length, 'unread'],
          JSON.stringify(diff.set_apart));
      assert.equal(diff.counts[AUDITS].was, diff.counts[AUDITS].urls, JSON.stringify(diff.counts));

      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, host));
      try {
        await page.waitForFunction(() => window.App && window.App.loaded);
        await page.setViewportSize({width: 1440, height: 900});
        await page.evaluate(async (r) => {
          await window.loadSites();
          await window.loadCrawl(r);
          window.ZeltoShell.go('compare');
        }, b);
        await page.waitForSelector('.cpview [data-cp-tab="fres"]');
        assert.deepEqual([await page.inputValue('#cp-a'), await page.inputValue('#cp-b')], [a, b]);
        await settled(page);

        // Nothing of CO-031 is resolved; the Flags card says how many flags
        // it set apart and why.
        await page.click('[data-cp-tab="fres"]');
        await page.waitForSelector('[data-ktable="cp-fres"], .cpview .kstate');
        const resolved = await page.$$eval(
            '[data-ktable="cp-fres"] tbody tr', (trs) => trs.map((tr) => tr.textContent));
        assert.deepEqual(resolved.filter((t) => t.includes(AUDITS)), []);
        const notes = await page.$$eval(
            '.cpview .cbox .knone',
            (ps) => ps.map((p) => p.textContent.replace(/\s+/g, ' ').trim()));
        const said = notes.filter((t) => /Chrome rendered/.test(t));
        assert.equal(said.length, 1, notes.join(' | '));
        const [, n] =
            /^(\d+) flags are neither new nor resolved: their checks read the page Chrome rendered, and Chrome rendered those pages in one crawl only\.$/
                .exec(said[0]) ||
            [];
        assert.ok(Number(n) >= unrenderedFlags.length, said[0]);

        // The head's flag figures: the flags on the pages both crawls'
        // checks read alike, the engine's two counts; the flags table's
        // totals count every flag, and the line under the figures the
        // difference.
        const figures = await page.$$eval(
            '.cpview .kstrip .k',
            (ks) => ks.map(
                (k) =>
                    [k.querySelector('span').firstChild.textContent,
                     k.querySelector('b').textContent]));
        const pair = (label) => {
          const found = figures.find(([l]) => l === label);
          assert.ok(found, `${label}: ${JSON.stringify(figures)}`);
          return found[1].split(' → ').map((v) => Number(v.replace(/\D/g, '')));
        };
        const fix = pair('Must Fix Flags (A → B)');
        const rev = pair('Review Flags (A → B)');
        assert.deepEqual([fix[0] + rev[0], fix[1] + rev[1]], [diff.was_flags, diff.flags]);
        const totals = await page.$$eval(
            '.cpflags tbody tr',
            (trs) =>
                trs.map((tr) => Number(tr.querySelector('td').textContent.replace(/\D/g, ''))));
        const left = totals[0] - diff.was_flags + totals[1] - diff.flags;
        assert.ok(left > 0, `totals ${totals}`);
        assert.equal(
            await page.textContent('.cpview .cpground'),
            `${left} flags are left out of these figures: their pages were not read by the other crawl's checks, or were rendered in Chrome by one crawl only.`);
        await shootSizes(page, 'compare-skipped-rendering', AT_960, '#studio');

        // In German, whole, the count kept.
        await page.evaluate(() => localStorage.setItem('zelto-lang', 'de'));
        await page.reload();
        await page.waitForFunction(
            () => window.App && window.App.loaded && document.body.hasAttribute('data-translated'));
        await page.evaluate(async (r) => {
          await window.loadSites();
          await window.loadCrawl(r);
          window.ZeltoShell.go('compare');
        }, b);
        await page.waitForFunction(
            () => document.querySelector('.cpview .cpground') &&
                !/left out/.test(document.querySelector('.cpview .cpground').textContent));
        assert.equal(
            await page.textContent('.cpview .cpground'),
            `${left} Befunde bleiben aus diesen Zahlen heraus: Ihre Seiten wurden von den Prüfungen des anderen Crawls nicht gelesen oder nur von einem Crawl in Chrome gerendert.`);
        await page.evaluate(() => localStorage.removeItem('zelto-lang'));
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });
