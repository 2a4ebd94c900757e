// Updates, What's New and the Help menu in Debian's Chromium over the
// recorded demo answers, with the update check answering as the engine does
// (tests/bridge/vendor_test.cc holds the engine against a loopback server):
// the three notices and the New Version dialog, automatic checks and their
// switch, What's New once after the version changes, and the Help actions.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {settled} = require('./support/settle');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
// Past the time What's New is shown after the start (3.5 s).
const WHATS_NEW_AFTER_MS = 4200;
const LINKS = {
  help: 'https://zelto.example/help',
  library: 'https://zelto.example/checks',
  downloads: 'https://zelto.example/download',
  support: 'help@zelto.example',
};
const NEWER = {
  available: true,
  current: '0.1.0',
  version: '0.2.0',
  url: 'https://zelto.example/dl/0.2.0',
  notes: 'Faster crawls.',
  links: LINKS,
};
const LATEST = {
  available: false,
  current: '0.1.0',
  version: '0.1.0',
  links: LINKS
};

const browser = browserForTests(test);
const {skip} = browser;

async function ready(answer, storage, version, clock) {
  const fx = loadFixture(DEMO);
  fx.answers.update_check = answer;
  fx.version = version || '';
  const opened = await browser.page(fx);
  const {page} = opened;
  if (clock) await page.clock.install();
  await page.evaluate((s) => {
    localStorage.clear();
    for (const [k, v] of Object.entries(s || {})) localStorage.setItem(k, v);
  }, storage);
  await page.reload();
  await page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoUpdate);
  return opened;
}

// Moves the page's clock past the time What's New is shown, and lets the
// page settle on what it then asked.
async function pastWhatsNew(page) {
  await page.clock.runFor(WHATS_NEW_AFTER_MS);
  await settled(page);
}

const checks = (page) =>
    page.evaluate(() => window.__ZELTO__.calls.filter((c) => c.command === 'update_check').length);
const notices = (page) =>
    page.evaluate(() => ({
                    top: !!document.getElementById('upd-top'),
                    side: (document.getElementById('upd-side') || {}).textContent || '',
                    help: document.querySelector('#helpmenu > :first-child').id,
                  }));
const opened = (page) => page.evaluate(
    () => window.__ZELTO__.calls.filter((c) => c.command === 'openUrl').map((c) => c.args.url));

test(
    'a newer version shows the three notices; they lead to its download page', {skip}, async () => {
      const {page, problems} = await ready(NEWER);
      await page.evaluate(() => window.ZeltoUpdate.check(true));
      await page.waitForSelector('.kdlg');
      const dialog = await page.textContent('.kdlg');
      assert.match(dialog, /Installed 0\.1\.0 · Latest 0\.2\.0/);
      assert.match(dialog, /Faster crawls\./);
      assert.doesNotMatch(dialog, /A crawl is running/);
      await page.keyboard.press('Escape');
      assert.deepEqual(
          await notices(page),
          {top: true, side: '↑ New Version Available0.2.0 · Download', help: 'upd-help'});
      await page.click('#upd-top');
      assert.deepEqual(await opened(page), ['https://zelto.example/dl/0.2.0']);
      // While a crawl runs, the toolbar button warns first.
      await page.evaluate(() => window.App.lives.push({ended: false}));
      await page.click('#upd-top');
      await page.waitForSelector('.kdlg');
      assert.match(
          await page.textContent('.kdlg'), /A crawl is running\. Let it end, then install\./);
      assert.equal((await opened(page)).length, 1);
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'no newer version or a failed check removes the notices and says why when asked', {skip},
    async () => {
      const fx =
          [LATEST, {$error: 'Engine error\nThe update address could not be reached: refused.'}];
      for (const answer of fx) {
        const {page, problems} = await ready(answer);
        await page.evaluate(() => window.ZeltoUpdate.check(true));
        const toast = await page.textContent('#toast');
        if (answer.available === false)
          assert.equal(toast, 'You have the latest version, 0.1.0');
        else
          assert.equal(
              toast, '!Update check failed: The update address could not be reached: refused.');
        assert.equal(await page.$('#upd-top'), null);
        assert.equal(await page.$('#upd-side'), null);
        assert.deepEqual(problems, []);
        await page.close();
      }
    });

test(
    'automatic checks: 5 s after start, again only after 10 minutes, never when off', {skip},
    async () => {
      let {page, problems} = await ready(LATEST, {}, '', true);
      assert.equal(await checks(page), 0);
      await page.clock.runFor(5500);
      assert.equal(await checks(page), 1);
      await page.clock.runFor(5 * 60 * 1000);
      await page.evaluate(() => window.ZeltoUpdate.focusBack());
      assert.equal(await checks(page), 1, 'five minutes later: no new check');
      await page.clock.runFor(6 * 60 * 1000);
      await page.evaluate(() => window.ZeltoUpdate.focusBack());
      assert.equal(await checks(page), 2, 'eleven minutes later: a new check');
      assert.deepEqual(problems, []);
      await page.close();

      ({page, problems} = await ready(LATEST, {'zelto-updates': 'off'}, '', true));
      await page.clock.runFor(31 * 60 * 1000);
      assert.equal(await checks(page), 0);
      await page.evaluate(() => window.ZeltoHelp.act('zelto-help-updates2'));
      assert.equal(await checks(page), 1, 'Check for Updates still checks');
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'What\'s New opens once after the stored version changes, never on a first start', {skip},
    async () => {
      let {page, problems} = await ready(LATEST, {'zelto-seen-version': '0.0.9'}, '0.1.0', true);
      await pastWhatsNew(page);
      await page.waitForSelector('.kdlg');
      const text = await page.textContent('.kdlg');
      assert.match(text, /What’s New/);
      assert.match(text, /0\.1\.0/);
      assert.ok(await page.$('.kdlg [data-wn="all"]'), 'All Versions');
      assert.match(text, /Linux/);
      assert.equal(await page.evaluate(() => localStorage.getItem('zelto-seen-version')), '0.1.0');
      // The next start shows nothing.
      await page.reload();
      await page.waitForFunction(() => window.ZeltoUpdate);
      await pastWhatsNew(page);
      assert.equal(await page.$('.kdlg'), null);
      assert.deepEqual(problems, []);
      await page.close();

      ({page, problems} = await ready(LATEST, {}, '0.1.0', true));
      await pastWhatsNew(page);
      assert.equal(await page.$('.kdlg'), null, 'a first installation shows nothing');
      assert.equal(await page.evaluate(() => localStorage.getItem('zelto-seen-version')), '0.1.0');
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'the status bar shows the version the bridge tells, and nothing without one', {skip},
    async () => {
      let {page, problems} = await ready(LATEST, {}, '0.1.0');
      await page.waitForFunction(() => document.getElementById('st-ver').textContent !== '');
      assert.equal(await page.textContent('#st-ver'), 'v0.1.0');
      assert.deepEqual(problems, []);
      await page.close();

      ({page, problems} = await ready(LATEST, {}, ''));
      await settled(page);
      assert.equal(await page.textContent('#st-ver'), '');
      assert.deepEqual(problems, []);
      await page.close();
    });

test('the Help menu: its version line, links, shortcuts and the bug mail', {skip}, async () => {
  const {page, problems} = await ready(LATEST, {}, '0.1.0');
  await page.waitForFunction(() => document.getElementById('st-ver').textContent === 'v0.1.0');
  await page.click('#b-help');
  // Before any check the website entries have no address and hide.
  assert.equal(await page.isVisible('[data-help="checks"]'), false);
  assert.equal(await page.textContent('#help-ver'), 'Zelto SEO Platform, version 0.1.0');
  await page.keyboard.press('Escape');
  await page.evaluate(() => window.ZeltoUpdate.check(false));
  await page.click('#b-help');
  await page.click('[data-help="checks"]');
  assert.deepEqual(await opened(page), ['https://zelto.example/checks']);
  await page.click('#b-help');
  await page.click('[data-help="shortcuts"]');
  assert.match(await page.textContent('.kdlg'), /Close the Sheet or Menu in Front/);
  await page.keyboard.press('Escape');
  const mails = await page.evaluate(() => {
    const ok = window.ZeltoHelp.bugMail();
    window.App.lastJob = {ok: false, error: 'Traceback\nThe site refused the crawler.'};
    return [ok, window.ZeltoHelp.bugMail()].map((m) => decodeURIComponent(m));
  });
  assert.match(
      mails[0],
      /^mailto:help@zelto\.example\?subject=Zelto SEO Platform 0\.1\.0: bug report&body=What happened:\n\n\nWhat I expected:\n\n\n---\nZelto SEO Platform 0\.1\.0, Linux\n$/);
  assert.doesNotMatch(mails[0], /Last error/);
  assert.match(mails[1], /\nLast error: The site refused the crawler\.\n$/);
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'videos: Watch links on the screens a video explains, the dialog, and an empty list', {skip},
    async () => {
      const fx = loadFixture(DEMO);
      fx.answers.update_check = LATEST;
      fx.answers.store.$of.videos = {
        videos: [{
          n: 1,
          title: 'Read the results',
          seconds: 125,
          slug: 'zelto-read-the-results',
          screens: [],
          src: 'https://zelto.example/3.mp4',
          what: 'The Overview, flags and URLs.'
        }],
        coming: [{n: 2, title: 'Later'}],
      };
      fx.answers.store.$of.problem = {
        $error: 'Not available yet: reporting a problem comes with problem reporting.'
      };
      const {page, problems} = await browser.page(fx);
      await page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoVideos);
      const slots = await page.evaluate(async () => {
        document.body.append(
            K.el('div', {id: 't-slots'}, K.watchSlot('All URLs'), K.watchSlot('Home')));
        await window.ZeltoVideos.fill(document.getElementById('t-slots'));
        return [...document.querySelectorAll('#t-slots .kwatch')].map(
            (s) => [s.hidden, s.textContent, (s.querySelector('button') || {}).title]);
      });
      assert.deepEqual(slots, [
        [false, '▶ Read the results 2:05', 'Watch the video: Read the results'],
        [true, '', undefined]
      ]);
      await page.evaluate(() => window.ZeltoVideos.open(1));
      await page.waitForSelector('.kdlg video');
      assert.match(await page.textContent('.kdlg'), /Later Coming Soon/);
      await page.click('#v-links');
      assert.equal(await page.evaluate(() => localStorage.getItem('zelto-video-links')), '0');
      assert.equal(
          await page.evaluate(() => document.querySelector('#t-slots .kwatch').hidden), true);
      await page.keyboard.press('Escape');
      // The problem report says the engine's not-yet line in a toast.
      await page.evaluate(() => window.ZeltoHelp.act('problem'));
      await page.waitForFunction(() => !document.getElementById('toast').hidden);
      assert.match(
          await page.textContent('#toast'),
          /Not available yet: reporting a problem comes with problem reporting\./);
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'the problem report shows what goes in, saves the file and says where it is', {skip},
    async () => {
      const fx = loadFixture(DEMO);
      fx.answers.update_check = LATEST;
      fx.answers.store.$of.problem = {
        $by: 'action',
        $of: {
          list: {
            crawls: [
              {
                run: 'r1',
                host: 'example.com',
                started_at: 1797000000,
                state: 'stopped',
                files: ['crawl.log', 'job.json'],
                log: true
              },
              {run: 'r0', host: 'old.example', state: 'done', files: ['job.json'], log: false}
            ]
          },
          make: {
            name: 'zelto-problem-20261218-094500.zip',
            bytes: 300,
            path: '/home/ann/Downloads/zelto-problem-20261218-094500.zip'
          },
        },
      };
      const {page, problems} = await browser.page(fx);
      await page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoProblem);
      await page.evaluate(() => window.ZeltoProblem.open('r1'));
      await page.waitForSelector('.kdlg #p-crawl');
      let text = await page.textContent('.kdlg');
      assert.match(text, /crawl\/crawl\.log The crawl's log/);
      assert.match(text, /crawl\/result\.txt How the crawl ended/);
      assert.match(text, /Never inside: the crawl's pages/);
      const options = await page.$$eval('#p-crawl option', (os) => os.map((o) => o.textContent));
      assert.match(options[0], /^example\.com · .* · Stopped$/);
      assert.equal(options[1], 'old.example');
      await page.selectOption('#p-crawl', 'r0');
      assert.match(await page.textContent('.kdlg'), /This crawl has no crawl\.log/);
      await page.selectOption('#p-crawl', 'r1');
      await page.click('#p-make');
      await page.waitForSelector('#p-reveal');
      text = await page.textContent('#p-done');
      assert.match(text, /Saved zelto-problem-20261218-094500\.zip 1 KB/);
      const made = await page.evaluate(
          () =>
              window.__ZELTO__.calls.find((c) => c.command === 'store' && c.args.action === 'make')
                  .args);
      assert.equal(made.arg, 'r1');
      assert.deepEqual(JSON.parse(made.input), {app: '', lang: 'en', online: false});
      await page.click('#p-reveal');
      const revealed = await page.evaluate(
          () =>
              window.__ZELTO__.calls.filter((c) => c.command === 'reveal').map((c) => c.args.path));
      assert.deepEqual(revealed, ['/home/ann/Downloads/zelto-problem-20261218-094500.zip']);
      assert.deepEqual(problems, []);
      await page.close();
    });
