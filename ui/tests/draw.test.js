// One way to draw: the page builds its DOM with K.el (K.svg for icons), so
// a crawled text always becomes a text node. No page script outside vendor/
// assigns markup to innerHTML or outerHTML, inserts it with
// insertAdjacentHTML, or parses it into the page another way. The one place
// markup still becomes nodes is K.fromKitMarkup in kit/kit.js, for the
// kit's builders that return escaped markup; a second such place fails
// here. (Reading a crawled page's stored HTML with DOMParser, into an inert
// document that never joins the page, is reading, not drawing.)
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {pageFiles, UI} = require('../dev/page-files');

// [what, pattern] of the ways markup becomes nodes.
const SINKS = [
  ['assigns innerHTML', /\.innerHTML\s*\+?=(?!=)/],
  ['assigns outerHTML', /\.outerHTML\s*\+?=(?!=)/],
  ['calls insertAdjacentHTML', /\binsertAdjacentHTML\s*\(/],
  ['parses with createContextualFragment', /\bcreateContextualFragment\b/],
  ['writes the document', /\bdocument\.write(ln)?\s*\(/],
  ['parses through a template element', /createElement\(\s*['"]template['"]\s*\)/],
];
const KIT_SINK = 'kit/kit.js';

// The script without its comments (a comment may name what it never does).
function code(file) {
  return fs.readFileSync(path.join(UI, file), 'utf8')
      .replace(/\/\*[\s\S]*?\*\//g, '')
      .replace(/(^|[^:'"`\\])\/\/.*$/gm, '$1');
}

function sinksOf(text) {
  return SINKS.filter(([, pattern]) => pattern.test(text)).map(([what]) => what);
}

test('no page script turns markup into nodes but the kit\'s one sink', () => {
  const files = pageFiles('.js');
  assert.ok(files.length > 80 && files.includes(KIT_SINK), files.join(', '));
  const found = [];
  for (const file of files) {
    let text = code(file);
    if (file === KIT_SINK) {
      const start = text.indexOf('K.fromKitMarkup = function');
      assert.ok(start >= 0, 'K.fromKitMarkup is gone: drop the exception for it here');
      const end = text.indexOf('\n};', start);
      text = text.slice(0, start) + text.slice(end);
    }
    for (const what of sinksOf(text)) found.push(`${file} ${what}`);
  }
  assert.deepEqual(found, []);
});

test('the check finds each way markup becomes nodes', () => {
  const cases = [
    ['box.innerHTML = html;', ['assigns innerHTML']],
    ['box.innerHTML += more;', ['assigns innerHTML']],
    ['if (a.innerHTML === b) go();', []],
    ['node.outerHTML = K.foldBtn(id);', ['assigns outerHTML']],
    ['slot.insertAdjacentHTML(\'beforeend\', m);', ['calls insertAdjacentHTML']],
    ['const t = document.createElement("template");', ['parses through a template element']],
    ['box.textContent = \'\';', []],
    ['box.replaceChildren();', []],
  ];
  for (const [text, expected] of cases) assert.deepEqual(sinksOf(text), expected, text);
});
