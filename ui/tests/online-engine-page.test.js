// Settings › Zelto Online in Debian's Chromium over the real engine host and
// the loopback stand-in of the account service (tests/kit/online_standin.py):
// the first sync's choice, the crawl list and its transfers (the sync job
// streaming its progress), the automatic download's free-space rule, the
// connections brought into the keychain, the storage row, API keys made and
// revoked, and the share gate in front of sharing. Every request goes to the
// engine host as the desktop shell sends it; confirmations are accepted and
// their texts kept.
//
// The engine host is `<build>/engine/app/bridge`, the build being
// $ZELTO_BUILD; the test is skipped without it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {startOnline} = require('./support/online-standin');
const {CHROMIUM, WAIT_MS, homeEnv, launchProfile} = require('./support/browser');
const {guard} = require('./support/guard');
const {startServer} = require('./support/server');
const {EngineShell, connect} = require('./support/engine-shell');
const {seriousViolations} = require('./support/axe');

const BUILD = process.env.ZELTO_BUILD || '';
const BRIDGE = path.join(BUILD, 'engine', 'app', 'bridge');
const skip = !BUILD          ? 'ZELTO_BUILD names no build' :
    !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
    !fs.existsSync(BRIDGE) ? `${BRIDGE} is missing: build the engine first` :
                             false;
const GIB = 1024 ** 3;
// The page asks a sync asked while one runs this long after it.
const SYNC_SOON_MS = 4000;

let pageServer;
let context;

test.before(async () => {
  if (skip) return;
  pageServer = await startServer();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zelto-online-ui-'));
  guard.removeAtEnd(profile);
  context = await launchProfile(path.join(profile, 'profile'), {
    env: homeEnv(path.join(profile, 'browser-home')),
  });
  context.profile = profile;
});

test.after(async () => {
  if (context) {
    await context.close();
    fs.rmSync(context.profile, {recursive: true, force: true});
  }
  if (pageServer) await pageServer.close();
});

// A home of its own whose default account service is the stand-in.
function home(online) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zelto-online-home-'));
  guard.removeAtEnd(folder);
  const env = Object.assign(homeEnv(folder), {
    ZELTO_HOME: path.join(BUILD, 'engine'),
    ZELTO_DATA: path.join(folder, 'data'),
    ZELTO_RUNS: path.join(folder, 'runs'),
    ZELTO_SECRETS_FILE: '1',
    ZELTO_ENDPOINT_ZELTO_ONLINE: online.base,
  });
  fs.mkdirSync(env.ZELTO_DATA, {recursive: true});
  fs.mkdirSync(env.ZELTO_RUNS, {recursive: true});
  // An engine request the page started may still be writing as the page
  // closes: the folder goes once it has ended. A sync the page started can
  // outlast that too and write the folder again: the folder goes once more
  // when the test file ends (the guard ends what the file started first),
  // and a test never fails on its own cleanup.
  const done = () => {
    try {
      fs.rmSync(folder, {recursive: true, force: true, maxRetries: 20, retryDelay: 250});
    } catch (e) {
      // Removed when the file ends.
    }
  };
  return {env, folder, done};
}

// A stored crawl folder; finished ones carry their ledger.
function storedCrawl(h, run, finished) {
  const dir = path.join(h.env.ZELTO_RUNS, run);
  fs.mkdirSync(dir, {recursive: true});
  fs.writeFileSync(path.join(dir, 'crawl.sqlite'), '');
  fs.writeFileSync(path.join(dir, 'bodies.bin'), Buffer.alloc(150000, 7));
  if (finished) fs.writeFileSync(path.join(dir, 'ledger.json'), '{}');
}

async function signIn(shell) {
  const r = await shell.request(
      ['online', 'link'], JSON.stringify({email: 'ann@example.com', password: 'right'}));
  assert.equal(r.status, 0, r.err);
  return JSON.parse(r.out);
}

async function openPage(h) {
  const shell = new EngineShell(BRIDGE, h.env);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  await connect(page, shell);
  await page.addInitScript(() => {
    const asked = (window.__asked = []);
    const message = window.__ZELTO__.dialog.message;
    window.__ZELTO__.dialog.message = (text, opts) => {
      asked.push(text);
      return message(text, opts);
    };
  });
  await page.goto(pageServer.url);
  await page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoSettings);
  return {shell, page, problems};
}

async function openSection(page) {
  await page.evaluate(() => window.ZeltoSettings.open({section: 'Zelto Online'}));
  await page.waitForSelector('#s-panes .so-pane');
}

function paneText(page) { return page.textContent('#s-panes'); }

async function waitText(page, re, selector) {
  await page.waitForFunction(
      ([source, sel]) => new RegExp(source).test(document.querySelector(sel).textContent),
      [re.source, selector || '#s-panes'], {timeout: WAIT_MS});
}

// Each choice of the first sync: what it asks, what this computer and the
// account then hold, and what the section says moved.
const FIRST_CHOICES = [
  {
    word: 'online',
    asks:
        /^Replace the portfolios, Google choices, colors and codes on this (Mac|computer) with Zelto Online's\?/,
    here: ['Agency'],
    there: ['Agency'],
    moved: null,  // settled before the sync that says what moved
  },
  {
    word: 'mac',
    asks:
        /^Replace the portfolios, Google choices, colors and codes in Zelto Online with this (Mac|computer)'s\?/,
    here: ['Shops'],
    there: ['Shops'],
    moved: null,
  },
  {
    word: 'merge',
    asks: /^Merge both\? Everything either side has is kept/,
    here: ['Agency', 'Shops'],
    there: ['Agency', 'Shops'],
    moved: /Portfolios: Merged/,
  },
];

test('the first sync shows both sides and starts from the choice', {skip}, async () => {
  for (const c of FIRST_CHOICES) {
    const online = await startOnline({
      meta: {
        projects: {
          data: {folders: [{id: 'o1', name: 'Agency', sites: ['a.example', 'b.example']}]},
          version: 'v-online',
          changed: 1766000000,
        },
      },
    });
    const h = home(online);
    const {shell, page, problems} = await openPage(h);
    try {
      const put = await shell.request(
          ['projects', 'put'],
          JSON.stringify({folders: [{id: 'm1', name: 'Shops', sites: ['shop.example']}]}));
      assert.equal(put.status, 0, put.err);
      await openSection(page);
      await page.fill('#so-email', 'ann@example.com');
      await page.fill('#so-pw', 'right');
      await page.click('#so-go');
      await page.waitForSelector(`[data-so-first="${c.word}"]`, {timeout: WAIT_MS});
      const cells = await page.$$eval(
          '.so-first tbody tr',
          (rows) => rows.map((r) => [...r.children].map((x) => x.textContent)));
      assert.deepEqual(cells.slice(0, 2), [
        ['Portfolios', '1', '1'],
        ['Properties in Portfolios', '1', '2'],
      ]);
      assert.equal(
          await page.getAttribute('.so-first tbody tr:nth-child(2)', 'class'), 'so-differ');
      if (c.word === 'merge') assert.deepEqual(await seriousViolations(page, '#ssheet'), []);
      await page.click(`[data-so-first="${c.word}"]`);
      await waitText(
          page, /The first sync is done\. From now on, both sides stay in step\./, '#toast');
      await waitText(page, /Sync Now/);
      const asked = await page.evaluate(() => window.__asked);
      assert.match(asked[asked.length - 1], c.asks, c.word);
      const here = JSON.parse((await shell.request(['projects', 'get'])).out);
      assert.deepEqual(here.folders.map((f) => f.name).sort(), c.here, c.word);
      const held = JSON.parse(fs.readFileSync(path.join(online.dir, 'meta.json'), 'utf8'));
      assert.deepEqual(held.projects.data.folders.map((f) => f.name).sort(), c.there, c.word);
      if (c.moved) assert.match(await page.textContent('#so-moved'), c.moved, c.word);
      assert.deepEqual(problems, [], c.word);
    } finally {
      await page.close();
      online.stop();
      h.done();
    }
  }
});

test('crawls list in three tabs and move one at a time with their progress', {skip}, async () => {
  const online = await startOnline({
    crawls: [
      {
        run: 'away.example-20261130-0900',
        host: 'away.example',
        bytes: 4e9,
        urls: 900,
        state: 'done'
      },
      {
        run: 'away.example-20261129-0900',
        host: 'away.example',
        bytes: 4e9,
        urls: 800,
        state: 'done'
      },
      {run: 'busy.example-20261201-0900', host: 'busy.example', bytes: 1e6, state: 'running'},
    ],
  });
  const h = home(online);
  storedCrawl(h, 'done.example-20261202-101000', true);
  storedCrawl(h, 'open.example-20261203-101000', false);
  const {shell, page, problems} = await openPage(h);
  try {
    await signIn(shell);
    // Nothing moves on its own in this test until the switches are asked.
    for (const word of ['auto', 'autodown']) await shell.request(['online', word, 'off']);
    await openSection(page);
    await page.waitForSelector('[data-so-tab="mac"]', {timeout: WAIT_MS});
    const tabs = await page.$$eval('[data-so-tab]', (b) => b.map((x) => x.textContent));
    assert.deepEqual(tabs, [
      'Only on This Mac 2 · 300 KB', 'Only in Zelto Online 3 · 8.0 GB', 'On Both 0'
    ].map((t) => t.replace('This Mac', tabs[0].includes('Mac') ? 'This Mac' : 'This Computer')));
    const rows = await page.$$eval(
        '.so-crawls tbody tr',
        (r) => r.map(
            (x) => [x.querySelector('b').textContent, x.querySelector('.so-act').textContent]));
    assert.deepEqual(rows, [['open.example', 'Not Finished'], ['done.example', 'Upload']]);
    assert.match(
        await paneText(page),
        /Turning it on also sends the crawls only on this (Mac|computer): 2 crawls, 300 KB\./);
    await page.click('[data-so-move="done.example-20261202-101000"]');
    await page.waitForFunction(
        () => /now in Zelto Online too/.test(document.querySelector('#toast').textContent), null,
        {timeout: WAIT_MS});
    const parts = online.requests().filter((r) => r.part);
    assert.ok(parts.length >= 1, 'the crawl went up in parts');
    await page.click('[data-so-tab="both"]');
    assert.deepEqual(
        await page.$$eval('.so-crawls tbody tr .so-act', (r) => r.map((x) => x.textContent)),
        ['On Both']);
    // Both switches on with 12 GB free: the crawl still unfinished here
    // never goes up; the newest 4 GB crawl comes, the next would leave less
    // than 5 GB free and waits, the running one is never taken. The account has no copy to hand out
    // here, so the download fails on its row with Try Again.
    await page.evaluate((free) => {
      const S = window.ZeltoOnlineSync.shared.O;
      S.status = Object.assign({}, S.status, {auto_upload: true, auto_download: true, free});
      return window.ZeltoOnlineParts.crawls.auto();
    }, 12 * GIB);
    const state = await page.evaluate(() => {
      const C = window.ZeltoOnlineParts.crawls.state;
      return {runs: [...C.transfers.keys()], waits: C.spaceWaits};
    });
    assert.deepEqual(state, {runs: ['away.example-20261130-0900'], waits: 1});
    await page.click('[data-so-tab="online"]');
    await page.waitForSelector('[data-so-retry="away.example-20261130-0900"]', {timeout: WAIT_MS});
    assert.match(
        await page.textContent('[data-so-run="away.example-20261130-0900"]'),
        /There is no such crawl\./);
    assert.deepEqual(await seriousViolations(page, '#ssheet'), []);
    assert.deepEqual(problems, []);
  } finally {
    shell.stopAll();
    await page.close();
    online.stop();
    h.done();
  }
});

test('a sync asked while one runs comes once more, 4 s after it', {skip}, async () => {
  const online = await startOnline({});
  const h = home(online);
  const {shell, page, problems} = await openPage(h);
  try {
    await signIn(shell);
    // The syncs the page asks for, counted as they start and as they end.
    let asked = 0;
    const invoke = shell.invoke.bind(shell);
    shell.invoke = (command, args) => {
      if (command === 'store' && args && args.cmd === 'online' && args.action === 'sync') asked++;
      return invoke(command, args);
    };
    const ended = () =>
        shell.log.filter((l) => l.words && l.words.join(' ') === 'online sync').length;
    const before = ended();
    // The page's timers wait on a clock the test moves on.
    await page.clock.install();
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
    // The page's calls a timer just made have reached the shell once a
    // later answer from the page has.
    const runFor = async (ms) => {
      await page.clock.runFor(ms);
      await page.evaluate(() => null);
    };
    await page.evaluate(() => {
      const O = window.ZeltoOnlineSync;
      const first = O.sync();
      O.sync();
      O.sync();
      return first;
    });
    assert.deepEqual([asked, ended() - before], [1, 1], 'one at a time');
    await runFor(SYNC_SOON_MS - 100);
    assert.equal(asked, 1, 'the next waits 4 s');
    await runFor(200);
    assert.equal(asked, 2, 'then it comes');
    for (const end = Date.now() + WAIT_MS; ended() - before < 2;) {
      assert.ok(Date.now() < end, 'the second sync did not end');
      await new Promise((r) => setTimeout(r, 100));
    }
    await runFor(3 * SYNC_SOON_MS);
    assert.equal(asked, 2, 'exactly one more');
    assert.deepEqual(problems, []);
  } finally {
    // The clock is the browser's: the pages of later tests run on time.
    await page.clock.resume();
    await page.close();
    online.stop();
    h.done();
  }
});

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
      const page = await context.newPage();
      const problems = [];
      page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
      await connect(page, shell);
      await page.addInitScript(() => {
        window.ZELTO_ONLINE = {email: 'ann@example.com'};
      });
      try {
        await page.goto(pageServer.url);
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
