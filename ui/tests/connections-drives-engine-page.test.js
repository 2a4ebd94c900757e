// The drive-app cards of the Connections panel in Debian's Chromium over
// the real engine host, with the sync folders the apps keep made in the
// test's own home: the accounts not turned on fold under their count, and
// the Google Drive card shows the app's own folders beside the sign-ins.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {openRouted} = require('./support/engine-route');
const {seriousViolations} = require('./support/axe');
const {shoot} = require('./support/shots');
const {settled} = require('./support/settle');
const {DEMO, STORE, skip, scratch} = require('./support/connections-home');

const browser = browserForTests(test, skip);

// The folders two Dropbox accounts and two Google Drive apps keep.
function syncFolders(home) {
  const cloud = path.join(home.dir, 'Library', 'CloudStorage');
  for (const d of ['Dropbox-Home', 'Dropbox-Work'])
    fs.mkdirSync(path.join(cloud, d), {recursive: true});
  for (const who of ['ann@example.com', 'bob@example.com'])
    fs.mkdirSync(path.join(cloud, `GoogleDrive-${who}`, 'My Drive'), {recursive: true});
}

const summaries = (page, k) => page.$$eval(
    `#csheet [data-svc="${k}"] details.cn-fam > summary`, (s) => s.map((x) => x.textContent));

async function openCard(page, k) {
  await page.evaluate((focus) => window.ZeltoConnections.open({focus, go: () => {}}), k);
  await page.waitForSelector(`#csheet [data-svc="${k}"] [data-cn-place]`, {state: 'attached'});
  // The card is drawn again as each of its answers comes in, folding its
  // places anew: the folds are opened once every answer is in.
  await settled(page);
}

// Turns a place on through its switch, inside its fold when it is folded.
async function turnOn(page, k, index) {
  await page.$$eval(
      `#csheet [data-svc="${k}"] details.cn-fam`, (d) => d.forEach((x) => (x.open = true)));
  const box = page.locator(`#csheet [data-svc="${k}"] [data-cn-place]`).nth(index);
  const id = await box.getAttribute('data-cn-place');
  await box.click();
  await page.waitForFunction((want) => {
    const b = document.querySelector(`#csheet [data-cn-place="${want}"]`);
    return b && b.checked && !b.closest('details');
  }, id);
}

test('a drive app\'s accounts not used fold under their count', {skip}, async () => {
  const home = scratch();
  syncFolders(home);
  delete home.env.ZELTO_DOWNLOADS;
  const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
  try {
    await openCard(page, 'dropbox');
    assert.deepEqual(await summaries(page, 'dropbox'), ['2 accounts on this computer']);
    assert.match(
        await page.textContent('#csheet [data-svc="dropbox"]'),
        /2 accounts on this computer\. Zelto uses none of them until you turn one on\./);
    await turnOn(page, 'dropbox', 0);
    assert.deepEqual(
        await summaries(page, 'dropbox'), ['1 other account on this computer, not used']);
    assert.match(await page.textContent('#csheet [data-svc="dropbox"] .ktag'), /Connected/);
    assert.deepEqual(await seriousViolations(page, '#cm'), []);
    await shoot(page, 'connections-drive-folds');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    home.done();
  }
});

test('the Google Drive card shows the app\'s folders, the others folded', {skip}, async () => {
  const home = scratch();
  syncFolders(home);
  delete home.env.ZELTO_DOWNLOADS;
  const {page, problems} = await openRouted(browser, loadFixture(DEMO), home.env, STORE);
  try {
    await openCard(page, 'gdrive');
    const card = () => page.textContent('#csheet [data-svc="gdrive"]');
    assert.deepEqual(
        await summaries(page, 'gdrive'),
        ['2 other accounts synced by the Google Drive app on this computer, not used']);
    assert.doesNotMatch(await card(), /Google Drive App on This Computer/);
    await turnOn(page, 'gdrive', 0);
    assert.match(await card(), /Google Drive App on This Computer/);
    assert.match(await card(), /1 account turned on for exports\./);
    assert.deepEqual(
        await summaries(page, 'gdrive'),
        ['1 other account synced by the Google Drive app on this computer, not used']);
    assert.match(
        await card(),
        /For these, Zelto saves in the folder the Google Drive app keeps on this computer, and the app uploads it\./);
    assert.deepEqual(await seriousViolations(page, '#cm'), []);
    await shoot(page, 'connections-gdrive-app');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    home.done();
  }
});
