// Tickets sent to Jira from the window, in Debian's Chromium over the real
// engine host and the loopback Jira Cloud of tests/kit: Jira connected in
// its card, one ticket sent from its pane, the tickets chosen in the
// Tickets table, a ticket Jira refuses said in words, then the preview of
// the automatic update over a crawl cut by its URL limit, which names the
// reason no issue moves.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {CHROMIUM} = require('./support/browser');
const {missing} = require('./support/engine-host');
const {settled} = require('./support/settle');
const {shoot, shootSizes, AT_960} = require('./support/shots');
const {jiraWindow} = require('./support/jira-window');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

// The stand-in refuses its third POST under /rest/api/2/issue: the first
// ticket's issue and its attached URL list come before it.
const REFUSED = 'Summary is too long for this project.';

const win = jiraWindow(test, skip, 'partial', {
  faults: [{
    method: 'POST',
    path: '/rest/api/2/issue',
    nth: 3,
    status: 400,
    body: {errorMessages: [REFUSED], errors: {}}
  }]
});
const {open, openCrawl, connectJira, sendEnd, issuesOf} = win;

async function openTickets(page) {
  await page.evaluate(() => window.ZeltoShell.go('issues', {tab: 'tickets'}));
  await page.waitForSelector('#grid [data-jira-pick]');
}

test(
    'a ticket, then the tickets chosen, are sent to Jira from the window; a refusal is said',
    {skip}, async () => {
      const {page, problems} = await open();
      try {
        await openCrawl(page, win.host.runs[0]);
        await connectJira(page);
        await openTickets(page);
        // Open tickets of different checks: two page groups of one check
        // can share a label in Jira ("ON-016|/*/*" and "ON-016|/*/*/*").
        const keys = await page.evaluate(() => {
          const open = window.App.data.tickets.filter((t) => t.state === 'open');
          return open.filter((t, i) => open.findIndex((o) => o.check_id === t.check_id) === i)
              .map((t) => t.key);
        });
        assert.ok(keys.length >= 3, `the demo crawl has open tickets: ${keys.length}`);
        assert.equal(
            await page.getAttribute('#grid [data-jira-chosen]', 'title'),
            'Choose the tickets to send in the first column.');

        // One ticket from its pane.
        await page.click(`#grid tr[data-ticket="${keys[0]}"] td:nth-child(3)`);
        await page.waitForSelector(`#dview [data-jira-send="${keys[0]}"]`);
        await page.click(`#dview [data-jira-send="${keys[0]}"]`);
        let end = await sendEnd(page);
        assert.match(end.title, /^Sent to Jira from 127\.0\.0\.1:\d+$/);
        assert.equal(end.step, 'Sent to Jira: SEO-1.');
        await page.waitForFunction(
            () => /Jira Issue SEO-1/.test(document.getElementById('dview').textContent));
        assert.equal(issuesOf().length, 1);
        assert.ok(
            issuesOf()[0].fields.labels.some((l) => /^zelto/.test(l)),
            JSON.stringify(issuesOf()[0]));
        await shoot(page, 'jira-send-one');

        // Two tickets chosen in the table; Jira refuses the first.
        for (const k of keys.slice(1, 3)) await page.check(`#grid [data-jira-pick="${k}"]`);
        await page.waitForFunction(
            () => document.querySelector('#grid [data-jira-chosen]').textContent ===
                'Send 2 tickets to Jira');
        await page.click('#grid [data-jira-chosen]');
        end = await sendEnd(page);
        assert.equal(end.title.startsWith('Sent to Jira from'), true, end.title);
        // The table's Jira column links the issue the ticket got.
        const link = `#grid tr[data-ticket="${keys[2]}"] a[data-ourl]`;
        await page.waitForSelector(link);
        const made = await page.textContent(link);
        assert.match(made, /^SEO-\d+$/);
        assert.equal(
            end.step, `Sent to Jira: ${made}. Jira refused 1 ticket: ${keys[1]}: 400: ${REFUSED}`);
        assert.ok(issuesOf().some((i) => i.key === made));
        assert.equal(await page.$(`#grid tr[data-ticket="${keys[1]}"] a[data-ourl]`), null);
        assert.equal(await page.isChecked(`#grid [data-jira-pick="${keys[2]}"]`), false);
        await shoot(page, 'jira-send-chosen');

        // Sent again: the issue recorded for the ticket is kept, none is made.
        const before = issuesOf().length;
        await page.click(`#grid tr[data-ticket="${keys[0]}"] td:nth-child(3)`);
        await page.click(`#dview [data-jira-send="${keys[0]}"]`);
        await page.waitForFunction(
            () => document.querySelector('#job .jstep').textContent === 'Sent to Jira: SEO-1.');
        assert.equal(issuesOf().length, before);
        assert.equal(await page.textContent(link), made);
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });

// The switch's preview reads the tracker's reason inside the job's result: over the
// crawl cut by its URL limit, after the test before sent its tickets.
test(
    'the Jira preview of a crawl cut by its URL limit names why no issue moves', {skip},
    async () => {
      const {page, problems} = await open();
      try {
        await openCrawl(page, win.host.runs[1]);
        await page.evaluate(() => window.ZeltoConnections.open());
        await page.waitForSelector('#cm.on .cn-group');
        await page.waitForFunction(() => window.App.jira && window.App.jira.connected);
        await page.click('#csheet [data-cn-toggle="jira"]');
        await page.click('#jc-auto');
        await page.waitForSelector('#csheet .cn-preview');
        const box = await page.textContent('#csheet .cn-preview');
        assert.match(box, /^No Jira changes for this crawl:this crawl /, box);
        assert.doesNotMatch(box, /No ticket of this property was sent/);
        await shoot(page, 'jira-preview-cut', '#csheet [data-svc="jira"]');
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });

// The Send to Jira parts in German and Japanese at 960 px, over the tickets
// the first test sent: each text in the window's language.
for (const lang of ['de', 'ja']) {
  test(
      `the ticket pane's and the Tickets table's Jira parts in ${lang} at 960 px`, {skip},
      async () => {
        const table = JSON.parse(
            fs.readFileSync(path.join(__dirname, '..', 'i18n', 'lang', `${lang}.json`), 'utf8'));
        const {page, problems} = await open({width: 960, height: 900}, lang);
        try {
          await openCrawl(page, win.host.runs[0]);
          await openTickets(page);
          assert.equal(
              (await page.textContent('#grid [data-jira-chosen]')).trim(), table['Send to Jira']);
          const sent = await page.evaluate(
              () => Object.keys(window.App.jira.sent)
                        .find(
                            (k) => document.querySelector(
                                `#grid tr[data-ticket="${CSS.escape(k)}"]`)));
          await page.click(`#grid tr[data-ticket="${sent}"] td:nth-child(3)`);
          await page.waitForSelector(`#dview [data-jira-send="${sent}"]`);
          await settled(page);
          assert.equal(
              (await page.textContent(`#dview [data-jira-send="${sent}"]`)).trim(),
              table['Send to Jira']);
          assert.ok((await page.textContent('#dview .tkjira')).startsWith(table['Jira Issue']));
          await shootSizes(page, `jira-send-${lang}`, AT_960);
          assert.deepEqual(problems, []);
        } finally {
          await page.close();
        }
      });
}
