// New Crawl over the real engine host, in Debian's Chromium, for a staging
// copy whose home page links to the live site (another loopback address):
// the pre-crawl reading names the live site and its sitemap, "Rewrite and
// Add the Sitemap" writes the rule and the sitemap, the sitemap files read
// are listed with where each was found, a seed file is asked about its
// header, and the crawl that starts carries them all: the live site's links
// are crawled on the staging copy, and the seed page no link reaches is in
// the crawl.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {demoHost, answerWith, missing} = require('./support/engine-host');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const LIVE_PAGES = ['/a/', '/b/', '/c/', '/d/'];

let browser;
let host;
const servers = [];

// A loopback site on `address`: `routes` maps a path to [type, body].
function serve(address, routes) {
  const seen = [];
  const server = http.createServer((req, res) => {
    const url = req.url.split('?')[0];
    seen.push(url);
    const r = typeof routes === 'function' ? routes()[url] : routes[url];
    if (!r) {
      res.writeHead(404, {'Content-Type': 'text/plain'});
      return res.end('none');
    }
    res.writeHead(200, {'Content-Type': r[0]});
    res.end(r[1]);
  });
  servers.push(server);
  return new Promise((resolve) => server.listen(0, address, () => {
    const origin = `http://${address}:${server.address().port}`;
    resolve({origin, authority: origin.slice(7), seen});
  }));
}

const page = (title, body) =>
    ['text/html; charset=utf-8',
     `<!doctype html><html lang="en"><head><title>${title}</title></head><body><h1>${title}</h1>${
         body}</body></html>`];
const urlset = (urls) =>
    ['application/xml',
     `<?xml version="1.0"?><urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">${
         urls.map((u) => `<url><loc>${u}</loc></url>`).join('')}</urlset>`];

test.before(async () => {
  if (skip) return;
  host = await demoHost([]);
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
  for (const s of servers) await new Promise((r) => s.close(r));
});

async function rows(p, selector) {
  return p.$$eval(selector, (els) => els.map((e) => e.textContent.replace(/\s+/g, ' ').trim()));
}

test(
    'a staging copy linking to the live site is crawled on itself, with its seeds',
    {skip, timeout: 240000}, async () => {
      const live = await serve(
          '127.0.0.2',
          () => ({
            '/robots.txt':
                ['text/plain', `User-agent: *\nSitemap: ${live.origin}/live-sitemap.xml\n`],
          }));
      let staging = null;
      staging = await serve(
          '127.0.0.1',
          () => ({
            '/': page(
                'Staging',
                LIVE_PAGES.map((p) => `<a href="${live.origin}${p}">${p}</a>`).join(' ') +
                    '<a href="/about/">About</a>'),
            '/robots.txt':
                ['text/plain', `User-agent: *\nSitemap: ${staging.origin}/sitemap_index.xml\n`],
            '/sitemap_index.xml': [
              'application/xml',
              `<?xml version="1.0"?><sitemapindex xmlns="http://www.sitemaps.org/schemas/sitemap/0.9"><sitemap><loc>${
                  staging.origin}/pages.xml</loc></sitemap><sitemap><loc>${
                  staging.origin}/gone.xml</loc></sitemap></sitemapindex>`
            ],
            '/pages.xml': urlset([`${staging.origin}/`, `${staging.origin}/about/`]),
            '/about/': page('About', '<a href="/">Home</a>'),
            ...Object.fromEntries(
                LIVE_PAGES.map((p) => [p, page(`Page ${p}`, '<a href="/">Home</a>')])),
            '/seed-only/': page('Seed only', '<a href="/">Home</a>'),
          }));
      const seeds = path.join(host.dir, 'seeds.csv');
      fs.writeFileSync(seeds, `url\n${staging.origin}/seed-only/\n`);
      const fx = {answers: {}, jobs: {}, engine: true, picks: [seeds]};
      const {page: p, problems} = await browser.page(fx, (pg) => answerWith(pg, host));
      await p.waitForFunction(() => window.App && window.App.loaded);
      await p.evaluate(() => window.ZeltoWizard.open());
      await p.click('#wz-main');
      await p.fill('#wz-host', `${staging.origin}/`);
      // The reading ends: the analysis block and Continue.
      await p.waitForFunction(() => {
        const st = document.getElementById('wz-stage');
        return st && /Pre-Crawl Analysis/.test(st.textContent) &&
            !document.getElementById('wz-main').disabled;
      });
      await p.click('#wz-main');
      await p.waitForSelector('#wz-live');
      const said = (await p.textContent('#wz-live')).replace(/\s+/g, ' ');
      assert.match(
          said,
          new RegExp(`Its home page has 4 links to ${
              live.authority.replace(/\./g, '\\.')} and \\d+ to itself: likely the live site\\.`));
      assert.match(said, /The live site’s XML Sitemap lists the pages no link reaches\./);
      await p.click('#wz-liverule');
      assert.equal(
          await p.$('#wz-live'), null, 'the rule moves the live site here: the block goes');
      await p.click('#wz-allset');
      assert.equal(
          await p.inputValue('#wz-rewrite'),
          `^https?://${live.authority.replace(/\./g, '\\.')}/ => ${staging.origin}/`);
      assert.equal(await p.inputValue('#wz-smadd'), `${live.origin}/live-sitemap.xml`);
      assert.equal(await p.textContent('#wz-smstat'), '1 sitemap added');
      // Each sitemap file the reading read: its path, where it was found, what it holds.
      const files = await rows(p, '.wzfiles li');
      const want = [
        ['/sitemap_index.xml', 'robots.txt', '2 sitemaps', 'Index'],
        ['/pages.xml', 'In /sitemap_index.xml', '2 URLs', 'OK'],
        // A file that did not answer 200 has no count.
        ['/gone.xml', 'In /sitemap_index.xml', '', '404'],
      ];
      for (const [file, from, count, tag] of want) {
        const where = count ? `${from} · ${count}` : from;
        assert.ok(
            files.some((f) => f === `${file} ${where} ${tag}`),
            `${file}: ${JSON.stringify(files)}`);
      }
      assert.equal(await p.textContent('#wz-smfound'), '3 XML Sitemaps found, 1 listing URLs');
      // A sitemap of a third host holds Continue until a rule moves it.
      await p.fill('#wz-smadd', `${live.origin}/live-sitemap.xml\nhttp://127.0.0.3:9/other.xml`);
      assert.match(
          await p.textContent('#wz-smoff'),
          /This XML Sitemap lists the pages of 127\.0\.0\.3:9, another site/);
      assert.equal(
          await p.isDisabled('#wz-main'), false,
          'typing redraws only the line; Continue refuses on press');
      await p.click('#wz-main');
      assert.match(await p.textContent('#wz-stage'), /another site: none of them is crawled/);
      await p.fill('#wz-smadd', `${live.origin}/live-sitemap.xml`);
      // The seed file, and its header question.
      await p.click('#wz-seeds');
      await p.waitForFunction(
          () => /First line: url/.test(document.getElementById('wz-stage').textContent));
      // Continue waits for the answer, and says why.
      assert.equal(await p.isDisabled('#wz-main'), true);
      assert.match(await p.textContent('.wzfoot'), /Choose whether the seed list has a header/);
      await p.click('text=Yes, Skip Header');
      for (let i = 0; i < 3; i++) await p.click('#wz-main');
      await p.waitForFunction(
          () => /Review/.test(document.querySelector('.wzsteps [aria-current=step]').textContent));
      const review = (await p.textContent('#wz-stage')).replace(/\s+/g, ' ');
      assert.match(review, /Seed URLs ?seeds\.csv \(header skipped\)/);
      assert.match(review, /Crawl Settings of 127\.0\.0\.1:\d+/);
      assert.match(review, /URL Rewriting/);
      await p.click('#wz-main');
      // The crawl job's words, and the crawl it made.
      await p.waitForFunction(() => window.App.lastJob && window.App.lastJob.ok !== undefined);
      const args = await p.evaluate(
          () =>
              window.__ZELTO__.calls.find((c) => c.command === 'run_job' && c.args.kind === 'crawl')
                  .args.args);
      assert.ok(args.includes(`--seeds=${seeds}`), args.join(' '));
      assert.ok(args.includes('--seeds-title'), args.join(' '));
      assert.ok(args.includes(`--sitemap=${live.origin}/live-sitemap.xml`), args.join(' '));
      assert.ok(
          args.some((a) => a.startsWith('--rewrite=^https?://127\\.0\\.0\\.2')), args.join(' '));
      for (const path of [...LIVE_PAGES, '/seed-only/'])
        assert.ok(staging.seen.includes(path), `${path} crawled: ${staging.seen}`);
      assert.ok(
          !LIVE_PAGES.some((x) => live.seen.includes(x)),
          `the live site's pages are not asked: ${live.seen}`);
      assert.deepEqual(problems, []);
      await p.close();
    });
