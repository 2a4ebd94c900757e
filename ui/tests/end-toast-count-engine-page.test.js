// The toast at a crawl's end, in Debian's Chromium over the real engine host
// and a loopback site one of whose links the server answers by closing the
// connection: the toast counts the URLs the crawl fetched, the failed one
// among them, as the run list and the Overview that opens beside it count
// them. It used to say one figure over an Overview of another ("Crawl
// finished: 5 URLs" over 4, then 4 over 5).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {WAIT_MS} = require('./support/browser');
const {loopbackWindow, html} = require('./support/loopback-window');
const {shootSizes, AT_960} = require('./support/shots');

function route(req, res) {
  const url = req.url.split('?')[0];
  const send = (status, body) => {
    res.writeHead(status, {'Content-Type': 'text/html; charset=utf-8'});
    res.end(body);
  };
  if (url === '/')
    return send(
        200, html('Home', '<a href="/a/">A</a> <a href="/b/">B</a> <a href="/gone/">Gone</a>'));
  // No answer at all: the request fails.
  if (url === '/gone/') return req.socket.destroy();
  if (url === '/a/' || url === '/b/') return send(200, html(`Page ${url}`, '<a href="/">Home</a>'));
  return send(404, html('Not found', ''));
}

const site = loopbackWindow(test, 'end-toast', route);

// Each toast's text as it is shown, kept from the page's first drawing.
function recordToasts() {
  window.__toasts = [];
  new MutationObserver(() => {
    const t = document.querySelector('#toast.on .ktoast-t');
    if (t && window.__toasts[window.__toasts.length - 1] !== t.textContent)
      window.__toasts.push(t.textContent);
  }).observe(document.getElementById('toast'), {childList: true, subtree: true, attributes: true});
}

const countIn = (text) => Number((/(\d[\d,]*) URLs?\b/.exec(text) || [])[1].replace(/,/g, ''));

test(
    'the end toast counts the URLs the Overview counts, the failed one among them',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await site.open();
      await page.evaluate(recordToasts);
      await page.evaluate((url) => window.startCrawl({url, rps: 20}), site.url());
      await page.waitForFunction(
          () => window.App.lastJob && !window.App.lives.length, null, {timeout: WAIT_MS});
      await page.waitForSelector('#studio .ov .khead');
      const toast =
          await page.evaluate(() => window.__toasts.find((t) => /^Crawl finished/.test(t)));
      assert.ok(toast, 'the end toast was shown');
      const head = await page.textContent('#studio .ov .khead');
      const run = await page.evaluate(() => window.App.lastJob.run);
      const meta = await page.evaluate((r) => window.crawlMeta(r), run);
      // The site: the home page, A, B and the browser's favicon stored; the
      // closed connection failed.
      assert.equal(meta.urls, meta.counts.urls + 1, JSON.stringify(meta));
      assert.equal(countIn(toast), meta.urls, toast);
      assert.equal(countIn(toast), countIn(head), `${toast} | ${head}`);
      await shootSizes(page, 'end-toast', AT_960);
      assert.deepEqual(problems, []);
      await page.close();
    });
