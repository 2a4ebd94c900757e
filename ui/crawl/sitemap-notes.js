// sitemap-notes.js: the notes the engine writes in English on the XML
// sitemaps a crawl reads ("@NOTE sitemap"), worded again whole with their
// values, so that each is read in the window's language: a sitemap that
// could not be read, by the kind of reason the sitemap reader gives; one
// read only up to a fault; one cut at its size, an index or a file that
// lists more than is read. What the crawl found (an address, a page's
// title, a content type, a parser's own message) stays a value; a note not
// listed is shown as the engine wrote it.
//
// Publishes ZeltoSitemapNotes: words(text).
(function() {
'use strict';

const K = window.K;

// The reasons' own words the engine puts inside a reason: each a text of
// the window, so that it is translated where the sentence carries it.
const OWN_WORDS = [
  'no content type',
  'the data ends too early',
  'the decompressor did not start',
  'the XML parser could not start',
  'the document is not well-formed',
  'its elements nest deeper than 256 levels',
  'an element or attribute name in it is longer than 50,000 characters',
];
const NUMBER = (text) => Number(String(text).replace(/,/g, ''));

// Why a sitemap could not be read, as the reader writes it: [pattern,
// the note whole for the sitemap `url`].
const NOT_READ = [
  [
    /^status (\d+)$/,
    (url, m) => `The XML sitemap ${url} could not be read (status ${
        Number(m[1])}); the pages it lists are not in the crawl.`
  ],
  [
    /^status (\d+) after (\d+) tr(?:y|ies)$/,
    (url, m) => `The XML sitemap ${url} could not be read (status ${Number(m[1])} after ${
        K.count(NUMBER(m[2]), 'try', 'tries')}); the pages it lists are not in the crawl.`
  ],
  [
    /^disallowed by robots\.txt for (.+), not fetched$/,
    (url, m) => {
      const agent = m[1];
      return `The XML sitemap ${url} could not be read (disallowed by robots.txt for ${
          agent}, not fetched); the pages it lists are not in the crawl.`;
    }
  ],
  [
    /^not on the crawled site, not fetched$/,
    (url) => `The XML sitemap ${
        url} could not be read (not on the crawled site, not fetched); the pages it lists are not in the crawl.`
  ],
  // The reader's own reasons that are "no response …" themselves, each a
  // sentence of its own; crawls stored before they were said once read
  // "no response: no response …".
  [
    /^(?:no response: )?no response \(the connection failed\) after (\d+) tr(?:y|ies)$/,
    (url, m) =>
        `The XML sitemap ${url} could not be read (no response (the connection failed) after ${
            K.count(NUMBER(m[1]), 'try', 'tries')}); the pages it lists are not in the crawl.`
  ],
  [
    /^(?:no response: )?no response before the timeout after (\d+) tr(?:y|ies)$/,
    (url, m) => `The XML sitemap ${url} could not be read (no response before the timeout after ${
        K.count(NUMBER(m[1]), 'try', 'tries')}); the pages it lists are not in the crawl.`
  ],
  [
    /^no response: (.+) after (\d+) tr(?:y|ies)$/,
    (url, m) => {
      const reason = m[1];
      return `The XML sitemap ${url} could not be read (no response: ${reason} after ${
          K.count(NUMBER(m[2]), 'try', 'tries')}); the pages it lists are not in the crawl.`;
    }
  ],
  [
    /^not a readable gzip file: (.+)$/,
    (url, m) => {
      const detail = m[1];
      return `The XML sitemap ${url} could not be read (not a readable gzip file: ${
          detail}); the pages it lists are not in the crawl.`;
    }
  ],
  [
    /^an HTML page titled \u201c(.*)\u201d \((.+), ([\d,]+) bytes\) instead of a sitemap, (\d+) tr(?:y|ies)$/,
    (url, m) => {
      // The title with its quotation marks: a crawled title is never taken
      // for a text of the window.
      const title = `\u201c${m[1]}\u201d`;
      const type = m[2];
      return `The XML sitemap ${url} could not be read (an HTML page titled ${title} (${type}, ${
          K.n(NUMBER(m[3]))} bytes) instead of a sitemap, ${
          K.count(NUMBER(m[4]), 'try', 'tries')}); the pages it lists are not in the crawl.`;
    }
  ],
  [
    /^an HTML page \((.+), ([\d,]+) bytes\) instead of a sitemap, (\d+) tr(?:y|ies)$/,
    (url, m) => {
      const type = m[1];
      return `The XML sitemap ${url} could not be read (an HTML page (${type}, ${
          K.n(NUMBER(m[2]))} bytes) instead of a sitemap, ${
          K.count(NUMBER(m[3]), 'try', 'tries')}); the pages it lists are not in the crawl.`;
    }
  ],
  [
    /^not a sitemap \(neither XML, a feed nor one URL per line\)$/,
    (url) => `The XML sitemap ${
        url} could not be read (not a sitemap: neither XML, a feed nor one URL per line); the pages it lists are not in the crawl.`
  ],
  [
    /^not a sitemap \(an XML file whose root is <([^<>]+)>\)$/,
    (url, m) => {
      const root = '<' + m[1] + '>';
      return `The XML sitemap ${url} could not be read (not a sitemap: an XML file whose root is ${
          root}); the pages it lists are not in the crawl.`;
    }
  ],
  [
    /^not well-formed XML: (.+)$/,
    (url, m) => {
      const detail = m[1];
      return `The XML sitemap ${url} could not be read (not well-formed XML: ${
          detail}); the pages it lists are not in the crawl.`;
    }
  ],
];

// A sitemap read up to a fault: its first entries are in the crawl.
function readToFault(url, why, read) {
  const n = NUMBER(read);
  const xml = /^not well-formed XML: (.+)$/.exec(why);
  if (xml) {
    const detail = xml[1];
    return n === 1 ?
        `The XML sitemap ${url} could be read only up to a fault (not well-formed XML: ${
            detail}): its first entry was read, and what it lists after the fault is not in the crawl.` :
        `The XML sitemap ${url} could be read only up to a fault (not well-formed XML: ${
            detail}): its first ${
            K.n(n)} entries were read, and what it lists after the fault is not in the crawl.`;
  }
  return n === 1 ?
      `The XML sitemap ${url} could be read only up to a fault (${
          why}): its first entry was read, and what it lists after the fault is not in the crawl.` :
      `The XML sitemap ${url} could be read only up to a fault (${why}): its first ${
          K.n(n)} entries were read, and what it lists after the fault is not in the crawl.`;
}

function notRead(url, why) {
  for (const [pattern, say] of NOT_READ) {
    const m = pattern.exec(why);
    if (m) return say(url, m);
  }
  return `The XML sitemap ${url} could not be read (${
      why}); the pages it lists are not in the crawl.`;
}

// The engine's notes: [pattern, the note whole].
const NOTES = [
  [
    /^The XML sitemap (\S+) could not be read \((.+)\); the pages it lists are not in the crawl\.$/,
    (m) => notRead(m[1], m[2])
  ],
  [
    /^The XML sitemap (\S+) could be read only up to a fault \((.+)\): its first (?:entry was|([\d,]+) entries were) read, and what it lists after the fault is not in the crawl\.$/,
    (m) => readToFault(m[1], m[2], m[3] === undefined ? 1 : m[3])
  ],
  [
    /^The sitemap (\S+) is larger than ([\d,]+) bytes; only the addresses within its first ([\d,]+) bytes were read\.$/,
    (m) => {
      const url = m[1];
      return `The sitemap ${url} is larger than ${
          K.n(NUMBER(m[2]))} bytes; only the addresses within its first ${
          K.n(NUMBER(m[3]))} bytes were read.`;
    }
  ],
  [
    /^The sitemap index (\S+) lists ([\d,]+) sitemaps; only the first ([\d,]+) were read\.$/,
    (m) => {
      const url = m[1];
      return `The sitemap index ${url} lists ${K.n(NUMBER(m[2]))} sitemaps; only the first ${
          K.n(NUMBER(m[3]))} were read.`;
    }
  ],
  [
    /^The sitemap (\S+) lists ([\d,]+) addresses; only the first ([\d,]+) were read\.$/,
    (m) => {
      const url = m[1];
      return `The sitemap ${url} lists ${K.n(NUMBER(m[2]))} addresses; only the first ${
          K.n(NUMBER(m[3]))} were read.`;
    }
  ],
];

function words(text) {
  for (const [pattern, say] of NOTES) {
    const m = pattern.exec(text);
    if (m) return say(m);
  }
  return text;
}

window.ZeltoSitemapNotes = {
  words,
  OWN_WORDS
};
})();
