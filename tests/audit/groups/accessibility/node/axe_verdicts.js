// Reads {"pages": [{"html": page, "rule": axe rule id}, ...]} on stdin,
// opens each page in Debian's chromium (served under a routed origin:
// nothing leaves the machine), runs the pinned axe-core with that one rule
// and prints one verdict per page, in order: "fail" (a violation), "review"
// (axe could not decide), "pass" (the rule passed) or "inapplicable".
const fs = require('fs');
const path = require('path');
const { chromium } = require('playwright-core');

const AXE = fs.readFileSync(path.join(__dirname, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');
const ORIGIN = 'http://axe.zelto.test';

async function main({ pages }) {
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args });
  const out = [];
  try {
    const context = await browser.newContext();
    await context.addInitScript({ content: AXE });
    let current = '';
    let served = false;
    // Only the page itself is answered, once: a refresh, a frame or an image
    // elsewhere gets 204 No Content, so the document under test stays.
    await context.route('**/*', (route) => {
      const url = route.request().url();
      if (url === current && !served) {
        served = true;
        return route.fulfill({ contentType: 'text/html; charset=utf-8', body: pages[index].html });
      }
      return route.fulfill({ status: 204, body: '' });
    });
    const page = await context.newPage();
    let index = 0;
    for (; index < pages.length; ++index) {
      current = `${ORIGIN}/page${index}`;
      served = false;
      await page.goto(current, { waitUntil: 'load' });
      const verdict = await page.evaluate(async (rule) => {
        const r = await window.axe.run(document, { runOnly: { type: 'rule', values: [rule] } });
        if (r.violations.length) return 'fail';
        if (r.incomplete.length) return 'review';
        if (r.passes.length) return 'pass';
        return 'inapplicable';
      }, pages[index].rule);
      out.push(verdict);
    }
  } finally {
    await browser.close();
  }
  process.stdout.write(JSON.stringify(out));
}

let input = '';
process.stdin.on('data', (chunk) => { input += chunk; });
process.stdin.on('end', () => {
  main(JSON.parse(input)).catch((err) => {
    process.stderr.write(String(err && err.stack || err));
    process.exit(1);
  });
});
