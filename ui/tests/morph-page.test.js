// A box brought up to date in place (K.morph), in Debian's Chromium: the
// element focused stays the same node and keeps the focus while its text,
// attributes and handler change and boxes come and go around it; a keyed
// row stays with its key when the rows reorder; a field keeps what is typed
// in it while focused; a child given that is shown already is left as it is.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const {browserForTests} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');

const DEMO = path.join(__dirname, 'fixtures', 'demo.json');
const browser = browserForTests(test);
const {skip} = browser;

// Each case draws a box, focuses or marks something in it, lays a second
// drawing over it, and answers what the test compares.
const CASES = [
  [
    'the focused button stays focused through new text, a new box before it and one gone after',
    () => {
      const clicks = [];
      const draw = (n, extra) =>
          [extra ? K.el('p', {}, 'new') : null,
           K.el(
               'div', {class: 'box'},
               K.el('button', {type: 'button', on: {click: () => clicks.push(n)}}, `Go ${n}`)),
           n === 1 ? K.el('p', {}, 'gone later') : null,
      ];
      const root = K.el('div', {});
      document.body.appendChild(root);
      K.morph(root, draw(1, false));
      const button = root.querySelector('button');
      button.focus();
      K.morph(root, draw(2, true));
      button.click();
      const out = {
        same: root.querySelector('button') === button,
        focused: document.activeElement === button,
        text: button.textContent,
        html: root.innerHTML,
        clicks,
      };
      root.remove();
      return out;
    },
    {
      same: true,
      focused: true,
      text: 'Go 2',
      html: '<p>new</p><div class="box"><button type="button">Go 2</button></div>',
      clicks: [2],
    },
  ],
  [
    'keyed rows keep their node when the rows reorder',
    () => {
      const rows = (keys) => K.el('ul', {}, keys.map((k) => K.el('li', {'data-key': k}, k)));
      const root = K.el('div', {}, rows(['a', 'b', 'c']));
      document.body.appendChild(root);
      const b = root.querySelector('[data-key="b"]');
      K.morph(root, rows(['c', 'b', 'a']));
      const out = {same: root.querySelector('[data-key="b"]') === b, text: root.textContent};
      root.remove();
      return out;
    },
    {same: true, text: 'cba'},
  ],
  [
    'a focused field keeps what was typed; attributes follow the new drawing',
    () => {
      const draw = (v, cls) => K.el('input', {type: 'text', value: v, class: cls});
      const root = K.el('div', {}, draw('first', 'a'));
      document.body.appendChild(root);
      const field = root.querySelector('input');
      field.focus();
      field.value = 'typed';
      K.morph(root, draw('second', 'b'));
      const out = {value: field.value, cls: field.className, same: root.firstChild === field};
      root.remove();
      return out;
    },
    {value: 'typed', cls: 'b', same: true},
  ],
  [
    'a child given that is shown already stays as it is',
    () => {
      const root = K.el('div', {}, K.el('p', {}, 'kept'), K.el('p', {}, 'old'));
      document.body.appendChild(root);
      const kept = root.firstChild;
      K.morph(root, [kept, K.el('p', {}, 'new')]);
      const out = {same: root.firstChild === kept, text: root.textContent};
      root.remove();
      return out;
    },
    {same: true, text: 'keptnew'},
  ],
];

test('a box drawn again changes in place', {skip}, async () => {
  const {page, problems} = await browser.page(loadFixture(DEMO));
  await page.waitForFunction(() => window.App && window.App.loaded && window.K.morph);
  for (const [name, fn, want] of CASES) {
    const got = await page.evaluate(`(${fn.toString().replace(/\bK\./g, 'window.K.')})()`);
    assert.deepEqual(got, want, name);
  }
  assert.deepEqual(problems, []);
  await page.close();
});
