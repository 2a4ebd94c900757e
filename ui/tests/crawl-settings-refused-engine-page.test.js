// A crawl started from the window while the crawl settings file cannot be
// read, over the real engine host in Debian's Chromium: the engine refuses
// it, as `zelto crawl` refuses it, before any request or run folder, and
// the window shows why in a full sentence instead of crawling without the
// patterns every crawl leaves out.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {engineFolders} = require('./support/engine-run');
const {hostFor, answerWith, missing} = require('./support/engine-host');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

let browser;
let site;
let asked = 0;
let folders;
let host;

test.before(async () => {
  if (skip) return;
  site = http.createServer((req, res) => {
    asked += 1;
    res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
    res.end('<!doctype html><title>Home</title><a href="/private/a">A</a>');
  });
  await new Promise((resolve) => site.listen(0, '127.0.0.1', resolve));
  folders = engineFolders('zelto-settings-refused-');
  host = hostFor(folders.env);
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (site) site.close();
  if (folders) folders.done();
});

test('a crawl the settings file cannot be read for is refused in a sentence', {skip}, async () => {
  const {page} =
      await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
  await page.waitForFunction(() => window.App && window.App.loaded);
  // Written once the window is up: the crawl's start is the door this holds.
  const file = path.join(folders.env.ZELTO_DATA, 'crawl-settings.json');
  fs.writeFileSync(file, '{"exclude": ["/private/"], not json');
  const start = `http://127.0.0.1:${site.address().port}/`;
  await page.evaluate((url) => window.startCrawl({url, max: 0}), start);
  await page.waitForSelector('#endbanner');
  const banner = (await page.textContent('#endbanner')).replace(/\s+/g, ' ').trim();
  assert.match(banner, /did not start/, banner);
  assert.ok(
      banner.includes(
          'The crawl did not start, because the patterns every crawl leaves out could not be ' +
          `read: The crawl settings file ${file} is not valid JSON`),
      banner);
  assert.match(banner, /Correct crawl-settings\.json or remove it, then crawl again\./, banner);
  assert.equal(asked, 0, 'the site was asked nothing');
  assert.deepEqual(fs.readdirSync(folders.env.ZELTO_RUNS).filter((n) => !n.startsWith('.')), []);
  await page.close();
});
