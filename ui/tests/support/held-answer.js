// A late answer held in the page: the engine's answers to one method are
// kept back until the test lets them go, so a redraw lands at the moment
// the test chooses (between two bursts of typing), not the machine's.
// focus-redraw-engine-page, dash-edit-engine-page and the tests of answers
// landing out of order (answer-order-*-engine-page) use it.
'use strict';
const assert = require('node:assert/strict');

// Holds the answers of the engine's `method` whose first arguments are
// `first` until window.__held.go() lets them go; window.__held.asked counts
// the questions held. With `once` only the first such question is held,
// and those asked after it answer at once: the test lets an older answer
// land after a newer one.
function hold(page, method, first, {once = false} = {}) {
  return page.evaluate(([m, f, one]) => {
    const e = window.engine;
    const real = e[m];
    let go;
    const gate = new Promise((r) => {
      go = r;
    });
    const held = {asked: 0};
    e[m] = (...a) => {
      if (!f.every((x, i) => a[i] === x)) return real(...a);
      held.asked++;
      if (one) e[m] = real;
      const answer = real(...a);
      return gate.then(() => answer);
    };
    held.go = () => {
      e[m] = real;
      go();
    };
    window.__held = held;
  }, [method, first, once]);
}

// Types `first` into `field` (emptied), marks `region` as drawn before,
// lets the held answer go, waits for the region drawn anew and types
// `then`: the field must hold both, and the focus.
async function typeThrough(page, field, region, first, then) {
  await page.waitForFunction(() => window.__held.asked > 0);
  await page.click(field);
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
  await page.keyboard.type(first);
  await page.evaluate((r) => {
    document.querySelector(r).setAttribute('data-before', '');
    window.__held.go();
  }, region);
  await page.waitForFunction((r) => !document.querySelector(`${r}[data-before]`), region);
  await page.keyboard.type(then);
  assert.equal(await page.inputValue(field), first + then, field);
  assert.ok(
      await page.evaluate(
          (f) => !!document.activeElement && document.activeElement.matches(f), field),
      `${field} keeps the focus`);
}

module.exports = {
  hold,
  typeThrough
};
