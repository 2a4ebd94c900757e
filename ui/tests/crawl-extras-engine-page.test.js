// The demo crawl with one page of each page group rendered in Chrome and
// the extra requests after the crawl (support/extras-crawl.js), read in the
// window: the Overview's page groups are the crawl's templates, and Next
// Actions asks for nothing the crawl already had. The Rendering tool's
// count of the pages Chrome rendered is crawl-extras-rendering-engine-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {extrasCrawl} = require('./support/extras-crawl');
const {shootLooks} = require('./support/shots');

const plain = (t) => String(t || '').replace(/\s+/g, ' ').trim();

const {skip, data, openCrawl} = extrasCrawl(test);

test('the Overview lists the page groups the crawl found', {skip, timeout: 600000}, async () => {
  assert.ok(data().templates.length > 1, JSON.stringify(data().templates));
  const {page, problems} = await openCrawl('overview');
  await page.waitForSelector('#studio [data-card="ov-groups"] .pcard-b');
  const card = page.locator('#studio [data-card="ov-groups"] .pcard-b');
  assert.doesNotMatch(plain(await card.textContent()), /No page groups/);
  const rows = await card.locator('tbody tr')
                   .evaluateAll(
                       (trs) => trs.map(
                           (tr) => ({
                             label: tr.querySelector('th').textContent,
                             pages: Number(tr.querySelector('td').textContent.replace(/,/g, '')),
                             go: tr.getAttribute('data-famgo')
                           })));
  assert.ok(rows.length > 1, JSON.stringify(rows));
  const stored = data().templates.reduce((n, t) => n + Number(t.pages), 0);
  const shown = rows.reduce((n, r) => n + r.pages, 0);
  assert.ok(shown > 0 && shown <= stored, `${shown} of ${stored}`);
  // Each group opens its pages in All URLs.
  assert.ok(rows.every((r) => r.go === r.label), JSON.stringify(rows));
  // The longest group name wraps: the counts stay inside the card.
  await page.setViewportSize({width: 1400, height: 900});
  const width = await card.evaluate((b) => [b.scrollWidth, b.clientWidth]);
  assert.ok(width[0] <= width[1], `the table is ${width[0]} px wide in a card of ${width[1]} px`);
  await shootLooks(page, 'extras-overview');
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'checks waiting for the AI bot view ask for the AI bot test, not for the extra requests',
    {skip, timeout: 600000}, async () => {
      const waiting =
          data().checks.filter((c) => c.state === 'cant' && /AI bot view/i.test(c.needs));
      assert.ok(waiting.length > 0, 'the demo crawl has no check waiting for the AI bot view');
      const {page, problems} = await openCrawl('overview');
      await page.waitForSelector('#studio [data-card="ov-next"] .ovnext');
      const next = await page.locator('#studio [data-card="ov-next"] .ovnext[data-need]')
                       .evaluateAll((bs) => bs.map((b) => b.getAttribute('data-need')));
      assert.ok(!next.includes('probes'), JSON.stringify(next));
      // Each waiting check's category screen says what it needs and offers it.
      const topics = await page.evaluate(
          (ids) => [...new Set(ids.map(
              (id) =>
                  window.ZeltoShell.topicOf(window.App.issues.find((c) => c.check_id === id))))],
          waiting.map((c) => c.check_id));
      for (const topic of topics) {
        await page.evaluate((t) => window.ZeltoShell.go(t), topic);
        await page.waitForSelector('#grid .cnotrun');
        const lines =
            await page.locator('#grid .cnotrun li')
                .evaluateAll(
                    (lis) => lis.map(
                        (li) => ({
                          text: li.textContent.replace(/\s+/g, ' ').trim(),
                          need: (li.querySelector('[data-need]') || {dataset: {}}).dataset.need
                        })));
        const bots = lines.find((l) => l.need === 'botview');
        assert.ok(bots, `${topic}: ${JSON.stringify(lines)}`);
        assert.match(bots.text, /^Requires the AI bot test \d+ checks? Run AI Bot Test$/);
        assert.ok(
            !lines.some((l) => /extra requests/i.test(l.text)),
            `${topic}: ${JSON.stringify(lines)}`);
        await shootLooks(page, `extras-notrun-${topic}`);
      }
      assert.deepEqual(problems, []);
      await page.close();
    });
