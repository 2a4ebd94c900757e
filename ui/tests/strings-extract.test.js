// The extractor of ui/dev/strings.js over small script fragments: which
// texts a literal gives translators, as the page draws them.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {literals, runs, withCounts} = require('../dev/strings');

// Every source a fragment of script gives.
function sources(src) { return literals(src).flatMap(withCounts).flatMap(runs); }

test('literals joined with + are one source', () => {
  const cases = [
    [
      "el('p', {}, 'Stop following links. The XML ' +\n  'Sitemaps are read.')",
      ['Stop following links. The XML Sitemaps are read.']
    ],
    [
      "x = `Zelto is working on ${host} in the background (by an AI ` +\n" +
          "  `assistant or from the command line). ${tail}`;",
      [
        'Zelto is working on {host} in the background (by an AI assistant or from the command line). {name}'
      ]
    ],
    [
      "t = 'One sentence here. ' + // the first\n  /* and */ 'Then another.';",
      ['One sentence here. Then another.']
    ],
    // A value between the pieces keeps them apart.
    ["t = 'Read the pages ' + what + ' and the links.';", ['Read the pages', 'and the links.']],
  ];
  for (const [src, want] of cases) assert.deepEqual(sources(src), want, src);
});

test('a counted noun inside a template gives the template with each form', () => {
  const cases = [
    [
      "`${K.n(count)} / ${K.count(judged, 'URL')} flagged`",
      ['{1} / {2} URL flagged', '{1} / {2} URLs flagged']
    ],
    [
      "`${K.count(list.length, 'crawl')} pausing: Zelto saves what each fetched.`",
      [
        '{1} crawl pausing: Zelto saves what each fetched.',
        '{1} crawls pausing: Zelto saves what each fetched.'
      ]
    ],
    [
      "`Found at ${K.count(n, 'match', 'matches')} in ${K.count(k, 'file')}.`",
      [
        'Found at {1} match in {2} file.', 'Found at {1} match in {2} files.',
        'Found at {1} matches in {2} file.', 'Found at {1} matches in {2} files.'
      ]
    ],
    // Once joined, the counted hole of a later piece is numbered after the first's.
    [
      "`${K.n(a)} of ${K.n(b)} done, ` + `${K.count(c, 'URL')} left.`",
      ['{1} of {2} done, {3} URL left.', '{1} of {2} done, {3} URLs left.']
    ],
  ];
  for (const [src, want] of cases) {
    // The noun's own literal ('URL') is a source too; the template is only
    // there with its noun.
    const got = sources(src).filter((t) => /\{/.test(t));
    assert.deepEqual(got.sort(), want.sort(), src);
  }
});

// A number is a number placeholder whatever it counts: "K.n(t.urls)" once
// gave "{url}", which matches only an address, so "Open the 9 URLs" stayed
// English in every language. A number and one lower-case word is a text
// ("19 fetched"), where it once passed for a list of class names.
test('a written number is a number placeholder, and a number with a word is a text', () => {
  const cases = [
    ['`Open the ${K.n(t.urls)} URLs`', ['Open the {1} URLs']],
    [
      "`Requests: about ${Number(est.urls).toLocaleString('en-US')} URLs of ${host}, nothing else.`",
      ['Requests: about {1} URLs of {host}, nothing else.']
    ],
    ['`${n(found.urls)} HTML pages`', ['{1} HTML pages']],
    ['`${K.n(rd)} fetched`', ['{1} fetched']],
    // An address stays an address, and class names stay out.
    ['`Opens ${page.url} in the browser.`', ['Opens {url} in the browser.']],
    ['`ktag ${tone}`', []],
  ];
  for (const [src, want] of cases) assert.deepEqual(sources(src), want, src);
});
