// The keyboard in the window, with real key presses: the dialogs and sheets
// each takes focus when it opens, keeps Tab and Shift+Tab inside, and gives
// focus back to what opened it when it closes. Before, New Crawl opened with
// Enter took no focus, so Tab walked the dimmed sidebar behind it and Enter
// acted on the page.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {settled} = require('./support/settle');
const {shootSizes, KEYBOARD_SIZES} = require('./support/shots');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const TABS = 30;
// How many presses of Tab may pass on the way to the control sought.
const ASK_TABS = 20;

const browser = browserForTests(test);
const {skip} = browser;

async function open() {
  const opened = await browser.page(loadFixture(DEMO));
  await opened.page.waitForFunction(() => window.App && window.App.loaded);
  return opened;
}

// Where focus is: the id of the open dialog or sheet that holds it (or
// "page"), and the focused element's own id or text.
function where(page, rootSel) {
  return page.evaluate((sel) => {
    const a = document.activeElement;
    const root = document.querySelector(sel);
    return {
      inside: Boolean(root && a && root.contains(a)),
      what: a ? a.id || (a.textContent || '').trim().slice(0, 40) || a.tagName : ''
    };
  }, rootSel);
}

// Presses Tab (or Shift+Tab) `n` times and says whether focus ever left the
// dialog.
async function tabAround(page, rootSel, n, shift) {
  const outside = [];
  for (let i = 0; i < n; i++) {
    await page.keyboard.press(shift ? 'Shift+Tab' : 'Tab');
    const w = await where(page, rootSel);
    if (!w.inside) outside.push(w.what);
  }
  return outside;
}

test('New Crawl opened from the keyboard holds the focus until it closes', {skip}, async () => {
  const {page, problems} = await open();
  const opener = page.locator('#studio .khead-a button:has-text("New Crawl…")');
  await opener.focus();
  await opener.evaluate((b) => b.setAttribute('data-opener', '1'));
  await page.keyboard.press('Enter');
  await page.waitForSelector('#wz:not([hidden]) .wzsheet');
  await page.waitForFunction(() => document.querySelector('#wz').contains(document.activeElement));
  assert.deepEqual(await tabAround(page, '#wz', TABS, false), [], 'Tab left the wizard');
  assert.deepEqual(await tabAround(page, '#wz', TABS, true), [], 'Shift+Tab left the wizard');
  // Enter acts in the wizard, never on the sidebar behind it.
  const groupsBefore =
      await page.evaluate(() => document.querySelectorAll('[aria-expanded="false"]').length);
  await page.keyboard.press('Escape');
  await page.waitForSelector('#wz', {state: 'hidden'});
  const back = await page.evaluate(
      () => document.activeElement && document.activeElement.getAttribute('data-opener'));
  assert.equal(back, '1', 'focus went back to the button that opened New Crawl');
  const groupsAfter =
      await page.evaluate(() => document.querySelectorAll('[aria-expanded="false"]').length);
  assert.equal(groupsAfter, groupsBefore);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a dialog over a sheet holds the focus, then the sheet has it again', {skip}, async () => {
  const {page, problems} = await open();
  await page.focus('#b-settings');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#sm.on');
  await page.waitForFunction(() => document.querySelector('#sm').contains(document.activeElement));
  assert.deepEqual(await tabAround(page, '#sm', TABS, false), [], 'Tab left Settings');
  // A kit dialog opened over Settings takes the keyboard, and gives it back
  // to Settings when it closes.
  await page.evaluate(() => {
    window.K.dialog({
      title: 'Check',
      body: 'A dialog over the sheet.',
      actions: [
        window.K.el(
            'button', {type: 'button', class: 'btn', id: 'kd-a', 'data-kclose': '1'}, 'One'),
        window.K.el(
            'button', {type: 'button', class: 'btn go', id: 'kd-b', 'data-kclose': '1'}, 'Two')
      ]
    });
  });
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'kd-b');
  assert.deepEqual(await tabAround(page, '.kdlg', 6, false), [], 'Tab left the dialog');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.querySelector('.kdlg'));
  await page.waitForFunction(() => document.querySelector('#sm').contains(document.activeElement));
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.querySelector('#sm.on'));
  const back = await page.evaluate(() => document.activeElement && document.activeElement.id);
  assert.equal(back, 'b-settings');
  assert.deepEqual(problems, []);
  await page.close();
});

test('the Stop dialog is entered and left from the keyboard', {skip}, async () => {
  const {page, problems} = await open();
  await page.evaluate(() => {
    const record = window.ZeltoControls.newRecord(
        {url: 'https://www.shop.test/', job: 7, run: 'r1', fetched: 12});
    window.App.lives.push(record);
    window.App.live = record;
    window.askStop(record);
  });
  await page.waitForSelector('dialog.kmodal[open]');
  await page.waitForFunction(
      () => document.querySelector('dialog.kmodal').contains(document.activeElement));
  assert.deepEqual(await tabAround(page, 'dialog.kmodal', 12, false), [], 'Tab left Stop');
  assert.deepEqual(await tabAround(page, 'dialog.kmodal', 12, true), [], 'Shift+Tab left Stop');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.querySelector('dialog.kmodal[open]'));
  assert.deepEqual(problems, []);
  await page.close();
});

test('a segmented switch shows which of its buttons has the focus', {skip}, async () => {
  const {page, problems} = await open();
  // Home's Cards/List switch: its segment clips what lies outside the
  // buttons, so a ring drawn outside them (the browser's own) never shows.
  const seg = page.locator('.hmview button').first();
  await seg.focus();
  await page.keyboard.press('Tab');
  await page.keyboard.press('Shift+Tab');
  const ring = await page.evaluate(() => {
    const b = document.activeElement;
    const s = getComputedStyle(b);
    return {
      inSwitch: Boolean(b.closest('.hmview')),
      style: s.outlineStyle,
      width: parseFloat(s.outlineWidth),
      offset: parseFloat(s.outlineOffset)
    };
  });
  assert.equal(ring.inSwitch, true);
  assert.equal(ring.style, 'solid');
  assert.ok(ring.width >= 2, `outline ${ring.width}px`);
  assert.ok(ring.offset < 0, 'the ring is drawn inside the button');
  await shootSizes(page, 'kbd-home-cards-list', KEYBOARD_SIZES);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a command picked in the Ask box leaves focus in the screen it shows', {skip}, async () => {
  const {page, problems} = await open();
  await page.evaluate(async () => {
    await window.loadCrawl(window.App.sites[0].crawls[0].run);
    window.ZeltoShell.go('overview');
  });
  await page.waitForFunction(() => window.App.data && window.App.issues.length);
  const check = await page.evaluate(() => window.App.issues.find((c) => c.count > 0));
  await page.keyboard.press('Control+/');
  await page.keyboard.type(check.check_id);
  await page.waitForSelector('#palette [role="option"]');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.App.section === 'issues');
  await page.waitForFunction(() => {
    const a = document.activeElement;
    return a && a !== document.body && document.querySelector('main.content').contains(a);
  });
  // The next Tab goes on in the page, not to the sidebar's first item.
  await page.keyboard.press('Tab');
  const inSidebar = await page.evaluate(() => {
    const a = document.activeElement;
    return Boolean(a && a.closest('nav, #nav, aside, .sidebar'));
  });
  assert.equal(inSidebar, false);
  assert.deepEqual(problems, []);
  await page.close();
});

test(
    'a button that turns itself off while it works has the focus again after', {skip}, async () => {
      const {page, problems} = await open();
      // A dialog whose button is off until the test ends its work, as an
      // export's button is while the file is written.
      await page.evaluate(() => {
        const K = window.K;
        const work = K.el(
            'button', {
              type: 'button',
              class: 'btn',
              id: 'kd-work',
              on: {
                click: async (ev) => {
                  const b = ev.currentTarget;
                  b.disabled = true;
                  await new Promise((r) => {
                    window.__endWork = r;
                  });
                  b.disabled = false;
                }
              }
            },
            'Write');
        K.dialog({
          title: 'Work',
          body: K.el('input', {id: 'kd-field', 'aria-label': 'Name'}),
          actions:
              [work, K.el('button', {type: 'button', class: 'btn', 'data-kclose': '1'}, 'Close')]
        });
      });
      await page.waitForFunction(
          () => document.activeElement && document.activeElement.id === 'kd-field');
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'kd-work');
      await page.keyboard.press('Enter');
      await page.waitForFunction(
          () => window.__endWork && document.getElementById('kd-work').disabled);
      await settled(page);
      const during = await where(page, '.kdlg');
      assert.equal(during.inside, true, 'the dialog keeps the focus while the button is off');
      assert.notEqual(during.what, 'kd-field', 'the focus did not jump to the first field');
      await page.evaluate(() => window.__endWork());
      await page.waitForFunction(() => !document.getElementById('kd-work').disabled);
      await settled(page);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'kd-work');
      assert.deepEqual(problems, []);
      await page.close();
    });

// The sheets shown in the panel, each opened from the keyboard: [name, the
// button that opens it, what the page shows first].
const PANEL_SHEETS = [
  ['the Crawler Log', '#st-log', null],
  ['the Export sheet', '#b-export', 'overview'],
];

for (const [name, opener, first] of PANEL_SHEETS) {
  test(`${name} is entered and left with the keyboard, Escape closing it`, {skip}, async () => {
    const {page, problems} = await open();
    if (first) {
      await page.evaluate(async (section) => {
        await window.loadCrawl(window.App.sites[0].crawls[0].run);
        window.ZeltoShell.go(section);
      }, first);
      await page.waitForFunction(() => window.App.data);
    }
    await page.focus(opener);
    await page.keyboard.press('Enter');
    await page.waitForSelector('#panel:not([hidden])');
    await page.waitForFunction(
        () => document.getElementById('panel').contains(document.activeElement));
    assert.deepEqual(await tabAround(page, '#panel', 12, false), [], `Tab left ${name}`);
    assert.deepEqual(await tabAround(page, '#panel', 12, true), [], `Shift+Tab left ${name}`);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#panel', {state: 'hidden'});
    assert.equal(await page.evaluate(() => document.activeElement.id), opener.slice(1));
    assert.deepEqual(problems, []);
    await page.close();
  });
}

test('a question asked in plain words leaves the Tab order in the page', {skip}, async () => {
  const fx = loadFixture(DEMO);
  fx.answers.ask = {pick: 'internal:all:most-linked', sure: 0.9};
  const {page, problems} = await browser.page(fx);
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(async () => {
    await window.loadCrawl(window.App.sites[0].crawls[0].run);
    window.ZeltoShell.go('overview');
  });
  await page.waitForFunction(() => window.App.data && window.App.issues.length);
  await settled(page);
  await page.keyboard.press('Control+/');
  await page.keyboard.type('which pages get the most links from the rest of the site');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.App.section === 'urls');
  await settled(page);
  // The answer's screen is shown; Tab goes from the Ask box through the
  // toolbar into it, never to the sidebar's top.
  const stops = [];
  for (let i = 0; i < ASK_TABS; i++) {
    await page.keyboard.press('Tab');
    stops.push(await page.evaluate(() => {
      const a = document.activeElement;
      return a.closest('aside.side') ? 'sidebar' : a.closest('main.content') ? 'page' : 'toolbar';
    }));
    if (stops[stops.length - 1] !== 'toolbar') break;
  }
  assert.equal(stops[stops.length - 1], 'page', stops.join(' › '));
  assert.deepEqual(problems, []);
  await page.close();
});

test('a tip on Home opened by Tab goes when Tab moves on', {skip}, async () => {
  const {page, problems} = await open();
  await settled(page);
  await page.focus('#studio .khead-a button:has-text("New Crawl…")');
  // Tab onto Home's first (i) mark, which opens its tip, then on past it.
  for (let i = 0; i < ASK_TABS; i++) {
    await page.keyboard.press('Tab');
    if (await page.evaluate(() => document.activeElement.matches('main.content .kinfo'))) break;
  }
  await page.waitForSelector('#kinfo:not([hidden])');
  await shootSizes(page, 'kbd-home-tip', KEYBOARD_SIZES.slice(0, 1));
  await page.keyboard.press('Tab');
  await page.waitForSelector('#kinfo', {state: 'hidden'});
  await shootSizes(page, 'kbd-home-tip-gone', KEYBOARD_SIZES);
  // Shift+Tab back onto it opens it again; Ctrl+N's New Crawl never shows it.
  await page.keyboard.press('Shift+Tab');
  await page.waitForSelector('#kinfo:not([hidden])');
  await page.keyboard.press('Control+n');
  await page.waitForSelector('#wz:not([hidden]) .wzsheet');
  await page.waitForSelector('#kinfo', {state: 'hidden'});
  assert.deepEqual(problems, []);
  await page.close();
});
