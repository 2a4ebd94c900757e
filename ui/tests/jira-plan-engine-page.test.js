// An Action Plan item's Send to Jira, in Debian's Chromium over the real
// engine host and the loopback Jira Cloud of tests/kit: Jira connected in
// its card, the plan drafted from the demo crawl, then an item's menu sends
// the open tickets of its check (the job `send jira RUN --keys K`). The job
// panel follows it; its answer names the issues made in the stand-in, one
// per ticket though the page groups of one check share a Jira label, and
// says in words the ticket the stand-in refused.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {CHROMIUM} = require('./support/browser');
const {missing} = require('./support/engine-host');
const {settled} = require('./support/settle');
const {shootSizes, AT_960} = require('./support/shots');
const {jiraWindow} = require('./support/jira-window');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

// The stand-in refuses the first issue the send asks it to make.
const REFUSED = 'The project SEO takes no new issues at the moment.';
const win = jiraWindow(test, skip, 'demo', {
  delay: 0.05,
  faults: [{
    method: 'POST',
    path: '/rest/api/2/issue',
    nth: 1,
    status: 400,
    body: {errorMessages: [REFUSED], errors: {}}
  }]
});

// Everything the job panel showed from now on: each title and step line.
function followJob(page) {
  return page.evaluate(() => {
    window.__jobSeen = [];
    const job = document.getElementById('job');
    const note = () => {
      const t = job.querySelector('.jtitle');
      const s = job.querySelector('.jstep');
      const seen = `${t ? t.textContent : ''} | ${s ? s.textContent : ''}`;
      const all = window.__jobSeen;
      if (all[all.length - 1] !== seen) all.push(seen);
    };
    new MutationObserver(note).observe(job, {childList: true, subtree: true, characterData: true});
  });
}

// The plan's item of `check`: its menu's entries, read from the menu opened
// on its "⋯" button.
async function itemMenu(page, check) {
  const row =
      page.locator('#studio tr[data-pitem]', {has: page.locator(`[data-pcheck="${check}"]`)});
  await row.locator('.kmore').click();
  await page.waitForSelector('#kmenu:not([hidden])');
  return page.locator('#kmenu [role="menuitem"]');
}

test(
    'an Action Plan item sends its check\'s open tickets to Jira; a refusal is said', {skip},
    async () => {
      const {page, problems} = await win.open();
      try {
        await win.openCrawl(page, win.host.runs[0]);
        await win.connectJira(page);
        await page.click('#nav [data-section="plan"]');
        await page.click('#studio [data-pdraft]');
        await page.click('#pl-draft-go');
        await page.waitForSelector('#studio tr[data-pitem]');
        await settled(page);
        // The first item whose check has three open tickets or more: page
        // groups of one check, which share a label in Jira.
        const {check, keys} = await page.evaluate(() => {
          const open = window.App.data.tickets.filter((t) => t.state === 'open');
          const checks = [...document.querySelectorAll('#studio tr[data-pitem] [data-pcheck]')].map(
              (el) => el.dataset.pcheck);
          const id = checks.find((c) => open.filter((t) => t.check_id === c).length >= 3);
          return {check: id, keys: open.filter((t) => t.check_id === id).map((t) => t.key)};
        });
        assert.ok(check, 'no drafted item has a check with three open tickets');
        const entry = (await itemMenu(page, check)).filter({hasText: 'to Jira'});
        assert.equal(await entry.count(), 1, 'the item menu has no Send to Jira');
        assert.equal(await entry.textContent(), `Send ${keys.length} tickets to Jira`);
        await shootSizes(page, 'jira-plan-menu', AT_960);

        await followJob(page);
        await entry.click();
        let end = await win.sendEnd(page);
        const seen = await page.evaluate(() => window.__jobSeen);
        assert.ok(seen.includes('Sending to Jira | Step 1 of 1: Sending to Jira'), seen.join('\n'));
        assert.match(end.title, /^Sent to Jira from 127\.0\.0\.1:\d+$/);
        // The first ticket refused; each other one an issue of its own.
        const made = win.issuesOf().map((i) => i.key);
        assert.equal(made.length, keys.length - 1, JSON.stringify(made));
        assert.equal(
            end.step,
            `Sent to Jira: ${made.join(', ')}. Jira refused 1 ticket: ${keys[0]}: 400: ${REFUSED}`);
        for (const issue of win.issuesOf())
          assert.ok(issue.fields.labels.includes(check), JSON.stringify(issue.fields.labels));
        await shootSizes(page, 'jira-plan-sent', AT_960);

        // Sent again: the refused ticket gets its issue, the others keep theirs.
        await page.click('#job .jactions button');
        await (await itemMenu(page, check)).filter({hasText: 'to Jira'}).click();
        end = await win.sendEnd(page);
        const all = win.issuesOf().map((i) => i.key);
        assert.equal(new Set(all).size, keys.length, JSON.stringify(all));
        const listed = /^Sent to Jira: (.*)\.$/.exec(end.step);
        assert.ok(listed, end.step);
        assert.deepEqual(listed[1].split(', ').sort(), [...all].sort());
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });
