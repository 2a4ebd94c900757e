// The Overview's comparison with an earlier crawl in Debian's Chromium over
// the recorded demo answers: it compares with the crawl the run list names
// (the newest earlier crawl that ran to its end, a stopped crawl in between
// passed over), names it, and its New Checks and Resolved Checks figures
// open All Flags showing just those checks.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const DAY = 86400;

const browser = browserForTests(test);
const {skip} = browser;

// The demo crawl with two earlier ones: a complete crawl two days before
// and a crawl stopped after 8 pages the day before.
function fixture() {
  const fx = loadFixture(DEMO);
  const site = fx.answers.sites[0];
  const now = site.crawls[0];
  const data = fx.answers.crawl_data.$of[now.run];
  const flagged = [...new Set(data.findings.map((f) => f.check_id))];
  const clean = data.checks.map((c) => c.check_id).find((id) => !flagged.includes(id));
  const earlier = (days, extra) => Object.assign(
      {}, now, {
        run: `${now.run}-${days}`,
        started_at: now.started_at - days * DAY,
        finished_at: now.finished_at - days * DAY,
      },
      extra);
  const complete = earlier(2, {});
  const stopped = earlier(1, {urls: 8, html200: 8, stopped: true, stopped_why: 'Stopped by you'});
  site.crawls = [now, stopped, complete];
  // What the engine's run list names each crawl's base.
  Object.assign(now, {compared_with: complete.run});
  Object.assign(stopped, {compared_with: complete.run});
  Object.assign(complete, {compared_with: null});
  fx.answers.store.$of.issuediff = {
    known: true,
    new: [[flagged[0], 'A check flagged now', 3]],
    fixed: [[clean, 'A check flagged then', 2]],
    flags: 434,
    was_flags: 431,
    compared_with: complete.run
  };
  return {fx, now, complete, newId: flagged[0], fixedId: clean};
}

test(
    'New and Resolved Checks compare with the last complete crawl and filter All Flags', {skip},
    async () => {
      const {fx, now, complete, newId, fixedId} = fixture();
      const {page, problems} = await browser.page(fx);
      await page.waitForFunction(() => window.App && window.App.loaded);
      await page.evaluate(async (run) => {
        window.ZeltoShell.go('urls');
        await window.loadCrawl(run);
        window.ZeltoShell.go('overview');
      }, now.run);
      await page.waitForSelector('#studio [data-figure="new"]');
      const asked = await page.evaluate(
          () => window.__ZELTO__.calls.filter((c) => c.args && c.args.cmd === 'issuediff')
                    .map((c) => c.args.arg || c.args.key || JSON.stringify(c.args)));
      assert.ok(asked.length && asked.every((a) => a.includes(complete.run)), asked.join(' | '));
      const named = await page.textContent('#studio [data-figure="compared"]');
      assert.match(
          named, /^Compared with the crawl of .+, the newest earlier crawl that ran to its end\.$/);

      const shown = () =>
          page.evaluate(() => window.K.TABLES['issues:checks'].rows.map((r) => r.check_id));
      for (const [figure, want] of [['new', [newId]], ['resolved', [fixedId]]]) {
        await page.evaluate(() => window.ZeltoShell.go('overview'));
        await page.click(`#studio [data-figure="${figure}"]`);
        await page.waitForSelector('#grid [data-ktable="issues:checks"]');
        assert.deepEqual(await shown(), want, figure);
        assert.equal(await page.inputValue('#filter'), figure);
      }
      assert.deepEqual(problems, []);
      await page.close();
    });

// The HTML Pages tile against an earlier crawl counts the earlier crawl's
// HTML pages over the ground both crawls hold (`was_html_pages`), as the
// engine's comparison does: an import of a few of a site's pages is no
// fall from the earlier crawl's whole site.
test('The HTML Pages tile compares with the earlier pages both crawls hold', {skip}, async () => {
  const cases = [
    // [name, earlier pages the newer crawl holds (relative to now), the tile's text]
    ['the same pages held', 0, /^Status 200$/],
    ['two more pages held then', 2, /^Status 200 · −2 vs\. Previous Crawl$/],
  ];
  for (const [name, more, want] of cases) {
    const {fx, now, complete} = fixture();
    complete.html200 = now.html200 + 88;
    fx.answers.store.$of.issuediff.was_html_pages = now.html200 + more;
    const {page, problems} = await browser.page(fx);
    await page.waitForFunction(() => window.App && window.App.loaded);
    await page.evaluate(async (run) => {
      window.ZeltoShell.go('urls');
      await window.loadCrawl(run);
      window.ZeltoShell.go('overview');
    }, now.run);
    await page.waitForFunction(
        () => window.App.diff && document.querySelector('#studio [data-figure="html200"]'));
    const tile = await page.evaluate(() => {
      const el = document.querySelector('#studio [data-figure="html200"]');
      const sub = el && el.querySelector('.ksub');
      return sub ? sub.textContent.replace(/\s+/g, ' ').trim() : null;
    });
    assert.match(tile, want, `${name}: ${tile}`);
    assert.deepEqual(problems, [], name);
    await page.close();
  }
});
