// The Overview's Page Groups of a crawl made by the real engine host, in
// Debian's Chromium: a loopback site whose calendar months and its About
// page are drawn from one page template. The group is named by the places
// all its pages are in, the one holding most first ("/calendar/…, /about"):
// not by the About page the engine gives as its example alone (it used to
// read "/about" over the months), nor by a folder the About page is not in.
// The months link to past events the site answers "not found" with a page
// of its own: the ticket of those broken links names their group by the
// folder they share ("/events/…") in the Tickets row and the ticket pane,
// where both read "Page group t-…", a key no person knows.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const {openBrowser, CHROMIUM, WAIT_MS} = require('./support/browser');
const {engineFolders} = require('./support/engine-run');
const {hostFor, answerWith, missing} = require('./support/engine-host');
const {settled} = require('./support/settle');
const {shootSizes, AT_960} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

// The months the calendar has, each a page of the one template.
const MONTHS = Array.from(
    {length: 30},
    (_, i) => `/calendar/${2027 + Math.floor(i / 12)}/${String((i % 12) + 1).padStart(2, '0')}/`);
// The past events the months link to, each gone: "not found", with a page
// of another build than the months'.
const GONE = Array.from({length: 5}, (_, i) => `/events/past-${i + 1}/`);
const GONE_PAGE = '<!doctype html><html lang="en"><head><title>Not found</title></head>' +
    '<body><section><div><p>This event is over.</p></div></section></body></html>';

// A page of the site's one template: a heading, a paragraph and the links.
function templatePage(title, links) {
  return `<!doctype html><html lang="en"><head><title>${title} · Calendar Site</title>` +
      `<meta name="description" content="${
             title} on the calendar site, with its events and notes."></head>` +
      `<body><header><nav><a href="/">Home</a></nav></header><main><h1>${title}</h1>` +
      `<p>What happens in ${title}.</p><ul>${
             links.map((l) => `<li><a href="${l}">${l}</a></li>`).join('')}` +
      '</ul></main><footer><p>Calendar Site</p></footer></body></html>';
}

function startSite() {
  const server = http.createServer((req, res) => {
    const url = req.url.split('?')[0];
    const html = (body) => {
      res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
      res.end(body);
    };
    if (url === '/')
      return html(
          '<!doctype html><html lang="en"><head><title>Calendar Site Home</title></head>' +
          '<body><h1>Calendar Site</h1><div><a href="/about/">About</a> ' +
          `<a href="${MONTHS[0]}">Calendar</a></div></body></html>`);
    if (url === '/about/') return html(templatePage('About', [MONTHS[0], '/']));
    const at = MONTHS.indexOf(url);
    if (at >= 0) {
      return html(templatePage(
          `Month ${at + 1}`,
          [MONTHS[(at + 1) % MONTHS.length], '/about/', GONE[at % GONE.length]]));
    }
    if (GONE.includes(url)) {
      res.writeHead(404, {'Content-Type': 'text/html; charset=utf-8'});
      return res.end(GONE_PAGE);
    }
    res.writeHead(404, {'Content-Type': 'text/plain'});
    return res.end('Not found');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

let browser;
let site;
let folders;
let host;

test.before(async () => {
  if (skip) return;
  site = await startSite();
  folders = engineFolders('zelto-groups-');
  // The crawl stops itself below 3 GB free, a margin for a person's large
  // crawls; this one writes well under a megabyte, so a shared machine whose
  // free space dips below that margin still crawls it whole.
  folders.env.ZELTO_DISK_STOP_BYTES = String(200 * 1000 * 1000);
  host = hostFor(folders.env);
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (site) site.close();
  if (folders) folders.done();
});

// The run of a crawl of the site the engine host made, once for the tests
// that read one.
let crawled = null;
function crawlOnce() {
  if (!crawled) {
    crawled = host.words(['crawl', `http://127.0.0.1:${site.address().port}/`, '--rps=50'])
                  .then((done) => {
                    const line = done.out.split('\n').find((l) => l.startsWith('RESULT '));
                    if (!line) throw new Error(`The crawl printed no RESULT line: ${done.err}`);
                    return JSON.parse(line.slice(7)).run;
                  });
  }
  return crawled;
}

test(
    'a page group is named by the places all its pages are in', {skip, timeout: 290000},
    async () => {
      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
      await page.waitForFunction(() => window.App && window.App.loaded);
      const start = `http://127.0.0.1:${site.address().port}/`;
      await page.evaluate((url) => window.startCrawl({url, max: 0, rps: 20}), start);
      await page.waitForFunction(
          () => window.App.lastJob && window.App.data && (window.App.data.templates || []).length,
          null, {timeout: WAIT_MS});
      // The whole site first: a crawl stopped early (by the disk, or a fault)
      // says so here, not as a group too small to hold the months.
      const crawl = await page.evaluate(() => {
        const meta = window.crawlMeta() || {};
        return {
          stopped: meta.stopped,
          why: meta.stopped_why,
          pages: window.App.data.pages.filter((p) => Number(p.status) === 200).map((p) => p.url),
        };
      });
      assert.ok(!crawl.stopped, `the crawl stopped early: ${crawl.why}`);
      assert.equal(crawl.pages.length, MONTHS.length + 2, JSON.stringify(crawl));
      await page.evaluate(() => window.ZeltoShell.go('overview'));
      await page.waitForSelector('[data-card="ov-groups"] tbody tr th', {state: 'attached'});
      await settled(page);
      const groups = await page.$$eval(
          '[data-card="ov-groups"] tbody tr',
          (rows) => rows.map((r) => ({
                               name: r.querySelector('th').textContent,
                               pages: Number(r.querySelector('td').textContent.replace(/\D/g, '')),
                             })));
      const months = groups.find((g) => g.pages >= MONTHS.length);
      assert.ok(months, `a group holds the months: ${JSON.stringify(groups)}`);
      assert.equal(months.name, '/calendar/…, /about', JSON.stringify(groups));
      assert.ok(!groups.some((g) => g.name === '/about'), JSON.stringify(groups));
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'the ticket of the broken links names the not-found pages\' group by their folder',
    {skip, timeout: 240000}, async () => {
      const run = await crawlOnce();
      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
      await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
      await page.evaluate(async (r) => {
        await window.loadCrawl(r);
        window.ZeltoShell.go('issues', {tab: 'tickets'});
      }, run);
      await page.waitForSelector('#grid tbody tr[data-ticket]');
      await settled(page);
      const rows = await page.$$eval(
          '#grid tbody tr[data-ticket]',
          (trs) => trs.map((tr) => ({key: tr.dataset.ticket, text: tr.textContent})));
      const broken = rows.find((r) => r.key.startsWith('IN-001B|'));
      assert.ok(broken, `a ticket of the broken links: ${JSON.stringify(rows)}`);
      const keyed = /\bt-[0-9a-f]{6,}\b/;
      for (const row of rows) assert.doesNotMatch(row.text, keyed, row.text);
      assert.match(broken.text, /\/events\/…/, broken.text);
      await page.click(`#grid tbody tr[data-ticket="${broken.key}"] td:nth-child(2)`);
      await page.waitForSelector('#detail .tksum');
      const title = await page.textContent('#detail .tksum');
      assert.match(title, /· \/events\/… ·/, title);
      assert.doesNotMatch(title, keyed, title);
      await shootSizes(page, 'tickets-not-found-group', AT_960);
      assert.deepEqual(problems, []);
      await page.close();
    });
