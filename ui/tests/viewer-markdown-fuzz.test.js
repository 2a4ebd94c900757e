// The link viewer's light Markdown over many generated texts (a fixed seed,
// so every run reads the same ones): it never throws, makes only its own
// elements, every text stays text, and a link leads only to a web or mail
// address, without referrer or opener.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {JSDOM} = require('jsdom');

const TEXTS = 20000;
const TOKENS = [
  '#',
  '# ',
  '## ',
  '#### ',
  '##### ',
  '**',
  '*',
  '[',
  ']',
  '(',
  ')',
  '](',
  'http://a.test/x',
  'https://b.test/?q=1',
  'javascript:alert(1)',
  'mailto:ann@c.test',
  'data:text/html,<b>',
  '//d.test',
  '- ',
  '* ',
  '1. ',
  '22) ',
  '\n',
  '\n\n',
  ' ',
  '\t',
  '<script>alert(1)</script>',
  '<img src=x onerror=alert(1)>',
  '&amp;',
  '&lt;',
  'text',
  'é',
  '\u202e',
  '\u0000',
  '\r',
  '[a](http://a.test/x)',
  '[b](javascript:alert(1))',
  '[c](mailto:ann@c.test)',
  '[d](HTTPS://e)',
  '[e](http://[::1)',
  '**bold**',
];
const ELEMENTS = new Set(['DIV', 'H3', 'H4', 'P', 'UL', 'OL', 'LI', 'B', 'A']);
const LINK_ATTRS = ['href', 'target', 'rel', 'referrerpolicy'];

function viewerKit() {
  const dom = new JSDOM('<!doctype html><body></body>', {runScripts: 'outside-only'});
  dom.window.eval(fs.readFileSync(path.join(__dirname, '..', 'viewer', 'kit.js'), 'utf8'));
  return dom.window;
}

// xorshift32: the same texts at every run.
function texts(count) {
  let s = 0x9e3779b9;
  const next = () => {
    s ^= s << 13;
    s ^= s >>> 17;
    s ^= s << 5;
    return (s >>> 0) / 4294967296;
  };
  const out = [];
  for (let i = 0; i < count; i++) {
    let text = '';
    const n = Math.floor(next() * 40);
    for (let k = 0; k < n; k++) text += TOKENS[Math.floor(next() * TOKENS.length)];
    out.push(text);
  }
  return out;
}

function checkTree(win, box, text) {
  const said = JSON.stringify(text);
  assert.equal(box.tagName, 'DIV');
  assert.equal(box.className, 'md');
  for (const e of box.querySelectorAll('*')) {
    assert.ok(ELEMENTS.has(e.tagName) && e.tagName !== 'DIV', `${e.tagName} from ${said}`);
    const names = e.getAttributeNames();
    if (e.tagName !== 'A') {
      assert.deepEqual(names, [], `attributes of ${e.tagName} from ${said}`);
      continue;
    }
    assert.deepEqual(names, LINK_ATTRS, said);
    const protocol = new win.URL(e.getAttribute('href')).protocol;
    assert.ok(['http:', 'https:', 'mailto:'].includes(protocol), `${protocol} from ${said}`);
    assert.equal(e.getAttribute('rel'), 'noopener noreferrer');
    assert.equal(e.getAttribute('referrerpolicy'), 'no-referrer');
  }
  assert.ok(box.textContent.length <= text.length, said);
}

test('generated texts give only the Markdown\'s own elements and safe links', () => {
  const win = viewerKit();
  const {markdown} = win.ZeltoViewer;
  let links = 0;
  for (const text of texts(TEXTS)) {
    const box = markdown(text);
    checkTree(win, box, text);
    links += box.querySelectorAll('a').length;
  }
  assert.ok(links > 100, 'the texts reach the link form');
  // Nothing to show: an empty box.
  for (const none of [null, undefined, 0, '', []])
    assert.equal(markdown(none).childNodes.length, 0);
});
