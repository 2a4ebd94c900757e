// The same evaluate round trips as the engine's benchmark, made by a plain
// playwright-core script in one process: the peer the child is held to.
// Prints the milliseconds that `count` calls took.
'use strict';
const path = require('path');
const { chromium } = require(path.join(process.argv[2], 'node_modules', 'playwright-core'));

(async () => {
  const count = Number(process.argv[3] || 1000);
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await chromium.launch({ executablePath: process.argv[4], headless: true, args });
  const page = await (await browser.newContext()).newPage();
  for (let i = 0; i < 50; i++) await page.evaluate('1+1');
  const t0 = process.hrtime.bigint();
  for (let i = 0; i < count; i++) await page.evaluate('1+1');
  const ms = Number(process.hrtime.bigint() - t0) / 1e6;
  await browser.close();
  process.stdout.write(String(ms) + '\n');
})().catch((e) => {
  process.stderr.write(e.message + '\n');
  process.exit(1);
});
