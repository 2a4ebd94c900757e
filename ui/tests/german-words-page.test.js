// German as a German reader meets it, in Debian's Chromium with the shipped
// tables over the recorded demo answers (support/words-kit.js): the Export
// sheet's counts are German with their numbers, Settings says the date
// format is for every date in the window (not a time span), the shortcuts
// name the keys the German way on every line ("Strg+,", never "Ctrl+,"),
// and the AI cards of Connections read in German. The real engine host
// answers what the recorded answers lack. The queue row, the import's
// result line and dates across a switch from Japanese are
// japanese-words-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {settled} = require('./support/settle');
const {wordsKit} = require('./support/words-kit');
const {siteInfo} = require('./support/fixtures');
const {hold} = require('./support/held-answer');

const {skip, inGerman} = wordsKit(test);

test('the Export sheet counts in German', {skip}, async () => {
  const {page, problems} = await inGerman();
  await page.evaluate(() => window.exportPanel());
  await page.waitForSelector('#panel .xsheet');
  await settled(page);
  const numbers = await page.evaluate(
      () => [...document.querySelectorAll('#panel .xsheet b')]
                .map((b) => b.textContent.trim())
                .filter((t) => /^\d/.test(t)));
  assert.ok(numbers.length >= 6, JSON.stringify(numbers));
  const english =
      /\b(tickets?|flagged|sheets?|checks?|flags?|URLs in the|HTML pages?|with status code|one Markdown file|trackers?)\b/;
  for (const n of numbers) assert.doesNotMatch(n, english, n);
  assert.ok(numbers.some((n) => /^\d[\d.]* Tickets$/.test(n)), JSON.stringify(numbers));
  // The All Flags Workbook's row counts as its line does.
  assert.ok(
      numbers.some((n) => /^\d[\d.]* Prüfungen mit Befunden, \d[\d.]* Befunde$/.test(n)),
      JSON.stringify(numbers));
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'Settings words the date format for the window and the shortcuts with Strg', {skip},
    async () => {
      const {page, problems} = await inGerman();
      await page.evaluate(() => window.ZeltoSettings.open({section: 'General'}));
      await page.waitForSelector('#ssheet');
      const general = await page.textContent('#ssheet');
      assert.match(general, /Für jedes Datum im Fenster\./);
      assert.doesNotMatch(general, /Zeitraum\. „Automatisch“/);
      await page.evaluate(() => window.ZeltoSettings.close());
      await page.evaluate(() => window.ZeltoHelp.act('shortcuts'));
      await page.waitForSelector('.kdlg .hkeys');
      const keys = await page.evaluate(
          () => [...document.querySelectorAll('.kdlg .hkeys kbd')].map((k) => k.textContent));
      assert.ok(keys.includes('Strg+,'), JSON.stringify(keys));
      for (const k of keys) assert.doesNotMatch(k, /Ctrl/, k);
      const side = await page.evaluate(() => document.querySelector('aside, nav').textContent);
      assert.doesNotMatch(side, /Ctrl\+/, side);
      assert.deepEqual(problems, []);
      await page.close();
    });

// A card's description is one text, so it is drawn whole in the window's
// language.
test('the AI cards of Connections read in German', {skip}, async () => {
  const {page, problems} = await inGerman();
  await page.evaluate(() => window.ZeltoConnections.open());
  await page.waitForSelector('#cm.on .cn-group');
  await settled(page);
  for (const k of ['gemini', 'anthropic', 'openai']) {
    const text = await page.textContent(`#csheet [data-svc="${k}"] .cn-main`);
    assert.match(text, /Seitentext wird gesendet an/, k);
    assert.doesNotMatch(text, /Page text is sent/, k);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

// English left in German sentences the page composes: a number that once
// passed for an address ("the 9 URLs öffnen"), a page group's pattern in a
// ticket's sentence ("5 pages in /*/* link to broken pages"), a number with one word
// ("Gecrawlte Ressourcen 19 fetched"), a sentence added to in pieces ("The
// same checks have flags …, on 412 URLs now against 402."), "Checks" beside
// "Prüfungen", and New Crawl's estimate once it lands.
const ENGLISH = [
  /\bthe \d/, /\bOpen the\b/, /\blinks? to broken pages\b/,
  /\bha(ve|s) no (title|H1|meta description)\b/, /\bpoints? (its|their) canonical\b/,
  /\bare never linked\b/, /\b\d[\d.,]* (fetched|found|left|queued)\b/, /The same checks/,
  /\bChecks\b/, /\babout \d/, /URLs in all/, /Requests: /, /\bpages? in \//
];
const englishIn = (text) => ENGLISH.filter((re) => re.test(text)).map(String);

test('the dashboard, the Overview and New Crawl\'s estimate leave no English', {skip}, async () => {
  const {page, problems} = await inGerman('de', (fx) => {
    const run = fx.answers.sites[0].crawls[0].run;
    const data = fx.answers.crawl_data.$of[run];
    // A ticket of a check with a sentence, on an address pattern's group.
    data.tickets.push({
      key: 'IN-001B:/*/*',
      check_id: 'IN-001B',
      template: '/*/*',
      severity: 'fail',
      urls: 5,
      state: 'open'
    });
    fx.answers.siteinfo = siteInfo('http://127.0.0.1:8000/', {sitemap_urls: 86});
    fx.answers.store.$of.estimate =
        {pages: 86, urls: 215, disk_bytes: 12000000, basis: {sitemap_urls: 86, earlier_run: null}};
  });
  await page.evaluate(() => window.ZeltoShell.go('dashboard'));
  await page.waitForSelector('.db-card');
  await settled(page);
  const buttons = await page.$$eval('.db-card .klink', (bs) => bs.map((b) => b.textContent.trim()));
  assert.ok(buttons.length, 'the dashboard lists its top tickets');
  for (const b of buttons) assert.match(b, /^(URL öffnen|Die \d[\d.]* URLs öffnen)$/, b);
  const dashboard = await page.evaluate(() => document.getElementById('studio').innerText);
  // The broken URLs, no pages, are a group of their own beside the page
  // group of their address pattern ("/*/* (2)").
  assert.match(dashboard, /\b\d+ Seiten in \/\*\/\*(?: \(\d+\))? verlinken auf defekte Seiten/);
  assert.deepEqual(englishIn(dashboard), [], dashboard);

  await page.evaluate(() => window.ZeltoShell.go('overview'));
  await page.waitForSelector('#studio [data-card="ov-cats"]');
  await settled(page);
  const overview = await page.evaluate(() => document.getElementById('studio').innerText);
  assert.match(overview, /Ausgeführte Prüfungen: die Prüfungen, die liefen/);
  assert.deepEqual(englishIn(overview), [], overview);

  await page.evaluate(() => window.ZeltoWizard.open({host: 'http://127.0.0.1:8000/'}));
  await page.waitForFunction(() => window.ZeltoWizard.state().est);
  await page.evaluate(() => window.ZeltoWizard.go('scope'));
  await settled(page);
  const scope = await page.evaluate(() => document.getElementById('wz').innerText);
  assert.match(scope, /etwa 86 HTML-Seiten, insgesamt 215 URLs/);
  assert.deepEqual(englishIn(scope), [], scope);
  assert.deepEqual(problems, []);
  await page.close();
});

// A ticket's sentence has a form for many URLs and one for one URL, each a
// text of its own: the one-URL form was the English plural with its verb
// changed ("1 /*/* links to broken pages"), which no table holds.
const ONE_AND_MANY = [
  ['IN-001B', '/*/*', 5, /5 Seiten in \/\*\/\* verlinken auf defekte Seiten/],
  ['IN-001B', '/*/*/*', 1, /1 Seite in \/\*\/\*\/\* verlinkt auf defekte Seiten/],
  ['ON-036', '/*', 1, /1 Seite in \/\* hat keinen Titel/],
  ['IN-016', '/shop/*/', 1, /1 Seite in \/shop\/\*\/ setzt das Canonical auf eine andere Seite/],
];

test('the dashboard\'s ticket sentences are German for one URL and for many', {skip}, async () => {
  const {page, problems} = await inGerman('de', (fx) => {
    const run = fx.answers.sites[0].crawls[0].run;
    fx.answers.crawl_data.$of[run].tickets = ONE_AND_MANY.map(([check, template, urls]) => ({
                                                                key: `${check}:${template}`,
                                                                check_id: check,
                                                                template,
                                                                severity: 'fail',
                                                                urls,
                                                                state: 'open'
                                                              }));
  });
  await page.evaluate(() => window.ZeltoShell.go('dashboard'));
  await page.waitForSelector('.db-card');
  await settled(page);
  const cards = await page.$$eval('.db-card p', (ps) => ps.map((p) => p.textContent.trim()));
  assert.equal(cards.length, ONE_AND_MANY.length, JSON.stringify(cards));
  for (const [, , , want] of ONE_AND_MANY) assert.ok(cards.some((c) => want.test(c)), `${want}`);
  for (const c of cards) assert.deepEqual(englishIn(c), [], c);
  assert.deepEqual(problems, []);
  await page.close();
});

// Words the German window once left English: a ticket's state ("open", the
// engine's own value, where "Open" would read as the verb of a button) and
// the question box's line under what it found, which held the question
// typed inside the sentence.
test('the tickets\' states and the question box\'s line are German', {skip}, async () => {
  const {page, problems} = await inGerman('de', (fx) => {
    const run = fx.answers.sites[0].crawls[0].run;
    const tickets = fx.answers.crawl_data.$of[run].tickets;
    if (tickets.length > 1) tickets[1].state = 'closed';
  });
  await page.evaluate(() => window.ZeltoShell.go('issues', {tab: 'tickets'}));
  await page.waitForSelector('#grid tr[data-ticket]');
  await settled(page);
  const states = await page.$$eval(
      '#grid tr[data-ticket]',
      (trs) => [...new Set(trs.map((tr) => tr.cells[0].textContent.trim()))]);
  assert.ok(states.includes('Offen'), JSON.stringify(states));
  assert.ok(states.includes('Behoben'), JSON.stringify(states));
  for (const s of states) assert.doesNotMatch(s, /^(open|closed|Öffnen)$/, s);

  await page.focus('#ask');
  await page.keyboard.type('Dashboard');
  await page.waitForSelector('.palfoot');
  await settled(page);
  const foot = (await page.textContent('.palfoot')).replace(/\s+/g, ' ').trim();
  assert.equal(foot, 'Enter ohne Auswahl fragt den Crawl: "Dashboard"');
  assert.deepEqual(problems, []);
  await page.close();
});

// An opened ticket's file is the engine's English: the window names its
// sections itself and shows the rule's section as the check's title and
// rule, each a text the check tables word, where "The rule", "Done when"
// and the rule stood in English beside German sections.
test('an opened ticket\'s sections and rule read in German', {skip}, async () => {
  const {page, problems} = await inGerman('de', (fx) => {
    const data = fx.answers.crawl_data.$of[fx.answers.sites[0].crawls[0].run];
    data.tickets = data.tickets.filter((t) => t.check_id === 'ON-036' && t.description);
  });
  await page.evaluate(() => window.ZeltoShell.go('issues', {tab: 'tickets'}));
  await page.waitForSelector('#grid tr[data-ticket]');
  assert.equal(await page.$$eval('#grid tr[data-ticket]', (trs) => trs.length), 1);
  await page.focus('#grid tr[data-ticket]');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#dview .tksec h4');
  await settled(page);
  const heads = await page.$$eval('#dview .tksec h4', (hs) => hs.map((h) => h.textContent.trim()));
  for (const want of ['Die Regel', 'Betroffene URLs', 'Erledigt, wenn', 'So prüfen Sie es'])
    assert.ok(heads.includes(want), `${want} in ${JSON.stringify(heads)}`);
  assert.ok(heads.some((h) => /^Nachweise \(\d+ von \d+\)$/.test(h)), JSON.stringify(heads));
  for (const h of heads) assert.doesNotMatch(h, /^(The rule|Done when|How to check|Evidence)/, h);
  const rule = await page.textContent('#dview .tksec p.dpre');
  assert.doesNotMatch(rule, /Missing Title|Fails when/, rule);
  assert.deepEqual(problems, []);
  await page.close();
});

// A redraw while a ticket row has the keyboard gives it back to that row's
// fresh drawing, found by what the row shows. In German the drawing just
// made is English until the translator reaches it, and the row compared in
// German was never found again: the keyboard fell to the page, and Enter
// opened nothing. The Jira status is held until the row has the keyboard,
// then its answer draws the table again.
test(
    'a ticket row keeps the keyboard in German when an answer draws the table again', {skip},
    async () => {
      const {page, problems} = await inGerman();
      await hold(page, 'tracker', ['status', 'jira']);
      await page.evaluate(() => window.ZeltoShell.go('issues', {tab: 'tickets'}));
      await page.waitForFunction(() => window.__held.asked > 0);
      const key = await page.$eval('#grid tr[data-ticket]', (tr) => tr.dataset.ticket);
      await page.focus('#grid tr[data-ticket]');
      await page.evaluate(() => {
        document.activeElement.setAttribute('data-before', '');
        window.__held.go();
      });
      await page.waitForFunction(
          () => window.App.jiraHost && !document.querySelector('#grid tr[data-before]'));
      const focused = await page.evaluate(() => {
        const a = document.activeElement;
        return a && a.matches('#grid tr[data-ticket]') ? a.dataset.ticket : a && a.tagName;
      });
      assert.equal(focused, key, 'the ticket row drawn again has the keyboard');
      await page.keyboard.press('Enter');
      await page.waitForSelector('#dview .tksec h4');
      assert.equal(await page.evaluate(() => window.App.sel && window.App.sel.key), key);
      assert.deepEqual(problems, []);
      await page.close();
    });

// Home's card of a crawl running shows its figures as the live screen's,
// each part translated, where the card read "URLs (35%) · 0.0 URL/s ·
// Elapsed 00:00:00" in German.
test('Home\'s card of a running crawl counts in German', {skip}, async () => {
  const {page, problems} = await inGerman();
  await page.evaluate(() => {
    const record = window.ZeltoControls.newRecord({url: 'http://127.0.0.1:9/', job: 9});
    Object.assign(record, {fetched: 7, queued: 13});
    window.App.lives.push(record);
    window.ZeltoShell.go('home');
  });
  await page.waitForSelector('#hm-num .hmbig');
  await page.waitForFunction(() => /Vergangen/.test(document.getElementById('hm-num').textContent));
  const line = await page.textContent('#hm-num');
  assert.match(line, /^7 \/ 20 URLs \(35 ?%\) · /, line);
  assert.doesNotMatch(line, /Elapsed|fetched/, line);
  await page.evaluate(() => window.App.lives.splice(0));
  assert.deepEqual(problems, []);
  await page.close();
});

// The wizard's step heading takes the focus as its step opens: it is German
// when it does, where it was English until the translator caught up, and
// read out and drawn so (the heading flickered between the two).
test('the German wizard\'s step heading is German when it takes the focus', {skip}, async () => {
  const {page, problems} = await inGerman('de', (fx) => {
    fx.answers.siteinfo = siteInfo('http://127.0.0.1:8000/', {sitemap_urls: 86});
  });
  await page.evaluate(() => {
    window.__focused = [];
    document.addEventListener('focusin', (ev) => {
      if (ev.target.classList.contains('wzstep')) window.__focused.push(ev.target.textContent);
    });
    window.ZeltoWizard.open();
  });
  await page.waitForSelector('#wz-main');
  await page.click('#wz-main');
  await page.fill('#wz-host', 'http://127.0.0.1:8000/');
  await page.waitForFunction(() => !document.getElementById('wz-main').disabled);
  for (let i = 0; i < 3; i++) await page.click('#wz-main');
  await settled(page);
  const focused = await page.evaluate(() => window.__focused);
  assert.ok(focused.length, 'a step heading took the focus');
  for (const t of focused) assert.doesNotMatch(t, /Scope|Speed|Checks|Start URL|Review/, t);
  // The last step's heading names it as the list of steps does ("Review" as
  // a step, where it once read as the severity "Zu prüfen").
  await page.evaluate(() => window.ZeltoWizard.go('summary'));
  await settled(page);
  assert.equal((await page.textContent('#wz-stage .wzstep')).trim(), 'Überprüfen');
  assert.match(await page.textContent('.wzsteps [aria-current=step]'), /Überprüfen/);
  assert.deepEqual(problems, []);
  await page.close();
});
