// The studio's columns in Debian's Chromium: 300 px at the left, the centre
// and 372 px at the right; the centre with a 380 px right column (`wide`),
// a left column with the centre (`nor`), the centre alone (`one`). Each
// column scrolls by itself, and a narrow window stacks them. The live crawl
// screen (recorded demo lines) takes the centre and the right column, the
// Overview the centre alone.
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

async function openPage() {
  const fx = loadFixture(DEMO);
  const opened = await browser.page(fx);
  await opened.page.waitForFunction(() => window.App && window.App.loaded);
  return {...opened, fx};
}

// The studio's class and, per column, its width and whether it scrolls.
function columns(page) {
  return page.evaluate(() => {
    const studio = document.getElementById('studio');
    return {
      cls: [...studio.classList].filter((c) => c !== 'blockedv').sort().join(' '),
      grid: getComputedStyle(studio).display === 'grid',
      cols: [...studio.querySelectorAll('.scol')].map(
          (c) => ({
            width: Math.round(c.getBoundingClientRect().width),
            scrolls: getComputedStyle(c).overflowY === 'auto',
          })),
    };
  });
}

test(
    'each layout gives its columns their widths, and a narrow window stacks them', {skip},
    async () => {
      const {page, problems} = await openPage();
      // A screen of the parts asked for, each column taller than the window.
      const draw = (parts) => page.evaluate((p) => {
        const studio = document.getElementById('studio');
        window.studioLayout(studio, p);
        const col = (side) => {
          const c = document.createElement('div');
          c.className = `scol ${side}`;
          const tall = document.createElement('div');
          tall.style.height = '3000px';
          tall.textContent = side;
          c.append(tall);
          return c;
        };
        const screen = document.createElement('div');
        screen.className = 'sgridscreen';
        screen.append(
            ...[p.left && col('sleft'), col('scentre'), p.right && col('sright')].filter(Boolean));
        studio.replaceChildren(screen);
      }, parts);
      const cases = [
        // [parts, class, widths at 1440 px (null: the rest)]
        [{left: true, right: true}, 'sgrid', [300, null, 372]],
        [{right: true}, 'sgrid wide', [null, 380]],
        [{left: true}, 'nor sgrid', [300, null]],
        [{}, 'one', null],
      ];
      for (const [parts, cls, widths] of cases) {
        await page.setViewportSize({width: 1440, height: 920});
        await draw(parts);
        const got = await columns(page);
        assert.equal(got.cls, cls, JSON.stringify(parts));
        if (!widths) {
          assert.equal(got.grid, false, 'the centre alone is no grid');
          continue;
        }
        assert.equal(got.grid, true, cls);
        const studioWidth =
            await page.evaluate(() => document.getElementById('studio').clientWidth);
        const fixed = widths.filter((w) => w !== null).reduce((a, b) => a + b, 0);
        assert.deepEqual(
            got.cols.map((c) => c.width), widths.map((w) => (w === null ? studioWidth - fixed : w)),
            cls);
        assert.ok(got.cols.every((c) => c.scrolls), `${cls}: every column scrolls by itself`);
        // Scrolling one column leaves the others where they were.
        const tops = await page.evaluate(() => {
          const cols = [...document.querySelectorAll('#studio .scol')];
          cols[0].scrollTop = 400;
          return cols.map((c) => c.scrollTop);
        });
        assert.deepEqual(tops, [400, ...tops.slice(1).map(() => 0)], cls);
        // A narrow window: one column under the other, the studio scrolling.
        await page.setViewportSize({width: 660, height: 900});
        const narrow = await columns(page);
        assert.equal(narrow.grid, false, `${cls} at 660 px`);
      }
      await page.setViewportSize({width: 1440, height: 920});
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'the live crawl takes the centre and a 380 px right column; the Overview the centre alone',
    {skip}, async () => {
      const {page, problems, fx} = await openPage();
      await page.evaluate(([lines]) => {
        const record = window.ZeltoControls.newRecord({url: 'http://127.0.0.1:8000/', job: 7});
        window.App.lives.push(record);
        window.App.live = record;
        window.ZeltoShell.go('overview');
        for (const line of lines) {
          if (line.startsWith('STEP 2/')) break;
          window.onLine(line, record);
        }
        window.refreshLiveScreen();
      }, [fx.jobs.crawl.lines]);
      await page.waitForSelector('#studio .lvside .lmap');
      const live = await columns(page);
      assert.equal(live.cls, 'sgrid wide');
      assert.equal(live.cols.length, 2);
      assert.equal(live.cols[1].width, 380);
      // The right column keeps where it was scrolled to as the crawl goes on.
      await page.setViewportSize({width: 1440, height: 500});
      const kept = await page.evaluate(() => {
        const side = document.querySelector('#studio .lvside');
        side.scrollTop = 120;
        const before = side.scrollTop;
        window.ZeltoLiveSide.refresh(true);
        return [before, document.querySelector('#studio .lvside').scrollTop];
      });
      assert.ok(kept[0] > 0, 'the right column is taller than the window');
      assert.equal(kept[1], kept[0]);
      await page.setViewportSize({width: 1440, height: 920});
      // The crawl ends: its Overview alone.
      const run = await page.evaluate(() => {
        window.App.lives.length = 0;
        window.App.live = null;
        return window.App.sites[0].crawls[0].run;
      });
      await page.evaluate(async (r) => {
        await window.loadCrawl(r);
        window.ZeltoShell.go('overview');
      }, run);
      await page.waitForFunction(() => window.App.data && document.querySelector('#studio .ov'));
      const over = await columns(page);
      assert.equal(over.cls, 'one');
      assert.equal(over.grid, false);
      // Home and the property view, after a live crawl, draw in the centre alone.
      for (const section of ['home', 'property']) {
        await page.evaluate(
            () => window.studioLayout(document.getElementById('studio'), {right: true}));
        await page.evaluate((s) => window.ZeltoShell.go(s), section);
        await settled(page);
        const got = await columns(page);
        assert.deepEqual([got.cls, got.grid], ['one', false], section);
      }
      assert.deepEqual(problems, []);
      await page.close();
    });
