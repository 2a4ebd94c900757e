// The screen a person watches while crawls run, in Debian's Chromium over the
// real engine host and two loopback sites on their own ports, each holding
// its second page until the test lets it go:
// - the crawl watched to its end opens its own results while the other crawl
//   runs on (before, the other crawl's live screen took its place), and a
//   crawl that ends behind another's live screen leaves that screen, offered
//   with Open;
// - a paused crawl is told no wait, and a resumed one counts its quiet time
//   from the resume (before, "No URL fetched for …" rose while it stayed
//   paused);
// - Home and the Schedule screen open while the open property crawls (before,
//   they drew the live screen and said nothing);
// - the Export panel closes when another screen is chosen (before, it stayed
//   over the next screens and kept the keyboard).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const {WAIT_MS} = require('./support/browser');
const {loopbackWindow, html} = require('./support/loopback-window');
const {settled} = require('./support/settle');

// A gate a site's second page waits at; `open()` lets every waiting answer
// go, `close()` holds the next crawl's.
function gate() {
  let release = () => {};
  let held = Promise.resolve();
  const g = {
    close() {
      held = new Promise((resolve) => {
        release = resolve;
      });
    },
    open() { release(); },
    wait() { return held; },
  };
  g.close();
  return g;
}

function route(hold) {
  return async (req, res) => {
    const [url] = req.url.split('?');
    if (url === '/p/1/') await hold.wait();
    const known = url === '/' || url === '/p/1/';
    res.writeHead(known ? 200 : 404, {'Content-Type': 'text/html; charset=utf-8'});
    res.end(
        known ? html(url === '/' ? 'Home' : 'Page one', '<a href="/p/1/">One</a>') :
                html('Not found', ''));
  };
}

const holdA = gate();
const holdB = gate();
const site = loopbackWindow(test, 'watched-crawl', route(holdA));
let other;
let otherUrl;

test.before(async () => {
  if (site.skip) return;
  other = http.createServer(route(holdB));
  await new Promise((resolve) => other.listen(0, '127.0.0.1', resolve));
  otherUrl = `http://127.0.0.1:${other.address().port}/`;
});

test.after(async () => {
  holdA.open();
  holdB.open();
  if (other) {
    other.closeAllConnections();
    await new Promise((resolve) => other.close(resolve));
  }
});

const address = (url) => url.replace(/^http:\/\//, '').replace(/\/$/, '');

// Queues the addresses and starts the queue; resolves once each crawl runs,
// with their runs in the order given.
async function startBoth(page, urls) {
  await page.evaluate((list) => {
    for (const u of list)
      window.ZeltoQueue.add(
          window.ZeltoQueue.fromForm({url: u, kind: 'all', rps: 50, render: 'off'}));
    window.ZeltoQueue.startQueue();
  }, urls);
  await page.waitForFunction(
      (list) => list.every((u) => window.App.lives.some((r) => r.url === u && r.run)), urls,
      {timeout: WAIT_MS});
  return page.evaluate(
      (list) => list.map((u) => window.App.lives.find((r) => r.url === u).run), urls);
}

// Shows the live screen of the crawl of `url`, as its row in the sidebar does.
function watch(page, url) {
  return page.evaluate((u) => {
    window.focusLive(window.App.lives.find((r) => r.url === u), true);
  }, url);
}

// Records every toast drawn from now on, with its action's label.
function hearToasts(page) {
  return page.evaluate(() => {
    window.__toasts = [];
    const el = document.getElementById('toast');
    new MutationObserver(() => {
      if (el.hidden) return;
      const text = (el.querySelector('.ktoast-t') || {}).textContent || '';
      const action = (el.querySelector('.ktoast-a') || {}).textContent || '';
      const last = window.__toasts[window.__toasts.length - 1];
      if (!last || last.text !== text || last.action !== action)
        window.__toasts.push({text, action});
    }).observe(el, {childList: true, subtree: true, attributes: true});
  });
}

test(
    'the crawl watched to its end opens its results; one ending behind another is offered with Open',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await site.open();
      await hearToasts(page);
      const [runA] = await startBoth(page, [site.url(), otherUrl]);
      await watch(page, site.url());
      await page.waitForFunction(
          (u) => window.App.live && window.App.live.url === u && window.App.section === 'overview',
          site.url());
      holdA.open();
      await page.waitForFunction(
          (r) => window.App.run === r && window.App.data && window.App.section === 'overview' &&
              !window.App.lives.some((x) => x.run === r),
          runA, {timeout: WAIT_MS});
      await settled(page);
      // Its own Overview, the other crawl running on behind it.
      assert.equal(await page.evaluate(() => window.App.live), null);
      assert.deepEqual(await page.evaluate(() => window.App.lives.map((r) => r.url)), [otherUrl]);
      assert.ok(await page.$('#studio .ov'), 'the ended crawl\'s Overview is drawn');
      assert.equal((await page.textContent('#sw-host')).trim(), address(site.url()));

      // The other's live screen watched while a new crawl of the first ends.
      holdA.close();
      await watch(page, otherUrl);
      const next = await page.evaluate((u) => {
        window.ZeltoQueue.add(
            window.ZeltoQueue.fromForm({url: u, kind: 'all', rps: 50, render: 'off'}));
        window.ZeltoQueue.startQueue();
      }, site.url());
      assert.equal(next, undefined);
      await page.waitForFunction(
          (u) => window.App.lives.some((r) => r.url === u && r.run), site.url(),
          {timeout: WAIT_MS});
      const runA2 =
          await page.evaluate((u) => window.App.lives.find((r) => r.url === u).run, site.url());
      await watch(page, otherUrl);
      await page.evaluate(() => {
        window.__toasts = [];
      });
      holdA.open();
      await page.waitForFunction(
          () => window.__toasts.some((t) => t.action === 'Open'), null, {timeout: WAIT_MS});
      const told = await page.evaluate(() => window.__toasts.find((t) => t.action === 'Open'));
      assert.ok(told.text.startsWith(`${address(site.url())}: `), told.text);
      assert.equal(await page.evaluate(() => window.App.live && window.App.live.url), otherUrl);
      assert.equal((await page.textContent('#sw-host')).trim(), address(otherUrl));
      // Open gives the ended crawl's results.
      await page.click('#toast .ktoast-a');
      await page.waitForFunction(
          (r) => window.App.run === r && window.App.data && window.App.section === 'overview' &&
              !window.App.live,
          runA2, {timeout: WAIT_MS});
      assert.equal((await page.textContent('#sw-host')).trim(), address(site.url()));
      holdB.open();
      await page.waitForFunction(() => !window.App.lives.length, null, {timeout: WAIT_MS});
      await settled(page);
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'a paused crawl is told no wait, and Home and the Schedule screen open while it crawls',
    {skip: site.skip, timeout: 290000}, async () => {
      holdB.close();
      const {page, problems} = await site.open();
      const [runB] = await startBoth(page, [otherUrl]);
      await watch(page, otherUrl);
      await page.waitForFunction(
          () => window.App.live && window.App.live.fetched >= 1, null, {timeout: WAIT_MS});
      await page.evaluate(() => window.pauseLive(window.App.live));
      await page.waitForFunction(() => window.App.live.paused);
      // A minute on, paused: nothing to tell; once resumed, the quiet time
      // counts from the resume.
      const paused =
          await page.evaluate(() => window.waitNotice(window.App.live, Date.now() + 60000));
      assert.equal(paused, null);
      await page.evaluate(() => window.pauseLive(window.App.live));
      await page.waitForFunction(() => !window.App.live.paused);
      const resumed = await page.evaluate(
          () => window.waitNotice(window.App.live, window.App.live.resumedAt + 5000));
      assert.equal(resumed, null);

      // The sidebar's Home, while the open property crawls.
      await page.click('#nav button[data-section="home"]');
      await page.waitForFunction(() => window.App.section === 'home' && !window.App.live);
      await settled(page);
      assert.ok(await page.$('#studio .kstrip'), 'Home is drawn');
      assert.equal(await page.$('#studio .lvside'), null, 'no live screen');
      assert.deepEqual(
          await page.evaluate(() => window.App.lives.map((r) => r.run)), [runB],
          'the crawl runs on');
      // The Schedule screen too.
      await page.click('#nav button[data-section="calendar"]');
      await page.waitForSelector('#studio [data-screen="calendar"]');
      // The crawl's live screen is a press of its row away.
      await watch(page, otherUrl);
      await page.waitForFunction(
          (u) => window.App.live && window.App.live.url === u && window.App.section === 'overview',
          otherUrl);
      holdB.open();
      await page.waitForFunction(
          (r) => !window.App.lives.length && window.App.run === r && window.App.data, runB,
          {timeout: WAIT_MS});
      await settled(page);
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'the Export panel closes when another screen is chosen', {skip: site.skip, timeout: 290000},
    async () => {
      const {page, problems} = await site.open();
      await page.waitForFunction(() => window.App.sites.length);
      await page.evaluate(async () => {
        await window.loadCrawl(window.App.sites[0].crawls[0].run);
        window.ZeltoShell.go('overview');
      });
      await page.waitForFunction(() => window.App.data);
      await page.evaluate(() => window.exportPanel());
      await page.waitForSelector('#panel:not([hidden]) .xsheet select');
      await page.focus('#panel .xsheet select');
      await page.click('#nav button[data-section="dashboard"]');
      await page.waitForFunction(() => window.App.section === 'dashboard');
      await settled(page);
      assert.equal(await page.$('#panel:not([hidden]) .xsheet'), null);
      assert.equal(
          await page.evaluate(() => !!document.activeElement.closest('#panel')), false,
          'the keyboard is on the screen shown');
      assert.deepEqual(problems, []);
      await page.close();
    });
