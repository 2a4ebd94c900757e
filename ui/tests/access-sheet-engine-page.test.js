// The Allowlist Header sheet in Debian's Chromium over the real engine host,
// its secrets kept in the private fallback file of the test's own folder:
//   - made, asked again, kept and replaced by keyboard alone: the focus stays
//     on the button pressed, or moves to the one that takes its place;
//   - a keychain that cannot save says so, the focus kept, and the sheet
//     stays without a secret.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedHost} = require('./support/shared-crawl');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

let browser;
let host;

test.before(async () => {
  if (skip) return;
  host = await sharedHost('demo');
  host.env.ZELTO_SECRETS_FILE = '1';
  browser = await openBrowser();
});

test.after(async () => {
  if (browser) await browser.close();
  if (host) host.close();
});

async function openSheet(site) {
  const opened =
      await browser.page({answers: {}, jobs: {}, engine: true}, (p) => answerWith(p, host));
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate((h) => window.ZeltoAccess.openKit(h), site);
  await page.waitForSelector('#am[open] #a-gen');
  return opened;
}

const focused = (page) => page.evaluate(() => document.activeElement.id);
const line = (page) => page.textContent('#asheet .aline code');

test('a secret is made, kept and replaced by keyboard alone', {skip}, async () => {
  const {page, problems} = await openSheet('shop.example');
  try {
    await page.focus('#a-gen');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#asheet .aline code');
    const first = await line(page);
    assert.match(first, /^X-Zelto-Allow: [0-9a-f]{48}$/);
    assert.equal(await focused(page), 'a-gen');
    assert.equal(await page.textContent('#a-gen'), 'Generate new secret');
    // Asked again: Cancel takes the focus, and gives it back to Generate.
    await page.keyboard.press('Enter');
    await page.waitForSelector('#a-keep');
    assert.equal(await focused(page), 'a-keep');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#a-gen');
    assert.equal(await focused(page), 'a-gen');
    assert.equal(await line(page), first);
    // Replaced: a new secret, the focus on Generate again.
    await page.keyboard.press('Enter');
    await page.waitForSelector('#a-keep');
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'a-replace');
    await page.keyboard.press('Enter');
    await page.waitForFunction((was) => {
      const code = document.querySelector('#asheet .aline code');
      return code && code.textContent !== was;
    }, first);
    assert.equal(await focused(page), 'a-gen');
    const kept = fs.readFileSync(path.join(host.env.ZELTO_DATA, 'secrets.json'), 'utf8');
    assert.ok(kept.includes((await line(page)).split(': ')[1]), 'the new secret is the one kept');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test('a keychain that cannot save says so', {skip}, async () => {
  const file = path.join(host.env.ZELTO_DATA, 'secrets.json');
  const aside = `${file}.kept`;
  if (fs.existsSync(file)) fs.renameSync(file, aside);
  // A folder where the file goes: the secret cannot be written there.
  fs.mkdirSync(path.join(file, 'in-the-way'), {recursive: true});
  const {page, problems} = await openSheet('other.example');
  try {
    await page.focus('#a-gen');
    await page.keyboard.press('Enter');
    const alert = await page.waitForSelector('#asheet p.kerr[role="alert"]');
    assert.equal(await alert.textContent(), 'The system keyring did not save the header.');
    assert.equal(await focused(page), 'a-gen');
    assert.match(await page.textContent('#asheet'), /No secret header for this site yet\./);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    fs.rmSync(file, {recursive: true, force: true});
    if (fs.existsSync(aside)) fs.renameSync(aside, file);
  }
});
