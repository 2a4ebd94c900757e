// Settings › Zelto Online's syncing in Debian's Chromium over the real
// engine host and the loopback stand-in of the account service
// (support/online-kit.js): the first sync's choice, the crawl list and its
// transfers (the sync job streaming its progress), the automatic download's
// free-space rule, and a sync asked while one runs. The connections, the
// storage row, API keys, the share gate and the section an online account
// serves are online-account-engine-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {
  skip,
  GIB,
  SYNC_SOON_MS,
  WAIT_MS,
  register,
  startOnline,
  home,
  storedCrawl,
  signIn,
  openPage,
  openSection,
  paneText,
  waitText
} = require('./support/online-kit');
const {seriousViolations} = require('./support/axe');

register(test);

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
        /Turning it on also sends the crawls only on this (Mac|computer)\. 2 crawls, 300 KB/);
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
