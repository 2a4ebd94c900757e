// The tab strip, the Tickets and Alerts tabs with their rows in the
// inspector, the sidebar's category counts and the sections without a
// screen of their own, in Debian's Chromium over the answers recorded from
// the engine crawling the demo site.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const browser = browserForTests(test);
const {skip} = browser;

const runOf = (fx) => fx.answers.sites[0].crawls[0].run;
const crawlOf = (fx) => {
  const cd = fx.answers.crawl_data;
  return cd.$of ? Object.values(cd.$of)[0] : cd;
};

const TICKET = {
  key: 'ON-036|tpl-a1b2c3d4e5',
  check_id: 'ON-036',
  template: 'tpl-a1b2c3d4e5',
  severity: 'fail',
  urls: 3,
  state: 'open',
  first_seen: 1797586423,
  last_seen: 1797586423,
};
const ALERT = {
  crawl_id: 'c2',
  rule: 'title_changed',
  url: 'http://127.0.0.1:8000/about/',
  before: 'About Us | Harbor Tea Co.',
  after: 'About | Harbor Tea',
  evidence: 'The title changed since the previous crawl.',
  severity: 'review',
  ts: 1797586436,
};

// Chooses a tab of the More menu by its label, as a click would.
async function chooseMore(page, label) {
  await page.click('#tabs .tabmore');
  await page.click(`#kmenu button[role="menuitem"]:has-text("${label}")`);
}

async function open(fx, section) {
  const opened = await browser.page(fx);
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async ([run, s]) => {
    window.ZeltoShell.go(s);
    await window.loadCrawl(run);
  }, [runOf(fx), section]);
  await page.waitForFunction(() => window.App.data);
  return opened;
}

test(
    'the strip holds eight tabs and the rest under More; a tab opens its table', {skip},
    async () => {
      const {page, problems} = await open(loadFixture(DEMO), 'urls');
      await page.waitForSelector('#tabs [role="tab"]');
      await page.click('#tabs .tabmore');
      await page.waitForSelector('#kmenu:not([hidden])');
      const strip = await page.evaluate(
          () => ({
            tabs: [...document.querySelectorAll('#tabs [role="tab"]')].map((b) => b.textContent),
            more: [...document.querySelectorAll('#kmenu button[role="menuitem"]')].map(
                (b) => b.textContent),
          }));
      await page.keyboard.press('Escape');
      assert.deepEqual(strip, {
        tabs: [
          'Flags', 'All URLs', 'Status Codes', 'Page Titles', 'Meta Description', 'H1',
          'Canonicals', 'Directives'
        ],
        more: [
          'AI Bots', 'Logs', 'Tickets', 'Alerts', 'Compare Crawls', 'Custom Extraction',
          'Backlinks', 'AI Prompts'
        ],
      });
      await page.focus('#tabs [data-tab="internal"]');
      await page.keyboard.press('ArrowRight');
      assert.equal(
          await page.evaluate(() => document.activeElement.dataset.tab), 'codes',
          'Right moves the focus to the next tab');
      await page.keyboard.press('Enter');
      await page.waitForSelector('#grid [data-ktable="urls:codes:url"]');
      const heads = await page.$$eval(
          '#grid [data-ktable="urls:codes:url"] th', (ths) => ths.map((th) => th.dataset.k));
      assert.deepEqual(heads, ['url', 'status', 'redirect_to', 'content_type', 'inlinks']);
      await page.click('#tabs [data-tab="hints"]');
      await page.waitForFunction(() => window.App.section === 'issues');
      assert.equal(await page.getAttribute('#tabs [data-tab="hints"]', 'aria-selected'), 'true');
      assert.deepEqual(problems, []);
      await page.close();
    });

test('without tickets or alerts the tabs say when they come', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const data = crawlOf(fx);
  data.tickets = [];
  data.alerts = [];
  const {page, problems} = await open(fx, 'issues');
  await chooseMore(page, 'Tickets');
  await page.waitForFunction(
      () => /No Tickets Yet/.test(document.getElementById('grid').textContent));
  assert.equal(await page.isHidden('#filterbar'), true, 'no filter bar over the tickets');
  await chooseMore(page, 'Alerts');
  await page.waitForFunction(
      () => /No Alerts Yet/.test(document.getElementById('grid').textContent));
  assert.match(
      await page.textContent('#grid'),
      /Alerts appear when a Monitoring crawl differs from the previous crawl\./);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a ticket and an alert open in the inspector', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const data = crawlOf(fx);
  data.tickets = [TICKET];
  data.alerts = [ALERT];
  const {page, problems} = await open(fx, 'issues');
  const title = data.checks.find((c) => c.check_id === 'ON-036').title.replace(/\s*\([^)]*\)/g, '');
  await page.evaluate(() => window.toTechnical('tickets'));
  await page.waitForSelector('#grid tr[data-ticket]');
  const row = await page.$$eval(
      '#grid tr[data-ticket] td', (tds) => tds.map((td) => td.textContent.trim()));
  assert.deepEqual(row, ['Open', 'Must Fix', 'ON-036', title, 'Page group tpl-a1b2', '3']);
  await page.click('#grid tr[data-ticket] td:nth-child(4)');
  await page.waitForSelector('#detail:not([hidden]) .dname');
  assert.equal(await page.textContent('#detail .dname'), 'Ticket');
  assert.match(await page.textContent('#dview'), /ON-036/);

  await page.evaluate(() => window.toTechnical('alerts'));
  await page.waitForSelector('#grid tr[data-alert]');
  await page.click('#grid tr[data-alert] td:nth-child(2)');
  await page.waitForFunction(
      () => document.querySelector('#detail .dname') &&
          document.querySelector('#detail .dname').textContent === 'Alert');
  const facts = await page.$$eval(
      '#dview .dkv tr',
      (trs) => trs.map((tr) => [tr.cells[0].textContent, tr.cells[1].textContent]));
  assert.deepEqual(facts.slice(0, 5), [
    ['Rule', 'title_changed'], ['Severity', 'Review'], ['URL', ALERT.url], ['Before', ALERT.before],
    ['After', ALERT.after]
  ]);
  assert.deepEqual(problems, []);
  await page.close();
});

// A ticket as the crawl data carries it: its row with the text of its file.
const DESCRIBED = Object.assign({}, TICKET, {
  summary: '[ON-036] Missing title on tpl-a1b2c3d4e5 (3 URLs)',
  description: [
    '*The rule:* Every page has a title\nA title names the page.',
    '*What this usually means:* The template leaves the title out.',
    '*Evidence (2 of 3):*\n- http://127.0.0.1:8000/a/: <img src=x onerror=alert(1)> is all\n' +
        'it shows\n- http://127.0.0.1:8000/b/: no title',
    '*Affected URLs:* 3, full list attached (on-036.urls.txt)',
    '*Done when:* The check reports no flag on these URLs.',
    '*How to check:* Re-run the check ON-036 on the next crawl.', '*Owner:* ',
    '*Source:* A rule of the site.', '_Automated analysis by Zelto SEO Platform._'
  ].join('\n\n'),
});

async function openTicket(ticket) {
  const fx = loadFixture(DEMO);
  crawlOf(fx).tickets = [ticket];
  const {page, problems} = await open(fx, 'issues');
  await page.evaluate(() => window.toTechnical('tickets'));
  await page.waitForSelector('#grid tr[data-ticket]');
  await page.click('#grid tr[data-ticket] td:nth-child(4)');
  await page.waitForSelector('#detail:not([hidden]) #dview p');
  return {page, problems};
}

test('an opened ticket shows the sections of its file', {skip}, async () => {
  const {page, problems} = await openTicket(DESCRIBED);
  const view = await page.evaluate(() => {
    const v = document.getElementById('dview');
    return {
      headings: [...v.querySelectorAll('.tksec h4')].map((h) => h.textContent),
      urls: [...v.querySelectorAll('.tkurls li')].map((li) => li.textContent),
      images: v.querySelectorAll('img').length,
      done: v.querySelectorAll('.tksec')[4].textContent,
      note: v.querySelector('.tknote').textContent,
    };
  });
  assert.deepEqual(view.headings, [
    'The Rule', 'What This Usually Means', 'Evidence (2 of 3)', 'Affected URLs', 'Done When',
    'How to Check', 'Source'
  ]);
  assert.deepEqual(view.urls, [
    'http://127.0.0.1:8000/a/: <img src=x onerror=alert(1)> is all\nit shows',
    'http://127.0.0.1:8000/b/: no title'
  ]);
  assert.equal(view.images, 0, 'the crawled evidence is text, never markup');
  assert.equal(view.done, 'Done WhenThe check reports no flag on these URLs.');
  assert.equal(view.note, 'Automated analysis by Zelto SEO Platform.');
  assert.deepEqual(problems, []);
  await page.close();
});

test('a ticket whose file is missing says so', {skip}, async () => {
  const {page, problems} = await openTicket(Object.assign({}, DESCRIBED, {description: null}));
  assert.equal(
      await page.textContent('#dview .tkmissing'),
      'The ticket file of this ticket is missing from the crawl\'s folder, so only its summary shows.');
  assert.match(await page.textContent('#dview pre'), /Missing title on tpl-a1b2c3d4e5/);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a category row counts what its own screen lists as Must Fix and Review', {skip}, async () => {
  const {page, problems} = await open(loadFixture(DEMO), 'indexability');
  await page.waitForSelector('#nav [data-section="indexability"] .nc');
  const nav = await page.evaluate(() => {
    const nc = document.querySelector('#nav [data-section="indexability"] .nc');
    return {text: nc.textContent, title: nc.title, bad: nc.classList.contains('bad')};
  });
  const screen = await page.evaluate(() => {
    // The check list's summary: "{n} Must Fix Checks", "{n} Review Checks".
    const text = document.getElementById('grid').textContent;
    const fix = /(\d+) Must Fix Checks?/.exec(text);
    const rev = /(\d+) Review Checks?/.exec(text);
    return fix && rev ? [Number(fix[1]), Number(rev[1])] : null;
  });
  assert.ok(screen, 'the category screen names its counts');
  assert.equal(nav.text, String(screen[0] + screen[1]));
  assert.equal(nav.title, `${screen[0]} Must fix checks, ${screen[1]} Review checks`);
  assert.equal(nav.bad, screen[0] > 0);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a section without its screen shows the engine\'s own not-yet line', {skip}, async () => {
  const fx = loadFixture(DEMO);
  fx.answers.store.$of.graph = {
    $error: 'Not available yet: the link graph comes with the graph view.'
  };
  fx.answers.store.$of.history = {$error: 'The runs folder could not be read.'};
  const {page, problems} = await open(fx, 'map');
  await page.waitForFunction(
      () => /Not Available Yet/.test(document.getElementById('studio').textContent));
  assert.match(await page.textContent('#studio'), /The link graph comes with the graph view\./);
  await page.evaluate(() => window.ZeltoShell.go('history'));
  // Historical Data draws its own cards: a history answer that failed
  // counts as none, and its cards show their empty state.
  await page.waitForSelector('#studio [data-card="hc-crawls"] tbody tr');
  await page.waitForFunction(
      () => /No robots\.txt Versions Yet/.test(document.getElementById('studio').textContent));
  const crawls = await page.$$eval('#studio [data-card="hc-crawls"] tbody tr', (trs) => trs.length);
  assert.equal(crawls, fx.answers.sites[0].crawls.length);
  assert.deepEqual(problems, []);
  await page.close();
});

// The ticket pane in German and French: its summary, the file's lines the
// engine writes the same in every ticket ("Done when", "How to check", the
// URLs attached, the closing note) and its headings are the window's
// words, though the file is English.
const ENGINE_WRITTEN = Object.assign({}, TICKET, {
  summary: '[ON-036] Missing title on tpl-a1b2c3d4e5 (3 URLs)',
  description: [
    '*The rule:* Every page has a title\nA title names the page.',
    '*Evidence (1 of 3):*\n- http://127.0.0.1:8000/a/: no title',
    '*Affected URLs:* 3, full list attached (on-036.urls.txt)',
    '*Done when:* The check reports no flag on these URLs.',
    '*How to check:* Re-run the check ON-036 on the next crawl of 127.0.0.1:8000; the ticket ' +
        'closes itself when 0 URLs of the tpl-a1b2c3d4e5 template are affected.',
    '*Owner:* ', '*Source:* A rule of the site.',
    '*Crawled:* without page rendering, from the HTML the server sent (D57)',
    '_Automated analysis by Zelto SEO Platform, crawl of 2026-12-30. Suggestions to review ' +
        'before applying: Zelto sees the pages, not the business behind them._'
  ].join('\n\n'),
});
const TICKET_ENGLISH =
    /\bURLs? \)|\(3 URLs\)|Missing title on|reports no flag|Re-run the check|full list attached|without page rendering|Automated analysis|Suggestions to review/;
const TICKET_WORDS = [
  ['de', /Die Prüfung meldet keine dieser URLs mehr\./, /Automatisierte Analyse/],
  ['fr', /La vérification ne signale plus aucune de ces URL\./, /Analyse automatisée/],
];

test('the ticket pane reads in the window\'s language, whatever the file\'s', {skip}, async () => {
  for (const [code, done, note] of TICKET_WORDS) {
    const {page, problems} = await openTicket(ENGINE_WRITTEN);
    await page.evaluate((c) => window.ZeltoLang.set(c), code);
    await page.waitForFunction((c) => document.documentElement.lang === c, code);
    await page.waitForFunction(() => document.querySelector('#dview .tknote'));
    const text = await page.evaluate(() => document.getElementById('dview').innerText);
    assert.doesNotMatch(text, TICKET_ENGLISH, `${code}: ${text}`);
    assert.match(text, done, `${code}: ${text}`);
    assert.match(text, note, `${code}: ${text}`);
    assert.deepEqual(problems, []);
    await page.close();
  }
});
