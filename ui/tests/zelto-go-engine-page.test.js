// Settings › Zelto Go in Debian's Chromium over the real engine host: the
// demo site crawled, its Core Web Vitals kept on this computer, and the
// phone summary going onto the loopback share service stand-in. Check Now
// lists what changed since the first look; the phone switch turns Zelto Go
// on (the code and Send Now) and off. With ZELTO_UI_SHOTS set to a folder
// the section is photographed there wide and 660 pixels wide.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {shoot} = require('./support/shots');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {demoHost, answerWith, missing} = require('./support/engine-host');
const {startShare} = require('./support/share-standin');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

let browser;
let host;
let share;

// One Core Web Vitals snapshot of the site on phones, as `cwv check` keeps it.
function keepVitals(lcp) {
  const site = JSON.parse(host.sitesText)[0].host;
  const file = path.join(host.env.ZELTO_DATA, 'cwv', `${site}.json`);
  const kept = fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, 'utf8')) : {snapshots: []};
  kept.snapshots.push({
    at: Date.now() / 1000 - 3600 + kept.snapshots.length,
    rows: [{
      kind: 'origin',
      form: 'PHONE',
      key: 'origin',
      state: 'ok',
      metrics: {
        largest_contentful_paint: lcp,
        interaction_to_next_paint: 120,
        cumulative_layout_shift: 0.02
      }
    }]
  });
  fs.mkdirSync(path.dirname(file), {recursive: true});
  fs.writeFileSync(file, JSON.stringify(kept));
}

test.before(async () => {
  if (skip) return;
  host = await demoHost([['--max=8']]);
  share = await startShare(path.join(host.dir, 'share'));
  share.engineFor(host.env);
  host.sitesText = (await host.words(['sites'])).out;
  keepVitals(2000);
  const first = await host.words(['alerts', 'check']);
  assert.equal(first.status, 0, first.err);
  assert.deepEqual(JSON.parse(first.out).alerts, [], 'the first look raises nothing');
  keepVitals(4600);
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (share) share.close();
  if (host) host.close();
});

function toast(page, re) {
  return page.waitForFunction(
      (source) => new RegExp(source).test(document.getElementById('toast').textContent), re.source);
}

test('Check Now lists the change and the phone summary goes on and off', {skip}, async () => {
  const opened = await browser.page({answers: {}, jobs: {}, engine: true}, async (p) => {
    await answerWith(p, host);
  });
  const {page, problems} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoSettings);
  await page.evaluate(() => {
    window.engine.confirm = async () => true;
    window.engine.confirmDestructive = async () => true;
  });
  await page.evaluate(() => window.ZeltoSettings.open({section: 'Zelto Go'}));
  await page.waitForSelector('#s-alertcheck');
  assert.match(
      await page.textContent('body'),
      /No alerts yet\. The first look records how each property is; an alert comes when something changes\./);

  await page.click('#s-alertcheck');
  await toast(page, /1 new alert/);
  await page.waitForSelector('ul.salerts li');
  const item = await page.textContent('ul.salerts li');
  assert.match(
      item, new RegExp(`^Poor 127\\.0\\.0\\.1:${host.port} `), 'the site as the window names it');
  assert.match(
      item,
      /Core Web Vitals on phones went from Good to Poor \(LCP 4\.6 s, INP 120 ms, CLS 0\.02\)\./);
  assert.match(await page.textContent('body'), / Last checked /);
  await shoot(page, 'zelto-go-alerts', '#s-panes');

  await page.click('#s-phone');
  await toast(page, /Zelto Go on: scan the code with your phone/);
  await page.waitForSelector('#s-phonesend');
  assert.match(await page.textContent('body'), /Last sent .+, 1 KB locked\./);
  const code = await page.$('[aria-label="QR code of the Zelto Go link"]');
  assert.ok(code, 'the QR code of the link is drawn');
  assert.ok(
      share.requests().some((r) => r.method === 'PUT' && r.bearer && /\/blob\//.test(r.path)),
      'the sealed summary went to the share service with its token');
  await page.$eval('[aria-label="QR code of the Zelto Go link"]', (q) => q.scrollIntoView());
  await shoot(page, 'zelto-go-phone');

  await page.click('#s-phonesend');
  await toast(page, /Sent to your phone/);

  await page.click('#s-phone');
  await toast(page, /Zelto Go off/);
  assert.match(
      await page.textContent('body'),
      /Off\. Turn it on, then scan the code with the phone's camera\./);
  assert.deepEqual(problems, []);
  await page.close();
});
