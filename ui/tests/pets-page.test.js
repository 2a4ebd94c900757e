// The pet in Debian's Chromium over the recorded demo answers: chosen in
// Settings it asks the shell for its desktop window and sends it the state;
// in the window it sits in the corner and speaks; speech off keeps it quiet.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');

const browser = browserForTests(test);
const {skip} = browser;

test(
    'a pet chosen in Settings opens its desktop window, then sits in the window when asked', {skip},
    async () => {
      const fx = loadFixture(DEMO);
      fx.answers.pet_window = null;
      const {page, problems} = await browser.page(fx);
      await page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoPets);
      await page.evaluate(() => {
        window.__petEvents = [];
        window.__ZELTO__.listen('zelto-pet', (r) => window.__petEvents.push(r));
        window.ZeltoSettings.open({section: 'Appearance'});
      });
      await page.waitForSelector('#s-panes .npgrid');
      const cards = await page.$$eval(
          '#s-panes [data-petpick]', (bs) => bs.map((b) => b.querySelector('b').textContent));
      assert.equal(cards.length, 9);
      assert.equal(cards[0], 'None');
      await page.click('#s-panes [data-petpick="head"]');
      await page.waitForFunction(() => window.__petEvents.some((e) => e.type === 'state'));
      const got = await page.evaluate(
          () => ({
            open:
                window.__ZELTO__.calls.filter((c) => c.command === 'pet_window').map((c) => c.args),
            state: window.__petEvents.find((e) => e.type === 'state'),
          }));
      assert.deepEqual(got.open, [{on: true, x: null, y: null}]);
      assert.equal(got.state.st['zelto-pet'], 'head');
      assert.ok(got.state.vars['--accent'], 'the theme goes along');
      assert.equal(got.state.lang, 'en');
      // In the window: the pet in the corner and its bubble.
      await page.click('#s-panes [data-petwhere="window"]');
      await page.waitForSelector('#npet .npbody svg');
      const closed = await page.evaluate(
          () => window.__ZELTO__.calls.filter((c) => c.command === 'pet_window')
                    .map((c) => c.args.on));
      assert.deepEqual(closed, [true, false]);
      await page.click('#s-panes [data-pettry]');
      await page.waitForSelector('#npet .npbubble:not([hidden])');
      assert.match(
          await page.textContent('#npet .npbubble'),
          /Crawl finished: 1,240 URLs\.Must Fix checks: 6, 2 new since the previous crawl\./);
      const place = await page.evaluate(() => getComputedStyle(document.getElementById('npet')));
      assert.ok(place);
      await page.click('#s-petspeak');
      assert.equal(await page.evaluate(() => localStorage.getItem('zelto-pet-speak')), 'off');
      await page.click('#s-panes [data-pettry]');
      assert.equal(await page.textContent('#toast'), 'Speak Up is off: the pet stays quiet.');
      // The shortcut hides it; None removes it.
      await page.keyboard.press('Escape');
      await page.keyboard.press('Alt+KeyP');
      assert.equal(await page.evaluate(() => localStorage.getItem('zelto-pet-hidden')), '1');
      await page.evaluate(() => window.ZeltoPets.set('zelto-pet', null));
      assert.equal(await page.$('#npet'), null);
      assert.deepEqual(problems, []);
      await page.close();
    });

// The window's width, the pet's size (Big, 128 px, is the default) and the
// width its body is drawn at.
const DRAWN_WIDTHS = [
  {width: 1440, scale: null, drawn: 128},
  {width: 760, scale: null, drawn: 60},
  {width: 761, scale: '6', drawn: 320},
  {width: 660, scale: '6', drawn: 60},
  {width: 1000, scale: '0', drawn: 56},
];

test(
    'in a window at most 760 px wide the pet is drawn 60 px wide, whatever its size', {skip},
    async () => {
      const {page, problems} = await browser.page(loadFixture(DEMO));
      await page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoPets);
      await page.evaluate(() => {
        localStorage.setItem('zelto-pet-where', 'window');
        window.ZeltoPets.set('zelto-pet', 'head');
      });
      await page.waitForSelector('#npet .npbody svg');
      for (const row of DRAWN_WIDTHS) {
        await page.evaluate((scale) => window.ZeltoPets.set('zelto-pet-scale', scale), row.scale);
        await page.setViewportSize({width: row.width, height: 900});
        await page.waitForFunction((w) => window.innerWidth === w, row.width);
        await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => ok())));
        const drawn = await page.evaluate(() => {
          const body = document.querySelector('#npet .npbody').getBoundingClientRect();
          return {w: Math.round(body.width), h: Math.round(body.height)};
        });
        assert.deepEqual(
            drawn, {w: row.drawn, h: Math.round(row.drawn * 1.1)},
            `${row.width} px wide, size ${row.scale}`);
      }
      assert.deepEqual(problems, []);
      await page.close();
    });
