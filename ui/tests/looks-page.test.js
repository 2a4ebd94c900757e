// The looks in Debian's Chromium over the recorded demo answers: the tokens
// an appearance state writes, the one-time move of "Zelto" to "Zelto
// Marble", the accent list, text size and the Appearance sheet with Undo
// (looks-contrast-page.test.js holds the colour contrast).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');

const browser = browserForTests(test);
const {skip} = browser;

async function ready(storage) {
  const opened = await browser.page(loadFixture(DEMO));
  await opened.page.evaluate((s) => {
    localStorage.clear();
    for (const [k, v] of Object.entries(s || {})) localStorage.setItem(k, v);
  }, storage);
  await opened.page.reload();
  await opened.page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoDesign);
  return opened;
}

const tokens = (page, names) => page.evaluate((list) => {
  const style = getComputedStyle(document.documentElement);
  return Object.fromEntries(list.map((n) => [n, style.getPropertyValue(n).trim()]));
}, names);

test('an appearance state writes its tokens and marks', {skip}, async () => {
  const {page, problems} = await ready();
  const cases = [
    [
      {theme: 'gnome', mode: 'dark', accent: 'blue'},
      {'--mint': '#4C9BFF', '--accent': '#4C9BFF', '--link': '#4C9BFF', '--mint-fg': '#0B0B12'},
      {look: 'gnome', theme: 'dark', glass: null}
    ],
    [
      {theme: 'terminal', mode: 'light', accent: 'theme'},
      {'--radius': '0px', '--radius-small': '0px', '--shadow': 'none', '--mint': '#1F1A14'},
      {look: 'terminal', theme: 'light', glass: null}
    ],
    [
      {theme: 'marble', mode: 'light', accent: 'theme'}, {
        '--radius': '22px',
        '--radius-small': '12px',
        '--solid': '#FAF9FF',
        '--frame2': 'rgba(255,255,255,.44)'
      },
      {look: 'marble', theme: 'light', glass: '1'}
    ],
    // Values a look leaves out take their fallbacks.
    [
      {theme: 'macos', mode: 'light', accent: 'theme'},
      {'--frame2': '#E8E8EC', '--solid': '#FFFFFF', '--urlfg': '#1D1D1F', '--radius-small': '6px'},
      {look: 'macos', theme: 'light', glass: null}
    ],
  ];
  for (const [state, want, marks] of cases) {
    await page.evaluate((s) => window.ZeltoDesign.set(s), state);
    assert.deepEqual(await tokens(page, Object.keys(want)), want, JSON.stringify(state));
    const got = await page.evaluate(() => ({
                                      look: document.documentElement.dataset.look,
                                      theme: document.documentElement.dataset.theme,
                                      glass: document.documentElement.getAttribute('data-glass'),
                                    }));
    assert.deepEqual(got, marks, JSON.stringify(state));
  }
  assert.equal(
      await page.evaluate(() => localStorage.getItem('zelto-design')),
      JSON.stringify({theme: 'macos', mode: 'light', accent: 'theme'}));
  await page.evaluate(() => window.ZeltoDesign.set({density: 'compact'}));
  assert.equal(await page.evaluate(() => document.documentElement.dataset.density), 'compact');
  assert.equal(await page.evaluate(() => localStorage.getItem('zelto-density')), 'compact');
  assert.deepEqual(problems, []);
  await page.close();
});

test('a stored Zelto look becomes Zelto Marble once, then stays as chosen', {skip}, async () => {
  const {page, problems} = await ready({'zelto-design': '{"theme":"zelto","mode":"dark"}'});
  assert.deepEqual(
      await page.evaluate(() => window.ZeltoDesign.get()),
      {theme: 'marble', mode: 'dark', accent: 'theme'});
  await page.evaluate(() => window.ZeltoDesign.set({theme: 'zelto'}));
  await page.reload();
  await page.waitForFunction(() => window.ZeltoDesign);
  assert.equal(await page.evaluate(() => window.ZeltoDesign.get().theme), 'zelto');
  // An unknown look and an unreadable state read as the defaults.
  for (const stored of ['{"theme":"gone"}', '{not json']) {
    await page.evaluate((s) => localStorage.setItem('zelto-design', s), stored);
    await page.reload();
    await page.waitForFunction(() => window.ZeltoDesign);
    assert.deepEqual(
        await page.evaluate(() => window.ZeltoDesign.get()),
        {theme: 'marble', mode: 'system', accent: 'theme'}, stored);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'the accent list leaves out the look\'s own colour, and "theme" is first', {skip}, async () => {
      const {page, problems} = await ready();
      const list = (state) => page.evaluate((s) => {
        window.ZeltoDesign.set(s);
        return window.ZeltoDesign.accents().map(([k]) => k);
      }, state);
      for (const theme of ['zelto', 'marble']) {
        const light = await list({theme, mode: 'light', accent: 'theme'});
        assert.equal(light[0], 'theme');
        assert.ok(!light.includes('violet'), `${theme} light`);
        assert.ok((await list({theme, mode: 'dark'})).includes('violet'), `${theme} dark`);
      }
      assert.deepEqual(problems, []);
      await page.close();
    });

test(
    'text size steps, stops at its ends, and a stored odd value restores 100%', {skip},
    async () => {
      const {page, problems} = await ready({'zelto-zoom': '1.25'});
      const size = () => page.evaluate(
          () =>
              [document.getElementById('ts-val').textContent,
               document.body.style.zoom,
               document.getElementById('ts-plus').disabled,
      ]);
      assert.deepEqual(await size(), ['Text 100%', '1', false]);
      for (let i = 0; i < 6; i++) await page.keyboard.press('Control+=');
      assert.deepEqual(await size(), ['Text 150%', '1.5', true]);
      await page.keyboard.press('Control+=');
      assert.deepEqual(await size(), ['Text 150%', '1.5', true]);
      await page.click('#ts-minus');
      assert.deepEqual(await size(), ['Text 135%', '1.35', false]);
      await page.keyboard.press('Control+0');
      assert.deepEqual(await size(), ['Text 100%', '1', false]);
      assert.deepEqual(problems, []);
      await page.close();
    });

test('the Appearance sheet changes the look at once and Undo brings it back', {skip}, async () => {
  const {page, problems} = await ready({'zelto-design': '{"theme":"windows","mode":"light"}'});
  await page.evaluate(() => window.ZeltoDesign.open());
  assert.equal(await page.$('#d-undo'), null);
  await page.click('#sheet [data-dlook="terminal"]');
  await page.click('#sheet [data-dmode="dark"]');
  assert.equal(await page.evaluate(() => document.documentElement.dataset.look), 'terminal');
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
  await page.click('#d-undo');
  assert.deepEqual(
      await page.evaluate(() => window.ZeltoDesign.get()),
      {theme: 'windows', mode: 'light', accent: 'theme'});
  assert.equal(await page.$('#d-undo'), null);
  await page.keyboard.press('Escape');
  assert.equal(
      await page.evaluate(() => document.getElementById('dm').classList.contains('on')), false);
  assert.deepEqual(problems, []);
  await page.close();
});
