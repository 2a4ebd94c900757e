// The link viewer in Debian's Chromium: two crawled properties of the demo
// site published as one link by the real engine host onto the loopback share
// service stand-in (tests/kit/share_standin.py), which serves the page at
// /v/<id>. The hub, a property with its analysis and file, the download
// unlocked in the browser, and the sentences of a link that does not open.
// With ZELTO_UI_SHOTS set to a folder, the pages are photographed there,
// wide and 660 pixels wide.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');
const zlib = require('node:zlib');
const {chromium} = require('playwright-core');
const {CHROMIUM, WAIT_MS, homeEnv} = require('./support/browser');
const {demoHost, missing} = require('./support/engine-host');
const {startShare} = require('./support/share-standin');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
const SHOTS = process.env.ZELTO_UI_SHOTS || '';

let host;
let here, there;  // the two sites' addresses
let share;
let browser;
let link;

test.before(async () => {
  if (skip) return;
  host = await demoHost([[], {host: 'localhost', options: ['--max=6']}]);
  share = await startShare(path.join(host.dir, 'share'));
  share.engineFor(host.env);
  const data = host.env.ZELTO_DATA;
  // The two sites share the demo's port: each is named with it.
  here = `127.0.0.1:${host.port}`;
  there = `localhost:${host.port}`;
  // An analysis whose text tries to run script and to link elsewhere.
  const folder = path.join(data, 'analyses', here);
  fs.mkdirSync(folder, {recursive: true});
  fs.writeFileSync(
      path.join(folder, 'a.md'),
      '## Findings\n**Bold** <img src=x onerror="window.hit=1"> [docs](https://example.com/docs) ' +
          '[bad](javascript:window.hit=2) [mail](mailto:ann@example.com)\n- one\n- two\n');
  fs.writeFileSync(
      path.join(folder, 'index.json'),
      JSON.stringify([{file: 'a.md', kind: 'md', title: 'What we found', by: 'Ann'}]));
  const brief = path.join(host.env.ZELTO_DOWNLOADS, 'brief.txt');
  fs.writeFileSync(brief, 'the brief, in plain text\n');
  const spec = {
    hosts: [here, there],
    quoril: {plan: true, analysis: true, competitors: true},
    files: [{host: here, path: brief}],
  };
  const done = await host.job('link', [JSON.stringify(spec)]);
  assert.ok(done.ok, done.error);
  assert.deepEqual(
      done.lines.filter((l) => l.startsWith('@LINK\t'))
          .map((l) => l.split('\t').slice(1, 3).join('/')),
      ['1/3', '1/3', '2/3', '3/3']);
  link = done.result.link;
  browser = await chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu'],
    env: homeEnv(path.join(host.dir, 'browser-home')),
  });
});

test.after(async () => {
  if (browser) await browser.close();
  if (share) share.close();
  if (host) host.close();
});

async function open(address, width) {
  const context = await browser.newContext(
      {viewport: {width: width || 1280, height: 900}, acceptDownloads: true});
  context.setDefaultTimeout(WAIT_MS);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('console', (m) => {
    if (/Content Security Policy|Refused to/.test(m.text())) problems.push(m.text());
  });
  await page.goto(address);
  await page.waitForSelector('body[data-ready="1"]');
  return {page, problems, context};
}

async function shot(page, name) {
  if (!SHOTS) return;
  fs.mkdirSync(SHOTS, {recursive: true});
  await page.screenshot({path: path.join(SHOTS, `${name}.png`), fullPage: true});
}

test('the hub lists both properties and a card opens one with its tabs', {skip}, async () => {
  const {page, problems, context} = await open(link);
  assert.match(await page.textContent('#status'), /^2 properties in one locked copy, packed /);
  const cards =
      await page.$$eval('#cards button', (b) => b.map((x) => x.querySelector('b').textContent));
  assert.deepEqual(cards, [here, there]);
  await shot(page, 'viewer-hub');
  await page.click('#cards button:first-child');
  await page.waitForURL((u) => new URL(u).searchParams.get('p') === here);
  await page.waitForSelector('body[data-ready="1"]');
  assert.match(await page.textContent('h1'), /^127\.0\.0\.1:\d+$/);
  const tabs = await page.$$eval('#tabs button', (b) => b.map((x) => x.textContent));
  assert.deepEqual(
      tabs, ['HTML Pages', 'Flags', 'Tickets', 'Alerts', 'Page Groups', 'Analysis', 'Files']);
  assert.match(await page.textContent('#back'), /All Properties/);
  assert.ok(await page.$$eval('#view tbody tr', (r) => r.length) > 0, 'HTML pages are listed');
  await shot(page, 'viewer-property');
  // The Flags tab counts the flags and the checks with flags as the Flags
  // tile does, the crawl's own counts.
  const tile = (await page.textContent('#stats')).replace(/\s+/g, ' ');
  const counted = /Flags\D*([\d,]+) ?from ([\d,]+) checks/.exec(tile);
  assert.ok(counted, tile);
  await page.click('#tabs button:has-text("Flags")');
  await page.waitForFunction(() => /flags from/.test(document.getElementById('view').textContent));
  const said = (await page.textContent('#view p')).replace(/\s+/g, ' ');
  assert.match(said, new RegExp(`^${counted[1]} flags from ${counted[2]} checks on `), said);
  assert.deepEqual(problems, []);
  await context.close();
});

test('crawled text stays text and only web and mail links are drawn', {skip}, async () => {
  const {page, problems, context} =
      await open(link.replace('#', `?p=${encodeURIComponent(here)}#`));
  await page.click('#tabs button:has-text("Analysis")');
  const md =
      await page.$eval('.md', (m) => ({
                                html: m.innerHTML,
                                imgs: m.querySelectorAll('img').length,
                                links: [...m.querySelectorAll('a')].map(
                                    (a) => [a.textContent, a.getAttribute('href'), a.rel]),
                                heading: m.querySelector('h4') && m.querySelector('h4').textContent,
                                items: m.querySelectorAll('ul li').length,
                              }));
  assert.equal(md.imgs, 0);
  assert.equal(await page.evaluate(() => window.hit), undefined);
  assert.deepEqual(md.links, [
    ['docs', 'https://example.com/docs', 'noopener noreferrer'],
    ['mail', 'mailto:ann@example.com', 'noopener noreferrer']
  ]);
  assert.match(md.html, /\[bad\]\(javascript:window\.hit=2\)/);
  assert.equal(md.heading, 'Findings');
  assert.equal(md.items, 2);
  await shot(page, 'viewer-analysis');
  assert.deepEqual(problems, []);
  await context.close();
});

test('a shared file downloads unlocked in the browser', {skip}, async () => {
  const {page, context} = await open(link.replace('#', `?p=${encodeURIComponent(here)}#`), 660);
  await page.click('#tabs button:has-text("Files")');
  assert.match(await page.textContent('#view p'), /^1 file Zelto made from these crawls/);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('button.dl')]);
  assert.equal(download.suggestedFilename(), 'brief.txt');
  assert.equal(fs.readFileSync(await download.path(), 'utf8'), 'the brief, in plain text\n');
  assert.equal(await page.textContent('button.dl'), 'Download');
  await shot(page, 'viewer-files-narrow');
  await context.close();
});

test('a link that does not open says why', {skip}, async () => {
  const at = link.indexOf('#') + 1;
  const other = link[at] === 'A' ? 'B' : 'A';
  const cases = [
    [
      link.slice(0, at) + other + link.slice(at + 1),
      /^This key does not open the copy: the link is not complete\./
    ],
    [link.slice(0, at - 1), /^This link has no key after the #/],
    [
      link.replace(/\/v\/[0-9a-f]{20}/, '/v/00000000000000000000'),
      /^No copy at this link: it was removed/
    ],
  ];
  for (const [address, said] of cases) {
    const {page, problems, context} = await open(address);
    assert.match(await page.textContent('#status'), said, address);
    assert.equal(await page.$$eval('#tabs button', (b) => b.length), 0);
    assert.deepEqual(problems, []);
    await context.close();
  }
});

test(
    'inside a frame it shows what the embedding page sends and answers only that page', {skip},
    async () => {
      const context = await browser.newContext({viewport: {width: 1280, height: 900}});
      context.setDefaultTimeout(WAIT_MS);
      const page = await context.newPage();
      const frameUrl = `${share.base}/v/embedded`;
      // The embedding page, served on loopback under another name, so on an
      // origin of its own.
      const parent = `http://localhost:${new URL(share.base).port}/embedding`;
      fs.writeFileSync(path.join(share.dir, 'state.json'), JSON.stringify({
        pages: {
          '/embedding': `<!doctype html><iframe id="viewer" src="${frameUrl}"></iframe>
      <script>
      window.said = [];
      addEventListener('message', (e) => {
        window.said.push([e.origin, JSON.stringify(e.data)]);
        if (e.data && e.data.zeltoViewer === 'ready') {
          document.getElementById('viewer').contentWindow.postMessage({zeltoSkin: 'standard', dark: true,
            zeltoTokens: {'--accent': 'rgb(1, 2, 3)'}}, '*');
          document.getElementById('viewer').contentWindow.postMessage({zelto: {site: 'https://fed.test/',
            packed_on: 'today', crawls: [{label: 'Fed', fetched_on: 'now', pages: [
              {url: 'https://fed.test/', status: 200, content_type: 'text/html', title: 'Home'}]}]}}, '*');
        }
      });
      </script>`
        }
      }));
      await page.goto(parent);
      const frame = await (await page.waitForSelector('#viewer')).contentFrame();
      await frame.waitForSelector('body[data-ready="1"]');
      assert.equal(await frame.textContent('h1'), 'fed.test');
      assert.match(
          await frame.textContent('#status'), /read from the crawl files on this computer/);
      assert.equal(await frame.evaluate(() => document.documentElement.dataset.theme), 'dark');
      assert.equal(
          await frame.evaluate(() => document.documentElement.style.getPropertyValue('--accent')),
          'rgb(1, 2, 3)');
      const said = await page.evaluate(() => window.said);
      assert.deepEqual(
          said, [[new URL(share.base).origin, JSON.stringify({zeltoViewer: 'ready'})]]);
      // A message from a window other than the embedding page changes nothing.
      // Messages arrive in the order posted: once a second one has come, the
      // viewer has had the first.
      await frame.evaluate(() => new Promise((resolve) => {
                             const after = (e) => {
                               if (e.data !== 'zelto-test-after') return;
                               window.removeEventListener('message', after);
                               requestAnimationFrame(() => resolve());
                             };
                             window.addEventListener('message', after);
                             window.postMessage({zelto: {site: 'https://other.test/'}}, '*');
                             window.postMessage('zelto-test-after', '*');
                           }));
      assert.equal(await frame.textContent('h1'), 'fed.test');
      await context.close();
    });

test(
    'the locked copy of a site that zelto publish stores opens in the window crawl views', {skip},
    async () => {
      const done = await host.job('publish', [here]);
      assert.ok(done.ok, done.error);
      assert.match(
          done.result.link, new RegExp(`^${share.base.replace(/[.]/g, '\\.')}/v/[0-9a-f]{20}#`));
      // What the Overview must show, read from the locked copy itself.
      const copy = openCopy(done.result.link);
      const pack = Array.isArray(copy.crawls) ? copy.crawls[0] : copy;
      const flagged = new Set(pack.findings.map((f) => f.check_id));
      const titles =
          new Set(pack.checks.filter((c) => flagged.has(c.check_id)).map((c) => c.title));
      const counts = pack.counts;
      assert.ok(flagged.size > 0 && counts.ran > 1, 'the crawl has flags and ran its checks');
      for (const width of [1280, 660]) {
        const {page, problems, context} = await open(done.result.link, width);
        assert.match(await page.textContent('h1'), /^127\.0\.0\.1:\d+$/);
        const shown = await page.evaluate(
            () => ({
              views: !document.getElementById('views').hidden,
              tabs: !document.getElementById('tabs').hidden,
              heading: (document.querySelector('#studio .khead h1') || {}).textContent,
              figures: document.querySelectorAll('#studio .kstrip > *').length,
              foot: document.getElementById('foot').textContent,
              app: typeof window.App,
              bar: document.getElementById('bar').hidden ?
                  '' :
                  document.getElementById('bar').textContent,
              picker: !!document.querySelector('#bar select'),
              heads:
                  [document.getElementById('bar'), ...document.querySelectorAll('#title, #brand')]
                      .filter((e) => e.checkVisibility())
                      .length,
              top: [...document.querySelectorAll('#studio li[data-check] > b')].map(
                  (b) => b.textContent),
              summary: (document.querySelector('.ovfacts') || {}).textContent || '',
            }));
        assert.equal(shown.views, true, 'the crawl views are shown');
        assert.equal(shown.tabs, false, 'the page own tabs give way to them');
        assert.match(shown.heading || '', /Overview/);
        assert.ok(shown.figures > 0, 'the overview figures are drawn');
        assert.match(shown.foot, / · copy packed .* · unlocked in this browser$/);
        // Every time the copy shows names its zone: the computer's own, in
        // which it was packed too (this one keeps UTC).
        const times = await page.evaluate(
            () => document.body.innerText.match(/\b\d{1,2}:\d\d\s?(?:AM|PM)(?: [A-Z]{2,5}\b)?/g) ||
                []);
        assert.ok(times.length >= 2, `the crawl's and the copy's times: ${times.join(', ')}`);
        const zones = new Set(times.map((t) => (t.match(/ ([A-Z]{2,5})$/) || [])[1] || 'none'));
        assert.deepEqual(
            [...zones], [(times[0].match(/ ([A-Z]{2,5})$/) || [])[1] || 'none'], times.join(', '));
        assert.match(shown.bar, /^127\.0\.0\.1:\d+ Zelto · SEO Platform$/);
        assert.equal(shown.picker, false, 'one crawl needs no crawl picker');
        assert.equal(shown.app, 'object');
        assert.ok(
            shown.top.length === Math.min(8, titles.size) && shown.top.every((t) => titles.has(t)),
            `the top checks are the copy's flagged checks: ${shown.top.join(', ')}`);
        assert.match(
            shown.summary,
            new RegExp(
                `Checks Run${counts.ran} of ${counts.checks} checks for this crawl` +
                (counts.not_run ? ` · ${counts.not_run} Not run` : '')));
        assert.equal(shown.heads, 1, 'the site is named once, in the bar');
        await shot(page, `viewer-shared-views-${width}`);
        assert.deepEqual(problems, []);
        await context.close();
      }
    });

// Opens a locked copy at a link address as a visitor's browser does.
function openCopy(address) {
  const url = new URL(address);
  const blob = fs.readFileSync(path.join(share.dir, 'blobs', url.pathname.split('/').pop()));
  const d = crypto.createDecipheriv(
      'aes-256-gcm', Buffer.from(url.hash.slice(1), 'base64url'), blob.subarray(0, 12));
  d.setAAD(Buffer.from('zelto-mirror-1'));
  d.setAuthTag(blob.subarray(blob.length - 16));
  const plain = Buffer.concat([d.update(blob.subarray(12, blob.length - 16)), d.final()]);
  return JSON.parse(zlib.gunzipSync(plain).toString('utf8'));
}

// Seals a payload as the run pack's command line does, straight into the
// stand-in's store, and answers its link address.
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

test(
    'a copy of two crawls picks its crawl in the views and keeps crawled text as text', {skip},
    async () => {
      const hostile = '<img src=x onerror="window.hit=1">';
      const pages = (n, title) => Array.from({length: n}, (_, i) => ({
                                                            url: `https://two.test/${i}`,
                                                            status: 200,
                                                            content_type: 'text/html',
                                                            title,
                                                          }));
      const link = storeCopy({
        site: 'https://two.test/',
        packed_on: 'today',
        crawls: [
          {label: 'Imported', mode: 'import', pages: pages(2, 'old')},
          {label: `Fresh ${hostile}`, mode: 'crawl', pages: pages(3, hostile)},
        ],
      });
      const {page, problems, context} = await open(link);
      const state = () => page.evaluate(
          () => ({
            picked: document.querySelector('#bar select').value,
            options: [...document.querySelectorAll('#bar option')].map((o) => o.textContent),
            label: window.crawlMeta().label,
            urls: window.App.data.pages.length,
            imgs: document.querySelectorAll('img').length,
            hit: window.hit,
          }));
      const cases = [
        // [crawl picked first, or the one chosen, and what the views then hold]
        [null, {picked: '1', label: `Fresh ${hostile}`, urls: 3}],
        ['0', {picked: '0', label: 'Imported', urls: 2}],
        ['1', {picked: '1', label: `Fresh ${hostile}`, urls: 3}],
      ];
      for (const [choose, want] of cases) {
        if (choose !== null) await page.selectOption('#bar select', choose);
        const got = await state();
        assert.deepEqual(
            got, {
              ...want,
              options: ['Imported', `Fresh ${hostile}`],
              imgs: 0,
              hit: undefined,
            },
            `crawl ${choose}`);
        assert.match(await page.textContent('#studio .khead p'), new RegExp(`^${want.urls} URLs`));
      }
      assert.match(await page.textContent('#bar'), /^two\.test Zelto · SEO Platform/);
      await shot(page, 'viewer-shared-views-crawls');
      assert.deepEqual(problems, []);
      await context.close();
    });

test('the overview lists a copy top checks and counts the checks it ran', {skip}, async () => {
  const checks = [
    {check_id: 'T1', title: 'Title Missing', pages_judged: 2, state: 'fail'},
    {check_id: 'T2', title: 'Title Too Long', pages_judged: 2, state: 'flag'},
    {check_id: 'T3', title: 'Title Fine', pages_judged: 2, state: 'pass'},
    {check_id: 'T4', title: 'Needs Links', pages_judged: 0, not_checkable: 2, state: 'cant'},
  ];
  const findings = [
    {check_id: 'T2', url: 'https://top.test/a', severity: 'warn'},
    {check_id: 'T2', url: 'https://top.test/b', severity: 'warn'},
    {check_id: 'T1', url: 'https://top.test/a', severity: 'fail'},
  ];
  const pages = ['a', 'b'].map(
      (p) => ({url: `https://top.test/${p}`, status: 200, content_type: 'text/html'}));
  const cases = [
    // [what the copy holds beside its checks, what Checks Run says]
    [
      {counts: {checks: 4, ran: 3, not_run: 1, not_applicable: 0, must_fix: 1, review: 1}},
      '3 of 4 checks for this crawl · 1 Not run',
    ],
    // An older copy's summary says only that checks ran.
    [
      {summary: {checks: 4, ran: true, not_run: 1, not_applicable: 0, must_fix: 1, review: 1}},
      '3 of 4 checks for this crawl · 1 Not run',
    ],
  ];
  for (const [extra, ran] of cases) {
    const link = storeCopy(
        {site: 'https://top.test/', crawls: [{label: 'Top', pages, checks, findings, ...extra}]});
    const {page, problems, context} = await open(link);
    const got =
        await page.evaluate(() => ({
                              top: [...document.querySelectorAll('#studio li[data-check] > b')].map(
                                  (b) => b.textContent),
                              facts: (document.querySelector('.ovfacts') || {}).textContent || '',
                            }));
    assert.deepEqual(got.top, ['Title Missing', 'Title Too Long'], Object.keys(extra)[0]);
    assert.ok(got.facts.includes(`Checks Run${ran}`), `${Object.keys(extra)[0]}: ${got.facts}`);
    assert.deepEqual(problems, []);
    await context.close();
  }
});

test('without the window views or their kit the copy shows the page own tabs', {skip}, async () => {
  const link = storeCopy({
    site: 'https://alone.test/',
    crawls: [
      {label: 'Only', pages: [{url: 'https://alone.test/', status: 200, content_type: 'text/html'}]}
    ],
  });
  for (const missing of [['/views.js'], ['/kit/words.js']]) {
    fs.writeFileSync(path.join(share.dir, 'state.json'), JSON.stringify({missing}));
    const {page, context} = await open(link);
    const shown = await page.evaluate(
        () => ({
          app: typeof window.App,
          views: !document.getElementById('views').hidden,
          bar: !document.getElementById('bar').hidden,
          tabs: [...document.querySelectorAll('#tabs button')].map((b) => b.textContent),
        }));
    assert.deepEqual(
        shown, {
          app: 'undefined',
          views: false,
          bar: false,
          tabs: ['HTML Pages', 'Flags', 'Tickets', 'Alerts', 'Page Groups']
        },
        missing[0]);
    await context.close();
  }
  fs.writeFileSync(path.join(share.dir, 'state.json'), '{}');
});

test('the views figures open the page own tabs and the bar leads back', {skip}, async () => {
  const link = storeCopy({
    site: 'https://figs.test/',
    crawls: [{
      label: 'Figs',
      pages: [{url: 'https://figs.test/', status: 200, content_type: 'text/html', title: 'Home'}],
    }],
  });
  const {page, problems, context} = await open(link);
  const seen = () => page.evaluate(
      () => ({
        views: !document.getElementById('views').hidden,
        tab: (document.querySelector('#tabs button[aria-selected="true"]') || {}).textContent,
      }));
  const cases = [
    // [what is pressed, what then shows]
    ['#studio [data-figure="html200"]', {views: false, tab: 'HTML Pages'}],
    ['#bar button:has-text("Overview")', {views: true}],
  ];
  for (const [press, want] of cases) {
    await page.click(press);
    const got = await seen();
    if (want.views) delete got.tab;
    assert.deepEqual(got, want, press);
    await shot(page, want.views ? 'viewer-views-back' : 'viewer-views-own-tab');
  }
  assert.deepEqual(problems, []);
  await context.close();
});
