// New Crawl of the demo over the real engine host, to its Review and its
// start: a sample's Before You Start sizes the sample, with the disk of the
// HTML pages the site's XML Sitemaps list as its most, and the Lighthouse page limit set in Checks
// and Data Sources is in the Review and in the crawl job's words, which the engine takes. And the
// size estimate drawn as it lands while a field merely has the focus (the sample's count, reached
// by Tab): it used to wait until the field was left, so the sample's Review said "No XML Sitemap to
// count from" on a site whose XML Sitemaps list its pages.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {CHROMIUM} = require('./support/browser');
const {demoSiteSuite, missing} = require('./support/engine-host');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
// The pages Lighthouse is limited to.
const LIGHTHOUSE_PAGES = 3;

const suite = demoSiteSuite(test, skip);

const plain = (t) => String(t || '').replace(/\s+/g, ' ').trim();
const step = (p) => p.textContent('.wzsteps [aria-current=step]');

// Presses Continue until the step named `name` shows.
async function goTo(p, name) {
  for (let i = 0; i < 10 && !new RegExp(name).test(await step(p)); i++) await p.click('#wz-main');
  assert.match(await step(p), new RegExp(name));
}

test(
    'a sample\'s review counts from the XML Sitemaps as the estimate lands, and Lighthouse keeps to its page limit',
    {skip, timeout: 280000}, async () => {
      const fx = {answers: {}, jobs: {}, engine: true};
      // The size estimate can be held back until the test lets it land.
      const held = {on: false};
      held.opened = new Promise((resolve) => {
        held.open = resolve;
      });
      held.came = new Promise((resolve) => {
        held.arrived = resolve;
      });
      const {page: p, problems} = await suite.browser.page(fx, async (pg) => {
        await pg.exposeFunction('__zeltoEngine', async (command, args) => {
          if (held.on && command === 'store' && args.cmd === 'estimate') {
            held.arrived();
            await held.opened;
          }
          return suite.host.answer(command, args);
        });
        await pg.exposeFunction('__zeltoEngineJob', (kind, args) => suite.host.job(kind, args));
      });
      await p.waitForFunction(() => window.App && window.App.loaded);
      await p.evaluate(() => window.ZeltoWizard.open());
      await p.click('#wz-main');
      await p.fill('#wz-host', `http://127.0.0.1:${suite.served.port}/`);
      await p.waitForFunction(() => {
        const st = document.getElementById('wz-stage');
        return st && /Pre-Crawl Analysis/.test(st.textContent) &&
            !document.getElementById('wz-main').disabled;
      });
      const listed = await p.evaluate(() => Number(window.ZeltoWizard.state().info.sitemap_urls));
      assert.ok(listed > 0, 'the demo lists its pages in XML Sitemaps');

      // A sample per page group.
      await p.click('#wz-main');
      await p.waitForSelector('[aria-label="Scope"] button');
      await p.click('[aria-label="Scope"] button:has-text("Sample per Page Group")');
      await p.waitForSelector('#wz-sample');

      // Lighthouse on, at most a few pages.
      await goTo(p, 'Checks');
      if (!(await p.isChecked('#wz-lighthouse'))) await p.click('#wz-lighthouse');
      await p.waitForSelector('#wz-lhpages');
      await p.fill('#wz-lhpages', String(LIGHTHOUSE_PAGES));

      await goTo(p, 'Review');
      await p.waitForFunction(() => {
        const box = document.getElementById('wz-size');
        return box && !/Checking the size of the site/.test(box.textContent);
      });
      const size = plain(await p.textContent('#wz-size'));
      // One estimate, the sample's: its URLs per page group, and the disk
      // of the whole site the XML Sitemaps list as its most.
      assert.doesNotMatch(size, /No XML Sitemap|HTML Pages \(XML Sitemaps\)|URLs in All/, size);
      assert.match(size, /\d+ ?HTML Pages per Page Group/, size);
      assert.match(size, /[\d.]+ [kMG]?B ?Disk Needed at Most/, size);
      const review = plain(await p.textContent('#wz-stage'));
      assert.match(review, new RegExp(`Lighthouse Page Limit ?${LIGHTHOUSE_PAGES} pages`), review);

      await p.click('#wz-main');
      await p.waitForFunction(() => window.App.lastJob && window.App.lastJob.ok !== undefined);
      const args = await p.evaluate(
          () =>
              window.__ZELTO__.calls.find((c) => c.command === 'run_job' && c.args.kind === 'crawl')
                  .args.args);
      assert.ok(args.includes('--lighthouse'), args.join(' '));
      assert.ok(args.includes(`--lighthouse-pages=${LIGHTHOUSE_PAGES}`), args.join(' '));
      assert.equal(await p.evaluate(() => window.App.lastJob.ok), true, 'the engine takes it');

      // New Crawl again, the size estimate held back until the Scope step
      // shows with its sample field focused (Tab reached it, nothing typed):
      // the estimate that lands then is drawn at once, not once the field
      // is left.
      held.on = true;
      await p.evaluate(() => window.ZeltoWizard.open());
      await p.click('#wz-main');
      await p.fill('#wz-host', `http://127.0.0.1:${suite.served.port}/`);
      await held.came;
      await p.waitForFunction(() => !document.getElementById('wz-main').disabled);
      await p.click('#wz-main');
      await p.waitForSelector('[aria-label="Scope"] button');
      await p.click('[aria-label="Scope"] button:has-text("Sample per Page Group")');
      await p.waitForSelector('#wz-sample');
      await p.focus('#wz-sample');
      const level = () => p.evaluate(() => document.getElementById('wz-stage').textContent);
      assert.match(plain(await level()), /Requests: the URLs of 127\.0\.0\.1:\d+, nothing else\./);
      held.open();
      await p.waitForFunction(() => !!window.ZeltoWizard.state().est);
      assert.equal(await p.evaluate(() => document.activeElement.id), 'wz-sample');
      const urls = await p.evaluate(() => window.ZeltoWizard.state().est.urls);
      assert.match(
          plain(await level()),
          new RegExp(`Requests: about ${
              Number(urls).toLocaleString(
                  'en-US')} URLs of 127\\.0\\.0\\.1:\\d+, nothing else\\.`));
      assert.deepEqual(problems, []);
      await p.close();
    });
