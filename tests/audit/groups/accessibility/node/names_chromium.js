// Reads {"html": page} on stdin, opens the page in Debian's chromium with
// dom-accessibility-api loaded as a module (served from node_modules under
// a routed origin: nothing leaves the machine) and prints the accessible
// name of every element carrying data-n: {data-n value: name}.
const fs = require('fs');
const path = require('path');
const { chromium } = require('playwright-core');

const DIST = path.join(__dirname, 'node_modules', 'dom-accessibility-api', 'dist');
const ORIGIN = 'http://names.zelto.test';

async function main({ html }) {
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args });
  try {
    const page = await browser.newPage();
    await page.route(`${ORIGIN}/**`, (route) => {
      const url = new URL(route.request().url());
      if (url.pathname === '/') {
        return route.fulfill({ contentType: 'text/html; charset=utf-8', body: html });
      }
      const file = path.join(DIST, path.normalize(url.pathname.replace(/^\/lib\//, '')));
      if (!file.startsWith(DIST) || !fs.existsSync(file)) return route.fulfill({ status: 404 });
      return route.fulfill({ contentType: 'text/javascript', body: fs.readFileSync(file) });
    });
    await page.goto(`${ORIGIN}/`);
    const names = await page.evaluate(async () => {
      const { computeAccessibleName } = await import('/lib/index.mjs');
      const out = {};
      for (const el of document.querySelectorAll('[data-n]')) {
        out[el.getAttribute('data-n')] = computeAccessibleName(el);
      }
      return out;
    });
    process.stdout.write(JSON.stringify(names));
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
