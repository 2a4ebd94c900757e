// The bot address lists at first use, in Debian's Chromium over the real
// engine host on a crawl of the demo site: with no list on this computer,
// the Server Log section offers to download them and names where they come
// from; Update the Lists asks each operator's published list (here one
// loopback stand-in in place of every operator, through the endpoint
// settings) and the offer goes once the lists are in. With ZELTO_UI_SHOTS
// set to a folder, the offer is photographed there wide and 660 pixels wide.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const {shoot} = require('./support/shots');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {demoHost, answerWith, missing} = require('./support/engine-host');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const ENDPOINTS = ['GOOGLE_DEVELOPERS', 'BING', 'OPENAI', 'CLAUDE', 'PERPLEXITY', 'RIPE_STAT'];

let browser;
let host;
let standin;
const asked = [];

function startStandin() {
  const server = http.createServer((req, res) => {
    asked.push(req.url);
    const body = req.url.startsWith('/data/announced-prefixes/') ?
        {data: {prefixes: [{prefix: '157.240.0.0/16'}], query_endtime: '2026-12-01T00:00:00'}} :
        {creationTime: '2026-12-01T00:00:00.000000', prefixes: [{ipv4Prefix: '66.249.64.0/27'}]};
    res.writeHead(200, {'Content-Type': 'application/json'});
    res.end(JSON.stringify(body));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

test.before(async () => {
  if (skip) return;
  host = await demoHost([['--max=8']]);
  standin = await startStandin();
  host.env.ZELTO_RANGES_DIR = path.join(host.dir, 'lists');
  for (const name of ENDPOINTS)
    host.env[`ZELTO_ENDPOINT_${name}`] = `http://127.0.0.1:${standin.address().port}`;
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (standin) standin.close();
  if (host) host.close();
});

test('the bot address lists are offered at first use, their sources named', {skip}, async () => {
  const {page, problems} =
      await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate((r) => window.loadCrawl(r), host.runs[0]);
  await page.waitForFunction(() => window.App.data);
  await page.evaluate(() => window.ZeltoShell.go('log'));
  const offer = await page.waitForSelector('#lg-update-first');
  const banner = await page.textContent('.kbanner:has(#lg-update-first)');
  assert.match(banner, /The bot address lists are not on this computer yet\./);
  assert.equal(
      await page.textContent('.kbanner:has(#lg-update-first) .lgsources'),
      `127.0.0.1:${standin.address().port}`);
  assert.match(
      await offer.getAttribute('title'),
      /^Google: http:\/\/127\.0\.0\.1:\d+\/static\/crawling\/ipranges\/common-crawlers\.json$/m);
  await shoot(page, 'bot-lists-offer');
  await offer.click();
  await page.waitForSelector('#lg-update-first', {state: 'detached'});
  assert.equal(asked.length, 12, 'each of the twelve lists is asked once');
  assert.equal(
      fs.readdirSync(host.env.ZELTO_RANGES_DIR).filter((f) => f.endsWith('.json')).length, 12);
  assert.deepEqual(problems, []);
  await page.close();
});
