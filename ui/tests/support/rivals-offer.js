// Home's offer to group a property's competitors in a portfolio comes once,
// a moment after the page has read its projects (1.2 s). Tests that are
// about something else put it off: the page's timers run on a clock the
// test moves on (`offerClock`, before the page loads), so the offer has
// come or will not come once `putOffOffer` has moved it past that moment,
// however slow a loaded machine is.
'use strict';
const {settled, testClock} = require('./settle');

// Past the wait before the offer, and the wait for a dialog already open.
const OFFER_AFTER_MS = 3000;

const offerClock = testClock;

// Moves the clock past the offer once the page has read what it asked at
// its start, and answers Not Now when it came.
async function putOffOffer(page) {
  await settled(page);
  await page.clock.runFor(OFFER_AFTER_MS);
  await settled(page);
  const offer = page.locator('.kdlg', {hasText: 'Group the Competitors'});
  if (await offer.count()) await offer.locator('button', {hasText: 'Not Now'}).click();
}

module.exports = {
  offerClock,
  putOffOffer
};
