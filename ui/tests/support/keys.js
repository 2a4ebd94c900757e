// The focus as a person at the keyboard meets it, for page tests that press
// real keys: where the focus is, Tab pressed round a dialog, and Tab pressed
// until a control is reached.
'use strict';
const assert = require('node:assert/strict');

// How many presses may pass before the control sought is reached.
const MAX_PRESSES = 90;

// Where the focus is: whether inside `rootSel` (when given), whether in the
// sidebar or on the page itself, the focused element named by its id, label
// or text, and its choice (`data-choice`, `data-xdo`).
function focusOf(page, rootSel) {
  return page.evaluate((sel) => {
    const a = document.activeElement;
    const root = sel ? document.querySelector(sel) : null;
    const name = !a || a === document.body ? 'the page itself' :
                                             a.id || a.getAttribute('aria-label') ||
            (a.textContent || '').trim().slice(0, 60) || a.tagName;
    return {
      inside: Boolean(root && a && root.contains(a)),
      sidebar: Boolean(a && a.closest('#side, aside.side, nav')),
      body: !a || a === document.body,
      name,
      data: a ? {choice: a.getAttribute('data-choice'), xdo: a.getAttribute('data-xdo')} : {},
    };
  }, rootSel);
}

// What has the keyboard, as a person hears it: the page itself, the
// content, its heading, or the control by its label or text.
function focused(page) {
  return page.evaluate(() => {
    const a = document.activeElement;
    if (!a || a === document.body) return 'the page itself';
    if (a.matches('main.content')) return 'the content';
    if (a.matches('main.content h1, main.content h2')) return 'the heading';
    return (a.getAttribute('aria-label') || a.textContent || '').trim();
  });
}

// Presses Tab (or Shift+Tab) `n` times; answers the stops that lay outside
// `rootSel`, none when the dialog kept the keyboard.
async function tabAround(page, rootSel, n, shift) {
  const outside = [];
  for (let i = 0; i < n; i++) {
    await page.keyboard.press(shift ? 'Shift+Tab' : 'Tab');
    const f = await focusOf(page, rootSel);
    if (!f.inside) outside.push(f.name);
  }
  return outside;
}

// Presses `key` until the focused element matches `sel`; every stop on the
// way lies inside `rootSel` when given.
async function pressUntil(page, key, sel, rootSel) {
  const passed = [];
  for (let i = 0; i < MAX_PRESSES; i++) {
    await page.keyboard.press(key);
    const f = await focusOf(page, rootSel);
    if (rootSel) assert.ok(f.inside, `${key} left ${rootSel} for ${f.name}`);
    if (await page.evaluate((s) => document.activeElement.matches(s), sel)) return;
    passed.push(f.name);
  }
  assert.fail(`${MAX_PRESSES} presses of ${key} never reached ${sel}: ${passed.join(' › ')}`);
}

// The focused element and whether a ring is drawn round it, as a person
// at the keyboard sees where it went.
function ringOf(page) {
  return page.evaluate(() => {
    const el = document.activeElement;
    const style = getComputedStyle(el);
    return {
      on: el !== document.body,
      what: `${el.tagName} ${(el.textContent || '').trim().slice(0, 40)}`,
      drawn: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0,
    };
  });
}

module.exports = {
  focused,
  ringOf,
  focusOf,
  tabAround,
  pressUntil
};
