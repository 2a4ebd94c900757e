// Settings › Crawl's memory line, in Debian's Chromium over the real engine
// host and a loopback site: on a computer where no crawl has run it gives
// Zelto's own figures and says so; once the window has crawled the site it
// gives what that crawl took, with a margin, as the engine measured it. It
// used to say "Zelto's measure until a crawl has run on this computer"
// after four crawls had run. The sheet opens on a section at its top, the
// keyboard on the section's name (it used to take the section's first
// field, the URL limit, scrolled down to it).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {WAIT_MS} = require('./support/browser');
const {loopbackWindow, html} = require('./support/loopback-window');
const {settled} = require('./support/settle');

function route(req, res) {
  const url = req.url.split('?')[0];
  const pages = {
    '/': html('Home', '<a href="/a/">A</a> <a href="/b/">B</a>'),
    '/a/': html('Page A', '<a href="/">Home</a>'),
    '/b/': html('Page B', '<a href="/">Home</a>'),
  };
  res.writeHead(pages[url] ? 200 : 404, {'Content-Type': 'text/html; charset=utf-8'});
  res.end(pages[url] || html('Not found', ''));
}

const site = loopbackWindow(test, 'settings-memory', route);

const plain = (t) => String(t || '').replace(/\s+/g, ' ').trim();
const mb = (n) => `${Math.round(n).toLocaleString('en-US')} MB`;

// Opens Settings › Crawl and gives its memory line once the slots answer
// the section asked for is drawn.
async function memoryLine(page) {
  await page.evaluate(() => {
    window.ZeltoSettings.setMode('simple');
    window.ZeltoSettings.open({section: 'Crawl', host: null});
  });
  const line = await page.waitForFunction(() => {
    const found = [...document.querySelectorAll('p.sline')].find(
        (p) => p.textContent.startsWith('Free memory now: '));
    return found && found.textContent;
  }, null, {timeout: WAIT_MS});
  return plain(await line.jsonValue());
}

test(
    'Settings › Crawl gives Zelto\'s figures before any crawl and what the crawl took after one',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await site.open();
      await page.waitForFunction(() => window.App && window.App.loaded);
      await page.evaluate(() => window.ZeltoQueue.refreshSlots());
      const before = await memoryLine(page);
      assert.match(
          before,
          /A crawl takes about 700 MB, 1,500 MB with rendering on: Zelto's measure until a crawl has run on this computer\.$/,
          before);

      await page.evaluate((url) => window.startCrawl({url, rps: 20}), site.url());
      await page.waitForFunction(
          () => window.App.lastJob && !window.App.lives.length, null, {timeout: WAIT_MS});
      // The crawl renders or not as the window's rendering default says:
      // the figure of its kind is measured, the other stays Zelto's.
      const slots = await page.evaluate(() => window.ZeltoQueue.refreshSlots());
      const {need} = slots;
      assert.ok(need.measured.off + need.measured.on > 0, JSON.stringify(need));
      for (const [kind, fixed] of [['off', 700], ['on', 1500]]) {
        if (need.measured[kind] > 0)
          assert.ok(
              need[kind] > need.measured[kind], `${kind}, with a margin: ${JSON.stringify(need)}`);
        else
          assert.equal(need[kind], fixed, `${kind}: ${JSON.stringify(need)}`);
      }

      const after = await memoryLine(page);
      assert.ok(
          after.endsWith(`A crawl takes about ${mb(need.off)} here, ${
              mb(need.on)} with rendering on: the most your latest crawls took, with a margin.`),
          after);
      const firstRow = await page.$$eval(
          'table.smem tbody tr:first-child > *', (cells) => cells.map((c) => c.textContent));
      assert.deepEqual(firstRow.slice(0, 3), ['1 Crawl', mb(need.off), mb(need.on)]);
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'Settings opens on a section with the keyboard on its name and the pane at its top',
    {skip: site.skip, timeout: 290000}, async () => {
      const {page, problems} = await site.open();
      await page.waitForFunction(() => window.App && window.App.loaded);
      // Low enough that the section's first field is below the pane's fold.
      await page.setViewportSize({width: 960, height: 560});
      try {
        for (const mode of ['simple', 'expert']) {
          await memoryLine(page);
          await page.evaluate((m) => window.ZeltoSettings.setMode(m), mode);
          await settled(page);
          await page.evaluate(() => window.ZeltoSettings.close());
          await page.evaluate(() => window.ZeltoSettings.open({section: 'Crawl'}));
          await settled(page);
          const at = await page.evaluate(
              () => ({
                focused: document.activeElement.dataset.ssec || document.activeElement.id,
                top: document.getElementById('s-panes').scrollTop,
              }));
          assert.deepEqual(at, {focused: 'Crawl', top: 0}, mode);
          await page.evaluate(() => window.ZeltoSettings.close());
        }
      } finally {
        await page.setViewportSize({width: 1440, height: 920});
      }
      assert.deepEqual(problems, []);
      await page.close();
    });
