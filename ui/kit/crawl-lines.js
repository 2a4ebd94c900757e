// crawl-lines.js: a crawl's data read from the engine's lines as they
// arrive (the crawl_lines command), never as one text: a head line with
// the page rows' keys, the page rows as arrays of values, each check's
// findings as columns (the flagged page by its row number, each distinct
// evidence and severity once), every other member in one line, then
// {"end": true}; or {"error": text} from the shell when the engine failed;
// or the one line {"refused": text} when the crawl would not fit in the
// memory free for the window.
// Builds the same answer crawl_data gives, leaner: the findings a
// K.FindingTable, each repeated string held once (the values a column
// repeats, such as content types, robots directives and groups).
// Adds `crawlFromLines` and `answerOfBody` (a streamed store word's one
// answer) to `K`.
(function() {
'use strict';

const K = window.K;

// The page members whose values repeat from row to row.
const REPEATED =
    new Set(['content_type', 'kind', 'robots', 'render_need', 'noindex', 'nofollow', 'group']);
// The members that often hold the row's own URL.
const SAME_AS_URL = ['canonical', 'redirect_to'];
// The byte that ends a line, and the room first kept for a line that spans
// pieces of the body (it grows to the longest such line).
const NEWLINE = 10;
const HELD_BYTES = 1 << 18;

// What happened, said once: the page that shows it says what to do.
const CUT_SHORT = 'the engine stopped before the whole crawl was read';
const CUT_SHORT_ANSWER =
    'the engine stopped before its whole answer was read; Try Again asks it once more';

// Calls each(line) for every line of the response's body as it arrives,
// each decoded once, whole, from the body's bytes. A line that spans pieces
// of the body is gathered in one buffer of bytes kept from line to line:
// the body is never held as text beside its lines, nor copied again as
// they are joined.
async function eachLine(response, each) {
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  let held = new Uint8Array(HELD_BYTES);
  let size = 0;
  const hold = (bytes) => {
    if (size + bytes.length > held.length) {
      const grown = new Uint8Array(Math.max(held.length * 2, size + bytes.length));
      grown.set(held.subarray(0, size));
      held = grown;
    }
    held.set(bytes, size);
    size += bytes.length;
  };
  const line = (bytes) => {
    if (bytes.length) each(decoder.decode(bytes));
  };
  const take = (piece) => {
    let from = 0;
    for (let at = piece.indexOf(NEWLINE); at >= 0; at = piece.indexOf(NEWLINE, from)) {
      if (size) {
        hold(piece.subarray(from, at));
        line(held.subarray(0, size));
        size = 0;
      } else {
        line(piece.subarray(from, at));
      }
      from = at + 1;
    }
    if (from < piece.length) hold(piece.subarray(from));
  };
  for (;;) {
    const {done, value} = await reader.read();
    if (done) break;
    take(value);
  }
  line(held.subarray(0, size));
}

// One string per distinct value of a column.
function interner() {
  const seen = new Map();
  return (v) => {
    if (typeof v !== 'string') return v;
    const held = seen.get(v);
    if (held !== undefined) return held;
    seen.set(v, v);
    return v;
  };
}

// The members of a page row in the order the engine writes them.
const PAGE_KEYS = [
  'url',
  'status',
  'content_type',
  'size',
  'ms',
  'depth',
  'kind',
  'inlinks',
  'unique_inlinks',
  'inlinks_body',
  'inlinks_nav',
  'outlinks',
  'external_outlinks',
  'title',
  'description',
  'h1',
  'canonical',
  'robots',
  'redirect_to',
  'render_need',
  'noindex',
  'nofollow',
  'group'
];

// A page row with these keys, made by one object literal: every row then
// shares one shape with room for its members and for what the screens
// derive from it (ZeltoApp.derive fills those in, and the Link Score the
// tools read after), where members added one
// at a time would make each row grow its storage again and again.
function pageOf(v, said) {
  return {
    url: v[0],
    status: v[1],
    content_type: said.content_type(v[2]),
    size: v[3],
    ms: v[4],
    depth: v[5],
    kind: said.kind(v[6]),
    inlinks: v[7],
    unique_inlinks: v[8],
    inlinks_body: v[9],
    inlinks_nav: v[10],
    outlinks: v[11],
    external_outlinks: v[12],
    title: v[13],
    description: v[14],
    h1: v[15],
    canonical: v[16] === v[0] ? v[0] : v[16],
    robots: said.robots(v[17]),
    redirect_to: v[18] === v[0] ? v[0] : v[18],
    render_need: said.render_need(v[19]),
    noindex: said.noindex(v[20]),
    nofollow: said.nofollow(v[21]),
    title_len: null,
    description_len: null,
    h1_len: null,
    ctr: null,
    indexability_status: '',
    indexability: '',
    chg: '',
    flags: 0,
    fixes: 0,
    link_score: null,
  };
}

// The page row of an array of values, by the head's keys: a group only when
// the page has one, and the members only some rows have from the object
// after the values.
function rowReader(keys) {
  const said = {};
  for (const k of REPEATED) said[k] = interner();
  const known = keys.length === PAGE_KEYS.length && keys.every((k, i) => k === PAGE_KEYS[i]);
  const urlAt = keys.indexOf('url');
  const groupAt = keys.indexOf('group');
  const sameAsUrl = keys.map((k) => SAME_AS_URL.includes(k));
  // Keys of another engine's making: each member set by its name.
  const byName = (values) => {
    const page = {};
    const url = values[urlAt];
    for (let i = 0; i < keys.length; i++) {
      let v = values[i];
      if (i === groupAt && v === null) continue;
      if (said[keys[i]])
        v = said[keys[i]](v);
      else if (sameAsUrl[i] && v === url)
        v = url;
      page[keys[i]] = v;
    }
    return page;
  };
  return (values) => {
    const page = known ? pageOf(values, said) : byName(values);
    if (known && values[groupAt] !== null) page.group = said.group(values[groupAt]);
    const more = values[keys.length];
    if (more && typeof more === 'object') Object.assign(page, more);
    return page;
  };
}

// The value of row i of a column written once per distinct value.
function columnValue(values, of, i) {
  if (of) return values[of[i]];
  return values.length === 1 ? values[0] : values[i];
}

// Adds a line's findings of one check to the table.
function addFindings(table, line) {
  const severities = line.severities || [];
  table.addColumn(
      line.check, line.at || [], line.evidence || [], line.said,
      (i) => columnValue(severities, line.severity, i));
}

// One line's value, or null when it is not a JSON object.
function parsedLine(text) {
  try {
    const v = JSON.parse(text);
    return v && typeof v === 'object' ? v : null;
  } catch (e) {
    return null;
  }
}

// The crawl's answer, as crawl_data gives it, from the lines of `response`.
// Rejects with the engine's sentence when it failed, with its own when the
// lines stopped before their end, and with {refused: sentence} when the
// engine refused to read a crawl the window could not hold.
async function crawlFromLines(response) {
  const pages = [];
  let findings = new K.FindingTable(pages, 0);
  let readRow = null;
  let rest = null;
  let ended = false;
  let failed = null;
  let refused = null;
  let cut = false;
  await eachLine(response, (text) => {
    if (ended || failed !== null || refused !== null || cut) return;
    // A line that does not parse is the part of one the engine wrote before
    // it stopped (a host ended mid-line, by the system when memory ran
    // out): the read is cut short, said in words, not as the parser's.
    const line = parsedLine(text);
    if (line === null) {
      cut = true;
      return;
    }
    if (Array.isArray(line.keys)) {
      readRow = rowReader(line.keys);
      findings = new K.FindingTable(pages, (line.counts || {}).findings);
    } else if (Array.isArray(line.pages) && readRow) {
      for (const values of line.pages) pages.push(readRow(values));
    } else if (line.findings && typeof line.findings === 'object') {
      addFindings(findings, line.findings);
    } else if (line.rest) {
      rest = line.rest;
    } else if (line.end === true) {
      ended = true;
    } else if (typeof line.error === 'string') {
      failed = line.error;
    } else if (typeof line.refused === 'string') {
      refused = line.refused;
    }
  });
  if (refused !== null) throw {refused};
  if (failed !== null) throw failed;
  if (cut || !ended || !rest) throw CUT_SHORT;
  return Object.assign(rest, {pages, findings});
}

// The one answer of a store word read as it comes (the body's text): its
// JSON line, or the engine's sentence when it failed.
function answerOfBody(text) {
  const lines = text.split('\n').filter((l) => l.trim());
  let end = null;
  try {
    end = lines.length ? JSON.parse(lines[lines.length - 1]) : null;
  } catch (e) {
    end = null;
  }
  const keys = end && typeof end === 'object' ? Object.keys(end) : [];
  if (keys.length === 1 && keys[0] === 'error' && typeof end.error === 'string') throw end.error;
  if (lines.length !== 1 || end === null) throw CUT_SHORT_ANSWER;
  return end;
}

K.crawlFromLines = crawlFromLines;
K.answerOfBody = answerOfBody;
})();
