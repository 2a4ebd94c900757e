// One way to draw: the page builds its DOM with K.el (K.svg for icons), so
// a crawled text always becomes a text node. No page script outside vendor/
// assigns markup to innerHTML or outerHTML, inserts it with
// insertAdjacentHTML, or parses it into the page another way, and none
// reads outerHTML to feed a drawing. (Reading a crawled page's stored HTML
// with DOMParser, into an inert document that never joins the page, is
// reading, not drawing.)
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
  ['reads outerHTML', /\.outerHTML\b(?!\s*\+?=(?!=))/],
];

// The script without its comments (a comment may name what it never does).
function code(file) {
  return fs.readFileSync(path.join(UI, file), 'utf8')
      .replace(/\/\*[\s\S]*?\*\//g, '')
      .replace(/(^|[^:'"`\\])\/\/.*$/gm, '$1');
}

function sinksOf(text) {
  return SINKS.filter(([, pattern]) => pattern.test(text)).map(([what]) => what);
}

test('no page script turns markup into nodes', () => {
  const files = pageFiles('.js');
  assert.ok(files.length > 80 && files.includes('kit/kit.js'), files.join(', '));
  const found = [];
  for (const file of files) {
    for (const what of sinksOf(code(file))) found.push(`${file} ${what}`);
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
    ['const html = S().orgMark(f).outerHTML;', ['reads outerHTML']],
    ['`${icon.outerHTML} ${name}`', ['reads outerHTML']],
  ];
  for (const [text, expected] of cases) assert.deepEqual(sinksOf(text), expected, text);
});
