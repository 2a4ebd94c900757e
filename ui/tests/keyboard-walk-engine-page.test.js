// A crawl from Home to its export with the keyboard alone, in Debian's
// Chromium over the real engine host and the demo site: real key presses
// (Tab, Shift+Tab, Enter, Escape, typing), never a click. New Crawl opens
// with Ctrl+N and with Enter on "New Crawl…", takes the focus, walks its
// steps with the focus in each step, and starts the crawl; the live screen
// then has the focus, Stop is reached and its dialog holds the keyboard,
// the Overview has the focus once the crawl ends, and the Export sheet is
// entered, used and left. At every step the focus is where a person
// without a mouse needs it, and stays there when the window is narrowed.
//
// With ZELTO_UI_SHOTS set, each step is saved there at 1,440 and 800 px.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {CHROMIUM, launchFresh} = require('./support/browser');
const {startServer} = require('./support/server');
const {EngineShell, connect} = require('./support/engine-shell');
const {BRIDGE, ROOT} = require('./support/engine-run');
const {demoFolders, serveFolder, missing} = require('./support/engine-host');
const {settled} = require('./support/settle');
const {focusOf} = require('./support/keys');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();
// The widths a keyboard walk is looked at.
const SHOT_SIZES = [['1440', {width: 1440, height: 900}], ['800', {width: 800, height: 900}]];
// The speed the crawl is given in the wizard, in URLs a second.
const CRAWL_RPS = 1;
// How many URLs the crawl fetches before it is paused and stopped, so that
// its checks have pages to judge and its export has flags.
const FETCHED_FIRST = 5;
// How many presses of Tab may pass before the control sought is reached.
const TABS = 90;
// The wizard's steps of a spider crawl after its start address, each left
// with its Continue.
const STEPS_AFTER_START = ['Scope and Limits', 'Speed and Rendering', 'Checks', 'Review'];

let folders;
let served;
let pageServer;
let context;
let shell;

test.before(async () => {
  if (skip) return;
  folders = demoFolders();
  served = await serveFolder(path.join(ROOT, 'demo', 'site'), folders.dir);
  pageServer = await startServer();
  context = await launchFresh('zelto-kbd-ui-');
});

test.after(async () => {
  if (shell) shell.stopAll();
  if (context) await context.close();
  if (pageServer) await pageServer.close();
  if (served) served.child.kill('SIGTERM');
  if (folders) folders.done();
});

async function assertFocusIn(page, rootSel, what) {
  const f = await focusOf(page, rootSel);
  assert.ok(f.inside, `${what}: the focus is on ${f.name}, outside ${rootSel}`);
  return f;
}

// Saves the screen at each width of SHOT_SIZES, and checks the focus
// stays in `rootSel` as the window narrows and widens again.
async function shoot(page, name, rootSel) {
  const folder = process.env.ZELTO_UI_SHOTS || '';
  if (!folder) return;
  fs.mkdirSync(folder, {recursive: true});
  for (const [width, size] of SHOT_SIZES) {
    await page.setViewportSize(size);
    await settled(page);
    await assertFocusIn(page, rootSel, `${name} at ${width} px`);
    await page.screenshot({path: path.join(folder, `kbd-${name}-${width}.png`)});
  }
  await page.setViewportSize(SHOT_SIZES[0][1]);
  await settled(page);
}

// Presses `key` (Tab or Shift+Tab) until the focused element matches `sel`
// (and holds `text`, when given); every stop on the way lies inside
// `rootSel` when given.
async function pressUntil(page, key, sel, rootSel, text) {
  const passed = [];
  for (let i = 0; i < TABS; i++) {
    await page.keyboard.press(key);
    const at = await page.evaluate(([s, t]) => {
      const a = document.activeElement;
      return Boolean(a && a.matches(s) && (!t || a.textContent.includes(t)));
    }, [sel, text || '']);
    const f = await focusOf(page, rootSel);
    if (rootSel) assert.ok(f.inside, `${key} left ${rootSel} for ${f.name}`);
    if (at) return;
    passed.push(f.name);
  }
  assert.fail(`${TABS} presses of ${key} never reached ${sel}: ${passed.join(' › ')}`);
}

// Once the page has drawn what a key press changed, the focus is on `sel`.
async function focusStays(page, sel, what) {
  await settled(page);
  const f = await focusOf(page, sel);
  const on = await page.evaluate((s) => document.activeElement.matches(s), sel);
  assert.ok(on, `${what}: the focus went to ${f.name}, not ${sel}`);
}

// Waits for the wizard to show a step whose title matches `name`, and for
// its Continue (or Start) to be pressable.
async function stepShown(page, name) {
  await page.waitForFunction((n) => {
    const cur = document.querySelector('#wz .wzsteps [aria-current=step]');
    const main = document.getElementById('wz-main');
    return cur && cur.textContent.includes(n) && main && !main.disabled;
  }, name);
}

// Shows all the speed settings and types the slowest whole speed, 1 URL/s:
// the crawl then lasts long enough to be stopped.
async function slowDown(page) {
  await pressUntil(page, 'Tab', '#wz-allset2', '#wz');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#wz-speed');
  await pressUntil(page, 'Tab', '#wz-speed', '#wz');
  await page.keyboard.press('Control+a');
  await page.keyboard.type(String(CRAWL_RPS));
  await page.waitForFunction((n) => window.ZeltoWizard.state().speed === n, CRAWL_RPS);
  await shoot(page, '05b-wizard-speed-typed', '#wz');
}

async function openPage() {
  shell = new EngineShell(BRIDGE, folders.env);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('dialog', (d) => {
    problems.push(`dialog: ${d.message()}`);
    d.dismiss().catch(() => {});
  });
  await connect(page, shell);
  await page.goto(pageServer.url);
  await page.waitForFunction(() => window.App && window.App.loaded);
  await settled(page);
  return {page, problems};
}

test(
    'a crawl is set up, started, stopped and exported with the keyboard alone',
    {skip, timeout: 600000}, async () => {
      const {page, problems} = await openPage();
      const start = `http://127.0.0.1:${served.port}/`;
      await shoot(page, '01-home', 'body');

      // Ctrl+N opens New Crawl with the focus inside; Escape closes it.
      await page.keyboard.press('Control+n');
      await page.waitForSelector('#wz:not([hidden]) .wzsheet');
      await page.waitForFunction(
          () => document.getElementById('wz').contains(document.activeElement));
      await page.keyboard.press('Escape');
      await page.waitForSelector('#wz', {state: 'hidden'});

      // Enter on Home's "New Crawl…" opens it too, on its first choice.
      await pressUntil(page, 'Tab', 'main.content button', null, 'New Crawl…');
      await shoot(page, '02-home-new-crawl', 'main.content');
      await page.keyboard.press('Enter');
      await page.waitForSelector('#wz:not([hidden]) .wzsheet');
      await page.waitForFunction(
          () => document.getElementById('wz').contains(document.activeElement));
      const first = await assertFocusIn(page, '#wz', 'New Crawl');
      assert.match(first.name, /Spider/, 'the chosen crawl mode has the focus');
      await shoot(page, '03-wizard-mode', '#wz');

      // Enter on a card chooses it and leaves the focus on it.
      await pressUntil(page, 'Tab', '#wz .wzcard[data-kind="list"]', '#wz');
      await page.keyboard.press('Enter');
      await focusStays(page, '#wz .wzcard[data-kind="list"][aria-pressed="true"]', 'List chosen');
      await pressUntil(page, 'Shift+Tab', '#wz .wzcard[data-kind="site"]', '#wz');
      await page.keyboard.press('Enter');
      await focusStays(page, '#wz .wzcard[data-kind="site"][aria-pressed="true"]', 'Spider chosen');
      await pressUntil(page, 'Tab', '#wz-main', '#wz');
      await page.keyboard.press('Enter');

      // The start address: its field has the focus, and Enter goes on once
      // the pre-crawl analysis has read the site.
      await page.waitForFunction(() => document.activeElement.id === 'wz-host');
      await page.keyboard.type(start);
      await page.waitForFunction(() => {
        const st = document.getElementById('wz-stage');
        return /Pre-Crawl Analysis/.test(st.textContent) &&
            !document.getElementById('wz-main').disabled;
      });
      await assertFocusIn(page, '#wz', 'the start address, read');
      await shoot(page, '04-wizard-start', '#wz');
      await page.keyboard.press('Enter');

      for (const [i, name] of STEPS_AFTER_START.entries()) {
        await stepShown(page, name);
        // The step just shown has the focus: its first field or choice,
        // and on the review its Start Crawl.
        const f = await assertFocusIn(
            page, name === 'Review' ? '#wz .wzfoot' : '#wz .wzstage', `the step ${name}`);
        if (name === 'Review')
          assert.equal(f.name, 'wz-main', 'the review leaves the focus on Start Crawl');
        await shoot(page, `05${'abcd'[i]}-wizard-${name.split(' ')[0].toLowerCase()}`, '#wz');
        if (name === 'Speed and Rendering') await slowDown(page);
        // Continue is the sheet's last stop: Shift+Tab from the step's
        // title passes the steps column and goes round to it.
        if (name !== 'Review') await pressUntil(page, 'Shift+Tab', '#wz-main', '#wz');
        await page.keyboard.press('Enter');
      }

      // The crawl runs: its live screen has the focus, not the sidebar's top.
      await page.waitForSelector('#wz', {state: 'hidden'});
      await page.waitForFunction(
          () => window.App.live && !document.getElementById('runctl').hidden);
      await settled(page);
      await assertFocusIn(page, 'main.content', 'the crawl started');
      await shoot(page, '06-live', 'main.content');

      // Pause and Stop are a few Shift+Tabs back, in the toolbar. Paused,
      // the crawl waits however long the screenshots take.
      await page.waitForFunction(
          (n) => !window.App.live || window.App.live.fetched >= n, FETCHED_FIRST);
      assert.ok(
          await page.evaluate(() => Boolean(window.App.live)),
          `the crawl ended before it fetched ${FETCHED_FIRST} URLs`);
      await pressUntil(page, 'Shift+Tab', '#b-pause');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => window.App.live.paused);
      await assertFocusIn(page, '#toolbar', 'the crawl paused');
      await shoot(page, '07-live-paused', '#toolbar');
      await pressUntil(page, 'Tab', '#b-stop', '#toolbar');
      await shoot(page, '07b-live-stop-button', '#toolbar');
      await page.keyboard.press('Enter');
      await page.waitForSelector('dialog.kmodal[open]');
      await page.waitForFunction(
          () => document.querySelector('dialog.kmodal').contains(document.activeElement));
      await shoot(page, '08-stop-dialog', 'dialog.kmodal');
      await pressUntil(page, 'Tab', 'dialog.kmodal [data-choice="stop"]', 'dialog.kmodal');
      await shoot(page, '09-stop-choice', 'dialog.kmodal');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => !document.querySelector('dialog.kmodal'));

      // The crawl ends on its Overview, which has the focus.
      await page.waitForFunction(
          () => !window.App.live && window.App.data && window.App.section === 'overview', null,
          {timeout: 480000});
      await settled(page);
      await assertFocusIn(page, 'main.content', 'the crawl ended');
      await shoot(page, '10-overview', 'main.content');

      // Export: the sheet takes the focus, a workbook is made from it, and
      // Escape gives the focus back to the toolbar's Export.
      await pressUntil(page, 'Shift+Tab', '#b-export');
      await page.keyboard.press('Enter');
      await page.waitForSelector('#panel:not([hidden]) .xsheet [data-xdo="xlsx"]');
      await page.waitForFunction(
          () => document.getElementById('panel').contains(document.activeElement));
      const sheet = await assertFocusIn(page, '#panel', 'the Export sheet');
      assert.equal(sheet.name, 'x-to', 'the sheet opens on its first choice, Save To');
      await shoot(page, '11-export-sheet', '#panel');
      await pressUntil(page, 'Tab', '#panel [data-xdo="xlsx"]', '#panel');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => {
        const o = document.getElementById('x-out-xlsx');
        return o && o.textContent.trim() && !o.querySelector('.kspin');
      });
      const made = (await page.textContent('#x-out-xlsx')).replace(/\s+/g, ' ');
      assert.match(made, /\.xlsx/, made);
      // The button pressed is off while the workbook is written, and has
      // the focus again once it is done, not the sheet's first field.
      await focusStays(page, '#panel [data-xdo="xlsx"]', 'the export made');
      await shoot(page, '12-export-made', '#panel');
      await page.keyboard.press('Escape');
      await page.waitForSelector('#panel', {state: 'hidden'});
      await page.waitForFunction(() => document.activeElement.id === 'b-export');
      await shoot(page, '13-export-closed', '#toolbar');
      assert.deepEqual(problems, []);
      await page.close();
    });
