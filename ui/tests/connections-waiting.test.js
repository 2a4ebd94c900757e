// Which checks a Connections card counts as waiting on its connection: a
// check not run (or run on part of its pages) whose reason names the
// card's service, unless the check library says it needs the crawl alone.
// LI-021 (orphaned pages) names Search Console, which only adds pages to
// it: where every page a sitemap lists is linked it judges none, and the
// Google card said "Re-crawl to run it", which no crawl does.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {loadWindow, KIT} = require('./support/window');

// The catalogue's needs of the checks below: [group, need, category].
const NEEDS_MAP = {
  'LI-021': ['rollups', 'crawl', 'Links'],
  'GS-001': ['connected', 'google', 'Search Traffic'],
  'GA-004': ['connected', 'google', 'Search Traffic'],
  'CL-002': ['clarity', 'clarity', 'User Experience'],
};

function waitingOn(issues) {
  const C = loadWindow([...KIT, 'connect/connections.js'], {
              dom: true,
              App: {issues},
              ZELTO_NEEDS: NEEDS_MAP
            }).ZeltoConnections;
  return {google: C.waiting('google'), clarity: C.waiting('clarity')};
}

const ORPHANS = {
  check_id: 'LI-021',
  state: 'cant',
  needs: 'URLs from the sitemap (Search Console and logs not connected) + links'
};
const CLICKS = {
  check_id: 'GS-001',
  state: 'cant',
  needs: 'Search Console (not connected)'
};

test('a card counts the checks that wait on its connection', () => {
  const cases = [
    ['a check of the crawl alone that names Search Console', [ORPHANS], {google: 0, clarity: 0}],
    ['a Search Console check', [CLICKS], {google: 1, clarity: 0}],
    ['both', [ORPHANS, CLICKS], {google: 1, clarity: 0}],
    [
      'a check run on part of its pages for want of Analytics',
      [{check_id: 'GA-004', state: 'partial', needs: 'Google Analytics 4 (not connected)'}],
      {google: 1, clarity: 0}
    ],
    [
      'a check the library does not know',
      [{check_id: 'XX-001', state: 'cant', needs: 'Search Console (not connected)'}],
      {google: 1, clarity: 0}
    ],
    [
      'a check that ran', [{check_id: 'GS-001', state: 'clean', needs: 'Search Console'}],
      {google: 0, clarity: 0}
    ],
    [
      'a Clarity check',
      [{check_id: 'CL-002', state: 'cant', needs: 'Microsoft Clarity (not connected)'}],
      {google: 0, clarity: 1}
    ],
  ];
  for (const [name, issues, want] of cases) assert.deepEqual(waitingOn(issues), want, name);
});
