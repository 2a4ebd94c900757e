// The Zelto Online section of Settings in Debian's Chromium over the real
// engine host in a scratch home: the sign-in takes https addresses only and
// names the host before a password is sent, keeps what is typed while an
// answer draws it again, signs in and out against a loopback Zelto Online,
// and the share gate asks a computer that is not signed in. In a file of
// its own, beside connections-engine-page, so that each stays well inside
// the per-file time limit on a loaded machine.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {startOnline} = require('./support/online-standin');
const {browserForTests} = require('./support/browser');
const {settled} = require('./support/settle');
const {loadFixture} = require('./support/fixtures');
const {openRouted} = require('./support/engine-route');
const {seriousViolations} = require('./support/axe');
const {shoot} = require('./support/shots');
const {DEMO, STORE, skip, scratch} = require('./support/connections-home');

const browser = browserForTests(test, skip);

async function showSignIn(page) {
  await page.evaluate(() => window.ZeltoSettings.open({section: 'Zelto Online'}));
  await page.evaluate(() => window.ZeltoSettings.setMode('expert'));
  await page.waitForSelector('#so-server');
  await settled(page);
}

test('the Zelto Online sign-in takes https only and names the host first', {skip}, async () => {
  const home = scratch();
  const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
  try {
    await showSignIn(page);
    const cases = [
      ['http://example.com', /starts with https:\/\//, null],
      ['https://user:pw@online.example.org', /starts with https:\/\//, null],
      ['ftp://online.example.org', /starts with https:\/\//, null],
      ['https://online.example.org/', null, 'online.example.org'],
      ['https://online.example.org:8443', null, 'online.example.org:8443'],
    ];
    // The line follows what is typed; under load the sheet may still be
    // drawing the form again when the field is filled, so each case waits for it.
    const lineSays = (refused, host) => page.waitForFunction(([pattern, want]) => {
      const line = document.querySelector('#so-where');
      if (!line) return false;
      if (pattern) return new RegExp(pattern).test(line.textContent);
      return (line.querySelector('.cn-host') || {}).textContent === want;
    }, [refused && refused.source, host]);
    for (const [typed, refused, host] of cases) {
      await page.fill('#so-server', typed);
      await lineSays(refused, host).catch(async () => {
        const line = await page.textContent('#so-where');
        assert.fail(`typed ${typed}, the line says: ${line}`);
      });
    }
    await page.fill('#so-server', 'http://example.com');
    await page.fill('#so-email', 'ann@example.com');
    await page.fill('#so-pw', 'secret-pw');
    await page.click('#so-go');
    await page.waitForFunction(
        () => /starts with https/.test(document.querySelector('#s-panes').textContent));
    const links = await page.evaluate(
        () => window.__ZELTO__.calls
                  .filter(
                      (c) => c.command === 'store' && c.args.cmd === 'online' &&
                          c.args.action === 'link')
                  .length);
    assert.equal(links, 0, 'no password was sent to a plain http address');
    assert.deepEqual(await seriousViolations(page, '#ssheet'), []);
    await shoot(page, 'settings-online');
    await page.evaluate(() => window.ZeltoSettings.open({section: 'Connections', focus: 'jira'}));
    await page.waitForSelector('#s-conn [data-svc="jira"] #jc-site');
    assert.deepEqual(await seriousViolations(page, '#ssheet'), []);
    await shoot(page, 'settings-connections');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    home.done();
  }
});

test(
    'an answer that redraws the sign-in form takes no keystroke from the field being typed in',
    {skip}, async () => {
      const home = scratch();
      const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
      try {
        await showSignIn(page);
        await page.fill('#so-server', '');
        await page.focus('#so-server');
        await page.keyboard.type('https://on');
        // As the account's status arrives while the person types.
        await page.evaluate(() => window.ZeltoOnlineSync.shared.draw());
        await page.keyboard.type('line.example.org');
        assert.equal(await page.inputValue('#so-server'), 'https://online.example.org');
        assert.equal(await page.textContent('#so-where .cn-host'), 'online.example.org');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'so-server');
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
        home.done();
      }
    });

test('a wrong password is said, the right one signs in and out again', {skip}, async () => {
  const online = await startOnline({storage: {used: 2e9, allowance: 10e9, left: 8e9, crawls: 3}});
  const home = scratch();
  const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
  try {
    await showSignIn(page);
    await page.fill('#so-server', online.base);
    // The line under the field follows what is typed once the field has taken it.
    await page.waitForFunction(
        (host) => (document.querySelector('#so-where .cn-host') || {}).textContent === host,
        online.base.replace('http://', ''));
    await page.fill('#so-email', 'ann@example.com');
    await page.fill('#so-pw', 'wrong');
    await page.click('#so-go');
    await page.waitForSelector('#s-panes .sg-form [role="alert"]');
    assert.equal(await page.inputValue('#so-pw'), '', 'a refused password is not kept');
    await page.fill('#so-pw', 'right');
    await page.click('#so-go');
    await page.waitForSelector('#so-out');
    assert.match(await page.textContent('#s-panes'), /ann@example\.com · 127\.0\.0\.1:\d+/);
    await page.waitForFunction(
        () => /Zelto Online holds 2 GB of the 10 GB/.test(
            document.querySelector('#s-panes').textContent));
    assert.doesNotMatch(await page.textContent('body'), /right/);
    assert.deepEqual(await seriousViolations(page, '#ssheet'), []);
    await shoot(page, 'settings-online-signed-in');
    await page.click('#so-out');
    await page.waitForSelector('#so-go');
    const asked = await page.evaluate(
        () => window.__ZELTO__.calls.filter((c) => c.command === 'dialog.message')
                  .map((c) => c.args.text));
    assert.match(asked[asked.length - 1], /^Sign this (Mac|computer) out of Zelto Online\?/);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    online.stop();
    home.done();
  }
});


test('the share gate asks a computer that is not signed in, for every kind', {skip}, async () => {
  const home = scratch();
  const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
  try {
    const kinds = ['Share Progress', 'A share link', 'Publishing', 'Zelto Go on your phone'];
    for (const kind of kinds) {
      const asked = page.evaluate((k) => window.ZeltoShareGate.ensure(k), kind);
      await page.waitForSelector('.kdlg #sg-pw');
      assert.equal(await page.textContent('.kdlg h2'), 'Sign In to Share', kind);
      await page.click('.kdlg [data-kclose]');
      assert.equal(await asked, false, kind);
    }
    const route = await page.evaluate(() => window.ZeltoShareGate.route());
    assert.equal(route.can, false);
    assert.match(route.why, /not signed in to Zelto Online/);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    home.done();
  }
});
