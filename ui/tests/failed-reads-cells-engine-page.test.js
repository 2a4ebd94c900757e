// All URLs' Search Console and Analytics cells of crawls whose read of one
// of them failed, whole or one report of it, in Debian's Chromium over the
// real engine host and the Google stand-in: a URL with no figure says the
// figure is not known because that read failed, never that the source had
// nothing for it, and a source whose read did not fail keeps its own
// sentence beside it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const {CHROMIUM} = require('./support/browser');
const {ownSiteSuite, answerWith, missing} = require('./support/engine-host');
const {startThreePages} = require('./support/three-pages-site');
const {startGoogle, connectGoogle} = require('./support/google-standin');
const {openAllUrls, gridCells, pageWithColumns} = require('./support/urls-grid');

const skip = !fs.existsSync(CHROMIUM) ? `${CHROMIUM} is not installed; scripts/setup installs it` :
                                        missing();

const suite = ownSiteSuite(test, skip, 'zelto-failed-reads-', startThreePages);

const COLUMNS = ['clicks', 'g_pos', 'g_query', 'ga_sessions', 'ga_ai', 'ga_views'];

const NO_PAGE_ROW = 'No clicks or impressions for this URL in Google Search Console';
const NO_POSITION = 'No average position for this URL in Google Search Console';
const NO_SEARCH = 'No search with clicks or impressions for this URL in Google Search Console';
const NO_ORGANIC = 'No organic sessions in Google Analytics';
const NO_AI = 'No session referred by an AI assistant in Google Analytics';
const NO_VIEWS = 'No views in Google Analytics';
const PAGE_ROW_FAILED =
    'Google Search Console failed on this crawl, so the clicks and impressions of this URL are not known';
const POSITION_FAILED =
    'Google Search Console failed on this crawl, so the average position of this URL is not known';
const SEARCHES_FAILED =
    'Google Search Console failed on this crawl, so the searches of this URL are not known';
const ORGANIC_FAILED =
    'Google Analytics failed on this crawl, so the organic sessions of this URL are not known';
const AI_FAILED =
    'Google Analytics failed on this crawl, so the sessions AI assistants referred to this URL are not known';
const VIEWS_FAILED =
    'Google Analytics failed on this crawl, so the views of this URL are not known';

// Every request of a kind refused, as Google refuses a login it does not
// accept for the property.
const refuseEvery =
    (prefix) => [{method: 'POST', path: prefix, every: true, status: 403, reason: 'forbidden'}];

// [what failed, the stand-in's faults, its Analytics settings, the GA4
// property chosen (none: Analytics is not connected), the cells of "/"]
const CASES = [
  [
    'Search Console whole', refuseEvery('/webmasters/v3/sites/'), null, '', {
      clicks: PAGE_ROW_FAILED,
      g_pos: POSITION_FAILED,
      g_query: SEARCHES_FAILED,
      ga_sessions: NO_ORGANIC,
      ga_ai: NO_AI,
      ga_views: NO_VIEWS
    }
  ],
  [
    'Google Analytics whole', refuseEvery('/v1beta/properties/'), {}, '123', {
      clicks: NO_PAGE_ROW,
      g_pos: NO_POSITION,
      g_query: NO_SEARCH,
      ga_sessions: ORGANIC_FAILED,
      ga_ai: AI_FAILED,
      ga_views: VIEWS_FAILED
    }
  ],
  [
    'Google Analytics\' report of AI-referred sessions', [],
    {fail: {'landingPage/sessionSource': 403}}, '123', {
      clicks: NO_PAGE_ROW,
      g_pos: NO_POSITION,
      g_query: NO_SEARCH,
      ga_sessions: NO_ORGANIC,
      ga_ai: AI_FAILED,
      ga_views: NO_VIEWS
    }
  ],
];

function origin() { return `http://127.0.0.1:${suite.site.address().port}`; }

async function crawl() {
  const done = await suite.host.words(['crawl', `${origin()}/`, '--rps=50']);
  const made = /RESULT (.*)/.exec(done.out);
  assert.ok(made, done.err);
  return JSON.parse(made[1]).run;
}

// The cells of COLUMNS in All URLs for the crawl `run`, the columns chosen
// as a person picks them under Columns: path -> column -> shown text or
// the empty cell's sentence.
async function cellsOf(run) {
  const {page, problems} = await pageWithColumns(suite.browser, suite.host, answerWith, COLUMNS);
  try {
    await openAllUrls(page, run);
    const cells = await gridCells(page, COLUMNS);
    assert.deepEqual(problems, []);
    return cells;
  } finally {
    await page.close();
  }
}

for (const [failed, faults, ga4, property, home] of CASES) {
  test(
      `a URL with no figure after ${failed} failed says it is not known`, {skip, timeout: 600000},
      async () => {
        const google = await startGoogle(origin(), faults, {}, ga4);
        let run;
        try {
          connectGoogle(
              suite.folders.env, new URL(origin()).host, google, property ? {ga4: property} : {});
          run = await crawl();
        } finally {
          await google.stop();
        }
        const cells = await cellsOf(run);
        assert.deepEqual(cells['/'], home, JSON.stringify(cells));
      });
}
