// Resume With Changes in Debian's Chromium over the real engine host: a
// crawl of a small loopback site that skipped images, dropped URL
// parameters and passed over nofollow links stops at its URL limit; the
// dialog starts from those settings, and turning Images, URL Parameters
// and Follow Internal Nofollow back on resumes the crawl, which then asks
// for the image, the address with its query and the nofollow page. With
// ZELTO_UI_SHOTS set to a folder, the dialog is photographed there wide and
// 660 pixels wide.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const {shoot} = require('./support/shots');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {engineFolders} = require('./support/engine-run');
const {hostFor, answerWith, missing} = require('./support/engine-host');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

const HOME = '<!doctype html><html lang="en"><head><title>Home</title></head><body>' +
    '<a href="/a">A</a> <a href="/b?x=1">B</a> <a rel="nofollow" href="/n">N</a>' +
    '<img src="/i.png" alt=""></body></html>';
const PAGE = '<!doctype html><html lang="en"><head><title>Page</title></head><body>' +
    '<a href="/">Home</a></body></html>';

let browser;
let site;
let folders;
let host;
const asked = [];
// The addresses of the site past its home page; the crawl job also asks
// for the home page, robots.txt and the AI-facing files on its own.
const PAST_HOME = ['/a', '/b', '/b?x=1', '/i.png', '/n'];
const pastHome = () => asked.filter((u) => PAST_HOME.includes(u)).sort();

function startSite() {
  const server = http.createServer((req, res) => {
    asked.push(req.url);
    if (req.url === '/robots.txt' || req.url.endsWith('.xml')) {
      res.writeHead(404, {'Content-Type': 'text/plain'});
      return res.end('none');
    }
    if (req.url === '/i.png') {
      res.writeHead(200, {'Content-Type': 'image/png'});
      return res.end('png');
    }
    res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
    return res.end(req.url === '/' ? HOME : PAGE);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

test.before(async () => {
  if (skip) return;
  site = await startSite();
  folders = engineFolders('zelto-resume-');
  host = hostFor(folders.env);
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (site) site.close();
  if (folders) folders.done();
});

test(
    'the file kinds, URL parameters and nofollow links changed on a resume are crawled', {skip},
    async () => {
      const start = `http://127.0.0.1:${site.address().port}/`;
      const first = await host.words(
          ['crawl', start, '--rps=50', '--max=1', '--skip=images', '--drop-params']);
      const line = first.out.split('\n').find((l) => l.startsWith('RESULT '));
      assert.ok(line, first.err);
      const run = JSON.parse(line.slice(7)).run;
      assert.deepEqual(pastHome(), []);
      asked.length = 0;

      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
      await page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoResumeOpts);
      await page.evaluate((r) => window.ZeltoResumeOpts.open(r), run);
      await page.waitForSelector('.kdlg #ro-go');
      // The dialog starts from the crawl's own settings.
      assert.equal(await page.isChecked('[data-ro-res="images"]'), false);
      assert.equal(await page.isChecked('[data-ro-res="css"]'), true);
      assert.equal(await page.isChecked('input[name="ro-params"][value="ignore"]'), true);
      assert.equal(await page.isChecked('#ro-nofollow'), false);
      await page.check('[data-ro-res="images"]');
      await page.check('input[name="ro-params"][value="crawl"]');
      await page.check('#ro-nofollow');
      await page.fill('#ro-max', '');
      await shoot(page, 'resume-changes', '.kdlg');
      await page.click('#ro-go');
      await page.waitForFunction(
          () => window.__ZELTO__.calls.some(
              (c) => c.command === 'run_job' && c.args.kind === 'resume'));
      const words = await page.evaluate(
          () => window.__ZELTO__.calls
                    .find((c) => c.command === 'run_job' && c.args.kind === 'resume')
                    .args.args);
      const changes = JSON.parse(words[words.indexOf('--changes') + 1]);
      assert.deepEqual(changes, {max: 0, skip: [], drop_params: false, follow_nofollow: true});
      // The resumed crawl asks for what the first one passed over.
      await page.waitForFunction(() => window.App.lives.length === 0 && !window.App.busy);
      assert.deepEqual(pastHome(), PAST_HOME);
      assert.doesNotMatch(await page.textContent('body'), /Not available yet/i);
      assert.deepEqual(problems, []);
      await page.close();
    });
