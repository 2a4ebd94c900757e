// Save and quit while a crawl runs, in Debian's Chromium over the real
// engine host and a loopback site, the window read before it hears that the
// saved crawl ended: behind the saving box, the live screen and the status
// bar say the crawl is being saved for Resume as Zelto quits. They used to
// say what a Stop of the crawl's own does ("running the checks on what is
// stored. Stop again to skip them."), which a quit does not do.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {WAIT_MS} = require('./support/browser');
const {loopbackWindow, html} = require('./support/loopback-window');
const {shootSizes, AT_960} = require('./support/shots');

const PAGES = 60;
const CRAWL_RPS = 3;

function route(req, res) {
  const url = req.url.split('?')[0];
  const send = (status, body) => {
    res.writeHead(status, {'Content-Type': 'text/html; charset=utf-8'});
    res.end(body);
  };
  if (url === '/') {
    const links = Array.from({length: PAGES}, (_, i) => `<a href="/p/${i + 1}/">${i + 1}</a>`);
    return send(200, html('Home', links.join(' ')));
  }
  if (/^\/p\/\d+\/$/.test(url)) return send(200, html(`Page ${url}`, '<a href="/">Home</a>'));
  return send(404, html('Not found', ''));
}

const site = loopbackWindow(test, 'quit-saving', route);

// The live screen's notice, the status bar's line and the open dialog's
// title, as a reader sees them.
const said = (page) => page.evaluate(() => {
  const notice = document.querySelector('#studio .livescreen [data-live="notice"]');
  const dialog = document.querySelector('dialog.kmodal[open]');
  return {
    notice: notice && !notice.hidden ? notice.innerText : '',
    status: document.getElementById('st-text').innerText,
    dialog: dialog ? dialog.querySelector('h2').textContent : ''
  };
});

test(
    'behind the saving box the crawl is said to be saved for the quit, not checked',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, shell, problems} = await site.open();
      await page.evaluate(([url, rps]) => window.startCrawl({url, rps}), [site.url(), CRAWL_RPS]);
      await page.waitForFunction(() => window.App.live && window.App.live.fetched >= 3);
      // The window is read before it hears that the saved crawl ended.
      const release = shell.holdEnds();
      shell.emit('zelto-quit-ask', {jobs: 1, background: []});
      await page.click('dialog.kmodal[open] .kmodal-f button:has-text("Save and quit")');
      await page.waitForFunction(
          () => window.App.live && 'stoppedAt' in window.App.live, null, {timeout: WAIT_MS});
      await page.waitForFunction(() => {
        const n = document.querySelector('#studio .livescreen [data-live="notice"]');
        return n && !n.hidden && n.innerText;
      });
      const saving = await said(page);
      await shootSizes(page, 'quit-saving', AT_960);
      release();
      assert.equal(saving.dialog, 'Saving Before Zelto Quits');
      for (const line of [saving.notice, saving.status]) {
        assert.match(
            line, /Saving before Zelto quits: [\d,]+ URLs fetched, kept for Resume\./, line);
        assert.doesNotMatch(line, /Stop again|running the checks/, line);
      }
      await shell.quit;
      assert.deepEqual(problems, []);
      await page.close();
    });
