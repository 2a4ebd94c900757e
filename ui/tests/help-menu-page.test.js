// The Help menu in Debian's Chromium over the recorded demo answers
// (support/update-kit.js): its version line, links, shortcuts and the bug
// mail, the videos' Watch links and dialog, and the problem report saved
// and said where it is. The update notices, automatic checks and What's
// New are update-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {loadFixture} = require('./support/fixtures');
const {DEMO, LATEST, opened, updateKit} = require('./support/update-kit');

const {browser, skip, ready} = updateKit(test);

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
