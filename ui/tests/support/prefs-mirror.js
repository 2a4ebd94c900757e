// The page mirrors its preferences (local storage's "zelto" keys) to the
// engine a while after their last change. A test that reads what the
// program keeps waits until the mirror holds what local storage holds now,
// not for a time a loaded machine may outrun.
'use strict';

const POLL_MS = 100;

// Runs in the page: its "zelto" keys, sorted, as one text.
function keysInPage() {
  const out = {};
  for (let i = 0; i < localStorage.length; i++) {
    const k = localStorage.key(i);
    if (k && k.startsWith('zelto')) out[k] = localStorage.getItem(k);
  }
  return JSON.stringify(Object.keys(out).sort().map((k) => [k, out[k]]));
}

// Runs in the page: whether the last preferences the page sent to the
// stand-in (its recorded calls) are `keys`, its keys now; with no key
// there is nothing to send.
function sentInPage(keys) {
  if (keys === '[]') return true;
  const puts = window.__ZELTO__.calls.filter(
      (c) => c.command === 'store' && c.args && c.args.cmd === 'prefs' && c.args.action === 'put');
  if (!puts.length) return false;
  const prefs = JSON.parse(puts[puts.length - 1].args.input).prefs || {};
  return JSON.stringify(Object.keys(prefs).sort().map((k) => [k, prefs[k]])) === keys;
}

// A page on the stand-in: resolves once the page has sent its keys as they
// are now.
async function mirrorSent(page) {
  await page.waitForFunction(`(${sentInPage})((${keysInPage})())`, null, {polling: POLL_MS});
}

// A page on the real engine: resolves once `stored()` (the engine's kept
// preferences, read again each time) holds the page's keys as they are now;
// rejects after `deadlineMs`, the time the test gives the engine to answer.
async function mirrorStored(page, stored, deadlineMs) {
  const end = Date.now() + deadlineMs;
  for (;;) {
    const keys = await page.evaluate(keysInPage);
    const prefs = (await stored()) || {};
    if (keys === '[]' ||
        JSON.stringify(Object.keys(prefs).sort().map((k) => [k, prefs[k]])) === keys)
      return;
    if (Date.now() > end) throw new Error(`The preferences kept are not the page's: ${keys}`);
    await new Promise((r) => setTimeout(r, POLL_MS));
  }
}

module.exports = {
  mirrorSent,
  mirrorStored
};
