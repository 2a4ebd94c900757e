// The questions before a crawl starts, in Debian's Chromium over the real
// engine host in a scratch home: a site whose Google account is not signed
// in is asked about once an hour, a crawl start and a resume ask about the
// site's connections first, and the queue's own start holds such a site and
// goes on with the next. In a file of its own, beside
// connections-engine-page, so that each stays well inside the per-file
// time limit on a loaded machine.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {browserForTests} = require('./support/browser');
const {runEngineNow} = require('./support/engine-run');
const {loadFixture} = require('./support/fixtures');
const {openRouted} = require('./support/engine-route');
const {seriousViolations} = require('./support/axe');
const {DEMO, STORE, skip, scratch} = require('./support/connections-home');

const browser = browserForTests(test, skip);

test('a site whose Google account is not signed in is asked about once an hour', {skip}, async () => {
  const home = scratch();
  const set = runEngineNow(
      home.env, ['connections', 'site-set', '--host', 'shop.example'],
      JSON.stringify({gsc: 'sc-domain:shop.example', account: 'ann@example.com'}));
  assert.equal(set.status, 0, set.err);
  const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
  try {
    const none = await page.evaluate(() => window.ZeltoConnections.problemsFor('other.example'));
    assert.deepEqual(none, []);
    const first =
        page.evaluate(() => window.ZeltoConnections.gate('https://www.Shop.example/a', 'crawl'));
    await page.waitForSelector('.kdlg [data-cn-go]');
    assert.equal(await page.textContent('.kdlg h2'), 'Connections of shop.example Not Ready');
    assert.match(
        await page.textContent('.kdlg'),
        /Google Search Console and Google Analytics 4: ann@example\.com is not signed in to Zelto\. This crawl would have no Google Search Console or Google Analytics 4 data\./);
    assert.deepEqual(await seriousViolations(page, '.kdlg'), []);
    await page.click('.kdlg [data-cn-go]');
    assert.equal(await first, true);
    assert.equal(
        await page.evaluate(() => window.ZeltoConnections.gate('shop.example', 'crawl')), true);
    assert.equal(await page.$('.kdlg'), null, 'asked again only after an hour');
    const audit = page.evaluate(() => window.ZeltoConnections.gate('shop.example', 'audit'));
    assert.equal(await audit, true, 'the hour holds for the host, whatever starts');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    home.done();
  }
});


// A choice kept for a site on a port, under its address as the engine
// keeps it, is the site's whichever spelling the window holds; another
// port is another site.
test('a site on a port finds the choice kept under its address', {skip}, async () => {
  const home = scratch();
  const set = runEngineNow(
      home.env, ['connections', 'site-set', '--host', '127.0.0.1:40523'],
      JSON.stringify({gsc: 'sc-domain:127.0.0.1', account: 'ann@example.com'}));
  assert.equal(set.status, 0, set.err);
  const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
  try {
    const cases = [
      ['127.0.0.1_40523', 1], ['127.0.0.1:40523', 1], ['http://127.0.0.1:40523/shop/', 1],
      ['127.0.0.1_8080', 0]
    ];
    for (const [host, n] of cases) {
      const found = await page.evaluate((h) => window.ZeltoConnections.problemsFor(h), host);
      assert.equal(found.length, n, `${host}: ${JSON.stringify(found)}`);
    }
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    home.done();
  }
});

test(
    'a crawl start asks about the site\'s connections first and starts only past them', {skip},
    async () => {
      const cases = [
        {what: 'Crawl Without It', click: '.kdlg [data-cn-go]', starts: true},
        {what: 'Cancel', click: '.kdlg [data-kclose]', starts: false},
      ];
      for (const c of cases) {
        const home = scratch();
        const set = runEngineNow(
            home.env, ['connections', 'site-set', '--host', 'shop.example'],
            JSON.stringify({gsc: 'sc-domain:shop.example', account: 'ann@example.com'}));
        assert.equal(set.status, 0, set.err);
        const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
        try {
          const started = page.evaluate(
              () => Promise.resolve(window.startCrawl({url: 'https://shop.example/'}))
                        .then((record) => !!record));
          await page.waitForSelector('.kdlg [data-cn-go]');
          assert.equal(await page.textContent('.kdlg h2'), 'Connections of shop.example Not Ready');
          assert.equal(
              await page.evaluate(() => window.App.lives.length), 0, 'nothing starts before');
          await page.click(c.click);
          assert.equal(await started, c.starts, c.what);
          assert.equal(
              await page.evaluate(() => window.App.lives.length), c.starts ? 1 : 0, c.what);
          assert.equal(await page.evaluate(() => !!window.App.gateHeld), !c.starts, c.what);
          assert.deepEqual(problems, [], c.what);
        } finally {
          await page.close();
          home.done();
        }
      }
    });

test('a resume asks about the site\'s connections first', {skip}, async () => {
  const cases = [
    {what: 'Cancel', click: '.kdlg [data-kclose]', resumes: 0},
    {what: 'Crawl Without It', click: '.kdlg [data-cn-go]', resumes: 1},
  ];
  for (const c of cases) {
    const home = scratch();
    // The demo's crawl is of a site on a port: its choice is kept under
    // its address, port and all.
    const set = runEngineNow(
        home.env, ['connections', 'site-set', '--host', '127.0.0.1:8000'],
        JSON.stringify({gsc: 'sc-domain:127.0.0.1', account: 'ann@example.com'}));
    assert.equal(set.status, 0, set.err);
    const fx = loadFixture(DEMO);
    const run = fx.answers.sites[0].crawls[0].run;
    const {page, problems} = await openRouted(browser, fx, home.env, STORE);
    try {
      const asked = page.evaluate((r) => window.resumeCrawl(r, {focus: true}), run);
      await page.waitForSelector('.kdlg [data-cn-go]');
      await page.click(c.click);
      await asked;
      const resumes = await page.evaluate(
          () => window.__ZELTO__.calls
                    .filter((x) => x.command === 'run_job' && x.args.kind === 'resume')
                    .length);
      assert.equal(resumes, c.resumes, c.what);
      assert.deepEqual(problems.filter((p) => !/unknown job/.test(p)), [], c.what);
    } finally {
      await page.close();
      home.done();
    }
  }
});

test(
    'the queue\'s own start holds a site whose connections need a look and goes on with the next',
    {skip}, async () => {
      const home = scratch();
      const set = runEngineNow(
          home.env, ['connections', 'site-set', '--host', 'shop.example'],
          JSON.stringify({gsc: 'sc-domain:shop.example', account: 'ann@example.com'}));
      assert.equal(set.status, 0, set.err);
      const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
      try {
        await page.evaluate(() => {
          const Q = window.ZeltoQueue;
          for (const url of ['https://shop.example/', 'https://other.example/'])
            Q.add(Q.fromForm({url, kind: 'all', rps: 2}));
          window.App.queueStarted = true;
          return Q.fill(false);
        });
        // Nobody was asked: the held site waits, the other one crawls.
        assert.equal(await page.$('.kdlg'), null, 'no dialog for a start nobody watches');
        const crawled = () => page.evaluate(
            () => window.__ZELTO__.calls
                      .filter((c) => c.command === 'run_job' && c.args.kind === 'crawl')
                      .map((c) => c.args.args.find((a) => /^https?:/.test(a))));
        await page.waitForFunction(
            () => window.__ZELTO__.calls.some((c) => c.command === 'run_job'));
        assert.deepEqual(await crawled(), ['https://other.example/']);
        const waiting = await page.evaluate(() => {
          const Q = window.ZeltoQueue;
          return Q.list().map((e) => [e.host, Q.waitSay(Q.rowWait(e))]);
        });
        assert.deepEqual(
            waiting, [[
              'shop.example',
              'Waiting for you: the connections of shop.example need a look. Start Now tries again.'
            ]]);
        // Start Now is the user asking: the gate asks, and going on starts it.
        await page.evaluate(() => window.localStorage.setItem('zelto-crawls-at-once', '4'));
        const now = page.evaluate(() => window.ZeltoQueue.startNow(window.ZeltoQueue.list()[0].id));
        await page.waitForSelector('.kdlg [data-cn-go]');
        await page.click('.kdlg [data-cn-go]');
        await now;
        await page.waitForFunction(
            () => window.__ZELTO__.calls.filter((c) => c.command === 'run_job').length === 2);
        assert.deepEqual(await crawled(), ['https://other.example/', 'https://shop.example/']);
        assert.equal(await page.evaluate(() => window.ZeltoQueue.list().length), 0);
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
        home.done();
      }
    });
