// Settings › Zelto Online's account in Debian's Chromium over the real
// engine host and the loopback stand-in of the account service
// (support/online-kit.js): the connections brought into the keychain, the
// storage row, API keys made and revoked, the share gate in front of
// sharing, and the section as an online account serves it. The first sync,
// the crawl list and its transfers are online-engine-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const kit = require('./support/online-kit');
const {
  skip,
  BRIDGE,
  WAIT_MS,
  register,
  startOnline,
  EngineShell,
  connect,
  home,
  signIn,
  openPage,
  openSection,
  paneText,
  waitText
} = kit;
const {seriousViolations} = require('./support/axe');

register(test);

test(
    'a connection the account holds is brought into the keychain with the password', {skip},
    async () => {
      const online = await startOnline({});
      fs.writeFileSync(
          path.join(online.dir, 'carried.json'),
          JSON.stringify({openai: 'sk-online-0123456789abcdef'}));
      const h = home(online);
      const {shell, page, problems} = await openPage(h);
      try {
        await signIn(shell);
        await openSection(page);
        await waitText(
            page,
            /Zelto Online holds 1 of your connections that This (Mac|Computer) does not: OpenAI\./);
        // The connections panel says so atop its cards and opens the dialog.
        await page.evaluate(() => {
          window.ZeltoSettings.close();
          return window.ZeltoConnections.open();
        });
        await page.waitForSelector('#csheet .so-banner #cn-bring');
        assert.match(
            await page.textContent('#csheet .so-banner'),
            /Zelto Online holds 1 of your connections that This (Mac|Computer) does not: OpenAI\./);
        await page.click('#cn-bring');
        await page.waitForSelector('#sok-pw');
        assert.equal(await page.textContent('.kdlg h2'), 'Bring My Connections');
        assert.equal(await page.isChecked('[data-sok="openai"]'), true);
        assert.match(await page.textContent('#sok-sum'), /^1 To Bring · 1 Added · 0 Replaced$/);
        await page.click('#sok-go');
        assert.equal(
            await page.textContent('#sok-said'), 'Type the password of your Zelto Online account.');
        await page.fill('#sok-pw', 'wrong');
        await page.click('#sok-go');
        await waitText(page, /That password is not right\./, '#sok-said');
        assert.equal(await page.inputValue('#sok-pw'), '', 'a refused password is cleared');
        await page.fill('#sok-pw', 'right');
        await page.click('#sok-go');
        await page.waitForFunction(
            () => /Brought from Zelto Online: OpenAI\./.test(
                document.querySelector('#toast').textContent),
            null, {timeout: WAIT_MS});
        const secrets = JSON.parse(fs.readFileSync(path.join(h.env.ZELTO_DATA, 'secrets.json')));
        assert.equal(secrets['zelto-openai-key'], 'sk-online-0123456789abcdef');
        await page.waitForFunction(
            () => !document.querySelector('.kdlg'), null, {timeout: WAIT_MS});
        await page.waitForFunction(
            () => !document.querySelector('#csheet .so-banner'), null, {timeout: WAIT_MS});
        await page.evaluate(() => {
          window.ZeltoConnections.close();
          return window.ZeltoSettings.open({section: 'Zelto Online'});
        });
        await waitText(page, /This (Mac|Computer) holds every connection Zelto Online holds\./);
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
        online.stop();
        h.done();
      }
    });

test('the storage row says how full the account is', {skip}, async () => {
  const cases = [
    {
      storage: {used: 2e9, allowance: 10e9, left: 8e9, crawls: 3},
      tag: '20%',
      tone: 'ok',
      says: /Zelto Online holds 2 GB of the 10 GB this account may keep\. 3 crawls\./
    },
    {
      storage: {used: 9e9, allowance: 10e9, left: 1e9, crawls: 1},
      tag: '90%',
      tone: 'warn',
      says: /Nearly full: 1 GB left\./
    },
    {
      storage: {
        used: 10e9,
        allowance: 10e9,
        left: 0,
        crawls: 12,
        server: {
          free: 0.25e9,
          total: 500e9,
          low: true,
          low_under: 20e9,
          accounts: [{email: 'big@example.com', used: 120e9}]
        }
      },
      tag: '100%',
      tone: 'bad',
      says:
          /This account is full[^]*The server is low: 0\.25 GB free of 500 GB, under 20 GB\. Largest accounts:big@example\.com: 120 GB/
    },
  ];
  const online = await startOnline({});
  const h = home(online);
  const {shell, page, problems} = await openPage(h);
  try {
    await signIn(shell);
    // The status read before the section opens (as the timer 20 s after the
    // start reads it): the section still measures the storage itself.
    online.state({storage: cases[0].storage});
    await page.evaluate(() => window.ZeltoOnlineSync.shared.readStatus());
    await openSection(page);
    await page.waitForSelector('#so-storage .ktag', {timeout: WAIT_MS});
    for (const [i, c] of cases.entries()) {
      online.state({storage: c.storage});
      if (i) await page.evaluate(() => window.ZeltoOnlineParts.apikeys.readStorage());
      const tag =
          await page.$eval('#so-storage .ktag', (t) => ({text: t.textContent, cls: t.className}));
      assert.equal(tag.text, c.tag);
      assert.ok(tag.cls.includes(c.tone), tag.cls);
      assert.match(await paneText(page), c.says);
    }
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    online.stop();
    h.done();
  }
});

test('an API key is made with the password, shown once, listed and revoked', {skip}, async () => {
  const online = await startOnline({});
  const h = home(online);
  const {shell, page, problems} = await openPage(h);
  try {
    await signIn(shell);
    await openSection(page);
    await waitText(page, /No key yet\./);
    await page.click('#ak-create');
    await page.waitForSelector('#ak-name');
    await page.click('#ak-go');
    assert.match(await page.textContent('#ak-said'), /^Name the key after what will use it/);
    await page.fill('#ak-name', 'Looker Studio');
    await page.check('input[name="ak-scope"][value="read-write"]');
    assert.equal(await page.isVisible('#ak-writes'), true);
    await page.fill('#ak-pw', 'wrong');
    await page.press('#ak-pw', 'Enter');
    await page.waitForFunction(
        () => /not right/.test(document.querySelector('#ak-said').textContent));
    assert.equal(await page.inputValue('#ak-pw'), '');
    await page.fill('#ak-pw', 'right');
    await page.click('#ak-go');
    await page.waitForSelector('#ak-key');
    assert.equal(await page.textContent('.kdlg h2'), 'Your New API Key');
    assert.equal(await page.textContent('#ak-key'), 'zk-secret');
    assert.equal(
        await page.textContent('#ak-curl'),
        `curl -H "Authorization: Bearer zk-secret" ${online.base}/api/v1/account`);
    assert.deepEqual(await seriousViolations(page, '.kdlg'), []);
    await page.click('#ak-done');
    await waitText(page, /1 key · 1 Read-Write/);
    assert.match(await page.textContent('[data-ak]'), /Looker Studio[^]*Never used/);
    const made = online.requests().find(
        (r) => r.path === '/api/sync/apikeys' && r.method === 'POST' && r.body.password === '***');
    assert.deepEqual(made.body, {name: 'Looker Studio', scope: 'read-write', password: '***'});
    await page.click('[data-ak-revoke]');
    await waitText(page, /No key yet\./);
    const asked = await page.evaluate(() => window.__asked);
    assert.match(asked[asked.length - 1], /^Revoke the key Looker Studio\? Every script/);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    online.stop();
    h.done();
  }
});

test(
    'the share gate asks a signed-out computer to sign in and holds on an unread route', {skip},
    async () => {
      const online = await startOnline({});
      const h = home(online);
      const {shell, page, problems} = await openPage(h);
      try {
        // Signed out: the dialog says why for its kind; Cancel shares nothing.
        const kinds = [
          ['Share Progress', /^Share Progress goes through your Zelto Online account/],
          ['Publishing', /^Publishing goes through/],
          ['Zelto Go on your phone', /Zelto turns it on right after\.$/],
          ['A share link', /Zelto makes the link right after\.$/],
        ];
        for (const [kind, why] of kinds) {
          const asked = page.evaluate((k) => window.ZeltoShareGate.ensure(k), kind);
          await page.waitForSelector('#sg-pw');
          assert.equal(await page.textContent('.kdlg h2'), 'Sign In to Share');
          assert.match(await page.textContent('.kdlg .sg-form p'), why, kind);
          await page.click('.kdlg [data-kclose]');
          assert.equal(await asked, false, kind);
        }
        // Signing in through the gate shares right after.
        const shared = page.evaluate(() => window.ZeltoShareGate.ensure('A share link'));
        await page.waitForSelector('#sg-pw');
        assert.deepEqual(await seriousViolations(page, '.kdlg'), []);
        await page.fill('#sg-email', 'ann@example.com');
        await page.fill('#sg-pw', 'right');
        await page.click('#sg-go');
        assert.equal(await shared, true);
        assert.match(await page.textContent('#toast'), /signed in to Zelto Online\. Sharing now\./);
        // Signed in: no dialog at all.
        assert.equal(
            await page.evaluate(() => window.ZeltoShareGate.ensure('Share Progress')), true);
        assert.equal(await page.$('.kdlg'), null);
        // An engine that cannot answer holds the gate, saying so.
        shell.bridge = path.join(h.folder, 'no-such-engine');
        assert.equal(
            await page.evaluate(() => window.ZeltoShareGate.ensure('A share link')), false);
        assert.match(
            await page.textContent('#toast .ktoast-t'),
            /^Zelto could not tell whether this computer may share \(.+\)\. Nothing was shared: try again in a moment\./);
        assert.equal(await page.$('.kdlg'), null);
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
        online.stop();
        h.done();
      }
    });

test(
    'served by the online account, the section holds the account, storage and keys only', {skip},
    async () => {
      const online =
          await startOnline({storage: {used: 1e9, allowance: 10e9, left: 9e9, crawls: 1}});
      const h = home(online);
      const shell = new EngineShell(BRIDGE, h.env);
      await signIn(shell);
      const page = await kit.context.newPage();
      const problems = [];
      page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
      await connect(page, shell);
      await page.addInitScript(() => {
        window.ZELTO_ONLINE = {email: 'ann@example.com'};
      });
      try {
        await page.goto(kit.pageServer.url);
        await page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoSettings);
        await openSection(page);
        await waitText(page, /Zelto Online holds 1 GB of the 10 GB/);
        await waitText(page, /No key yet\./);
        const text = await paneText(page);
        assert.match(text, /ann@example\.com · 127\.0\.0\.1:\d+Signed In/);
        for (const absent of [/Sign Out/, /Sync Now/, /Upload New Crawls/, /Bring My Connections/])
          assert.doesNotMatch(text, absent);
        assert.equal(await page.evaluate(() => window.ZeltoOnlineSync.banner()), null);
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
        online.stop();
        h.done();
      }
    });
