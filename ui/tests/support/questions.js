// The window's native questions as a page test hears them: each question
// asked is kept with whether it opened on Cancel (a question that deletes
// or discards), and answered by the button a test chooses, as a person
// would press it. Call once the page has loaded.
'use strict';

// Answers every question from now on with `button` ('cancel' or 'ok').
async function answerQuestions(page, button) {
  await page.evaluate((b) => {
    window.__asked = window.__asked || [];
    window.__ZELTO__.dialog.message = async (text, opts) => {
      window.__asked.push({text, cancelFirst: Boolean(opts && opts.destructive)});
      return b === 'ok' ? opts.buttons.ok : opts.buttons.cancel;
    };
  }, button);
}

// The questions asked so far, and none kept after.
function questionsAsked(page) { return page.evaluate(() => (window.__asked || []).splice(0)); }

module.exports = {
  answerQuestions,
  questionsAsked
};
