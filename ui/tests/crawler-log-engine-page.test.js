// The Crawler Log of a finished crawl in Debian's Chromium over the real
// engine host, on a crawl of the demo site in a temporary data folder: with
// no live crawl and no job of this window behind it, the log shows the
// crawl's stored crawl.log, counted as the file counts it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedSuite} = require('./support/shared-crawl');
const {shootLooks} = require('./support/shots');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

const suite = sharedSuite(test, skip, 'demo');

// The run folder of `run` under the host's data folder.
function runFolder(run) {
  const found = [];
  const walk = (dir, depth) => {
    for (const e of fs.readdirSync(dir, {withFileTypes: true})) {
      const p = path.join(dir, e.name);
      if (e.isDirectory() && e.name === run)
        found.push(p);
      else if (e.isDirectory() && depth < 5)
        walk(p, depth + 1);
    }
  };
  walk(suite.host.dir, 0);
  return found[0];
}

test('a finished crawl opens its stored crawl.log in the Crawler Log', {skip}, async () => {
  const fx = {answers: {}, jobs: {}, engine: true};
  const {page, problems} = await suite.browser.page(fx, async (p) => {
    await answerWith(p, suite.host);
  });
  await page.waitForFunction(() => window.App && window.App.loaded);
  const run = suite.host.runs[0];
  const file = path.join(runFolder(run), 'crawl.log');
  const stored =
      fs.readFileSync(file, 'utf8').split('\n').filter((l, i, all) => i < all.length - 1);
  assert.ok(stored.length > 50, `${stored.length} lines in ${file}`);

  await page.evaluate(async (r) => {
    window.ZeltoShell.go('overview');
    await window.loadCrawl(r);
  }, run);
  await page.click('#st-log');
  await page.waitForSelector('#crawler-log');
  const seen =
      await page.evaluate(() => ({
                            count: document.querySelector('#crawler-log .knone').textContent,
                            rows: document.querySelectorAll('#crawler-log .kloglines li').length,
                            text: document.getElementById('crawler-log').textContent,
                          }));
  assert.match(
      seen.count, new RegExp(`^${stored.length.toLocaleString('en-US')} log lines in crawl\\.log`));
  assert.ok(seen.rows > 0, seen.text.slice(0, 300));
  assert.doesNotMatch(seen.text, /No log yet/);
  await shootLooks(page, 'crawler-log', null);
  assert.deepEqual(problems, []);
});
