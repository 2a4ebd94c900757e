// Panes other than the sidebar and the narrow window in Debian's Chromium
// over the recorded demo answers (support/resize-kit.js): panes drawn later
// get one handle each and the crawls list forgets its height; the narrow
// layouts at 1180, 1024 and 700 pixels; and the Settings navigation's
// handle on its edge while it scrolls. The sidebar's own edge is
// resize-page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {settled} = require('./support/settle');
const {drag, resizeKit} = require('./support/resize-kit');

const {skip, ready} = resizeKit(test);

test('panes drawn later get one handle; the crawls list forgets its height', {skip}, async () => {
  const {page, problems} = await ready();
  await page.evaluate(() => {
    const crawls = document.createElement('div');
    crawls.id = 'crawls';
    crawls.innerHTML = '<p>one</p><p>two</p>'.repeat(10);
    document.getElementById('nav').after(crawls);
    const tool = document.createElement('div');
    tool.className = 'ktool-b';
    tool.innerHTML = '<div class="kpane">pane</div><div class="kres">results</div>';
    document.getElementById('studio').hidden = false;
    document.getElementById('studio').append(tool);
  });
  await page.waitForSelector('#crawls > .rsz.crawls-h.y');
  await page.waitForSelector('.kpane > .rsz.kpane-h.x');
  // Redrawing inside the pane adds no second handle.
  await page.evaluate(() => {
    document.querySelector('.kpane').append(document.createElement('p'));
  });
  await settled(page);
  assert.equal(await page.locator('.kpane > .rsz').count(), 1);
  assert.equal(await page.locator('#crawls > .rsz').count(), 1);

  const natural = await page.evaluate(() => document.getElementById('crawls').offsetHeight);
  // Its handle is on its top edge: moving up makes it taller.
  const before = Math.min(natural, 900);
  await drag(page, '#crawls > .rsz.crawls-h', 0, -30);
  const kept = await page.evaluate(
      () =>
          [document.getElementById('crawls').offsetHeight,
           localStorage.getItem('zelto-size---crawls-h'),
  ]);
  assert.deepEqual(kept, [before + 30, String(before + 30)]);
  await page.dblclick('#crawls > .rsz.crawls-h');
  assert.deepEqual(
      await page.evaluate(
          () =>
              [document.getElementById('crawls').offsetHeight,
               document.documentElement.style.getPropertyValue('--crawls-h'),
               localStorage.getItem('zelto-size---crawls-h'),
  ]),
      [natural, '', null]);
  assert.deepEqual(problems, []);
  await page.close();
});

const visible = (page, selectors) => page.evaluate(
    (list) => list.map((s) => {
      const el = document.querySelector(s);
      if (!el) return null;
      const r = el.getBoundingClientRect();
      return getComputedStyle(el).display !== 'none' && r.width > 0 && r.right > 0;
    }),
    selectors);

test('a narrow window: the sidebar is a drawer that navigation closes', {skip}, async () => {
  const {page, problems} = await ready({}, {width: 900, height: 800});
  assert.deepEqual(await visible(page, ['#m-menu', 'aside.side']), [true, false]);
  assert.equal(
      await page.evaluate(() => document.getElementById('toolbar').firstElementChild.id), 'm-menu');
  assert.equal(await page.getAttribute('#m-menu', 'title'), 'Menu');
  await page.click('#m-menu');
  await page.waitForFunction(
      () => document.querySelector('aside.side').getBoundingClientRect().left >= 0);
  assert.equal(await page.evaluate(() => document.body.classList.contains('side-open')), true);
  assert.deepEqual(await visible(page, ['aside.side > .rsz.side-h']), [false]);
  // Unfolding a group keeps it open; choosing a section closes it.
  await page.click('#nav .ngroup');
  await settled(page);
  assert.equal(await page.evaluate(() => document.body.classList.contains('side-open')), true);
  await page.click('#nav [data-section="home"]');
  await page.waitForFunction(() => !document.body.classList.contains('side-open'));
  // The scrim and Escape close it too.
  await page.click('#m-menu');
  await page.waitForSelector('body.side-open');
  await page.mouse.click(880, 400);
  await page.waitForFunction(() => !document.body.classList.contains('side-open'));
  await page.click('#m-menu');
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.body.classList.contains('side-open')), false);
  // Widening past 1024 pixels clears the drawer.
  await page.click('#m-menu');
  await page.setViewportSize({width: 1200, height: 800});
  await page.waitForFunction(() => !document.body.classList.contains('side-open'));
  await page.waitForFunction(
      () => document.querySelector('aside.side').getBoundingClientRect().left === 0);
  assert.deepEqual(await visible(page, ['#m-menu', 'aside.side']), [false, true]);
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'at 1180 pixels the detail pane sits below; at 700 the frame keeps what fits', {skip},
    async () => {
      const {page, problems} = await ready({}, {width: 1100, height: 800});
      await page.evaluate(() => {
        document.querySelector('.work').hidden = false;
        document.getElementById('detail').hidden = false;
      });
      assert.deepEqual(
          await visible(page, ['#detail > .rsz.detail-v', '#detail > .rsz.detail-h']),
          [true, false]);
      const detail = await page.evaluate(() => document.getElementById('detail').offsetHeight);
      assert.equal(detail, Math.min(340, Math.round(800 * 0.42)));

      await page.setViewportSize({width: 600, height: 800});
      const gone = ['.askbar', '#b-export', '#b-back', '#st-ver', '.tsize', '#st-text'];
      assert.deepEqual(await visible(page, gone), gone.map(() => false));
      assert.deepEqual(await visible(page, ['#m-menu', '#vt', '#st-mode']), [true, true, true]);
      await page.click('#m-menu');
      await page.click('#b-settings');
      await page.waitForSelector('#sm.on #ssheet .snav');
      const sheet = await page.evaluate(() => {
        const r = document.getElementById('ssheet').getBoundingClientRect();
        const nav = document.querySelector('#ssheet .snav');
        return {
          left: r.left,
          width: r.width,
          radius: getComputedStyle(document.getElementById('ssheet')).borderTopLeftRadius,
          navRow: getComputedStyle(nav).flexDirection,
        };
      });
      assert.deepEqual(sheet, {left: 0, width: 600, radius: '0px', navRow: 'row'});
      assert.deepEqual(problems, []);
      await page.close();
    });

test('the Settings navigation keeps its handle on its edge while it scrolls', {skip}, async () => {
  const {page, problems} = await ready({}, {width: 1440, height: 500});
  await page.click('#b-settings');
  await page.waitForSelector('#ssheet .snav > .rsz.snav-h');
  const edge = () => page.evaluate(() => {
    const nav = document.querySelector('#ssheet .snav');
    const n = nav.getBoundingClientRect();
    const h = nav.querySelector('.rsz').getBoundingClientRect();
    return {
      overflowX: nav.scrollWidth > nav.clientWidth,
      top: Math.round(h.top - n.top),
      right: Math.round(n.right - h.right) <= nav.offsetWidth - nav.clientWidth,
    };
  });
  assert.deepEqual(await edge(), {overflowX: false, top: 0, right: true});
  await page.evaluate(() => {
    document.querySelector('#ssheet .snav').scrollTop = 100;
  });
  await page.waitForFunction(
      () => document.querySelector('#ssheet .snav > .rsz').style.transform !== '');
  assert.deepEqual(await edge(), {overflowX: false, top: 0, right: true});
  await drag(page, '#ssheet .snav > .rsz.snav-h', 30, 0);
  assert.equal(await page.evaluate(() => localStorage.getItem('zelto-size---snav-w')), '240');
  assert.deepEqual(problems, []);
  await page.close();
});

// The Settings navigation's handle is a Tab stop: reached by Tab it shows
// its focus at once, inside the navigation that clips it (only a line
// fading in marked it, which was not seen).
test('the Settings navigation\'s handle shows its focus when Tab reaches it', {skip}, async () => {
  const {page, problems} = await ready({}, {width: 1440, height: 700});
  await page.click('#b-settings');
  await page.waitForSelector('#ssheet .snav > .rsz.snav-h');
  let seen = null;
  for (let i = 0; i < 60 && !seen; i++) {
    await page.keyboard.press('Tab');
    seen = await page.evaluate(() => {
      const a = document.activeElement;
      if (!a.matches('#ssheet .snav > .rsz')) return null;
      const st = getComputedStyle(a);
      const nav = a.parentElement.getBoundingClientRect();
      const r = a.getBoundingClientRect();
      const out = (parseFloat(st.outlineOffset) || 0) + (parseFloat(st.outlineWidth) || 0);
      return {
        style: st.outlineStyle,
        width: parseFloat(st.outlineWidth) || 0,
        inside: r.left - out >= nav.left && r.right + out <= nav.right
      };
    });
  }
  assert.ok(seen, 'Tab reaches the handle');
  assert.notEqual(seen.style, 'none', JSON.stringify(seen));
  assert.ok(seen.width >= 2 && seen.inside, JSON.stringify(seen));
  assert.deepEqual(problems, []);
  await page.close();
});
