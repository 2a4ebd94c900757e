// Start Crawl from New Crawl on a computer with no crawl yet, over the real
// engine host: before its job runs, the window reads the site's connections
// (an engine answer, seconds on a busy computer). Held here until the test
// lets it go, that read shows what the user sees meanwhile: Home shows the
// crawl starting and the status bar says so, never "No Crawls Yet" and
// "Idle"; once the answer comes, the crawl's job runs and ends whole.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {CHROMIUM} = require('./support/browser');
const {demoSiteSuite, missing} = require('./support/engine-host');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

const suite = demoSiteSuite(test, skip);

// The engine host answers the page; once `gate.hold` is set, a read of the
// connections waits until `gate.release()`.
function heldHost(page) {
  const gate = {hold: false, waiting: 0};
  let open;
  let came;
  const opened = new Promise((resolve) => {
    open = resolve;
  });
  gate.release = open;
  // Resolves once the window waits on a held read.
  gate.arrived = new Promise((resolve) => {
    came = resolve;
  });
  return {
    gate,
    setup: async (pg) => {
      await pg.exposeFunction('__zeltoEngine', async (command, args) => {
        if (gate.hold && command === 'connections') {
          gate.waiting++;
          came();
          await opened;
        }
        return suite.host.answer(command, args);
      });
      await pg.exposeFunction('__zeltoEngineJob', (kind, args) => suite.host.job(kind, args));
    },
  };
}

test(
    'Home shows the crawl starting while the window reads the site before its job',
    {skip, timeout: 280000}, async () => {
      const held = heldHost();
      const fx = {answers: {}, jobs: {}, engine: true};
      const {page: p, problems} = await suite.browser.page(fx, held.setup);
      await p.waitForFunction(() => window.App && window.App.loaded);
      await p.waitForSelector('#studio .kstate h3');
      assert.equal(await p.textContent('#studio .kstate h3'), 'No Crawls Yet');
      assert.equal(await p.textContent('#st-mode'), 'Idle');

      await p.evaluate(() => window.ZeltoWizard.open());
      await p.click('#wz-main');
      await p.fill('#wz-host', `http://127.0.0.1:${suite.served.port}/`);
      await p.waitForFunction(() => {
        const st = document.getElementById('wz-stage');
        return st && /Pre-Crawl Analysis/.test(st.textContent) &&
            !document.getElementById('wz-main').disabled;
      });
      // On to Review, then Start Crawl with the connections held.
      for (let i = 0; i < 8; i++) {
        const step = await p.textContent('.wzsteps [aria-current=step]');
        if (/Review/.test(step)) break;
        await p.click('#wz-main');
      }
      assert.match(await p.textContent('.wzsteps [aria-current=step]'), /Review/);
      held.gate.hold = true;
      await p.click('#wz-main');
      await p.waitForFunction(() => document.getElementById('wz').hidden);

      // While the read waits: the crawl starting, on Home and in the status bar.
      await held.gate.arrived;
      assert.equal(await p.$('#studio .kstate'), null, 'no empty state while a crawl starts');
      assert.equal(await p.textContent('#st-mode'), 'Starting');
      assert.ok(await p.$('#studio [data-card="hm-starting"]'), 'Home shows the crawl starting');
      const card = (await p.textContent('#studio [data-card="hm-starting"]')).replace(/\s+/g, ' ');
      assert.match(card, new RegExp(`127\\.0\\.0\\.1:${suite.served.port}`));
      assert.match(card, /Starting/);
      assert.ok(held.gate.waiting > 0, 'the connections read is what the start waits on');
      assert.equal(
          await p.evaluate(
              () => window.__ZELTO__.calls.filter((c) => c.command === 'run_job').length),
          0, 'no job yet');

      // The answer comes: the job starts, the card goes, the crawl ends.
      held.gate.release();
      await p.waitForFunction(
          () => window.__ZELTO__.calls.some(
              (c) => c.command === 'run_job' && c.args.kind === 'crawl'));
      await p.waitForFunction(() => window.App.lastJob && window.App.lastJob.ok !== undefined);
      assert.equal(await p.evaluate(() => window.App.lastJob.ok), true);
      assert.equal(await p.evaluate(() => window.App.starting), null);
      assert.equal(await p.$('#studio [data-card="hm-starting"]'), null);
      assert.deepEqual(problems, []);
      await p.close();
    });
