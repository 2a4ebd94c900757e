// A crawl that renders its pages in Chrome, started in the window over the
// real engine host, whose pages load a script the site never answers: the
// rendering step makes no progress, and the engine ends it as stuck (after
// ZELTO_RENDER_STALL_S seconds here). The ended crawl's Overview tells the
// stuck step with its Resume, and counts the pages rendered of those to
// render; Resume, the script answering now, renders them and the banner is
// gone. Before, the engine kept nothing of the stall: the Overview read
// "Complete" and "JavaScript rendering off", with no banner and no Resume.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const {CHROMIUM, launchFresh} = require('./support/browser');
const {missing} = require('./support/engine-host');
const {EngineShell, connect} = require('./support/engine-shell');
const {BRIDGE, engineFolders} = require('./support/engine-run');
const {startServer} = require('./support/server');
const {shootSizes} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
// The seconds without a line from the rendering before the engine ends it.
const STALL_S = '5';
const SIZES = [['1440', {width: 1440, height: 900}], ['960', {width: 960, height: 800}]];

let folders;
let site;
let pageServer;
let context;
let shell;

const html = (title, body) =>
    `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>${title}</title>` +
    `<meta name="description" content="${title} of the loopback site.">` +
    '<script src="/app.js"></script></head>' +
    `<body><main><h1>${title}</h1>${body}</main></body></html>\n`;

// A home page and one page it links, both loading /app.js, which Chrome is
// never answered while `hang` holds (its requests are kept open until the
// site closes).
function startSite() {
  const held = [];
  const state = {hang: true};
  const server = http.createServer((req, res) => {
    const url = req.url.split('?')[0];
    // Chrome's request (its user agent ends in " Chrome"), not the
    // crawler's, is left unanswered.
    const chrome = / Chrome$/.test(String(req.headers['user-agent'] || ''));
    if (url === '/app.js') {
      if (state.hang && chrome) return held.push(res);
      res.writeHead(200, {'Content-Type': 'text/javascript'});
      return res.end('document.title = document.title;\n');
    }
    const send = (status, body) => {
      res.writeHead(status, {'Content-Type': 'text/html; charset=utf-8'});
      res.end(body);
    };
    if (url === '/') return send(200, html('Home', '<a href="/about">About</a>'));
    if (url === '/about') return send(200, html('About', '<a href="/">Home</a>'));
    return send(404, '');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    resolve({
      url: `http://127.0.0.1:${server.address().port}/`,
      state,
      close: () => new Promise((r) => {
        for (const res of held) res.destroy();
        server.closeAllConnections();
        server.close(r);
      })
    });
  }));
}

test.before(async () => {
  if (skip) return;
  folders = engineFolders('zelto-stalled-render-');
  folders.env.ZELTO_RENDER_STALL_S = STALL_S;
  site = await startSite();
  pageServer = await startServer();
  context = await launchFresh('zelto-stalled-render-ui-');
});

test.after(async () => {
  if (shell) shell.stopAll();
  if (context) await context.close();
  if (pageServer) await pageServer.close();
  if (site) await site.close();
  if (folders) folders.done();
});

// The crawl opened afresh from the sites answer, on its Overview.
async function openOverview(page, run) {
  await page.evaluate(async (r) => {
    await window.loadSites();
    await window.loadCrawl(r);
    window.ZeltoShell.go('overview');
  }, run);
  await page.waitForSelector('#studio .ov .khead');
}

const textOf = async (page, selector) =>
    (await page.textContent(selector)).replace(/\s+/g, ' ').trim();

// The end of the job after `before` (the window's last job, or null), once
// the window has taken it in.
async function jobEnd(page, before) {
  const seen = JSON.stringify(before);
  await page.waitForFunction(
      (b) => window.App.lastJob && JSON.stringify(window.App.lastJob) !== b &&
          !window.App.lives.length,
      seen);
  return page.evaluate(() => window.App.lastJob);
}

test(
    'a rendering the engine ended as stuck is told as stuck, and Resume renders the pages',
    {skip, timeout: 300000}, async () => {
      shell = new EngineShell(BRIDGE, folders.env);
      const page = await context.newPage();
      const problems = [];
      page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
      await connect(page, shell);
      await page.goto(pageServer.url);
      await page.waitForFunction(() => window.App && window.App.loaded);
      await page.evaluate((url) => window.startCrawl({url, rps: 20, render: 'all'}), site.url);
      const job = await jobEnd(page, null);
      assert.equal(job.ok, true, JSON.stringify(job.error));
      assert.equal(job.result.render, 'stalled', JSON.stringify(job.result));

      const run = job.run;
      await openOverview(page, run);
      const meta = await page.evaluate((r) => window.crawlMeta(r), run);
      assert.equal(meta.state, 'done');
      assert.deepEqual(meta.stalled, [{step: 'rendering', minutes: 1}]);
      const banner = '#studio .kbanner[data-status="stalled"]';
      await page.waitForSelector(banner);
      const said = await textOf(page, banner);
      assert.match(
          said,
          /^Rendering in Chrome was stuck: Zelto ended it after a minute without progress\. The crawl went on and the checks ran; 0 of 2 pages were rendered\. Resume renders the other 2 pages in Chrome, then runs the checks again\./);
      const heading = await textOf(page, '#studio .ov .khead');
      assert.match(heading, /Rendered in Chrome: 0 of 2 pages to render/);
      assert.doesNotMatch(heading, /JavaScript rendering off/);
      await shootSizes(page, 'stalled-rendering', SIZES, '#studio');

      // Resume, the script answering now: the pages are rendered, and
      // nothing is stuck any more. The resume's jobs get the engine's own
      // patience: a busy machine may start Chrome and render a page in more
      // than the seconds that ended the hung rendering.
      site.state.hang = false;
      shell.env = Object.assign({}, folders.env);
      delete shell.env.ZELTO_RENDER_STALL_S;
      await page.click(`${banner} button[data-st="resume"]`);
      const resumed = await jobEnd(page, job);
      assert.equal(resumed.ok, true, JSON.stringify(resumed.error));
      assert.equal(resumed.result.render, 'done', JSON.stringify(resumed.result));
      await openOverview(page, run);
      const after = await page.evaluate((r) => window.crawlMeta(r), run);
      assert.equal(after.stalled, undefined);
      assert.deepEqual([after.render.done, after.render.of], [2, 2]);
      assert.equal(await page.$(banner), null);
      assert.match(await textOf(page, '#studio .ov .khead'), /Rendered in Chrome: 2 of 2 pages/);
      assert.deepEqual(problems, []);
      await page.close();
    });
