// Info tips in Debian's Chromium over the recorded demo answers: where a
// tip opens (below its mark, left of the right edge, above near the bottom,
// at 150% text size), pinning by click before any other handler, Escape
// over a sheet, scrolling; the URL form switch and outside links.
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

async function ready() {
  const opened = await browser.page(loadFixture(DEMO));
  await opened.page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoInfo);
  return opened;
}

// Puts a mark at a place of the window (page pixels) and hovers it.
async function markAt(page, left, top) {
  await page.evaluate(([l, t]) => {
    document.querySelectorAll('.t-mark').forEach((m) => m.remove());
    const holder = document.createElement('div');
    holder.className = 't-mark';
    holder.style.cssText = `position:fixed;left:${l}px;top:${t}px;z-index:70`;
    holder.replaceChildren(K.info('col_depth'));
    document.body.appendChild(holder);
  }, [left, top]);
  await page.hover('.t-mark .kinfo');
  await page.waitForSelector('#kinfo:not([hidden])');
  return page.evaluate(() => {
    const m = document.querySelector('.t-mark .kinfo').getBoundingClientRect();
    const t = document.getElementById('kinfo').getBoundingClientRect();
    return {
      mark: {left: m.left, top: m.top, bottom: m.bottom},
      tip: {left: t.left, right: t.right, top: t.top, bottom: t.bottom},
      width: innerWidth,
      height: innerHeight,
      text: document.getElementById('kinfo').textContent,
      expanded: document.querySelector('.t-mark .kinfo').getAttribute('aria-expanded')
    };
  });
}

test(
    'a tip opens below its mark, keeps 12 px from the edges, and opens above near the bottom',
    {skip}, async () => {
      const {page, problems} = await ready();
      let at = await markAt(page, 200, 100);
      assert.match(at.text, /^Crawl DepthHow many clicks/);
      assert.equal(at.expanded, 'true');
      assert.equal(Math.round(at.tip.top), Math.round(at.mark.bottom + 8));
      assert.equal(Math.round(at.tip.left), Math.round(at.mark.left - 12));
      at = await markAt(page, 1420, 100);
      assert.equal(Math.round(at.tip.right), at.width - 12, 'ends 12 px from the right edge');
      at = await markAt(page, 200, 890);
      assert.ok(Math.abs(at.tip.bottom - (at.mark.top - 8)) <= 1, 'above the mark');
      // At 150% text size the tip still opens right below its mark.
      await page.evaluate(() => {
        localStorage.setItem('zelto-zoom', '1.5');
        document.body.style.zoom = '1.5';
      });
      at = await markAt(page, 100, 60);
      assert.ok(Math.abs(at.tip.top - (at.mark.bottom + 8 * 1.5)) < 2, JSON.stringify(at));
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'a click pins the tip without sorting its column; Escape closes the tip before the sheet',
    {skip}, async () => {
      const {page, problems} = await ready();
      await page.evaluate(() => {
        window.__sorted = 0;
        const grid = document.createElement('div');
        grid.style.cssText = 'position:fixed;left:300px;top:300px;z-index:40;background:#fff';
        document.body.appendChild(grid);
        grid.innerHTML = '<table><thead><tr><th id="t-th">Depth </th></tr></thead></table>';
        grid.querySelector('#t-th').append(K.info('col_depth'));
        document.getElementById('t-th').addEventListener('click', () => window.__sorted++);
      });
      await page.click('#t-th .kinfo');
      await page.mouse.move(5, 5);
      // Past the hiding a pointer leaving sets off, had the click not pinned it.
      await settled(page);
      assert.equal(
          await page.evaluate(() => document.getElementById('kinfo').hidden), false, 'pinned');
      assert.equal(await page.evaluate(() => window.__sorted), 0, 'the header did not sort');
      await page.click('#t-th .kinfo');
      assert.equal(
          await page.evaluate(() => document.getElementById('kinfo').hidden), true,
          'a second click hides it');
      // Over a sheet: the first Escape closes the tip, the second the sheet.
      await page.evaluate(() => {
        window.ZeltoSettings.open({section: 'General'});
        document.getElementById('s-panes').prepend(K.el('p', {id: 't-in'}, K.info('col_depth')));
      });
      await page.click('#t-in .kinfo');
      await page.keyboard.press('Escape');
      assert.equal(await page.evaluate(() => document.getElementById('kinfo').hidden), true);
      assert.equal(
          await page.evaluate(() => document.getElementById('sm').classList.contains('on')), true,
          'the sheet stays open');
      await page.keyboard.press('Escape');
      assert.equal(
          await page.evaluate(() => document.getElementById('sm').classList.contains('on')), false);
      // A scroll anywhere closes a pinned tip.
      await page.click('#t-th .kinfo');
      assert.equal(await page.evaluate(() => document.getElementById('kinfo').hidden), false);
      await page.evaluate(() => document.getElementById('t-th').dispatchEvent(new Event('scroll')));
      assert.equal(await page.evaluate(() => document.getElementById('kinfo').hidden), true);
      // An unknown key draws no mark.
      assert.equal(await page.evaluate(() => K.info('noSuchTip')), null);
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'the URL switch changes every view and is kept; outside links open with the system', {skip},
    async () => {
      const {page, problems} = await ready();
      await page.evaluate(() => {
        window.__draws = 0;
        const draw = window.drawAll;
        window.drawAll = () => {
          window.__draws++;
          draw();
        };
        const box = document.createElement('div');
        box.id = 't-box';
        box.style.cssText = 'position:fixed;left:300px;top:300px;z-index:40;background:#fff';
        document.body.appendChild(box);
        box.append(K.el('div', {id: 't-a'}, K.urlSeg()), K.el('div', {id: 't-b'}, K.urlSeg()));
        box.append(K.outLink('https://example.com/x'));
      });
      await page.click('#t-a [data-urlform="full"]');
      const got = await page.evaluate(
          () => ({
            stored: localStorage.getItem('zelto-urlform'),
            b: document.querySelector('#t-b [data-urlform="full"]').getAttribute('aria-pressed'),
            draws: window.__draws,
            form: K.urlForm(),
          }));
      assert.equal(got.stored, 'full');
      assert.equal(got.form, 'full');
      assert.ok(got.draws >= 1);
      await page.evaluate(() => document.querySelector('#t-box [data-ourl]').click());
      const opened =
          await page.evaluate(() => window.__ZELTO__.calls.filter((c) => /open/i.test(c.command)));
      assert.ok(JSON.stringify(opened).includes('https://example.com/x'), JSON.stringify(opened));
      assert.deepEqual(problems, []);
      await page.close();
    });

test('a tip that focus opened goes when focus moves on', {skip}, async () => {
  const {page, problems} = await ready();
  await page.evaluate(() => {
    document.querySelectorAll('.t-mark').forEach((m) => m.remove());
    const holder = document.createElement('div');
    holder.className = 't-mark';
    holder.style.cssText = 'position:fixed;left:200px;top:100px;z-index:70';
    const next = document.createElement('button');
    next.id = 't-next';
    next.textContent = 'Next';
    holder.replaceChildren(K.info('col_depth'), next);
    document.body.appendChild(holder);
  });
  await page.focus('.t-mark .kinfo');
  await page.waitForSelector('#kinfo:not([hidden])');
  // Tab to the button beside the mark: the tip focus opened closes.
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 't-next');
  await page.waitForSelector('#kinfo', {state: 'hidden'});
  // A tip pinned by a click stays while focus moves on.
  await page.click('.t-mark .kinfo');
  await page.waitForSelector('#kinfo:not([hidden])');
  await page.focus('#t-next');
  assert.equal(await page.isVisible('#kinfo'), true);
  assert.deepEqual(problems, []);
  await page.close();
});
