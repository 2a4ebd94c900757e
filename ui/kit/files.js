// files.js: the kit's CSV export with the formula guard, copying to the
// clipboard, and QR codes. Adds to `K`.
(function() {
'use strict';

const K = window.K;

// ---- CSV -----------------------------------------------------------------

// A cell that a spreadsheet would read as a formula (one that begins with
// = + - @, a tab or a carriage return) gets a leading apostrophe, unless the
// whole cell is a plain number such as "-12.5" or "+3e4". "-2+3+cmd|..."
// begins like a number but is a formula, so it is guarded too.
const FORMULA_START = /^[=+\-@\t\r]/;
const PLAIN_NUMBER = /^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$/;
K.csvCell = function(value) {
  let text = value === undefined || value === null ? '' : String(value);
  if (FORMULA_START.test(text) && !PLAIN_NUMBER.test(text)) text = '\'' + text;
  if (/[",\r\n]/.test(text)) text = '"' + text.replace(/"/g, '""') + '"';
  return text;
};

// A site (or any name) as a file name may hold it, by the engine's rule for
// every export: each run of the characters a FAT or Windows disk refuses
// (\ / : * ? " < > |) becomes one blank, blanks are joined and trimmed, and
// "crawl" stands for nothing. "127.0.0.1:45939" gives "127.0.0.1 45939".
K.filePart = function(text) {
  const part = String(text === undefined || text === null ? '' : text)
                   .replace(/[\\/:*?"<>|]+/g, ' ')
                   .replace(/\s+/g, ' ')
                   .trim();
  return part || 'crawl';
};

K.csvText = function(header, rows) {
  return [header, ...rows].map((row) => row.map(K.csvCell).join(',')).join('\n') + '\n';
};

// The last line of an error's message (engine errors end with the sentence
// to show), or "Unknown error." when it says nothing.
function lastLine(err) {
  const text = err && typeof err === 'object' && 'message' in err ? err.message : err;
  const lines = String(text === undefined || text === null ? '' : text)
                    .split('\n')
                    .map((l) => l.trim())
                    .filter(Boolean);
  return lines.length ? lines[lines.length - 1] : 'Unknown error.';
}
K.lastLine = lastLine;

// Another owner's sentence (the engine's refusal, an error's last line)
// with its closing full stop taken off, for a sentence of the page's own
// that puts its own after it: "…; correct the pattern. Check the
// expression…", never "pattern.. Check".
K.clause = function(text) {
  return String(text === undefined || text === null ? '' : text).trim().replace(/[.。]+$/, '');
};

K.saveCsv = async function(file, header, rows) {
  try {
    const answer = await window.engine.store('csvfile', 'put', file, K.csvText(header, rows));
    K.toast(`Saved to Downloads: ${answer && answer.name}`, 6000);
    return answer;
  } catch (e) {
    K.toast('Export failed: ' + lastLine(e), 6000);
    return null;
  }
};
// ---- Copy ------------------------------------------------------------------

K.copy = async function(text) {
  try {
    await window.navigator.clipboard.writeText(String(text));
    return true;
  } catch (e) {
    const doc = window.document;
    const ta = doc.createElement('textarea');
    ta.value = String(text);
    ta.setAttribute('readonly', '');
    ta.style.position = 'fixed';
    ta.style.opacity = '0';
    doc.body.appendChild(ta);
    ta.select();
    let ok = false;
    try {
      ok = doc.execCommand('copy');
    } catch (e2) {
      ok = false;
    }
    ta.remove();
    return ok;
  }
};
// ---- QR codes --------------------------------------------------------------

// A square drawing: module count plus a 4-module quiet zone on each side,
// white ground, one black unit square per dark module.
K.qrMatrix = function(text) {
  const gen = window.qrcode;
  if (typeof gen !== 'function') return null;
  if (gen.stringToBytesFuncs && gen.stringToBytesFuncs['UTF-8'])
    gen.stringToBytes = gen.stringToBytesFuncs['UTF-8'];
  const qr = gen(0, 'M');
  qr.addData(String(text), 'Byte');
  qr.make();
  const n = qr.getModuleCount();
  const rows = [];
  for (let r = 0; r < n; r++) {
    const row = [];
    for (let c = 0; c < n; c++) row.push(qr.isDark(r, c));
    rows.push(row);
  }
  return rows;
};

K.qr = function(text, label) {
  const m = K.qrMatrix(text);
  if (!m) return null;
  const side = m.length + 8;
  let path = '';
  m.forEach((row, r) => row.forEach((dark, c) => {
    if (dark) path += `M${c + 4} ${r + 4}h1v1h-1z`;
  }));
  const name = label || 'QR code';
  return K.svg(
      'svg', {
        class: 'kqr',
        role: 'img',
        'aria-label': name,
        viewBox: `0 0 ${side} ${side}`,
        'shape-rendering': 'crispEdges'
      },
      K.svg('title', {}, name), K.svg('rect', {width: side, height: side, fill: '#fff'}),
      K.svg('path', {d: path, fill: '#000'}));
};
})();
