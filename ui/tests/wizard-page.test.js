// The New Crawl wizard in Debian's Chromium: from the start address through
// the pre-crawl analysis to Review and the crawl job's arguments, with every
// step free of serious accessibility faults, and the authentication box
// sending what is typed to the engine's keyring and keeping none of it in
// the page's storage.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture, siteInfo} = require('./support/fixtures');
const {mirrorSent} = require('./support/prefs-mirror');
const {pressUntil} = require('./support/keys');
const {settled} = require('./support/settle');
const {shootSizes, KEYBOARD_SIZES} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const SITE = 'http://127.0.0.1:8000/';

// The engine's siteinfo answer for the demo site, in its shape.
const SITEINFO = siteInfo(SITE, {
  languages: ['de', 'en'],
  sitemaps: [`${SITE}sitemap.xml`],
  sitemap_urls: 86,
  sitemap_files: [{
    url: `${SITE}sitemap.xml`,
    from: 'robots.txt',
    status: 200,
    error: '',
    index: false,
    kind: 'urlset',
    urls: 86
  }],
  sitemaps_declared: 1
});
const VIEW = {
  host: '127.0.0.1:8000',
  headers: [],
  header_lines: '',
  cookies: false,
  user: '',
  password: false,
  mark: '(saved)'
};

const browser = browserForTests(test);
const {skip} = browser;

function fixture() {
  const fx = loadFixture(DEMO);
  fx.answers.siteinfo = SITEINFO;
  fx.answers.subdomains = {
    $error: 'Not available yet: the list of subdomains comes with the subdomain finder.'
  };
  fx.answers.store.$of.siteaccess = VIEW;
  fx.answers.store.$of.urllist = {path: '/data/lists/list-1.txt', urls: 2};
  fx.answers.store.$of.estimate =
      {pages: 86, urls: 215, disk_bytes: 12000000, basis: {sitemap_urls: 86, earlier_run: null}};
  return fx;
}

async function serious(page) {
  const {default: AxeBuilder} = require('@axe-core/playwright');
  const result = await new AxeBuilder({page}).include('#wz').analyze();
  return result.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious')
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

async function openWizard(fx) {
  const opened = await browser.page(fx);
  await opened.page.waitForFunction(() => window.App && window.App.loaded);
  await opened.page.evaluate(() => window.ZeltoWizard.open());
  return opened;
}

test('a spider crawl from the start address to the job, each step accessible', {skip}, async () => {
  const {page, problems} = await openWizard(fixture());
  const faults = {};
  faults.kind = await serious(page);
  await page.click('#wz-main');
  await page.fill('#wz-host', '127.0.0.1:8000');
  await page.waitForSelector('.wzfacts[aria-label="Pre-Crawl Analysis"]');
  const facts = await page.textContent('#wz');
  assert.match(facts, /1 file listing 86 URLs/);
  assert.match(facts, /de, en \(hreflang\)/);
  faults.site = await serious(page);
  await page.click('#wz-main');
  faults.scope = await serious(page);
  await page.fill('#wz-max', '40');
  await page.click('#wz-allset');
  await page.fill('#wz-exclude', '/tag/');
  await page.fill('#wz-test', 'http://127.0.0.1:8000/tag/x');
  assert.equal(await page.textContent('#wz-tested'), 'Excluded by /tag/');
  faults.allSettings = await serious(page);
  await page.click('#wz-main');
  // Above 3 URL/s the confirmation blocks Continue.
  await page.fill('#wz-speed', '5');
  assert.equal(
      await page.getAttribute('#wz-main', 'title'),
      'Confirm the site is yours to crawl above 3 URL/s, or lower the speed');
  await page.check('#wz-own');
  faults.fetch = await serious(page);
  await page.click('#wz-main');
  faults.checks = await serious(page);
  await page.click('#wz-main');
  faults.summary = await serious(page);
  assert.equal(await page.textContent('#wz-main'), 'Start Crawl');
  const review = await page.textContent('#wz-stage');
  assert.match(review, /Speed5 URL\/s \(your site\)/);
  assert.match(review, /Exclude\/tag\//);
  // The site's 86 HTML pages and 215 URLs, within the URL limit of 40.
  assert.match(review, /40HTML Pages \(URL Limit\).*100URLs in All/);
  await page.click('#wz-main');
  await page.waitForFunction(() => window.__ZELTO__.calls.some((c) => c.command === 'run_job'));
  const job =
      await page.evaluate(() => window.__ZELTO__.calls.find((c) => c.command === 'run_job').args);
  assert.equal(job.kind, 'crawl');
  const args = job.args;
  assert.equal(args[0], SITE);
  for (const a of ['--rps=5', '--max=40', '--from-sitemaps', '--exclude=/tag/', '--own-site']) {
    assert.ok(args.includes(a), `${a} in ${args.join(' ')}`);
  }
  assert.equal(
      await page.evaluate(() => window.ZeltoWizard.opts), null, 'the options are read once');
  assert.equal(await page.isHidden('#wz'), true);
  // The site's setup is remembered for the next time.
  const setup =
      await page.evaluate(() => JSON.parse(localStorage.getItem('zelto-setup:127.0.0.1:8000')));
  assert.equal(setup.max, 40);
  assert.deepEqual(
      faults, {kind: [], site: [], scope: [], allSettings: [], fetch: [], checks: [], summary: []});
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'a sample crawl\'s review gives the sample\'s size, not the whole site\'s', {skip},
    async () => {
      const {page, problems} = await openWizard(fixture());
      await page.click('#wz-main');
      await page.fill('#wz-host', '127.0.0.1:8000');
      await page.waitForSelector('.wzfacts[aria-label="Pre-Crawl Analysis"]');
      await page.click('#wz-main');
      await page.click('[aria-label="Scope"] button:has-text("Sample per Page Group")');
      for (let i = 0; i < 8 && (await page.textContent('#wz-main')) !== 'Start Crawl'; i++)
        await page.click('#wz-main');
      const review = await page.textContent('#wz-stage');
      assert.match(review, /Sample per Page Group: \d+ URLs? each/);
      assert.match(await page.textContent('#wz-size'), /\d+HTML Pages per Page Group/);
      assert.doesNotMatch(review, /Size Estimate|URLs in All|86/);
      assert.deepEqual(problems, []);
      await page.close();
    });

test('the authentication box sends typed secrets to the keyring only', {skip}, async () => {
  const {page, problems} = await openWizard(fixture());
  await page.click('#wz-main');
  await page.fill('#wz-host', '127.0.0.1:8000');
  await page.waitForSelector('.wzfacts[aria-label="Pre-Crawl Analysis"]');
  await page.click('#wz-main');
  await page.click('#wz-main');
  await page.click('#wz-acc');
  await page.fill('#wa-h', 'X-Stage-Key: typed-header-1');
  await page.fill('#wa-c', 'sid=typed-cookie-2');
  await page.fill('#wa-u', 'ann');
  await page.fill('#wa-p', 'typed-password-3');
  assert.deepEqual(await serious(page), []);
  await page.click('#wa-save');
  const isPut = (c) => c.args && c.args.cmd === 'siteaccess' && c.args.action === 'put';
  await page.waitForFunction(`window.__ZELTO__.calls.some(${isPut})`);
  const put = await page.evaluate(`window.__ZELTO__.calls.find(${isPut}).args`);
  assert.equal(put.cmd, 'siteaccess');
  assert.equal(put.arg, '127.0.0.1:8000');
  assert.deepEqual(JSON.parse(put.input), {
    headers: 'X-Stage-Key: typed-header-1',
    cookies: 'sid=typed-cookie-2',
    user: 'ann',
    password: 'typed-password-3'
  });
  // Through Review and the start, nothing typed reaches local storage.
  await page.click('#wz-main');
  await page.click('#wz-main');
  await page.click('#wz-main');
  await page.waitForFunction(() => window.__ZELTO__.calls.some((c) => c.command === 'run_job'));
  const stored = await page.evaluate(() => JSON.stringify(Object.assign({}, localStorage)));
  for (const secret of ['typed-header-1', 'typed-cookie-2', 'typed-password-3']) {
    assert.ok(!stored.includes(secret), `${secret} is in local storage`);
  }
  // Nothing else the page sent carries them: not the job's arguments, not
  // the preference mirror, read once it holds the page's last change.
  await mirrorSent(page);
  const others =
      await page.evaluate(`JSON.stringify(window.__ZELTO__.calls.filter((c) => !(${isPut})(c)))`);
  assert.match(others, /run_job/);
  for (const secret of ['typed-header-1', 'typed-cookie-2', 'typed-password-3']) {
    assert.ok(!others.includes(secret), `${secret} went to the engine outside the keyring`);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test('a pasted list is kept as a list file and crawled as a list', {skip}, async () => {
  const {page, problems} = await openWizard(fixture());
  await page.click('[data-kind="list"]');
  await page.click('#wz-main');
  assert.equal(
      await page.getAttribute('#wz-main', 'title'), 'Choose a file of URLs, or paste URLs');
  await page.fill(
      '#wz-paste', 'http://127.0.0.1:8000/a\nhttp://127.0.0.1:8000/a\nhttp://127.0.0.1:8000/b');
  assert.equal(await page.textContent('#wz-count'), '2 URLs on 1 host, 1 duplicate.');
  assert.equal(await page.inputValue('#wz-lhost'), '127.0.0.1:8000');
  assert.deepEqual(await serious(page), []);
  for (let i = 0; i < 3; i++) await page.click('#wz-main');
  await page.click('#wz-main');
  await page.waitForFunction(() => window.__ZELTO__.calls.some((c) => c.command === 'run_job'));
  const calls = await page.evaluate(() => window.__ZELTO__.calls);
  const put = calls.find((c) => c.args && c.args.cmd === 'urllist');
  assert.equal(put.args.input, 'http://127.0.0.1:8000/a\nhttp://127.0.0.1:8000/b');
  const args = calls.find((c) => c.command === 'run_job').args.args;
  assert.ok(args.includes('--only-list=/data/lists/list-1.txt'), args.join(' '));
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'a site with a remembered setup opens on Review, and Reset to Defaults keeps it stored until the start',
    {skip}, async () => {
      const fx = fixture();
      const opened = await browser.page(fx);
      const {page, problems} = opened;
      await page.waitForFunction(() => window.App && window.App.loaded);
      await page.evaluate(() => {
        localStorage.setItem(
            'zelto-setup:127.0.0.1:8000',
            JSON.stringify({speed: 2, max: 25, scope: 'sample', sample: 4}));
        window.ZeltoWizard.open({host: 'http://127.0.0.1:8000/'});
      });
      assert.equal(await page.textContent('#wz-main'), 'Start Crawl');
      const review = await page.textContent('#wz-stage');
      // The site has a crawl: the settings are named by its date.
      const day = await page.evaluate(() => window.K.crawlDate(window.App.sites[0].crawls[0]));
      assert.ok(review.includes(`Settings from the crawl of ${day}.`), review);
      assert.match(review, /Sample per Page Group: 4 URLs each/);
      assert.match(review, /Speed2 URL\/s/);
      await page.click('#wz-reset');
      const reset = await page.textContent('#wz-stage');
      assert.match(reset, /Speed3 URL\/s/);
      // The defaults are no longer the crawl's settings: the line naming it goes.
      assert.ok(!reset.includes('Settings from the crawl of'), reset);
      // The site's stored settings stay until the crawl starts: Discard, and
      // the next opening, find them as they were.
      const stored = () =>
          page.evaluate(() => JSON.parse(localStorage.getItem('zelto-setup:127.0.0.1:8000')));
      assert.deepEqual(await stored(), {speed: 2, max: 25, scope: 'sample', sample: 4});
      await page.evaluate(() => window.ZeltoWizard.close());
      await page.evaluate(() => window.ZeltoWizard.open({host: 'http://127.0.0.1:8000/'}));
      assert.match(await page.textContent('#wz-stage'), /Speed2 URL\/s/);
      // Without a remembered setup, the options of the site's last crawl from
      // this window, at Crawl Only.
      await page.evaluate(() => {
        window.ZeltoWizard.close();
        localStorage.removeItem('zelto-setup:127.0.0.1:8000');
        localStorage.setItem(
            'zelto-crawlopts:127.0.0.1:8000',
            JSON.stringify({max: 9, sample: 0, sections: ['/blog/'], rps: 1}));
        window.ZeltoWizard.open({host: 'http://127.0.0.1:8000/'});
      });
      const fromLast = await page.textContent('#wz-stage');
      assert.match(fromLast, /LevelCrawl Only/);
      assert.match(fromLast, /Specific Folders: \/blog\//);
      assert.match(fromLast, /URL Limit9/);
      // Escape with nothing changed closes at once.
      await page.evaluate(() => window.ZeltoWizard.close());
      await page.evaluate(() => window.ZeltoWizard.open());
      await page.keyboard.press('Escape');
      assert.equal(await page.isHidden('#wz'), true);
      assert.deepEqual(problems, []);
      await page.close();
    });

// The Review gives one estimate, of what the crawl will fetch: the whole
// site's 86 HTML pages and 215 URLs, their share within a URL limit, or a
// sample's URLs per page group with the whole site's disk as its most. It
// used to give a second one beside it: the Size Estimate row within the
// URL limit over the whole site's figures, and for a sample those alone.
const ESTIMATES = [
  {
    name: 'the whole site',
    scope: 'Full Site',
    max: '',
    size: /86HTML Pages \(XML Sitemaps\).*215URLs in All.*12 MBDisk Needed/
  },
  {
    name: 'a URL limit',
    scope: 'Full Site',
    max: '20',
    size: /20HTML Pages \(URL Limit\).*50URLs in All.*3 MBDisk Needed/
  },
  {
    name: 'a sample',
    scope: 'Sample per Page Group',
    max: '',
    size: /2HTML Pages per Page Group.*12 MBDisk Needed at Most/
  },
];

test('the Review gives one estimate, of what the crawl fetches', {skip}, async () => {
  for (const c of ESTIMATES) {
    const {page, problems} = await openWizard(fixture());
    await page.click('#wz-main');
    await page.fill('#wz-host', '127.0.0.1:8000');
    await page.waitForSelector('.wzfacts[aria-label="Pre-Crawl Analysis"]');
    await page.click('#wz-main');
    await page.click(`[aria-label="Scope"] button:has-text("${c.scope}")`);
    await page.fill('#wz-max', c.max || '0');
    for (let i = 0; i < 8 && (await page.textContent('#wz-main')) !== 'Start Crawl'; i++)
      await page.click('#wz-main');
    const review = (await page.textContent('#wz-stage')).replace(/\s+/g, ' ');
    assert.match(await page.textContent('#wz-size'), c.size, c.name);
    assert.doesNotMatch(review, /Size Estimate|About \d+ URLs/, `${c.name}: ${review}`);
    const told = (await page.textContent('#wz-size')).match(/HTML Pages/g) || [];
    assert.equal(told.length, 1, `${c.name}: one count of HTML pages`);
    if (c.max) assert.doesNotMatch(review, /215|86HTML/, c.name);
    assert.deepEqual(problems, []);
    await page.close();
  }
});

// What a crawl was started with is what the next New Crawl of the site
// offers as the settings from that crawl: each setting of the Checks step
// is in the Review again and in its field, the Lighthouse page limit as
// much as Lighthouse itself (the limit used to go back to its default).
const KEPT = [
  {name: 'Lighthouse', field: '#wz-lighthouse', checked: true, review: /LighthouseYes/},
  {
    name: 'Lighthouse Page Limit',
    field: '#wz-lhpages',
    value: '7',
    review: /Lighthouse Page Limit7 pages/
  },
];

test(
    'the next New Crawl of a site offers the Checks step as its crawl had it', {skip}, async () => {
      const {page, problems} = await openWizard(fixture());
      await page.click('#wz-main');
      await page.fill('#wz-host', '127.0.0.1:8000');
      await page.waitForSelector('.wzfacts[aria-label="Pre-Crawl Analysis"]');
      for (let i = 0; i < 8 && !(await page.$('#wz-lighthouse')); i++) await page.click('#wz-main');
      if (!(await page.isChecked('#wz-lighthouse'))) await page.click('#wz-lighthouse');
      await page.fill('#wz-lhpages', '7');
      for (let i = 0; i < 8 && (await page.textContent('#wz-main')) !== 'Start Crawl'; i++)
        await page.click('#wz-main');
      await page.click('#wz-main');
      await page.waitForFunction(() => window.__ZELTO__.calls.some((c) => c.command === 'run_job'));
      const args = await page.evaluate(
          () => window.__ZELTO__.calls.find((c) => c.command === 'run_job').args.args);
      assert.ok(args.includes('--lighthouse-pages=7'), args.join(' '));

      await page.evaluate(() => window.ZeltoWizard.open({host: 'http://127.0.0.1:8000/'}));
      const review = await page.textContent('#wz-stage');
      assert.match(review, /Settings from the crawl of /);
      for (const k of KEPT) assert.match(review, k.review, `${k.name} in the Review: ${review}`);
      await page.click('button[aria-label="Edit Lighthouse"]');
      for (const k of KEPT) {
        if (k.checked)
          assert.equal(await page.isChecked(k.field), true, k.name);
        else
          assert.equal(await page.inputValue(k.field), k.value, k.name);
      }
      assert.deepEqual(problems, []);
      await page.close();
    });

// The size estimate is the site's whatever the settings: Reset to Defaults
// redraws it within the default URL limit, where it went missing before.
test('Reset to Defaults keeps the size estimate of the site', {skip}, async () => {
  const {page, problems} = await browser.page(fixture());
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(() => {
    localStorage.setItem('zelto-setup:127.0.0.1:8000', JSON.stringify({speed: 2, max: 25}));
    window.ZeltoWizard.open({host: 'http://127.0.0.1:8000/'});
  });
  await page.waitForFunction(
      () => /URLs in All/.test(document.getElementById('wz-stage').textContent));
  assert.match(await page.textContent('#wz-size'), /25HTML Pages \(URL Limit\).*63URLs in All/);
  await page.click('#wz-reset');
  const reset = await page.textContent('#wz-stage');
  assert.match(reset, /Speed3 URL\/s/);
  assert.match(await page.textContent('#wz-size'), /86HTML Pages \(XML Sitemaps\).*215URLs in All/);
  assert.deepEqual(problems, []);
  await page.close();
});

test('while a crawl fills the only slot, Review adds the crawl to the queue', {skip}, async () => {
  const {page, problems} = await openWizard(fixture());
  await page.evaluate(() => {
    localStorage.setItem('zelto-crawls-at-once', '1');
    window.App.lives.push({url: 'http://other.test/', run: 'other-run', notes: []});
  });
  await page.click('#wz-main');
  await page.fill('#wz-host', '127.0.0.1:8000');
  await page.waitForSelector('.wzfacts[aria-label="Pre-Crawl Analysis"]');
  while ((await page.textContent('#wz-main')) === 'Continue') await page.click('#wz-main');
  assert.equal(await page.textContent('#wz-main'), 'Add to Queue');
  assert.equal(
      await page.locator('.wzfoot button', {hasText: 'Add to Queue'}).count(), 1,
      'one way to line it up');
  await page.click('#wz-main');
  await page.waitForFunction(() => window.ZeltoQueue.list().length === 1);
  const seen =
      await page.evaluate(() => ({
                            queued: window.ZeltoQueue.list().map((j) => j.host),
                            started: window.__ZELTO__.calls.some((c) => c.command === 'run_job'),
                          }));
  assert.deepEqual(seen, {queued: ['127.0.0.1:8000'], started: false});
  assert.deepEqual(problems, []);
  await page.close();
});

// The speed typed with the keys: [key pressed, the field's text after it,
// the speed the crawl then gets (an empty field, the slowest)].
const TYPED_SPEEDS = [
  ['2', '2', 2], ['Backspace', '', 0.1], ['1', '1', 1],
  // Above 3 URL/s the step is drawn again, with the confirmation.
  ['5', '15', 15], ['Backspace', '1', 1]
];

test('the step\'s summary follows the speed as it is typed', {skip}, async () => {
  const {page, problems} = await browser.page(fixture());
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.keyboard.press('Control+n');
  await page.waitForFunction(() => document.getElementById('wz').contains(document.activeElement));
  await pressUntil(page, 'Tab', '#wz-main', '#wz');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.activeElement.id === 'wz-host');
  await page.keyboard.type('127.0.0.1:8000');
  await page.waitForSelector('.wzfacts[aria-label="Pre-Crawl Analysis"]');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.ZeltoWizard.state().step === 'scope');
  await pressUntil(page, 'Shift+Tab', '#wz-main', '#wz');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#wz-allset2');
  await pressUntil(page, 'Tab', '#wz-allset2', '#wz');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#wz-speed');
  await pressUntil(page, 'Tab', '#wz-speed', '#wz');
  await page.keyboard.press('Control+a');
  for (const [key, value, speed] of TYPED_SPEEDS) {
    await page.keyboard.press(key);
    await settled(page);
    const now = await page.evaluate(() => ({
                                      focus: document.activeElement.id,
                                      text: document.getElementById('wz-speed').value,
                                      speed: window.ZeltoWizard.state().speed,
                                      summary: document.querySelector('.wzsum p').textContent
                                    }));
    assert.equal(now.focus, 'wz-speed', `after ${key} the speed field keeps the focus`);
    assert.equal(now.text, value, `after ${key} the field keeps what was typed`);
    assert.equal(now.speed, speed, `after ${key}`);
    // The summary above the field says the speed the crawl gets.
    assert.ok(now.summary.startsWith(`Speed: ${speed} URL/s ·`), `after ${key}: ${now.summary}`);
  }
  assert.equal(await page.evaluate(() => window.ZeltoWizard.state().speed), 1);
  await shootSizes(page, 'kbd-wizard-speed', KEYBOARD_SIZES);
  assert.deepEqual(problems, []);
  await page.close();
});
