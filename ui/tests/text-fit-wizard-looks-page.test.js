// Text that must fit where it is drawn, measured in Debian's Chromium over
// the recorded demo answers (support/text-fit.js): New Crawl's mode and
// level cards stay in their column in the second half of the looks (at
// full width and in a narrow window), the toast shows its text and a
// wizard question's chosen answer shows pressed. The first half of the
// looks and New Crawl's steps in German are text-fit-wizard-page; All
// Flags, the Crawl menu, the inspector, Home's card fields, By Category
// and the status bar are text-fit-page.
'use strict';
const test = require('node:test');
const {wizardCardsFit, textFitKit} = require('./support/text-fit');

const {skip, inEveryLook} = textFitKit(test);

test(
    'New Crawl cards fit, the toast shows its text, answers show pressed, in the second half of the looks',
    {skip}, async () => {
      await inEveryLook(wizardCardsFit, 'second');
    });
