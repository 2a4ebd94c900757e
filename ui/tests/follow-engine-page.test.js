// Share Progress in Debian's Chromium over the real engine host: a test job
// of the engine stands for a crawl of the demo site while it runs, and the
// link goes onto the loopback share service stand-in. The dialog's link,
// QR code and texts; the link opened in the viewer with the crawl's counts
// as the crawl database holds them; the share listed in Settings › Zelto
// Go; Stop sharing and the link saying so; a computer with no way to share
// offered the sign-in. With ZELTO_UI_SHOTS set to a folder, the dialog and
// the viewer are photographed there wide and 660 pixels wide.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {spawn, execFileSync} = require('node:child_process');
const {shoot} = require('./support/shots');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {demoHost, answerWith, missing} = require('./support/engine-host');
const {BRIDGE} = require('./support/engine-run');
const {startShare} = require('./support/share-standin');
const {seriousViolations} = require('./support/axe');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const RUN = 'live-crawl';

let browser;
let host;
let share;
let job;

// Resolves once the job `child` has printed `text`; rejects, with what it
// printed, when it ends first.
function printed(child, text) {
  return new Promise((resolve, reject) => {
    const stop = () => {
      child.stdout.off('data', look);
      child.off('close', ended);
    };
    const look = () => {
      if (!child.said().includes(text)) return;
      stop();
      resolve();
    };
    const ended = () => {
      stop();
      reject(new Error(`The test job ended before it printed ${text}: ${child.said()}`));
    };
    child.stdout.on('data', look);
    child.once('close', ended);
    look();
  });
}

// The engine's test job holding the run folder as a running crawl would,
// with the demo crawl's database in it.
async function runningJob() {
  const child = spawn(
      BRIDGE, ['testjob', '--run', RUN, '--host', '127.0.0.1', '--steps', '2', '--seconds', '300'],
      {env: host.env, stdio: ['ignore', 'pipe', 'ignore']});
  let out = '';
  child.stdout.on('data', (b) => {
    out += b;
  });
  child.said = () => out;
  await printed(child, 'STEP 1/2');
  assert.match(out, /STEP 1\/2 Work 1/);
  const runs = host.env.ZELTO_RUNS;
  fs.copyFileSync(
      path.join(runs, host.runs[0], 'crawl.sqlite'), path.join(runs, RUN, 'crawl.sqlite'));
  return child;
}

function sqliteCount(sql) {
  const db = path.join(host.env.ZELTO_RUNS, RUN, 'crawl.sqlite');
  return Number(
      execFileSync(
          '/usr/bin/python3',
          [
            '-c',
            'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute(sys.argv[2]).fetchone()[0])',
            db, sql
          ])
          .toString()
          .trim());
}

test.before(async () => {
  if (skip) return;
  host = await demoHost([['--max=8']]);
  share = await startShare(path.join(host.dir, 'share'));
  share.engineFor(host.env);
  job = await runningJob();
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (job) job.kill('SIGKILL');
  if (share) share.close();
  if (host) host.close();
});

async function windowPage() {
  const opened = await browser.page({answers: {}, jobs: {}, engine: true}, async (p) => {
    await answerWith(p, host);
  });
  await opened.page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoFollow);
  return opened;
}

test('a running crawl is shared, followed in the viewer, listed and stopped', {skip}, async () => {
  const {page, problems} = await windowPage();
  assert.equal(await page.$eval('#b-companion', (b) => b.classList.contains('gobrand')), true);
  assert.match(await page.textContent('#b-companion'), /Zelto Go\s*Your crawls on your phone/);

  await page.evaluate((run) => window.ZeltoFollow.open(run), RUN);
  await page.waitForSelector('.kdlg h2');
  assert.equal(await page.textContent('.kdlg h2'), `Share the Progress of 127.0.0.1:${host.port}`);
  await page.waitForSelector('#fw-link');
  const link = await page.inputValue('#fw-link');
  assert.match(
      link, new RegExp(`^${share.base.replace(/[.]/g, '\\.')}/v/[0-9a-f]{20}#[A-Za-z0-9_-]{43}$`));
  assert.equal(await page.getAttribute('.fw-qr svg', 'aria-label'), 'QR code of the shared link');
  const body = await page.textContent('.kdlg-b');
  assert.match(body, /Anyone with this link sees this crawl only: the site, its stage/);
  assert.match(body, /After the end it stays readable for 7 days, then closes\./);
  assert.match(body, /It is locked on this computer before it leaves: the mirror cannot read it\./);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'fw-copy');
  assert.deepEqual(await seriousViolations(page, '.kdlg'), []);
  await shoot(page, 'follow-dialog');
  await page.click('#fw-copy');
  await page.waitForFunction(
      () => /Copied\. Anyone with the link follows this crawl\./.test(
          document.getElementById('toast').textContent));

  // The link in any browser: the site, its step and the counts the crawl database holds.
  const viewer = await page.context().newPage();
  await viewer.goto(link);
  await viewer.waitForSelector('body[data-ready="1"]');
  assert.equal(
      await viewer.textContent('#title'), `127.0.0.1:${host.port}`, 'the site with its port');
  assert.match(await viewer.textContent('#status'), /^Crawling now · Work 1 \(step 1 of 2\)\./);
  const figures = await viewer.$$eval('#stats .stat', (s) => s.map((x) => x.textContent));
  assert.deepEqual(figures, [
    `URLs Fetched${sqliteCount("SELECT count(*) FROM urls WHERE state IN ('fetched','failed')")}`,
    `Still to Fetch${
        sqliteCount("SELECT count(*) FROM urls WHERE state IN ('queued','fetching','held')")}`,
    `HTML Pages${
        sqliteCount(
            "SELECT count(*) FROM responses WHERE status = 200 AND content_type LIKE 'text/html%'")}`,
  ]);
  assert.equal(await viewer.$('text=Must Fix'), null, 'no flag travels');
  await shoot(viewer, 'follow-viewer');

  // Settings › Zelto Go lists it.
  await page.keyboard.press('Escape');
  await page.evaluate(() => window.ZeltoSettings.open({section: 'Zelto Go'}));
  await page.waitForFunction(
      () => /Shared while it runs\. Last sent /.test(document.body.textContent));
  await page.evaluate(() => window.ZeltoSettings.close());

  // Stopped from the dialog: the link says so.
  await page.evaluate(() => {
    window.engine.confirm = async () => true;
  });
  await page.evaluate((run) => window.ZeltoFollow.open(run), RUN);
  await page.waitForSelector('#fw-stop');
  await page.click('#fw-stop');
  await page.waitForFunction(
      () => /Sharing stopped\. The link now says so\./.test(
          document.getElementById('toast').textContent));
  assert.deepEqual(await page.evaluate(() => window.ZeltoFollow.shares()), []);
  await viewer.reload();
  await viewer.waitForSelector('body[data-ready="1"]');
  assert.equal(
      await viewer.textContent('#status'),
      'The sharing of this crawl stopped: this link shows nothing more.');
  await viewer.close();
  assert.ok(!share.requests().some((r) => r.method === 'PUT' && !r.bearer));
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'without a way to share, the share gate asks for the sign-in first and nothing is shared',
    {skip}, async () => {
      fs.writeFileSync(path.join(host.env.ZELTO_DATA, 'secrets.json'), '{}');
      const {page, problems} = await windowPage();
      // The dialog's promise settles only once the gate is answered, so it is not awaited here.
      const opened = page.evaluate((run) => window.ZeltoFollow.open(run), RUN);
      await page.waitForSelector('#sg-go');
      assert.equal(await page.textContent('.kdlg h2'), 'Sign In to Share');
      assert.match(
          await page.textContent('.kdlg-b'),
          /^Share Progress goes through your Zelto Online account, and this computer is not signed in to it yet\./);
      await shoot(page, 'follow-not-shared');
      await page.click('.kdlg [data-kclose]');
      await opened;
      assert.equal(await page.$('.kdlg'), null, 'no share dialog opens after Cancel');
      assert.deepEqual(await page.evaluate(() => window.ZeltoFollow.shares()), []);
      assert.deepEqual(problems, []);
      await page.close();
    });

// A time as the viewer shows it, in the zone of the computer that shows it,
// named ("Dec 30, 2026, 6:13 PM CST").
const TIME = '[A-Z][a-z]{2} \\d{1,2}, \\d{4}, \\d{1,2}:\\d\\d [AP]M [A-Z]{2,5}';

test(
    'once the crawl ends, the next tick sends how it ended and the link says so', {skip},
    async () => {
      share.engineFor(host.env);
      const started = await host.words(['follow', 'start', RUN]);
      assert.equal(started.status, 0, started.err);
      const link = JSON.parse(started.out).share.link;
      const ended = new Promise((resolve) => job.once('exit', resolve));
      // The first stop moves the job on to its checks; a second sent before it
      // got there would be merged with the first, so wait for the step.
      job.kill('SIGTERM');
      await printed(job, 'STEP 2/2');
      job.kill('SIGTERM');
      await ended;
      job = null;
      const ticked = JSON.parse((await host.words(['follow', 'tick'])).out);
      assert.deepEqual(
          ticked.shares.map((s) => s.state), ['limit'], 'the demo crawl stopped at its limit');
      assert.equal(
          fs.readFileSync(path.join(host.env.ZELTO_DATA, 'follow-live'), 'utf8'), 'idle\n');
      const {page} = await windowPage();
      const viewer = await page.context().newPage();
      await viewer.goto(link);
      await viewer.waitForSelector('body[data-ready="1"]');
      assert.match(
          await viewer.textContent('#status'),
          new RegExp(
              '^Ended · The crawl ended at its URL limit, with URLs still to fetch\\.' +
              `Updated ${TIME}\\. This link closes ${TIME}\\.$`),
          'both times in the one zone the copy keeps, named');
      await viewer.close();
      await page.close();
    });
