// The same loads and waits as the render job without audits, as a plain
// playwright-core script: each page opened, loaded to its load event, network
// idle awaited (at most 5 s), the page watched until quiet for 500 ms (at
// most 5 s), its HTML read and the page closed, `workers` pages at once.
// Prints the milliseconds it took.
'use strict';
const fs = require('fs');
const path = require('path');
const [modules, urlsFile, workers, chromium] = process.argv.slice(2);
const { chromium: browserType } = require(path.join(modules, 'playwright-core'));

const SETTLE = `(maxMs) => new Promise((resolve) => {
  const t0 = Date.now(); let last = t0;
  const obs = new MutationObserver(() => { last = Date.now(); });
  obs.observe(document.documentElement, { childList: true, subtree: true, attributes: true, characterData: true });
  const timer = setInterval(() => { const now = Date.now();
    if (now - last >= 500 || now - t0 >= maxMs) { clearInterval(timer); obs.disconnect(); resolve(now - t0); } }, 100);
})`;

(async () => {
  const urls = fs.readFileSync(urlsFile, 'utf8').split('\n').filter((x) => x);
  const args = process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await browserType.launch({ executablePath: chromium, args });
  const context = await browser.newContext({ viewport: { width: 1366, height: 900 } });
  const t0 = Date.now();
  let next = 0;
  const one = async (url) => {
    const page = await context.newPage();
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForLoadState('networkidle', { timeout: 5000 }).catch(() => {});
    await page.evaluate(`(${SETTLE})(5000)`);
    await page.content();
    await page.close();
  };
  const lane = async () => {
    while (next < urls.length) await one(urls[next++]);
  };
  await Promise.all(Array.from({ length: Number(workers) }, lane));
  process.stdout.write(String(Date.now() - t0) + '\n');
  await browser.close();
})();
