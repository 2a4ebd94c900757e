// The More list of All URLs' tab strip when one of its tabs is shown
// (Tickets, Alerts): its label must read against its own background, as
// drawn, and the toolbar names the tab shown. Before, the chosen label was
// white on the list's near-white native face.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {settled} = require('./support/settle');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const browser = browserForTests(test);
const {skip} = browser;

// The highest contrast ratio between the picture's commonest colour (its
// face) and any of its pixels (its text), read back from the screenshot.
function faceContrast(page, png) {
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = `data:image/png;base64,${b64}`;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    const lum = (r, gg, b) => {
      const f = (v) => {
        const s = v / 255;
        return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
      };
      return 0.2126 * f(r) + 0.7152 * f(gg) + 0.0722 * f(b);
    };
    const counts = new Map();
    for (let i = 0; i < px.length; i += 4) {
      const k = `${px[i]},${px[i + 1]},${px[i + 2]}`;
      counts.set(k, (counts.get(k) || 0) + 1);
    }
    const face = [...counts.entries()].sort((a, b) => b[1] - a[1])[0][0].split(',').map(Number);
    const lf = lum(...face);
    let best = 1;
    for (let i = 0; i < px.length; i += 4) {
      const l = lum(px[i], px[i + 1], px[i + 2]);
      const ratio = (Math.max(l, lf) + 0.05) / (Math.min(l, lf) + 0.05);
      if (ratio > best) best = ratio;
    }
    return best;
  }, png.toString('base64'));
}

test('the chosen tab of the More list reads, and the toolbar names it', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const {page, problems} = await browser.page(fx);
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async (run) => {
    await window.loadCrawl(run);
    window.ZeltoShell.go('issues', {tab: 'tickets'});
  }, fx.answers.sites[0].crawls[0].run);
  await page.waitForSelector('#tabs .tabmore.on');
  await settled(page);
  const png = await page.locator('#tabs .tabmore.on').screenshot();
  const ratio = await faceContrast(page, png);
  assert.ok(ratio >= 3, `the label's contrast with its face is ${ratio.toFixed(2)}`);
  assert.equal(await page.textContent('#vt'), 'Tickets');
  assert.deepEqual(problems, []);
  await page.close();
});
