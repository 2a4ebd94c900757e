// New Crawl's check tally in Debian's Chromium over the real engine host
// with a Microsoft Clarity project saved for the site (the connections read
// by the host from its private secrets file): the Visitor Behavior checks,
// which every crawl of the site then runs, are counted to run, and no row
// names Clarity as missing, nor as "connected after this crawl" of a crawl
// still to come. With the project saved for another site they wait for it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {openRouted} = require('./support/engine-route');
const {settled} = require('./support/settle');
const {shoot} = require('./support/shots');
const {skip, scratch} = require('./support/connections-home');
const {KEY, fixture} = require('./support/wizard-checks');

const browser = browserForTests(test, skip);

// The Clarity secret item as the engine keeps it: its named list, encoded.
function plantProject(home, host) {
  const item = 'zelto-keys:' +
      Buffer.from(JSON.stringify([{name: 'Shop', key: 'tok-shop', host}])).toString('base64');
  fs.writeFileSync(
      path.join(home.env.ZELTO_DATA, 'secrets.json'), JSON.stringify({'zelto-clarity-token': item}),
      {mode: 0o600});
}

// What the checks step says of the Visitor Behavior checks and of Clarity.
async function tally(host) {
  const home = scratch();
  try {
    // Clarity itself is a closed loopback port: nothing leaves the machine.
    Object.assign(
        home.env,
        {ZELTO_CLARITY_API: 'http://127.0.0.1:9', ZELTO_CLARITY_AI_API: 'http://127.0.0.1:9'});
    plantProject(home, host);
    const {page, problems} = await openRouted(browser, fixture(), home.env, []);
    try {
      await page.evaluate(() => window.ZeltoWizard.open());
      await page.click('#wz-main');
      await page.fill('#wz-host', KEY);
      await page.waitForSelector('.wzfacts[aria-label="Pre-Crawl Analysis"]');
      for (let i = 0; i < 3; i++) await page.click('#wz-main');
      await page.waitForSelector('#wz-tally');
      await page.waitForFunction(() => {
        const S = window.ZeltoWizard.state();
        return S && S.conn && Array.isArray(S.conn.clarity);
      });
      await settled(page);
      const said = await page.evaluate(
          () => ({
            clarity: window.ZeltoNeeds.countOf('clarity'),
            tile: document.querySelector('#wz-tiles .wztile[data-category="Visitor Behavior"] p b')
                      .textContent,
            tileLine: document.querySelector('#wz-tiles .wztile[data-category="Visitor Behavior"]')
                          .textContent,
            waiting:
                [...document.querySelectorAll('#wz-notrun .wzwait')].map((r) => r.dataset.need),
            rows: (document.getElementById('wz-notrun') || {}).textContent || '',
          }));
      await shoot(page, `wizard-clarity-${host.replace(/\W+/g, '-')}`, '#wz');
      assert.deepEqual(problems, []);
      return said;
    } finally {
      await page.close();
    }
  } finally {
    home.done();
  }
}

test('a Clarity project saved for the site counts its checks to run', {skip}, async () => {
  const said = await tally(KEY);
  assert.equal(said.clarity, 11, 'the engine has 11 Visitor Behavior checks that read Clarity');
  assert.equal(said.tile, '11', said.tileLine);
  assert.match(said.tileLine, /All 11 checks run/);
  assert.ok(!said.waiting.includes('clarity'), said.waiting.join(', '));
  assert.doesNotMatch(said.rows, /Clarity/);
});

test('a Clarity project of another site leaves the checks waiting for it', {skip}, async () => {
  const said = await tally('blog.example');
  assert.equal(said.tile, '0', said.tileLine);
  assert.ok(said.waiting.includes('clarity'), said.waiting.join(', '));
  assert.match(said.rows, /Requires Microsoft Clarity/);
  assert.doesNotMatch(said.rows, /connected after this crawl/);
});
