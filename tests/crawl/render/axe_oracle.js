// A direct run of the engine's axe-core through playwright-core over the
// given addresses, with runOnly the 16 rules of the page audit; prints
// {url: [{id, n, items}]} with each node written as the audit writes it.
'use strict';
const fs = require('fs');
const path = require('path');
const root = process.env.ZELTO_SOURCE_DIR;
const modules = path.join(root, 'engine', 'browser', 'program', 'node_modules');
const { chromium } = require(path.join(modules, 'playwright-core'));
const axe = fs.readFileSync(path.join(modules, 'axe-core', 'axe.min.js'), 'utf8');
const RULES = JSON.parse(process.env.AXE_RULES);

(async () => {
  const args = process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args });
  const page = await browser.newPage({ viewport: { width: 1366, height: 900 } });
  const out = {};
  for (const url of process.argv.slice(2)) {
    await page.goto(url, { waitUntil: 'load' });
    await page.evaluate(axe);
    out[url] = await page.evaluate(async (rules) => {
      const r = await axe.run(document, { runOnly: { type: 'rule', values: rules }, resultTypes: ['violations'] });
      return r.violations.map((v) => ({
        id: v.id,
        n: v.nodes.length,
        items: v.nodes.slice(0, 10).map((n) => {
          const lines = String(n.failureSummary || '').split('\n');
          return n.target.join(' ').slice(0, 120) + ': ' + (lines[1] || '').trim().slice(0, 160);
        }),
      }));
    }, RULES);
  }
  process.stdout.write(JSON.stringify(out));
  await browser.close();
})();
