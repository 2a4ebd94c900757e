// Reads a JSON list of viewport meta contents on stdin, opens a page with
// each in Debian's chromium and prints, per page, axe-core's outcome of the
// rules meta-viewport (zoom below 2x) and meta-viewport-large (below 5x):
// [[meta-viewport, meta-viewport-large], ...] each "pass", "fail" or
// "inapplicable".
const path = require('path');
const { chromium } = require('playwright-core');

const AXE = require.resolve('axe-core/axe.min.js');
const RULES = ['meta-viewport', 'meta-viewport-large'];

function outcome(results, rule) {
  if (results.violations.some((r) => r.id === rule)) return 'fail';
  if (results.passes.some((r) => r.id === rule)) return 'pass';
  return 'inapplicable';
}

async function main(contents) {
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args });
  try {
    const page = await browser.newPage();
    const out = [];
    for (const content of contents) {
      const attr = content.replace(/&/g, '&amp;').replace(/"/g, '&quot;');
      await page.setContent(`<!DOCTYPE html><html lang="en"><head><title>t</title>` +
        `<meta name="viewport" content="${attr}"></head><body><p>x</p></body></html>`);
      await page.addScriptTag({ path: AXE });
      const results = await page.evaluate((rules) =>
        window.axe.run(document, { runOnly: { type: 'rule', values: rules } }), RULES);
      out.push(RULES.map((r) => outcome(results, r)));
    }
    process.stdout.write(JSON.stringify(out));
  } finally {
    await browser.close();
  }
}

let input = '';
process.stdin.on('data', (chunk) => { input += chunk; });
process.stdin.on('end', () => {
  main(JSON.parse(input)).catch((err) => {
    process.stderr.write(String(err && err.stack || err));
    process.exit(1);
  });
});
