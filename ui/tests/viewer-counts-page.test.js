// The link viewer's flags figure, in Debian's Chromium over the loopback
// share service stand-in (tests/kit/share_standin.py): a copy counts its
// flags as the crawl's counts do (the flags of the counted checks, from the
// checks with flags), and an older copy without counts lists what it holds.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const crypto = require('node:crypto');
const zlib = require('node:zlib');
const {chromium} = require('playwright-core');
const {CHROMIUM, WAIT_MS, homeEnv} = require('./support/browser');
const {startShare} = require('./support/share-standin');

const skip =
    !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` : false;

let dir;
let share;
let browser;

test.before(async () => {
  if (skip) return;
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zelto-viewer-counts-'));
  share = await startShare(path.join(dir, 'share'));
  browser = await chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu'],
    env: homeEnv(path.join(dir, 'browser-home')),
  });
});

test.after(async () => {
  if (browser) await browser.close();
  if (share) share.close();
  if (dir) fs.rmSync(dir, {recursive: true, force: true});
});

// A copy sealed as the engine seals one, stored on the stand-in: its link.
function storeCopy(payload) {
  const key = crypto.randomBytes(32);
  const nonce = crypto.randomBytes(12);
  const c = crypto.createCipheriv('aes-256-gcm', key, nonce);
  c.setAAD(Buffer.from('zelto-mirror-1'));
  const body = Buffer.concat([c.update(zlib.gzipSync(JSON.stringify(payload))), c.final()]);
  const id = crypto.randomBytes(10).toString('hex');
  fs.mkdirSync(path.join(share.dir, 'blobs'), {recursive: true});
  fs.writeFileSync(path.join(share.dir, 'blobs', id), Buffer.concat([nonce, body, c.getAuthTag()]));
  return `${share.base}/v/${id}#${key.toString('base64url')}`;
}

async function flagsFigure(link) {
  const context = await browser.newContext({viewport: {width: 1280, height: 900}});
  context.setDefaultTimeout(WAIT_MS);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  await page.goto(link);
  await page.waitForSelector('body[data-ready="1"]');
  const text = await page.evaluate(() => {
    const box = document.querySelectorAll('#stats .stat')[1];
    return box ? box.textContent.replace(/\s+/g, ' ').trim() : '';
  });
  await context.close();
  return {text, problems};
}

test('the flags figure is the crawl\'s count of flags', {skip}, async () => {
  // Four stored findings: an alias's flag on a page its primary flagged and
  // a retired check's flag are no flags the counts count.
  const findings = [
    {check_id: 'T1', url: 'https://c.test/a', severity: 'fail'},
    {check_id: 'T2', url: 'https://c.test/a', severity: 'warn'},
    {check_id: 'T2B', url: 'https://c.test/a', severity: 'warn'},
    {check_id: 'OLD', url: 'https://c.test/a', severity: 'warn'},
  ];
  const checks = ['T1', 'T2', 'T2B', 'OLD', 'T3'].map((id) => ({check_id: id, title: id}));
  const pages = [{url: 'https://c.test/a', status: 200, content_type: 'text/html'}];
  const counts = {flags: 2, must_fix: 1, review: 1, checks: 3, ran: 3, not_run: 0};
  const cases = [
    ['a copy with its counts', {counts}, /^Flagsi?2 ?from 2 checks$/],
    ['an older copy', {}, /^Flagsi?4 ?from 5 checks$/],
  ];
  for (const [name, extra, want] of cases) {
    const link = storeCopy(
        {site: 'https://c.test/', crawls: [{label: 'C', pages, checks, findings, ...extra}]});
    const {text, problems} = await flagsFigure(link);
    assert.match(text, want, `${name}: ${text}`);
    assert.deepEqual(problems, [], name);
  }
});
