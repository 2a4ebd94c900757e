// Updates and What's New in Debian's Chromium over the recorded demo
// answers (support/update-kit.js), with the update check answering as the
// engine does (tests/bridge/vendor_test.cc holds the engine against a
// loopback server): the three notices and the New Version dialog, a failed
// check, automatic checks and their switch, What's New once after the
// version changes, and the version in the status bar. The Help menu, the
// videos and the problem report are help-menu-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {settled} = require('./support/settle');
const {NEWER, LATEST, UNCHECKED, opened, updateKit} = require('./support/update-kit');

const {skip, ready} = updateKit(test);

// Past the time What's New is shown after the start (3.5 s).
const WHATS_NEW_AFTER_MS = 4200;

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
    'with no update address the check says none was made, never that this is the latest', {skip},
    async () => {
      const {page, problems} = await ready(UNCHECKED);
      await page.evaluate(() => window.ZeltoUpdate.check(true));
      const toast = await page.textContent('#toast');
      assert.equal(toast, UNCHECKED.unchecked);
      await page.evaluate(() => window.ZeltoSettings.open({section: 'General'}));
      await page.waitForSelector('#s-checknow');
      const row = await page.evaluate(
          () => document.getElementById('s-checknow')
                    .closest('.srow, .row, section, div')
                    .parentElement.textContent);
      assert.match(row, /No update check was made: this copy of Zelto has no update address/);
      assert.doesNotMatch(row, /You have the latest version/);
      // Nothing is sent where there is no address to send it to.
      assert.doesNotMatch(row, /is sent to Zelto's update address/);
      assert.deepEqual(problems, []);
      await page.close();
    });

// The engine only says that it made no check; the window words it, so the
// sentence is German in German, where the engine's English stood in the row.
test('with no update address the German window says so in German', {skip}, async () => {
  const {page, problems} = await ready(UNCHECKED, {'zelto-lang': 'de'});
  await page.waitForFunction(() => document.body.hasAttribute('data-translated'));
  await page.evaluate(() => window.ZeltoUpdate.check(true));
  await page.waitForFunction(
      () =>
          /Es wurde nicht nach Updates gesucht/.test(document.getElementById('toast').textContent));
  await page.evaluate(() => window.ZeltoSettings.open({section: 'General'}));
  await page.waitForSelector('#s-checknow');
  await page.waitForFunction(
      () => /Es wurde nicht nach Updates gesucht/.test(document.getElementById('s-checknow')
                                                           .closest('.srow, .row, section, div')
                                                           .parentElement.textContent));
  const row = await page.evaluate(
      () => document.getElementById('s-checknow')
                .closest('.srow, .row, section, div')
                .parentElement.textContent);
  assert.match(row, /Diese Kopie von Zelto hat keine Update-Adresse \(ZELTO_VENDOR_UPDATE/);
  assert.doesNotMatch(row, /No update check|cannot tell/);
  assert.deepEqual(problems, []);
  await page.close();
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
    'after an update to the version the build sets, What\'s New shows that version\'s entries',
    {skip}, async () => {
      const fs = require('node:fs');
      const path = require('node:path');
      const ui = path.join(__dirname, '..');
      const built = fs.readFileSync(path.join(ui, '..', 'CMakeLists.txt'), 'utf8')
                        .match(/project\(zelto VERSION ([0-9.]+)/)[1];
      const log = JSON.parse(fs.readFileSync(path.join(ui, 'shell', 'changelog.json'), 'utf8'));
      const entry = log.versions.find((v) => v.version === built);
      const {page, problems} = await ready(LATEST, {'zelto-seen-version': '0.1.0'}, built, true);
      await pastWhatsNew(page);
      await page.waitForSelector('.kdlg .wn-version');
      const head = await page.textContent('.kdlg .wn-head b');
      assert.equal(head, built);
      const items = await page.$$eval('.kdlg .wn-item', (els) => els.map((e) => e.textContent));
      assert.ok(entry, `the change log has ${built}`);
      assert.equal(items.length, entry.items.length);
      // With ZELTO_UI_SHOTS set, the dialog is saved there wide and at 960 px.
      const shots = process.env.ZELTO_UI_SHOTS || '';
      if (shots) {
        fs.mkdirSync(shots, {recursive: true});
        for (const width of [1440, 960]) {
          await page.setViewportSize({width, height: 900});
          await settled(page);
          await page.screenshot({path: path.join(shots, `whats-new-${width}.png`)});
        }
      }
      assert.equal(await page.evaluate(() => localStorage.getItem('zelto-seen-version')), built);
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
