// English chosen again in Settings, in Debian's Chromium over the real engine
// host and a crawl of a loopback site: the page is loaded again in English
// and comes back with the crawl and the screen that were open, Settings
// over them. It used to come back on Home with no property open.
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
  if (url === '/') return send(200, html('Home', '<a href="/a/">A</a> <a href="/b/">B</a>'));
  if (url === '/a/' || url === '/b/') return send(200, html(`Page ${url}`, '<a href="/">Home</a>'));
  return send(404, html('Not found', ''));
}

const site = loopbackWindow(test, 'english-again', route);

async function chooseLanguage(page, code) {
  if (!(await page.isVisible('#s-lang'))) {
    await page.click('#b-settings');
    await page.waitForSelector('#s-lang');
  }
  await page.selectOption('#s-lang', code);
}

// What the window shows: the open crawl, the section, the screen's filter,
// whether the sidebar holds a property and Settings' section when open.
const shown = (page) =>
    page.evaluate(() => ({
                    run: window.App.run || null,
                    data: !!window.App.data,
                    section: window.App.section,
                    filter: window.App.filter,
                    lang: document.documentElement.getAttribute('lang'),
                    settings: document.getElementById('sm').classList.contains('on') ?
                        document.querySelector('#sm [data-ssec][aria-current]').dataset.ssec :
                        null
                  }));

test(
    'English chosen again comes back with the crawl and the screen that were open',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await site.open();
      await page.evaluate((url) => window.startCrawl({url, rps: 20, render: 'off'}), site.url());
      await page.waitForFunction(
          () => window.App.lastJob && !window.App.lives.length && window.App.data, null,
          {timeout: WAIT_MS});
      const run = await page.evaluate(() => window.App.lastJob.run);
      await chooseLanguage(page, 'de');
      await page.waitForFunction(() => document.body.hasAttribute('data-translated'));
      await page.evaluate(() => window.ZeltoSettings.close());
      await page.evaluate(() => window.ZeltoShell.go('urls', {filter: 'html200'}));
      const before = await shown(page);

      await Promise.all([page.waitForNavigation(), chooseLanguage(page, 'en')]);
      await page.waitForFunction(() => window.App && window.App.loaded);
      // Settings is open again, the page knows what it was loaded after,
      // the place kept for it is taken, and a crawl it opens is read.
      await page.waitForFunction(
          () => window.App.restored !== undefined &&
              document.getElementById('sm').classList.contains('on') &&
              window.sessionStorage.getItem('zelto-reload-place') === null &&
              (!window.App.run || (window.App.data && window.App.section !== 'home')),
          null, {timeout: WAIT_MS});
      const after = await shown(page);
      assert.deepEqual(
          after, Object.assign({}, before, {lang: 'en', settings: 'General'}),
          JSON.stringify({before, after}));
      assert.equal(before.section, 'urls');
      assert.equal(before.filter, 'html200');
      assert.ok(
          !(await page.evaluate(() => document.body.hasAttribute('data-translated'))),
          'the page is in English');
      await shootSizes(page, 'english-again', AT_960);
      await page.evaluate(() => window.ZeltoSettings.close());
      await shootSizes(page, 'english-again-closed', AT_960);
      assert.deepEqual(problems, []);
      await page.close();
    });
