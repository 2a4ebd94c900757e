// The import of downloaded reports (Connections): the engine's `applied`
// answer, an object of each source to its note in the open crawl, becomes
// the line the window says and whether the checks run again on that crawl.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {loadWindow, KIT} = require('./support/window');

function load() {
  return loadWindow(
             [
               ...KIT, 'connect/connections.js', 'connect/connections-more.js',
               'connect/connections-needs.js'
             ],
             {dom: true})
      .ZeltoConnections;
}

test('the applied answer names its sources and runs the checks again', () => {
  const C = load();
  const cases = [
    [
      {ga4: 'GA4 export: 12 landing pages'}, true,
      {text: 'Imported: Google Analytics 4. Running the checks again.', recheck: true}
    ],
    [
      {gsc: 'rows', bing: 'rows'}, true, {
        text: 'Imported: Google Search Console, Bing Webmaster Tools. Running the checks again.',
        recheck: true
      }
    ],
    [
      {gsc: 'removed'}, true, {text: 'Kept for this site: the next crawl reads it.', recheck: false}
    ],
    [{}, false, {text: 'Kept for this site: the next crawl reads it.', recheck: false}],
    [{ga4: 'rows'}, false, {text: 'Kept for this site: the next crawl reads it.', recheck: false}],
    [undefined, true, {text: 'Kept for this site: the next crawl reads it.', recheck: false}],
    // The open crawl's live read brought every kind the file holds.
    [
      {ga4: 'kept the live read'}, true, {
        text: 'Kept for this site: the next crawl reads it. The open crawl keeps what its live ' +
            'read of Google Analytics 4 brought.',
        recheck: false
      }
    ],
    [
      {ga4: 'kept the live read', bing: 'rows'}, true, {
        text: 'Imported: Bing Webmaster Tools. Running the checks again. The open crawl keeps ' +
            'what its live read of Google Analytics 4 brought.',
        recheck: true
      }
    ],
  ];
  for (const [applied, toCrawl, want] of cases) {
    assert.deepEqual(
        JSON.parse(JSON.stringify(C.importedLine(applied, toCrawl))), want,
        JSON.stringify(applied));
  }
});
