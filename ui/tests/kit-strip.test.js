// The kit's figure strip: a figure that opens something is a button, and
// its info mark, a control of its own, never sits inside that button.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const DOC = {readyState: 'loading', addEventListener() {}};
const TIPS = {ZeltoInfo: {tOpen: ['Opens', 'A figure that opens a view.'], tPlain: ['Plain', 'A figure.']}};

function strip(items) {
  return loadWindow([...KIT], Object.assign({document: DOC}, TIPS)).K.strip(items);
}

// The markup of each <button>…</button> in `html`.
const buttonsOf = (html) => html.match(/<button\b[^>]*class="k[ "][\s\S]*?<\/button>/g) || [];

test('an opening figure keeps its mark beside its button, a plain one inside', () => {
  const cases = [
    [{v: 2, l: 'Opens', go: 'calendar', info: 'tOpen'}, 1, false],
    [{v: 3, l: 'Plain', info: 'tPlain'}, 0, true],
    [{v: 4, l: 'Opens', go: 'calendar'}, 1, false],
  ];
  for (const [item, buttons, markInside] of cases) {
    const html = strip([item]);
    const tiles = buttonsOf(html);
    assert.equal(tiles.length, buttons, item.l);
    for (const tile of tiles) assert.ok(!tile.includes('kinfo'), `${item.l}: mark inside the button`);
    if (item.info) {
      assert.equal((html.match(/class="kinfo"/g) || []).length, 1, `${item.l}: one mark`);
      assert.equal(html.includes('class="kgo-w"'), !markInside, `${item.l}: wrapper`);
    }
    if (item.go) assert.match(tiles[0], /data-go="calendar"/);
  }
});
