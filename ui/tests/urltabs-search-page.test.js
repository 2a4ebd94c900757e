// The technical view's URL tabs in Debian's Chromium over the real engine
// host (support/urltabs-kit.js), on a copy of the run's shared demo crawl: a
// search narrowing a check filter by its evidence, and each tab passing axe
// without a serious or critical violation. The filters themselves are
// urltabs-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {skip, TABS, register, sql, openUrls, shown, choose} = require('./support/urltabs-kit');
const {seriousViolations} = require('./support/axe');
register(test);

test('a search narrows a check filter by its evidence', {skip}, async () => {
  const {page, problems} = await openUrls();
  const row = sql(`SELECT check_id, url, evidence FROM findings
                   WHERE check_id IN ('ON-037', 'ON-038', 'ON-036', 'DU-006', 'ON-027')
                     AND length(evidence) > 12 LIMIT 1`)[0];
  assert.ok(row, 'the demo crawl flags a title');
  await choose(page, 'titles', `c:${row.check_id}`);
  const word = row.evidence.slice(0, 12);
  await page.fill('#q', word);
  await page.waitForFunction(
      (w) => window.App.q === w && document.querySelector('#grid tbody tr[data-url]'), word);
  const got = await shown(page);
  const w = word.toLowerCase().replace(/'/g, "''");
  const has = (col) => `instr(lower(coalesce(${col}, '')), '${w}') > 0`;
  const want = sql(`SELECT DISTINCT f.url FROM findings f LEFT JOIN responses r ON r.url = f.url
                    WHERE f.check_id = '${row.check_id}' AND (${has('f.evidence')} OR
                      ${has('f.url')} OR ${has('r.title')} OR ${has('r.description')} OR
                      ${has('r.h1')})`)
                   .map((r) => r.url);
  assert.ok(got.urls.includes(row.url));
  assert.deepEqual([...got.urls].sort(), want.sort());
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'each URL tab and the strip pass axe without serious or critical violations', {skip},
    async () => {
      const {page, problems} = await openUrls();
      for (const tab of TABS) {
        await choose(page, tab, 'all');
        assert.deepEqual(await seriousViolations(page, 'main.content'), [], `the ${tab} tab`);
      }
      assert.deepEqual(problems, []);
      await page.close();
    });
