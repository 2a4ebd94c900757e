// axe-core in Debian's Chromium over the answers recorded from the engine
// crawling the demo site (support/inspector-kit.js): the inspector's tabs,
// All Flags and a check open on it have no critical or serious
// violation. The inspector's own behaviour is inspector-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {demo, pageOf, showTab, inspectorKit} = require('./support/inspector-kit');

const {skip, openRow} = inspectorKit(test);

// axe-core over the inspector's tabs, All Flags and a check in the
// inspector: no critical or serious violation.
test(
    'the inspector and All Flags pass axe without critical or serious violations', {skip},
    async () => {
      const {default: AxeBuilder} = require('@axe-core/playwright');
      const fx = demo();
      const stored = pageOf(fx);
      const {page, problems} = await openRow(fx, stored.url);
      const serious = async (where) => {
        const result = await new AxeBuilder({page}).include(where).analyze();
        return result.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious')
            .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
      };
      for (const tab
               of ['details', 'inlinks', 'findings', 'headers', 'source', 'images', 'schema',
                   'serp']) {
        await showTab(page, tab);
        assert.deepEqual(await serious('#detail'), [], `the ${tab} tab`);
      }
      await page.evaluate(() => window.ZeltoShell.go('content'));
      await page.waitForSelector('#grid .cpages table');
      assert.deepEqual(await serious('#grid'), [], 'a category screen');
      await page.evaluate(() => window.ZeltoShell.go('issues'));
      await page.waitForSelector('#grid table');
      assert.deepEqual(await serious('#grid'), [], 'All Flags');
      const check = await page.evaluate(() => {
        const row = document.querySelector('#grid tr[data-check]');
        return row ? row.dataset.check : null;
      });
      if (check) {
        await page.click(`#grid tr[data-check="${check}"] td:nth-child(2)`);
        await page.waitForSelector(`#grid .cpage[data-open-check="${check}"]`);
        assert.deepEqual(await serious('#grid'), [], 'a check open on All Flags');
      }
      assert.deepEqual(problems, []);
      await page.close();
    });
