// All URLs' Clarity cells of a crawl whose read of Microsoft Clarity failed
// beside a Clarity export kept for the site, in Debian's Chromium over the
// real engine host: Clarity is a closed loopback port (its pull fails with
// no day archived), so a page the file does not list says that Clarity
// failed on this crawl, never that Clarity recorded no visit.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {CHROMIUM} = require('./support/browser');
const {ownSiteSuite, answerWith, missing} = require('./support/engine-host');
const {startThreePages} = require('./support/three-pages-site');
const {openAllUrls, gridCells} = require('./support/urls-grid');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

const suite = ownSiteSuite(test, skip, 'zelto-failed-visits-', startThreePages);

// The site's Clarity project as the engine keeps its token, in the secrets
// file of the suite's own data folder.
function connectClarity(env, host) {
  const tokens = [{name: 'Site', key: 'tok-site', host}];
  const item = 'zelto-keys:' + Buffer.from(JSON.stringify(tokens)).toString('base64');
  fs.writeFileSync(
      path.join(env.ZELTO_DATA, 'secrets.json'), JSON.stringify({'zelto-clarity-token': item}),
      {mode: 0o600});
}

async function crawl(host, start) {
  const done = await host.words(['crawl', start, '--rps=50']);
  const made = /RESULT (.*)/.exec(done.out);
  assert.ok(made, done.err);
  return JSON.parse(made[1]).run;
}

test(
    'a page the kept file lacks says Clarity failed, not that it has no visit',
    {skip, timeout: 600000}, async () => {
      const {browser, host, folders, site} = suite;
      const port = site.address().port;
      const start = `http://127.0.0.1:${port}/`;
      Object.assign(folders.env, {
        ZELTO_SECRETS_FILE: '1',
        ZELTO_CLARITY_API: 'http://127.0.0.1:9',
        ZELTO_CLARITY_AI_API: 'http://127.0.0.1:9',
      });
      connectClarity(folders.env, `127.0.0.1:${port}`);
      const first = await crawl(host, start);
      const file = path.join(folders.dir, 'clarity-flat.csv');
      fs.writeFileSync(file, `Page URL,Sessions,Rage clicks,Scroll depth\n${start}a,200,1,80%\n`);
      const kept = await host.words(['dataimport', 'add', file], JSON.stringify({run: first}));
      assert.equal(kept.status, 0, kept.err);
      assert.equal(JSON.parse(kept.out).ok, true, kept.out);
      const run = await crawl(host, start);

      const {page, problems} =
          await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
      try {
        await openAllUrls(page, run);
        const cells = await gridCells(page, ['cl_sessions']);
        assert.equal(cells['/a'].cl_sessions, '200', JSON.stringify(cells));
        assert.equal(
            cells['/'].cl_sessions,
            'Microsoft Clarity failed on this crawl, so its visits of this URL are not known',
            JSON.stringify(cells));
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });
