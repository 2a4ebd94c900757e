// The live screen around its feed in Debian's Chromium, fed the recorded
// demo crawl's lines by hand: the tabs of two crawls running at once, the
// changes against the previous crawl in their order, and the right column's
// map, response times and reading list.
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

const DIFFS = [
  ['http://127.0.0.1:8000/shop/', 'title', 'Shop', 'Our Shop'],
  ['http://127.0.0.1:8000/blog/', 'size', '10000', '16000'],
  ['http://127.0.0.1:8000/old/', 'status', '404', '200'],
  ['http://127.0.0.1:8000/about/', 'status', '200', '500'],
];

async function liveScreen(two) {
  const fx = loadFixture(DEMO);
  const opened = await browser.page(fx);
  const {page} = opened;
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(([lines, diffs, both]) => {
    const mk = (url, job) => window.ZeltoControls.newRecord({url, job});
    const record = mk('http://127.0.0.1:8000/', 7);
    window.App.lives.push(record);
    if (both) window.App.lives.push(mk('http://localhost:8000/', 8));
    window.App.live = record;
    window.ZeltoShell.go('overview');
    for (const line of lines) {
      if (line.startsWith('STEP 2/')) break;
      window.onLine(line, record);
    }
    for (const [url, rule, before, after] of diffs)
      window.onLine(`@DIFF\t${url}\t${rule}\t${before}\t${after}`, record);
    window.refreshLiveScreen();
  }, [fx.jobs.crawl.lines, DIFFS, two]);
  await page.waitForSelector('#studio .lvside .lmap');
  return {...opened, fx};
}

test(
    'the changes list the bad first, then newest, with the size change in per cent', {skip},
    async () => {
      const {page, problems} = await liveScreen(false);
      await page.waitForSelector('#studio .chglist li');
      const rows = await page.$$eval(
          '#studio .chglist li', (lis) => lis.map((li) => ({
                                                    tone: li.querySelector('.kdot').classList[1],
                                                    url: li.querySelector('.chgurl').title,
                                                    text: li.textContent,
                                                  })));
      assert.deepEqual(rows.map((r) => [r.tone, r.url]), [
        ['bad', 'http://127.0.0.1:8000/about/'],
        ['warn', 'http://127.0.0.1:8000/shop/'],
        ['ok', 'http://127.0.0.1:8000/old/'],
        ['neutral', 'http://127.0.0.1:8000/blog/'],
      ]);
      assert.match(rows[3].text, /\+60%$/);
      const chips = await page.$$eval('#studio .chgchip', (bs) => bs.map((b) => b.textContent));
      assert.deepEqual(chips, ['Status 2', 'Title 1', 'Size 1']);
      await page.click('#studio .chgchip:has-text("Title")');
      await page.waitForFunction(
          () => document.querySelectorAll('#studio .chglist li').length === 1);
      assert.deepEqual(
          await page.$$eval('#studio .chgchip', (bs) => bs.map((b) => b.textContent)),
          ['Status 2', 'Title 1', 'Size 1', 'Show All']);
      assert.deepEqual(problems, []);
      await page.close();
    });

test('the map puts each URL on the ring of its clicks and counts the codes', {skip}, async () => {
  const {page, problems} = await liveScreen(false);
  const seen = await page.evaluate(() => {
    const rows = window.App.live.rows;
    const dots = [...document.querySelectorAll('#studio .lmap .lmdot')];
    const ring = (d) => Math.hypot(Number(d.getAttribute('cx')), Number(d.getAttribute('cy')));
    const byUrl = new Map(dots.map((d) => [d.querySelector('title').textContent, ring(d)]));
    const deep = rows.filter((r) => Number(r.depth) > 0 || r.sm);
    const bands = deep.filter((r) => !r.sm).every((r) => {
      const want = [58, 100, 136][Math.min(Number(r.depth), 3) - 1];
      return Math.abs(byUrl.get(r.url) - want) <= 12.1;
    });
    const twoxx = rows.filter((r) => Number(r.status) >= 200 && Number(r.status) < 300).length;
    const chip =
        [...document.querySelectorAll('#studio .lmchip')].find((c) => /2xx/.test(c.textContent));
    return {
      dots: dots.length,
      deep: deep.length,
      bands,
      twoxx,
      chip: chip.querySelector('b').textContent
    };
  });
  assert.equal(seen.dots, seen.deep, 'one dot per URL past the start page');
  assert.ok(seen.bands, 'each dot sits on the ring of its clicks');
  assert.equal(seen.chip, String(seen.twoxx));
  assert.match(await page.textContent('#studio [data-rbox="speed"]'), /median/);
  assert.match(
      await page.textContent('#studio [data-rbox="wait"]'),
      /The crawl runs on its own\. Some reading, if you want it:/);
  assert.deepEqual(problems, []);
  await page.close();
});

// The live boxes are drawn again in place on each update: a text that
// stays the same keeps its translation, and one that changes is translated
// afresh (the German live screen once read "Crawling the Website", "URL
// Breakdown" and "Discovery" after its first update, the boxes' English
// written over the translated nodes and left so).
test('the German live screen stays German as updates arrive', {skip}, async () => {
  const fx = loadFixture(DEMO);
  const {page, problems} = await browser.page(fx);
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(() => localStorage.setItem('zelto-lang', 'de'));
  await page.reload();
  await page.waitForFunction(
      () => window.App && window.App.loaded && window.ZeltoLang &&
          window.ZeltoLang.get() === 'de' && document.body.hasAttribute('data-translated'));
  const feed = (lines, upTo) => page.evaluate(([all, n]) => {
    let record = window.App.live;
    if (!record) {
      record = window.ZeltoControls.newRecord({url: 'http://127.0.0.1:8000/', job: 7});
      window.App.lives.push(record);
      window.App.live = record;
      window.ZeltoShell.go('overview');
    }
    for (const line of all.slice(record.__fed || 0, n)) window.onLine(line, record);
    record.__fed = n;
    window.refreshLiveScreen();
  }, [lines, upTo]);
  const lines = fx.jobs.crawl.lines;
  const urls = lines.map((l, i) => [l, i]).filter(([l]) => l.startsWith('@URL')).map(([, i]) => i);
  await feed(lines, urls[4]);
  await page.waitForSelector('#studio .lvside .lmap');
  await settled(page);
  for (const upTo of [urls[12], urls[100]]) {
    await feed(lines, upTo);
    await settled(page);
  }
  const text = await page.evaluate(() => document.getElementById('studio').innerText);
  for (const german of ['Website wird gecrawlt', 'URL-Aufschlüsselung', 'Erkennung'])
    assert.ok(text.includes(german), `${german} in\n${text}`);
  for (const english of ['Crawling the Website', 'URL Breakdown', 'Discovery', 'Links & News'])
    assert.ok(!text.includes(english), `${english} in\n${text}`);
  // The figures line under the heading and the status bar's, each part
  // translated ("Elapsed 00:00:08" and "Limit 3 URL/s" once stood in German).
  const figures = await page.evaluate(
      () =>
          [document.querySelector('#studio [data-live="figures"]').textContent,
           document.getElementById('st-text').textContent]);
  // The disk line is one sentence each way, where its parts were English.
  await page.waitForSelector('#studio .gdisk', {timeout: 20000});
  const disk = await page.textContent('#studio .gdisk');
  assert.match(disk, /^Festplatte: [\d,.]+ [KMG]?B gespeichert · /, disk);
  assert.doesNotMatch(disk, /stored|free|at this pace/, disk);
  for (const line of figures) {
    assert.match(line, /Vergangen /, line);
    assert.doesNotMatch(line, /Elapsed|fetched|left to fetch/, line);
  }
  await page.evaluate(() => localStorage.removeItem('zelto-lang'));
  assert.deepEqual(problems, []);
  await page.close();
});

// The dots sit on the rings, where the ring labels are: a label's pill is
// opaque in every look, light and dark, so no dot shows between its words
// (the glass looks' see-through fill let one read "1click" in the window).
test('the map\'s ring labels hide the dots under them in every look', {skip}, async () => {
  const {page, problems} = await liveScreen(false);
  const seen = await page.evaluate(async () => {
    const out = [];
    const before = window.ZeltoDesign.get();
    for (const key of Object.keys(window.ZeltoThemes.T)) {
      for (const mode of ['light', 'dark']) {
        window.ZeltoDesign.set({theme: key, mode});
        await new Promise((done) => requestAnimationFrame(done));
        for (const pill of document.querySelectorAll('#studio .lmap .lmpill')) {
          const fill = getComputedStyle(pill).fill;
          const alpha = /rgba\([^)]*,\s*([\d.]+)\)/.exec(fill);
          const opacity = Number(getComputedStyle(pill).opacity);
          if ((alpha && Number(alpha[1]) < 1) || opacity < 1 || !/^rgb/.test(fill))
            out.push(`${key} ${mode}: ${fill} at ${opacity}`);
        }
      }
    }
    window.ZeltoDesign.set(before);
    return out;
  });
  assert.deepEqual(seen, []);
  assert.deepEqual(problems, []);
  await page.close();
});

test('two crawls running show a tab each; In Progress goes to that section', {skip}, async () => {
  const {page, problems} = await liveScreen(true);
  await page.waitForSelector('#studio .lvtabs [role="tab"]');
  const tabs = await page.$$eval(
      '#studio .lvtabs [role="tab"]',
      (bs) => bs.map(
          (b) => [b.querySelector('b').textContent, b.getAttribute('aria-selected'), b.title]));
  assert.deepEqual(
      tabs,
      [['127.0.0.1:8000', 'true', 'On screen now'], ['localhost:8000', 'false', 'Open the Crawl']]);
  assert.match(await page.textContent('#studio .lvtabs'), /^2 Crawls Running/);
  // The live screen redraws as lines arrive; a click that lands on a tab
  // strip drawn again under it is given once more, once the page has done
  // what the last one asked.
  const section = () => page.evaluate(() => window.App.section);
  do {
    await page.click('#studio .lvtabs button:text("In Progress")');
    await settled(page);
  } while (await section() !== 'progress');
  assert.equal(await page.evaluate(() => window.App.section), 'progress');
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'response times under a millisecond read as such on a scale beside the curve', {skip},
    async () => {
      const {page, problems} = await liveScreen(false);
      // A site on this computer answers in 0 to 4 whole milliseconds.
      await page.evaluate(() => {
        window.App.live.rows.forEach((r, i) => (r.ms = [0, 0, 0, 1, 4][i % 5]));
        window.refreshLiveScreen();
      });
      await page.waitForSelector('#studio [data-rbox="speed"] .spark');
      const seen = await page.evaluate(() => {
        const box = document.querySelector('#studio [data-rbox="speed"]');
        const labels = [...box.querySelectorAll('.spaxis span')];
        const svg = box.querySelector('.spark svg').getBoundingClientRect();
        return {
          median: box.querySelector('.spmid').textContent,
          labels: labels.map((l) => l.textContent),
          above: labels[0].getBoundingClientRect().bottom <= labels[1].getBoundingClientRect().top,
          beside: labels.every((l) => l.getBoundingClientRect().right <= svg.left),
        };
      });
      assert.equal(seen.median, '< 1 ms median');
      assert.deepEqual(seen.labels, ['4 ms', '0 ms']);
      assert.ok(seen.above, 'the scale runs from its top down to 0 ms');
      assert.ok(seen.beside, 'the scale stands beside the curve, not under it as a time axis');
      assert.deepEqual(problems, []);
      await page.close();
    });
