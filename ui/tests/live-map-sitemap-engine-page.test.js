// The live map of a running crawl over the real engine host, in Debian's
// Chromium: a site whose XML Sitemap lists pages no link reaches is crawled
// slowly, and as those pages are fetched the map draws its outer ring,
// labelled "XML Sitemap only", with their dots on it, while the pages
// links reach stay on the click rings. Before, the page took a page for
// one of the sitemap's only while the crawl's phase said Sitemaps, which a
// crawl that reads its sitemaps first never says as it fetches them.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {CHROMIUM, launchFresh} = require('./support/browser');
const {startServer} = require('./support/server');
const {serveFolder, missing} = require('./support/engine-host');
const {EngineShell, connect} = require('./support/engine-shell');
const {BRIDGE, engineFolders} = require('./support/engine-run');
const {settled} = require('./support/settle');
const {shootSizes} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
// Pages the home page links to, and pages only the sitemap lists.
const LINKED = 12;
const LISTED_ONLY = ['/only-1.html', '/only-2.html', '/only-3.html'];
// Slow enough that the crawl still runs once the listed pages are in.
const RPS = 2;
const SIZES = [['1440', {width: 1440, height: 900}], ['960', {width: 960, height: 800}]];

let folders;
let site;
let served;
let pageServer;
let context;
let shell;

const page = (title, body) =>
    `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>${title}</title></head>` +
    `<body><h1>${title}</h1>${body}</body></html>\n`;

// A small site: the home page links to LINKED pages; the sitemap lists the
// home page, the first linked page and the pages no link reaches.
function writeSite(root, port) {
  const base = `http://127.0.0.1:${port}`;
  const linked = Array.from({length: LINKED}, (_, i) => `/page-${i + 1}.html`);
  fs.writeFileSync(
      path.join(root, 'index.html'),
      page('Home', linked.map((p) => `<p><a href="${p}">${p}</a></p>`).join('')));
  for (const p of [...linked, ...LISTED_ONLY])
    fs.writeFileSync(path.join(root, p.slice(1)), page(p, '<p><a href="/">Home</a></p>'));
  const listed = ['/', linked[0], ...LISTED_ONLY];
  fs.writeFileSync(
      path.join(root, 'sitemap.xml'),
      '<?xml version="1.0" encoding="UTF-8"?>\n' +
          '<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">\n' +
          listed.map((p) => `  <url><loc>${base}${p}</loc></url>\n`).join('') + '</urlset>\n');
  fs.writeFileSync(
      path.join(root, 'robots.txt'), `User-agent: *\nAllow: /\nSitemap: ${base}/sitemap.xml\n`);
}

test.before(async () => {
  if (skip) return;
  folders = engineFolders('zelto-livemap-');
  site = path.join(folders.dir, 'site');
  fs.mkdirSync(site);
  served = await serveFolder(site, folders.dir);
  writeSite(site, served.port);
  pageServer = await startServer();
  context = await launchFresh('zelto-livemap-ui-');
});

test.after(async () => {
  if (shell) shell.stopAll();
  if (context) await context.close();
  if (pageServer) await pageServer.close();
  if (served) served.child.kill('SIGTERM');
  if (folders) folders.done();
});

// The live map as drawn: its labels, and the distance of each dot from the
// centre by the URL its title names.
const mapNow = (p) => p.evaluate(() => {
  const svg = document.querySelector('#studio .lmap');
  if (!svg) return null;
  const dots = {};
  for (const c of svg.querySelectorAll('circle.lmdot')) {
    const url = c.querySelector('title').textContent;
    dots[new URL(url).pathname] =
        Math.hypot(Number(c.getAttribute('cx')), Number(c.getAttribute('cy')));
  }
  return {labels: [...svg.querySelectorAll('text')].map((t) => t.textContent), dots};
});

test(
    'the live map rings the pages found only in the XML Sitemap', {skip, timeout: 240000},
    async () => {
      shell = new EngineShell(BRIDGE, folders.env);
      const p = await context.newPage();
      const problems = [];
      p.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
      await connect(p, shell);
      await p.goto(pageServer.url);
      await p.waitForFunction(() => window.App && window.App.loaded);
      // As New Crawl starts it by default: the sitemaps' pages queued first.
      await p.evaluate(
          ([url, rps]) => window.startCrawl({url, rps, wizard: {fromSitemaps: true}}),
          [`http://127.0.0.1:${served.port}/`, RPS]);
      // Every page the sitemap alone lists fetched, with the crawl running.
      await p.waitForFunction((only) => {
        const r = window.App.live;
        const got = new Set(((r && r.rows) || []).map((x) => new URL(x.url).pathname));
        return only.every((u) => got.has(u)) && document.querySelector('#studio .lmap');
      }, LISTED_ONLY);
      // The map drawn since: the right column is drawn again as lines come.
      await p.waitForFunction((only) => {
        const titles = [...document.querySelectorAll('#studio .lmap circle.lmdot title')].map(
            (t) => new URL(t.textContent).pathname);
        return only.every((u) => titles.includes(u));
      }, LISTED_ONLY);
      await settled(p);
      const map = await mapNow(p);
      assert.ok(map.labels.includes('XML Sitemap only'), map.labels.join(' | '));
      // The outer ring lies at 160, within 5; the click rings at 58 within 12.
      for (const u of LISTED_ONLY)
        assert.ok(Math.abs(map.dots[u] - 160) <= 5, `${u} is on the outer ring: ${map.dots[u]}`);
      // The linked page the sitemap lists too is fetched with the sitemap's
      // pages, before the links are followed: the sitemap's only so far, on
      // whichever ring it was when the map was read.
      const linkedOnly = ([u]) => u.startsWith('/page-') && u !== '/page-1.html';
      for (const [u, r] of Object.entries(map.dots).filter(linkedOnly))
        assert.ok(Math.abs(r - 58) <= 12, `${u}, which the home page links to, is 1 click: ${r}`);
      await shootSizes(p, 'live-map-sitemap', SIZES, '#studio');
      assert.deepEqual(problems, []);
      await p.close();
    });
