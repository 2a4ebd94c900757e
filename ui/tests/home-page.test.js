// Home in Debian's Chromium over the real engine host: the demo site
// crawled three times into a temporary data folder (support/home-host.js,
// homeFamily: a crawl stopped at its URL limit and a full crawl of
// 127.0.0.1, and a crawl of the same site as "localhost", listed as its
// competitor in the real projects record). Home draws the family,
// searches, filters and switches to the list, which sorts and exports;
// a scheduled crawl running turns its card to Now and the postpone dialog
// refuses a time too soon; each passes axe without critical or serious
// violations. The property view and deleting crawls are home-crawls-page;
// Home with one crawl of one property (its settings, keys and portfolio
// heads) is home-property-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {shoot} = require('./support/shots');
const {homeFamily} = require('./support/home-host');

let browser;
let host;
let main;
let rival;
const home = homeFamily(test, (h) => ({browser, host, main, rival} = h));
const {skip, prepare, openPage, axe} = home;

test(
    'Home shows the property with its competitor, the counts, and that no crawl is scheduled',
    {skip}, async () => {
      const {page, problems} = await openPage();
      const seen = await page.evaluate(() => {
        const text = (el) => (el ? el.textContent.replace(/\s+/g, ' ').trim() : null);
        const fam = document.querySelectorAll('.hmfam');
        const cells = [...document.querySelectorAll('.hmscreen .kstrip .k')].map(
            (k) => [text(k.querySelector(':scope > span').firstChild), text(k.querySelector('b'))]);
        return {
          families: [...fam].map((f) => f.getAttribute('data-host')),
          comps: [...document.querySelectorAll('.hmcomp:not(.hmcomp-head) .hmcomp-h .klink')].map(
              text),
          notCrawled: text(document.querySelector('.hmnotyet')),
          cells,
          next: [...document.querySelectorAll('.hmf')]
                    .filter((f) => /Next Crawl/.test(f.textContent))
                    .map((f) => text(f.querySelector('.hmf-v'))),
          nextTips: [...document.querySelectorAll('.hmf')]
                        .filter((f) => /Next Crawl/.test(f.textContent))
                        .map((f) => f.querySelector('.hmf-v').title),
          schedules: text(document.querySelector('[data-card="hm-sch"] .knotyet')),
          summary: text(document.querySelector('.hmsum')),
        };
      });
      assert.deepEqual(seen.families, [main]);
      assert.deepEqual(seen.comps, [rival]);
      assert.match(seen.notCrawled, /Not Crawled Yet.*never-crawled\.test.*Crawl…/);
      const cells = Object.fromEntries(seen.cells);
      assert.equal(cells.Property, '1');
      assert.equal(cells.Competitor, '1');
      assert.equal(cells.Crawls, '3');
      // The engine keeps the schedules: none here yet.
      assert.equal(cells['Active Schedules'], '0');
      assert.equal(seen.schedules, null);
      assert.deepEqual(seen.next, ['Not Scheduled']);
      // The tip names the site as people know it, its port too.
      assert.deepEqual(seen.nextTips, [`No scheduled crawl for ${main.replace(/_(\d+)$/, ':$1')}`]);
      assert.match(seen.nextTips[0], /^No scheduled crawl for 127\.0\.0\.1:\d+$/);
      assert.match(seen.summary, /URLs · .* · 2 competitors$/);
      assert.deepEqual(await axe(page), []);
      await shoot(page, 'home-cards');
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'searching keeps the owner of a matching competitor, says when nothing matches, and the list shows both',
    {skip}, async () => {
      const {page, problems} = await openPage();
      const search = async (text) => {
        await page.fill('#hm-q', text);
        await page.waitForFunction((t) => {
          const f = JSON.parse(localStorage.getItem('zelto-home-filter') || '{}');
          return f.q === t;
        }, text);
      };
      await search('localhost');
      await page.waitForSelector('.hmfam');
      assert.deepEqual(
          await page.$$eval('.hmfam', (els) => els.map((e) => e.getAttribute('data-host'))),
          [main]);
      assert.equal(
          await page.$eval('#hm-q', (q) => document.activeElement === q), true,
          'the search keeps the caret');
      assert.equal(await page.$('.hmnotyet'), null, 'no not-crawled list while searching');
      // Home drawn again while a search is being typed (an answer coming in,
      // a schedule changing) keeps the text typed so far and the caret.
      await page.type('#hm-q', '-x');
      const kept = await page.evaluate(() => {
        window.dispatchEvent(new Event('zelto-schedules'));
        const q = document.getElementById('hm-q');
        return {value: q.value, caret: document.activeElement === q, at: q.selectionStart};
      });
      assert.deepEqual(kept, {value: 'localhost-x', caret: true, at: 11});
      // ...and what was typed is still searched for.
      await page.waitForFunction(
          () => JSON.parse(localStorage.getItem('zelto-home-filter') || '{}').q === 'localhost-x');
      await search('no-such-site');
      await page.waitForSelector('#hm-clear');
      assert.match(await page.textContent('#studio'), /No Property Matches/);
      await page.click('#hm-clear');
      await page.waitForSelector('.hmfam');
      await page.click('.hmview button:has-text("List")');
      await page.waitForSelector('[data-ktable="home"] tbody tr[data-prop]');
      const rows = await page.$$eval(
          '[data-ktable="home"] tbody tr[data-prop]',
          (trs) => trs.map((tr) => tr.getAttribute('data-prop')));
      assert.deepEqual(rows.sort(), [main, rival].sort());
      assert.deepEqual(await axe(page), []);
      await page.click('.hmview button:has-text("Cards")');
      await page.waitForSelector('.hmfam');
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'the list is the property table: it sorts by a heading and exports every column to a CSV file',
    {skip}, async () => {
      const {page, problems} = await openPage();
      await page.click('.hmview button:has-text("List")');
      const table = '[data-ktable="home"]';
      await page.waitForSelector(`${table} tbody tr[data-prop]`);
      const heads = await page.$$eval(
          `${table} thead th`, (ths) => ths.map((th) => th.getAttribute('data-k')));
      assert.deepEqual(
          heads,
          ['name', 'org', 'recent', 'status', 'type', 'urls', 'flags', 'crawls', 'next', 'act']);
      assert.equal(
          await page.textContent(`${table} th[data-k="next"] .kth`), 'Next Crawl',
          'the next-crawl column is named');
      // The engine keeps the schedules: none is set, and the column says so.
      const next = await page.$$eval(
          `${table} tbody tr[data-prop] td:nth-child(9)`, (tds) => tds.map((td) => td.textContent));
      assert.deepEqual([...new Set(next)], ['Not Scheduled']);
      // The competitor stays under its owner whatever the order.
      const order = () => page.$$eval(
          `${table} tbody tr[data-prop]`, (trs) => trs.map((tr) => tr.getAttribute('data-prop')));
      assert.deepEqual(await order(), [main, rival]);
      await page.click(`${table} [data-ksort="name"]`);
      await page.waitForSelector(`${table} th[data-k="name"][aria-sort="ascending"]`);
      assert.deepEqual(await order(), [main, rival]);
      await shoot(page, 'home-list');
      // The URL cells are the property cells: a number that opens All URLs.
      assert.ok(await page.$(`${table} tr[data-prop="${main}"] [data-view="urls"]`));
      // Export CSV goes through the engine into the downloads folder.
      const downloads = require('node:path').join(host.dir, 'downloads');
      await page.click(`${table} [data-kcsv]`);
      await page.waitForFunction(() => /Saved to Downloads/.test(document.body.textContent));
      const file = fs.readdirSync(downloads).find((f) => f.startsWith('zelto-properties'));
      assert.ok(file, 'the CSV file is in the downloads folder');
      const lines = fs.readFileSync(require('node:path').join(downloads, file), 'utf8')
                        .replace(/^\uFEFF/, '')
                        .trim()
                        .split(/\r?\n/);
      assert.match(lines[0], /^"?Property"?,"?Portfolio"?,"?Latest Crawl"?,.*"?Next Crawl"?$/);
      assert.equal(lines.length, 3, 'a header and one line per property');
      assert.match(lines.find((l) => l.includes(main)), /No Portfolio/);
      assert.match(lines.find((l) => l.includes(main)), /\d+ checks? \/ \d+ flags?/);
      assert.deepEqual(await axe(page), []);
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'a scheduled crawl running turns its card to Now, and the postpone dialog refuses a time too soon',
    {skip}, async () => {
      const now = Math.floor(Date.now() / 1000);
      const answer = {
        schedules: [
          {
            id: 's1',
            host: main,
            kind: 'crawl',
            every: 'daily',
            time: '06:00',
            on: true,
            next: now + 1800
          },
          {
            id: 's2',
            host: rival,
            kind: 'crawl',
            every: 'weekly',
            day: 1,
            time: '07:30',
            on: true,
            next: now + 1200
          },
        ],
        running: [{host: main, run: 'scheduled-run'}],
      };
      const fx = {
        answers: {
          store:
              {$by: 'cmd', $of: {schedule: {$by: 'action', $of: {get: answer, postpone: answer}}}}
        },
        jobs: {},
        engine: true,
      };
      const {page, problems} = await browser.page(fx, prepare);
      // Home draws again as each answer comes in: the schedules (drawn at
      // once, before the crawls are read), the crawls, then the projects
      // record that puts the rival in the family. What is read below is
      // drawn once all three are in.
      await page.waitForFunction(
          ([h, r]) => window.App && window.App.loaded && window.ZeltoHome.schedulesAnswer() &&
              window.ZeltoSites.competitorsOf(h).includes(r),
          [main, rival]);
      const seen = await page.evaluate((h) => {
        const text = (el) => (el ? el.textContent.replace(/\s+/g, ' ').trim() : null);
        const card = document.querySelector(`.hmcard-link[data-prop="${h}"]`);
        return {
          running: text(document.querySelector('[data-sch="running"]')),
          soon: text(document.querySelector('[data-sch="soon"]')),
          fields: [...card.querySelectorAll('.hmf')].map(
              (f) => [text(f.querySelector('.hmf-l').firstChild), text(f.querySelector('.hmf-v'))]),
          action: text(card.querySelector('.hmcard-top > .btn')),
        };
      }, main);
      assert.match(
          seen.running,
          /In Progress \(Scheduled\).*Runs in the background, also with the window closed\. Every day at/);
      assert.match(seen.soon, /Starts at .*Full Site Crawl · Every Tuesday at/);
      const fields = Object.fromEntries(seen.fields);
      assert.equal(fields['Latest Crawl'], 'Now');
      assert.equal(fields.Status, 'In Progress (Scheduled)');
      assert.equal(fields.URLs, 'When It Ends');
      assert.equal(fields.Flags, 'After the Crawl Ends');
      assert.equal(seen.action, 'Stop');

      await page.click('[data-sch="soon"] .btn:has-text("Postpone…")');
      await page.waitForSelector('#pp-at');
      // The site as people write it, not its key.
      assert.equal(
          await page.textContent('.kdlg-box h2'),
          `Postpone: ${rival.replace(/_(\d{1,5})$/, ':$1')}`);
      const soon = await page.evaluate(() => {
        const d = new Date(Date.now() + 30000);
        const two = (n) => String(n).padStart(2, '0');
        return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}T${
            two(d.getHours())}:${two(d.getMinutes())}`;
      });
      await page.fill('#pp-at', soon);
      assert.equal(await page.textContent('#pp-say'), 'Choose a time later than now.');
      await page.click('#pp-go');
      const postponed = () => page.evaluate(
          () => window.__ZELTO__.calls
                    .filter((c) => c.command === 'store' && c.args.action === 'postpone')
                    .map((c) => JSON.parse(c.args.input)));
      assert.deepEqual(await postponed(), [], 'a time within a minute is refused');
      assert.deepEqual(await axe(page), []);
      await page.click('.hmpost-c:has-text("1 Hour Later")');
      await page.waitForFunction(
          () => window.__ZELTO__.calls.some(
              (c) => c.command === 'store' && c.args.action === 'postpone'));
      assert.deepEqual(await postponed(), [{id: 's2', until: now + 1200 + 3600}]);
      assert.deepEqual(problems, []);
      await page.close();
    });
