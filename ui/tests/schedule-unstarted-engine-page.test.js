// A schedule saved on a computer whose scheduler cannot start it, in
// Debian's Chromium over the real engine host with no crontab to run (and
// no user manager): the toast, the schedule's row, Home and the Schedule
// screen each say it will not run and what to do, where before they
// announced it as set ("Scheduled: … Next: …", "Enabled", "1 Active
// Schedule" with its next crawl, "Next Run …").
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {ROOT} = require('./support/engine-run');
const {answerWith, hostFor, missing} = require('./support/engine-host');
const {sharedHost} = require('./support/shared-crawl');
const {settled} = require('./support/settle');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const WONT = 'Will Not Run';
const FIX = 'Install cron, or turn on systemd\'s user timers, then save the schedule again.';

let browser;
let demo;

test.before(async () => {
  if (skip) return;
  demo = await sharedHost('demo');
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (demo) demo.close();
});

// The demo's engine host on a computer where the scheduler cannot start:
// cron is the scheduler, and its program is not there.
function withoutScheduler() {
  const env = Object.assign({}, demo.env, {
    ZELTO_SCHEDULER: 'cron',
    ZELTO_CRONTAB: path.join(demo.dir, 'no-crontab-here'),
    ZELTO_SYSTEMCTL: path.join(ROOT, 'tests', 'kit', 'scheduler-standin'),
  });
  return hostFor(env);
}

const text = (page, sel) => page.$eval(sel, (el) => el.textContent.replace(/\s+/g, ' ').trim());

test(
    'a schedule the scheduler cannot start is told so on the toast, its row, Home and the Schedule screen',
    {skip, timeout: 240000}, async () => {
      const host = withoutScheduler();
      const key = `127.0.0.1_${demo.port}`;
      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
      await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
      await page.evaluate((k) => window.ZeltoSchedule.open(null, k), key);
      await page.waitForSelector('#panel .schsheet #sch-save');
      await page.click('#sch-save');

      await page.waitForSelector('#panel .schsheet [data-schid]');
      await page.waitForFunction(() => !document.getElementById('toast').hidden);
      const toast = await text(page, '#toast');
      assert.match(toast, /will not run: the system did not start the scheduler/, toast);
      assert.ok(toast.includes(FIX), toast);
      assert.doesNotMatch(toast, /Next:/);

      const row = await text(page, '#panel .schsheet [data-schid]');
      assert.ok(row.includes(WONT), row);
      assert.doesNotMatch(row, /Enabled|Next:/, row);
      // Why, and what to do, under the list.
      const sheet = await text(page, '#panel .schsheet');
      assert.match(
          sheet,
          /The system did not start the scheduler: The crontab program .+ could not be run\./);
      assert.ok(sheet.includes(FIX), sheet);
      // The form of a new schedule promises nothing it cannot keep.
      await page.click('#panel .schsheet [data-schnew]');
      const note = await text(page, '#panel .schsheet .schnote');
      assert.doesNotMatch(note, /Runs even when Zelto is closed/, note);
      await page.evaluate(() => window.panel(null));

      await page.evaluate(() => {
        window.K.set('zelto-home-view', 'list');
        window.ZeltoShell.go('home');
      });
      await page.waitForFunction(
          (w) => document.getElementById('studio').textContent.includes(w), WONT);
      await settled(page);
      const homeText = await text(page, '#studio');
      assert.match(homeText, /0\s*Active Schedules/, homeText.slice(0, 400));
      // The property's card and No Portfolio's Next Crawl give no date the
      // system will not keep.
      await page.evaluate(() => {
        window.K.set('zelto-home-view', 'cards');
        window.ZeltoShell.go('home');
      });
      await page.waitForSelector('#studio .hmf');
      await settled(page);
      const nextOnCard = await page.$$eval(
          '#studio .hmf',
          (fields) => fields.filter((f) => /Next Crawl/.test(f.textContent))
                          .map((f) => f.querySelector('.hmf-v').textContent));
      assert.deepEqual(nextOnCard, [WONT]);
      await page.evaluate(() => window.ZeltoShell.go('org', {org: '-'}));
      await page.waitForFunction(
          () => /Next Crawl/.test((document.querySelector('#studio .kstrip') || {}).textContent));
      await settled(page);
      const orgStrip = await text(page, '#studio .kstrip');
      assert.ok(orgStrip.includes(WONT), orgStrip);

      await page.evaluate(() => window.ZeltoShell.go('calendar'));
      await page.waitForSelector('#studio [data-screen="calendar"] .kbanner');
      await settled(page);
      const banner = await text(page, '#studio [data-screen="calendar"] .kbanner');
      assert.match(banner, /^The system did not start the scheduler: .+could not be run\./);
      assert.ok(banner.includes(FIX), banner);
      const tiles = await text(page, '#studio [data-screen="calendar"] .kstrip');
      assert.ok(tiles.includes(WONT), tiles);
      // The month's runs of the schedule are drawn as runs that will not be.
      const runs = await page.$$eval(
          '#studio [data-screen="calendar"] .calp.plan',
          (pills) => pills.map((p) => ({paused: p.classList.contains('paused'), title: p.title})));
      assert.ok(runs.length > 0, 'the month shows the schedule\'s runs');
      for (const r of runs) {
        assert.equal(r.paused, true, r.title);
        assert.match(r.title, /The system did not start the scheduler/);
      }
      // In another language the engine's reason is worded in it too.
      await page.evaluate(() => window.ZeltoLang.set('fr'));
      await page.waitForFunction(() => document.body.hasAttribute('data-translated'));
      await settled(page);
      const french = await text(page, '#studio [data-screen="calendar"] .kbanner');
      assert.match(
          french, /^Le système n'a pas démarré le planificateur : Le programme crontab/, french);
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'a schedule that will not run is no Active schedule on the Property screen, is named by its ' +
        'address and leaves no runs to come',
    {skip, timeout: 240000}, async () => {
      const host = withoutScheduler();
      const address = `127.0.0.1:${demo.port}`;
      const put = await host.words(['schedule', 'put'], JSON.stringify({
        host: address,
        kind: 'crawl',
        every: 'daily',
        time: '05:15',
        url: demo.start,
        args: [demo.start, '--max=5'],
      }));
      assert.equal(put.status, 0, put.err);
      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
      await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
      // In English, whatever language the profile kept: the page loads again.
      if (await page.evaluate(() => window.ZeltoLang.get && window.ZeltoLang.get() !== 'en')) {
        await Promise.all(
            [page.waitForNavigation(), page.evaluate(() => window.ZeltoLang.set('en'))]);
        await page.waitForFunction(
            () => window.App && window.App.loaded && window.App.sites.length);
      }
      await page.evaluate(async (run) => {
        await window.loadCrawl(run);
        window.ZeltoShell.go('property');
      }, demo.runs[0]);
      await page.waitForSelector('#studio [data-card="pc-sch"] li');
      await settled(page);
      // Each of the property's schedules, none of which the system holds.
      const rows = await page.$$eval(
          '#studio [data-card="pc-sch"] li',
          (lis) => lis.map((li) => ({
                             text: li.textContent.replace(/\s+/g, ' ').trim(),
                             title: (li.querySelector('.ktag') || {}).title || ''
                           })));
      assert.ok(rows.some((r) => /Every day at/.test(r.text)), JSON.stringify(rows));
      for (const r of rows) {
        assert.ok(r.text.includes(WONT), r.text);
        assert.doesNotMatch(r.text, /Active|Next /, r.text);
        assert.match(r.title, /The system did not start the scheduler/);
      }

      // No Portfolio's Next Crawl names the property by its address.
      await page.evaluate(() => window.ZeltoShell.go('org', {org: '-'}));
      await page.waitForFunction(
          (w) => (document.querySelector('#studio .kstrip') || {}).textContent.includes(w), WONT);
      const orgStrip = await text(page, '#studio .kstrip');
      assert.ok(orgStrip.includes(address), orgStrip);
      assert.ok(!orgStrip.includes(`127.0.0.1_${demo.port}`), orgStrip);

      // The Schedule screen counts no run to come of a schedule that will
      // not run, while its month shows them.
      await page.evaluate(() => window.ZeltoShell.go('calendar'));
      await page.waitForSelector('#studio [data-screen="calendar"] .calp.plan');
      await settled(page);
      const left = await page.$$eval(
          '#studio [data-screen="calendar"] .kstrip .k',
          (cells) => cells.filter((c) => /Scheduled Runs Left/.test(c.textContent))
                         .map((c) => c.querySelector('b').textContent.trim()));
      assert.deepEqual(left, ['0']);
      assert.deepEqual(problems, []);
      await page.close();
    });
