// A late answer that draws a region again while someone types in one of its
// fields takes no keystroke away, in Debian's Chromium over the real engine
// host on the demo crawl. The answer is held in the page until the test
// lets it go, after the first keys; the test waits for the region drawn
// anew, then types on:
//   - the robots.txt Tester's URL and user agent fields, while Run Test's
//     answer is out (a tool's screen drawn again by the shell);
//   - the switcher's new portfolio name, while the property colours are read;
//   - the competitor to add in the Full Audit dialog, while it asks whether
//     DataForSEO is connected;
//   - the traffic chosen for an Analytics 4 export, while the file is read
//     again with the choice (a choice, not typing: the focus stays on it);
//   - a log path typed with a space, a category screen's search and the
//     inspector's searches, while the properties are read again before the
//     window is drawn again (as a crawl ending elsewhere, or a scheduled
//     one, draws it).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {CHROMIUM} = require('./support/browser');
const {answerWith, missing} = require('./support/engine-host');
const {sharedSuite} = require('./support/shared-crawl');
const {hold, typeThrough} = require('./support/held-answer');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

const suite = sharedSuite(test, skip, 'demo');

async function openCrawl(picks) {
  const opened = await suite.browser.page(
      {answers: {}, jobs: {}, engine: true, picks: picks || []}, (p) => answerWith(p, suite.host));
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded && window.App.sites.length);
  await page.evaluate((run) => window.loadCrawl(run), suite.host.runs[0]);
  return opened;
}

const ROBOTS_FIELDS = [
  {agent: 'Googlebot', field: '#rb-url', first: '/sho', then: 'p/tea'},
  {agent: 'custom', field: '#rb-custom', first: 'Tea', then: 'bot'},
];

test('the robots.txt Tester keeps the field typed in when the test answers', {skip}, async () => {
  const {page, problems} = await openCrawl();
  try {
    await page.evaluate(() => window.ZeltoShell.go('robots'));
    await page.waitForSelector('#rb-run:not([disabled])');
    for (const row of ROBOTS_FIELDS) {
      await page.selectOption('#rb-agent', row.agent);
      await page.waitForSelector(row.field);
      await hold(page, 'store', ['robots', 'put']);
      await page.click('#rb-run');
      await typeThrough(page, row.field, '#studio [data-screen="robots"]', row.first, row.then);
      await page.waitForSelector('#rb-run:not([disabled])');
    }
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test('the new portfolio name keeps its text when the property colours arrive', {skip}, async () => {
  const {page, problems} = await openCrawl();
  try {
    await page.click('#sw');
    await page.click('#t-add');
    await page.waitForSelector('#t-newname');
    await hold(page, 'store', ['crawlsettings', 'get']);
    await page.evaluate(() => {
      window.ZeltoSites.reloadSettings();
      window.ZeltoSites.propColor(window.App.sites[0].host);
    });
    await typeThrough(page, '#t-newname', '#tree .tnew', 'Te', 'as');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

test(
    'the competitor typed in the Full Audit dialog stays when DataForSEO answers', {skip},
    async () => {
      const {page, problems} = await openCrawl();
      try {
        await hold(page, 'store', ['dataforseo', 'get']);
        await page.evaluate(() => window.ZeltoAudit.ask(window.App.sites[0].host));
        const field = '.kdlg #au-cp .cpadd';
        await typeThrough(page, field, '.kdlg #au-cp .cpaddrow', 'rival-sh', 'op.example');
        await page.keyboard.press('Enter');
        await page.waitForSelector('.kdlg #au-cp [data-cp="rival-shop.example"]');
        assert.equal(await page.inputValue(field), '');
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });

// The properties read again, then the whole window drawn again, as after a
// scheduled crawl's end: the read is held.
async function redrawAfterSites(page) {
  await hold(page, 'sites', []);
  await page.evaluate(() => {
    window.loadSites().then(() => window.drawAll());
  });
}

test(
    'a category screen\'s search keeps its text when the window is drawn again', {skip},
    async () => {
      const {page, problems} = await openCrawl();
      try {
        await page.evaluate(() => window.ZeltoShell.go('indexability'));
        const field = '#grid .gbar [data-gq]';
        await page.waitForSelector(field);
        await redrawAfterSites(page);
        await typeThrough(page, field, '#grid .cscreen', '/sh', 'op');
        // The search the grid read after the pause is what was typed.
        await page.waitForFunction(() => window.App.q === '/shop');
        assert.equal(await page.inputValue(field), '/shop');
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });

test('a log path keeps its spaces when the window is drawn again', {skip}, async () => {
  const {page, problems} = await openCrawl();
  try {
    await page.evaluate(() => window.ZeltoShell.go('log'));
    await page.waitForSelector('#lg-path');
    await redrawAfterSites(page);
    await typeThrough(page, '#lg-path', '[data-screen="log"]', '/srv/my ', 'access.log');
    assert.equal(await page.evaluate(() => window.App.logFile), '/srv/my access.log');
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
  }
});

const INSPECTOR_FIELDS = [
  {tab: 'source', field: '#dview .dbar input[type="search"]', first: '<ti', then: 'tle'},
  {tab: 'inlinks', field: '#dview .dbar input[type="search"]', first: 'sh', then: 'op'},
];

test(
    'the inspector\'s searches keep their text when the window is drawn again', {skip},
    async () => {
      const {page, problems} = await openCrawl();
      try {
        await page.evaluate(() => window.ZeltoShell.go('urls'));
        await page.click('#grid tbody tr[data-url] td:nth-child(2)');
        await page.waitForSelector('#detail:not([hidden]) .dtabrow');
        for (const row of INSPECTOR_FIELDS) {
          await page.click(`#dtabs [data-dtab="${row.tab}"]`);
          await page.waitForSelector(row.field);
          await redrawAfterSites(page);
          await typeThrough(page, row.field, '#dview .dbar', row.first, row.then);
        }
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });

test(
    'a prompt being written keeps its name and text when the window is drawn again', {skip},
    async () => {
      const {page, problems} = await openCrawl();
      try {
        await page.evaluate(() => window.ZeltoShell.go('prompts'));
        await page.click('[data-screen="prompts"] button:has-text("Add Prompt…")');
        await page.click('#ap-name');
        await page.keyboard.type('Intent');
        await redrawAfterSites(page);
        await typeThrough(
            page, '#ap-prompt', '[data-screen="prompts"] .ap-edit', 'Classify', ' it');
        assert.equal(await page.inputValue('#ap-name'), 'Intent');
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });

test(
    'a segment being added keeps its form and text when Site Structure is drawn again', {skip},
    async () => {
      const {page, problems} = await openCrawl();
      try {
        await page.evaluate(() => window.ZeltoShell.go('structure'));
        await page.click('#st-segbox button:has-text("Add Segment…")');
        const name = '#st-segbox input[aria-label="Segment name"]';
        const rx = '#st-segbox input[aria-label="Regex matched against the URL"]';
        await page.click(name);
        await page.keyboard.type('Shop');
        await redrawAfterSites(page);
        await typeThrough(page, rx, '#st-segbox', '/sh', 'op/');
        assert.equal(await page.inputValue(name), 'Shop');
        await page.click('#st-segbox button.go:has-text("Add")');
        await page.waitForSelector('#st-segbox tr:has-text("Shop")');
        assert.ok(await page.isHidden('#st-segbox .ksegform'), 'the form closes once added');
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });

test(
    'the traffic chosen for a data import keeps the focus when the file is read again', {skip},
    async () => {
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zelto-focus-'));
      // Sessions by landing page, with nothing saying which traffic they are.
      const file = path.join(dir, 'ga.csv');
      fs.writeFileSync(file, 'Landing page,Sessions\n/,3\n');
      const {page, problems} = await openCrawl([file]);
      try {
        await page.evaluate(() => window.ZeltoConnections.open());
        await page.click('#cm.on [data-cn-toggle="dataimport"]');
        await page.click('#cm.on [data-cn-import]');
        const field = '.kdlg #di-tr';
        await page.waitForSelector(field);
        await hold(page, 'store', ['dataimport', 'detect']);
        await page.focus(field);
        await page.selectOption(field, 'organic');
        await page.waitForFunction(() => window.__held.asked > 0);
        await page.evaluate((f) => {
          document.querySelector(f).setAttribute('data-before', '');
          window.__held.go();
        }, field);
        await page.waitForFunction((f) => !document.querySelector(`${f}[data-before]`), field);
        assert.equal(await page.inputValue(field), 'organic');
        assert.ok(
            await page.evaluate((f) => document.activeElement.matches(f), field),
            'the traffic choice keeps the focus');
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
        fs.rmSync(dir, {recursive: true, force: true});
      }
    });
