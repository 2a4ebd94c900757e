// Sheets, dialogs, menus and toasts in Debian's Chromium, in every look,
// light and dark: each paints an opaque background, so nothing of the
// screen behind shows through its text, and a toast's text keeps a colour
// of its own apart from its background.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');

const browser = browserForTests(test);
const {skip} = browser;

// Each surface: its name, how it opens, the element that paints it and how
// it closes.
const SURFACES = [
  [
    'New Crawl sheet', () => window.ZeltoWizard.open(), '#wz .wzsheet',
    () => window.ZeltoWizard.close()
  ],
  [
    'Settings sheet', () => window.ZeltoSettings.open(), '#ssheet',
    () => window.ZeltoSettings.close()
  ],
  [
    'dialog', () => window.K.dialog({title: 'A Dialog', body: 'Body text', actions: []}),
    '.kdlg-box', () => document.querySelectorAll('.kdlg').forEach((d) => d.remove())
  ],
  [
    'Crawl menu', () => document.getElementById('b-recrawl').click(), '#rcmenu',
    () => (document.getElementById('rcmenu').hidden = true)
  ],
  [
    'row menu', () => window.K.menu(document.getElementById('b-export'), 'Row', [{l: 'Open'}]),
    '#kmenu', () => window.K.closeMenu()
  ],
  ['toast', () => window.K.toast('Saved to Downloads: all-urls.csv'), '#toast', () => {}],
];

// The painted colours of each surface in the look now in force.
function painted(surfaces) {
  const alpha = (c) => {
    const m = /rgba?\(([^)]*)\)/.exec(c) || /color\([^ ]+ ([^)]*)\)/.exec(c);
    if (!m) return NaN;
    const parts = m[1].split(/[\s,/]+/).filter(Boolean);
    return parts.length > 3 ? Number(parts[3]) : 1;
  };
  return surfaces.map(([name, open, sel, close]) => {
    (0, eval)(`(${open})`)();
    const el = document.querySelector(sel);
    const style = el && getComputedStyle(el);
    const got = style ? {
      name,
      shown: el.getBoundingClientRect().width > 0,
      bg: alpha(style.backgroundColor),
      fg: alpha(style.color),
      same: style.color === style.backgroundColor
    } :
                        {name, shown: false};
    (0, eval)(`(${close})`)();
    return got;
  });
}

test('every sheet, dialog, menu and toast is opaque in every look', {skip}, async () => {
  const {page, problems} = await browser.page(loadFixture(DEMO));
  await page.waitForFunction(() => window.App && window.App.loaded && window.ZeltoDesign);
  const looks = await page.evaluate(() => Object.keys(window.ZeltoThemes.T));
  assert.ok(looks.includes('marble') && looks.length > 5, looks.join(', '));
  const surfaces =
      SURFACES.map(([name, open, sel, close]) => [name, String(open), sel, String(close)]);
  const faults = [];
  for (const theme of looks) {
    for (const mode of ['light', 'dark']) {
      await page.evaluate((s) => window.ZeltoDesign.set(s), {theme, mode, accent: 'theme'});
      for (const got of await page.evaluate(painted, surfaces)) {
        const where = `${got.name} in ${theme} ${mode}`;
        if (!got.shown)
          faults.push(`${where} did not open`);
        else if (got.bg !== 1)
          faults.push(`${where} lets the screen behind show through`);
        else if (got.fg !== 1)
          faults.push(`${where} has see-through text`);
        else if (got.same)
          faults.push(`${where} draws its text in its background colour`);
      }
    }
  }
  assert.deepEqual(faults, []);
  assert.deepEqual(problems, []);
  await page.close();
});
