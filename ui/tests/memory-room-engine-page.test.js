// The window's memory refusal against a crawl's own share, in Debian's
// Chromium over the real engine host with the demo crawl stored (131 URLs):
// the window asking already runs, so only what the crawl itself adds and
// the page's working room are set against the memory free
// (ZELTO_WINDOW_ROOM_MB stands for it). A room just under that estimate is
// refused with the page's "This Crawl Could Not Be Read" and the engine's
// reason; a room just over it, or the 450 MB a user had free when a 35-URL
// crawl was refused for "about 500 MB", opens the crawl. The rows the
// crawl's sources stored count too: with 400,000 rows the window reads
// (about 200 MB) the room that opened the crawl no longer holds it, and the
// refusal counts them (a crawl with a million rows of each of four sources
// was estimated at 317 MB and took 5,712 MiB to open). Inside a memory
// limit the room is what the limit leaves (a control group's tree planted
// in the host's folder): a crawl estimated at 1.7 GB inside a 1,200 MB
// group was read until the group's killer ended the engine host, and the
// page said its advice twice; now the refusal is said once, in its words.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {execFileSync} = require('node:child_process');
const {CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedSuite} = require('./support/shared-crawl');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const plain = (t) => String(t || '').replace(/\s+/g, ' ').trim();

const suite = sharedSuite(test, skip, 'demo');

// The crawl opened with `room` megabytes free: the refusal's sentence, or
// null when it opened.
async function openWithRoom(room) {
  suite.host.env.ZELTO_WINDOW_ROOM_MB = String(room);
  try {
    const {page, problems} = await suite.browser.page(
        {answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, suite.host));
    await page.waitForFunction(() => window.App && window.App.loaded);
    await page.evaluate((r) => {
      window.loadCrawl(r);
      window.ZeltoShell.go('overview');
    }, suite.host.runs[0]);
    await page.waitForFunction(
        () => document.querySelector('#studio .kerr h3') ||
            (window.App.data && !window.App.loadError));
    const refused = await page.$('#studio .kerr h3');
    const said = refused ? plain(await page.textContent('#studio .kerr p')) : null;
    if (refused) assert.equal(plain(await refused.textContent()), 'This Crawl Could Not Be Read');
    assert.deepEqual(problems, []);
    await page.close();
    return said;
  } finally {
    delete suite.host.env.ZELTO_WINDOW_ROOM_MB;
  }
}

test(
    'a small crawl opens unless the room free is under its own share and the page\'s working room',
    {skip, timeout: 300000}, async () => {
      // The estimate, as the refusal with no room says it.
      const none = await openWithRoom(1);
      const m =
          /which would take the window about (\d+) MB of memory, and this computer has 1 MB free/
              .exec(none);
      assert.ok(m, none);
      const estimate = Number(m[1]);
      assert.ok(estimate < 450, `a crawl of 131 URLs needs less than 450 MB: ${estimate} MB`);

      for (const [room, opens] of [[estimate, false], [estimate + 1, true], [450, true]]) {
        const said = await openWithRoom(room);
        if (opens) {
          assert.equal(said, null, `${room} MB free: ${said}`);
        } else {
          assert.match(
              said || '',
              new RegExp(`about ${estimate} MB of memory, and this computer has ${room} MB free`),
              `${room} MB free`);
        }
      }
    });

test(
    'a crawl whose connected data would not fit is refused with its rows counted',
    {skip, timeout: 300000}, async () => {
      assert.equal(await openWithRoom(250), null, 'the demo crawl alone opens in 250 MB');
      const db = path.join(suite.host.env.ZELTO_RUNS, suite.host.runs[0], 'crawl.sqlite');
      execFileSync('/usr/bin/sqlite3', [
        db,
        'CREATE TABLE IF NOT EXISTS source_rows(source TEXT, kind TEXT, key TEXT, data TEXT, ' +
            'fetched_at REAL); ' +
            'WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) ' +
            "INSERT INTO source_rows SELECT 'gsc', 'page', 'https://elsewhere.test/p' || i, '{}', 1e9 " +
            "FROM n UNION ALL SELECT 'ga4', 'landing_organic', 'https://elsewhere.test/p' || i, " +
            "'{}', 1e9 FROM n;"
      ]);
      const said = await openWithRoom(250);
      assert.match(
          said || '',
          /this crawl holds 131 URLs, 400,000 rows of connected data and [\d,]+ flags, which would take the window about [\d,]+ MB of memory, and this computer has 250 MB free; close other programs and Try Again/);
    });

test(
    'a crawl inside a memory limit it would not fit in is refused in words, once',
    {skip, timeout: 300000}, async () => {
      // A 1,200 MB group of which 1,150 MB are used, in a computer with
      // 16 GB available: the group's 50 MB is the room.
      const tree = path.join(suite.host.dir, 'system');
      const plant = (file, text) => {
        fs.mkdirSync(path.dirname(path.join(tree, file)), {recursive: true});
        fs.writeFileSync(path.join(tree, file), text);
      };
      plant('proc/meminfo', 'MemTotal: 24000000 kB\nMemAvailable: 16000000 kB\n');
      plant('proc/self/cgroup', '0::/user.slice/zelto.scope\n');
      plant('cgroup/user.slice/zelto.scope/memory.max', '1200000000\n');
      plant('cgroup/user.slice/zelto.scope/memory.current', '1150000000\n');
      suite.host.env.ZELTO_PROC_ROOT = path.join(tree, 'proc');
      suite.host.env.ZELTO_CGROUP_ROOT = path.join(tree, 'cgroup');
      try {
        const {page, problems} = await suite.browser.page(
            {answers: {}, jobs: {}, engine: true}, (pg) => answerWith(pg, suite.host));
        await page.waitForFunction(() => window.App && window.App.loaded);
        await page.evaluate((r) => {
          window.loadCrawl(r);
          window.ZeltoShell.go('overview');
        }, suite.host.runs[0]);
        await page.waitForSelector('#studio .kerr h3');
        assert.equal(
            plain(await page.textContent('#studio .kerr h3')), 'This Crawl Could Not Be Read');
        const said = plain(await page.textContent('#studio .kerr p'));
        assert.match(
            said,
            /^The crawl of .+ could not be read from this computer: this crawl holds 131 URLs(, [\d,]+ rows of connected data)? and [\d,]+ flags, which would take the window about [\d,]+ MB of memory, and this computer has 50 MB free; close other programs and Try Again, or read its flags with zelto findings or the All Flags workbook\.$/);
        assert.equal(said.split('Try Again').length - 1, 1, said);
        // Room made in the group: Try Again opens the crawl.
        plant('cgroup/user.slice/zelto.scope/memory.current', '200000000\n');
        await page.click('#studio .kerr button');
        await page.waitForFunction(() => window.App.data && !window.App.loadError);
        assert.deepEqual(problems, []);
        await page.close();
      } finally {
        delete suite.host.env.ZELTO_PROC_ROOT;
        delete suite.host.env.ZELTO_CGROUP_ROOT;
      }
    });
