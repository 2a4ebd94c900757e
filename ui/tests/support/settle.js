// A wait bound to what the page does, not to the clock, which a loaded
// machine outruns: `settled(page)` resolves once no answer the page asked of
// the shell (the stand-in's `asking`, a routed command's count) is still
// to come, no short timer the page set is still to fire (trackTimers, an
// init script of every page the browser helper opens), no transition or
// animation runs, and the document has not changed over QUIET_FRAMES
// animation frames in a row. A page that never
// stops changing (a clock, a ticking count) is taken as settled after
// MAX_FRAMES frames without an answer awaited.
'use strict';

const QUIET_FRAMES = 3;
const MAX_FRAMES = 600;
// A timer set for longer than this is a later event, not the drawing of
// what the page was just asked.
const SHORT_MS = 300;

// Runs in the page before its scripts: counts the short timers set and not
// yet fired or cleared, in window.__zeltoTimers.
function trackTimers(shortMs) {
  const pending = new Set();
  const set = window.setTimeout.bind(window);
  const clear = window.clearTimeout.bind(window);
  window.setTimeout = (fn, ms, ...args) => {
    if (typeof fn !== 'function' || !(Number(ms || 0) <= shortMs)) return set(fn, ms, ...args);
    const id = set((...a) => {
      pending.delete(id);
      return fn(...a);
    }, ms, ...args);
    pending.add(id);
    return id;
  };
  window.clearTimeout = (id) => {
    pending.delete(id);
    return clear(id);
  };
  Object.defineProperty(window, '__zeltoTimers', {get: () => pending.size, configurable: true});
}

// Runs in the page.
function quietInPage([quietFrames, maxFrames]) {
  // An answer still to come: waited for however long it takes.
  const asked = () => !!(window.__ZELTO__ || {}).asking || !!window.__zeltoRouted;
  const timing = () => !!window.__zeltoTimers;
  // A transition or a finite animation running (a spinner's endless one is
  // no change to wait for).
  const moving = () => !!document.getAnimations &&
      document.getAnimations().some(
          (a) => a.playState === 'running' && a.effect &&
              a.effect.getComputedTiming().iterations !== Infinity);
  return new Promise((resolve) => {
    let quiet = 0;
    let frames = 0;
    const seen = new MutationObserver(() => (quiet = 0));
    seen.observe(document, {subtree: true, childList: true, attributes: true, characterData: true});
    const frame = () => requestAnimationFrame(() => {
      if (asked()) {
        quiet = 0;
      } else {
        quiet = moving() || timing() ? 0 : quiet + 1;
        frames++;
      }
      if (quiet >= quietFrames || frames >= maxFrames) {
        seen.disconnect();
        resolve();
      } else {
        frame();
      }
    });
    frame();
  });
}

async function settled(page) { await page.evaluate(quietInPage, [QUIET_FRAMES, MAX_FRAMES]); }

// The box of what a selector names once it is drawn: a page drawn again by
// a late answer can be between its old and its new drawing, so it is
// measured once the page has settled, and again while it has no box.
async function settledBox(page, selector) {
  for (;;) {
    await settled(page);
    const box = await page.locator(selector).boundingBox();
    if (box) return box;
  }
}

// Lets `settled` see the page's short timers: call before the page loads.
async function watchTimers(page) { await page.addInitScript(trackTimers, SHORT_MS); }

// Runs the page's timers on a clock the test moves on (page.clock), still
// seen by `settled`: call before the page loads. The clock's timers replace
// the ones watched so far, so they are watched again. The clock is the
// browser's, so the later pages of the file run on it too: it keeps time
// unless a test pauses it, which then resumes it before it ends.
async function testClock(page) {
  await page.clock.install();
  await watchTimers(page);
}

module.exports = {
  settled,
  settledBox,
  testClock,
  watchTimers
};
