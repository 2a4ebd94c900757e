// A crawl its URL limit ends, in Debian's Chromium over the real engine
// host and a loopback site whose pages load images: the limit counts the
// HTML pages and the images come on top, so the end toast names the limit
// as the HTML pages it was set to and the fetched figure as URLs, the way
// the wizard's URL Limit describes it. The toast used to read "URL limit
// reached at 7 URLs" for a limit set to 2.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {WAIT_MS} = require('./support/browser');
const {loopbackWindow, html, PNG} = require('./support/loopback-window');

const PAGES = ['/', '/a/', '/b/', '/c/'];

function route(req, res) {
  const url = req.url.split('?')[0];
  if (url.endsWith('.png')) {
    res.writeHead(200, {'Content-Type': 'image/png'});
    return res.end(PNG);
  }
  if (!PAGES.includes(url)) {
    res.writeHead(404, {'Content-Type': 'text/html; charset=utf-8'});
    return res.end(html('Not found', ''));
  }
  const name = url.replace(/\W/g, '') || 'home';
  const links = PAGES.map((p) => `<a href="${p}">${p}</a>`).join(' ');
  res.writeHead(200, {'Content-Type': 'text/html; charset=utf-8'});
  return res.end(html(
      `Page ${url}`,
      `${links} <img src="/${name}-1.png" alt="one"> <img src="/${name}-2.png" alt="two">`));
}

const site = loopbackWindow(test, 'limit-words', route);

// Each toast's text as it is shown, kept from the page's first drawing.
function recordToasts() {
  window.__toasts = [];
  new MutationObserver(() => {
    const t = document.querySelector('#toast.on .ktoast-t');
    if (t && window.__toasts[window.__toasts.length - 1] !== t.textContent)
      window.__toasts.push(t.textContent);
  }).observe(document.getElementById('toast'), {childList: true, subtree: true, attributes: true});
}

test(
    'the end of a crawl its URL limit stopped counts what the wizard says the limit counts',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await site.open();
      await page.evaluate(recordToasts);
      const help = await page.evaluate(() => window.ZeltoWizardRules.LABELS.max[1]);
      assert.match(help, /^Maximum HTML pages to crawl\. /, help);
      await page.evaluate((url) => window.startCrawl({url, rps: 20, max: 2}), site.url());
      await page.waitForFunction(
          () => window.App.lastJob && !window.App.lives.length, null, {timeout: WAIT_MS});
      await page.waitForFunction(
          () => window.__toasts.some((t) => /^URL limit/.test(t)), null, {timeout: WAIT_MS});
      const toast = await page.evaluate(() => window.__toasts.find((t) => /^URL limit/.test(t)));
      const said = /^URL limit of 2 HTML pages reached: (\d+) URLs fetched, after /.exec(toast);
      assert.ok(said, toast);
      // The two pages and the images they load: more URLs than the limit.
      assert.ok(Number(said[1]) > 2, toast);
      assert.deepEqual(problems, []);
      await page.close();
    });
