// A crawl that renders its pages in Chrome, started in the window over the
// real engine host in Debian's Chromium, whose rendering the Stop dialog's
// Skip ends part way: the live screen's stage says "Rendering Skipped", the
// ended crawl's Overview says how many pages Chrome rendered of those to
// render and that the user skipped the rest, and once the crawl stops in a
// later step its Crawl Steps draw the rendering as skipped, not stopped.
// Before, the engine kept the skip as a stop: "Rendering Stopped", and a
// heading without a word of the skip.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {CHROMIUM, launchFresh} = require('./support/browser');
const {missing} = require('./support/engine-host');
const {EngineShell, connect} = require('./support/engine-shell');
const {BRIDGE, engineFolders} = require('./support/engine-run');
const {startServer} = require('./support/server');
const {shootSizes} = require('./support/shots');

const SQLITE = '/usr/bin/sqlite3';
const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(SQLITE) ? `${SQLITE} is not installed` :
                             missing();
// The site: a home page and the pages it links, all HTML pages to render.
const PAGES = 12;
const TO_RENDER = PAGES + 1;
// Chrome is answered after this wait (the crawler at once), so the Skip
// lands with pages still to render.
const CHROME_WAIT_MS = 1500;
const SIZES = [['1440', {width: 1440, height: 900}], ['960', {width: 960, height: 800}]];

let folders;
let site;
let pageServer;
let context;
let shell;

const html = (title, body) =>
    `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>${title}</title>` +
    `<meta name="description" content="${title} of the loopback site."></head>` +
    `<body><main><h1>${title}</h1>${body}</main></body></html>\n`;

function startSite() {
  const server = http.createServer((req, res) => {
    const url = req.url.split('?')[0];
    const chrome = / Chrome$/.test(String(req.headers['user-agent'] || ''));
    const send = (status, body) => setTimeout(() => {
      res.writeHead(status, {'Content-Type': 'text/html; charset=utf-8'});
      res.end(body);
    }, chrome ? CHROME_WAIT_MS : 0);
    if (url === '/') {
      const links = Array.from({length: PAGES}, (_, i) => `<a href="/p${i + 1}">Page ${i + 1}</a>`);
      return send(200, html('Home', links.join(' ')));
    }
    const m = /^\/p(\d+)$/.exec(url);
    if (m && Number(m[1]) <= PAGES) return send(200, html(`Page ${m[1]}`, '<a href="/">Home</a>'));
    return send(404, html('Not found', ''));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    const url = `http://127.0.0.1:${server.address().port}/`;
    resolve({url, close: () => new Promise((r) => server.close(r))});
  }));
}

test.before(async () => {
  if (skip) return;
  folders = engineFolders('zelto-skipped-render-');
  site = await startSite();
  pageServer = await startServer();
  context = await launchFresh('zelto-skipped-render-ui-');
});

test.after(async () => {
  if (shell) shell.stopAll();
  if (context) await context.close();
  if (pageServer) await pageServer.close();
  if (site) await site.close();
  if (folders) folders.done();
});

function runSql(run, sql) {
  const db = path.join(folders.env.ZELTO_RUNS, run, 'crawl.sqlite');
  const done = spawnSync(SQLITE, ['-cmd', '.timeout 240000', db, sql]);
  assert.equal(done.status, 0, String(done.stderr));
}

// The crawl opened afresh from the sites answer, on its Overview.
async function openOverview(page, run) {
  await page.evaluate(async (r) => {
    await window.loadSites();
    await window.loadCrawl(r);
    window.ZeltoShell.go('overview');
  }, run);
  await page.waitForSelector('#studio .ov .khead');
}

const heading = async (page) =>
    (await page.textContent('#studio .ov .khead')).replace(/\s+/g, ' ').trim();

// The drawn stages of the Crawl Steps card: [stage key, class, name, line].
const stagesOf = (page) => page.$$eval(
    '#studio [data-card="ov-steps"] li.gstage',
    (items) => items.map(
        (li) =>
            [li.dataset.stage,
             [...li.classList].filter((c) => !['gstage', 'current'].includes(c)).join(' '),
             li.querySelector('.gname').textContent,
             (li.querySelector('.gline') || {}).textContent || '']));

test(
    'a rendering skipped from the Stop dialog is shown as skipped, with the pages it left',
    {skip, timeout: 300000}, async () => {
      shell = new EngineShell(BRIDGE, folders.env);
      const page = await context.newPage();
      const problems = [];
      page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
      await connect(page, shell);
      // The first page Chrome rendered, as the job says it.
      let firstRendered;
      const rendered = new Promise((resolve) => {
        firstRendered = resolve;
      });
      // The job's end is held until the live screen has drawn the
      // rendering's stage past its run, so the stage is read before the
      // screen gives way to the ended crawl.
      const STAGE = '#studio li.gstage[data-stage="rendering"] .gname';
      let liveStage = null;
      const emit = shell.emit;
      shell.emit = (event, payload) => {
        if (event === 'job-line' && /^ {2}rendered 1 of /.test(payload.line)) firstRendered();
        if (event !== 'job-end') return emit(event, payload);
        page.waitForFunction(
                (sel) => {
                  const name = document.querySelector(sel);
                  return name && name.textContent !== 'Rendering the Pages';
                },
                STAGE)
            .then(() => page.textContent(STAGE))
            .then((name) => {
              liveStage = name;
              emit(event, payload);
            })
            .catch((e) => problems.push(`the live stage was not read: ${e.message}`));
        return undefined;
      };
      await page.goto(pageServer.url);
      await page.waitForFunction(() => window.App && window.App.loaded);
      await page.evaluate((url) => window.startCrawl({url, rps: 20, render: 'all'}), site.url);
      await rendered;
      await page.waitForFunction(() => window.App.live && window.App.live.phase === 'Rendering');

      await page.click('#b-stop');
      const choice = page.locator('dialog.kmodal[open] .kchoice[data-choice="skip"]');
      assert.equal(await choice.locator('b').textContent(), 'Skip Rendering in Chrome');
      await choice.click();
      await page.waitForFunction(() => window.App.lastJob && !window.App.lives.length);
      const job = await page.evaluate(() => window.App.lastJob);
      assert.equal(job.ok, true, JSON.stringify(job.error));
      assert.equal(job.result.render, 'skipped', JSON.stringify(job.result));
      assert.equal(liveStage, 'Rendering Skipped');

      // The ended crawl: its heading counts the pages Chrome rendered of
      // those to render, and says the rest were skipped.
      const run = job.run;
      await openOverview(page, run);
      const meta = await page.evaluate((r) => window.crawlMeta(r), run);
      assert.equal(meta.state, 'done');
      assert.deepEqual(
          [meta.render.of, meta.render.skipped, meta.render.done < TO_RENDER],
          [TO_RENDER, true, true], JSON.stringify(meta.render));
      const done = meta.render.done;
      const left = TO_RENDER - done;
      const rest =
          left === 1 ? 'the other page skipped by you' : `the other ${left} skipped by you`;
      assert.match(
          await heading(page),
          new RegExp(`Rendered in Chrome: ${done} of ${TO_RENDER} pages to render · ${rest}`));
      assert.equal(await page.$('#studio [data-card="ov-steps"]'), null, 'no stop to show');
      await shootSizes(page, 'skipped-rendering', SIZES, '#studio');

      // Stopped in a later step: the rendering stays skipped, not stopped.
      runSql(run, 'INSERT OR REPLACE INTO settings VALUES(\'stopped_stage\', \'Lighthouse\')');
      await openOverview(page, run);
      await page.waitForSelector('#studio [data-card="ov-steps"] li.gstage');
      const stages = await stagesOf(page);
      assert.deepEqual(
          stages.find((s) => s[0] === 'rendering'),
          ['rendering', 'skip', 'Rendering Skipped', `${done} of ${TO_RENDER} pages rendered`],
          JSON.stringify(stages));
      assert.deepEqual(
          stages.find((s) => s[0] === 'after').slice(0, 3),
          ['after', 'stop', 'Lighthouse Stopped']);
      assert.ok(!stages.some((s) => s[2] === 'Rendering Stopped'), JSON.stringify(stages));
      await shootSizes(page, 'skipped-rendering-stopped-later', SIZES, '#studio');
      runSql(run, 'DELETE FROM settings WHERE key=\'stopped_stage\'');

      // In German the heading says it in German, the skip included.
      await page.evaluate(() => localStorage.setItem('zelto-lang', 'de'));
      await page.reload();
      await page.waitForFunction(
          () => window.App && window.App.loaded && window.ZeltoLang &&
              window.ZeltoLang.get() === 'de' && document.body.hasAttribute('data-translated'));
      await openOverview(page, run);
      await page.waitForFunction(
          () => /übersprungen/.test(document.querySelector('#studio .ov .khead').textContent));
      const german = await heading(page);
      assert.match(
          german,
          new RegExp(
              `In Chrome gerendert: ${done} von ${TO_RENDER} zu rendernden Seiten · die übrige`));
      assert.doesNotMatch(german, /skipped|pages to render/);
      await page.evaluate(() => localStorage.removeItem('zelto-lang'));
      assert.deepEqual(problems, []);
      await page.close();
    });
