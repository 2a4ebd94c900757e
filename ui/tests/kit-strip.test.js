// The kit's figure strip: a figure that opens something is a button, and
// its info mark, a control of its own, never sits inside that button.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const TIPS = {
  ZeltoInfo: {tOpen: ['Opens', 'A figure that opens a view.'], tPlain: ['Plain', 'A figure.']}
};

function strip(items) {
  return loadWindow([...KIT], Object.assign({dom: true}, TIPS)).K.strip(items);
}

test('an opening figure keeps its mark beside its button, a plain one inside', () => {
  const cases = [
    [{v: 2, l: 'Opens', go: 'calendar', info: 'tOpen'}, 1, false],
    [{v: 3, l: 'Plain', info: 'tPlain'}, 0, true],
    [{v: 4, l: 'Opens', go: 'calendar'}, 1, false],
  ];
  for (const [item, buttons, markInside] of cases) {
    const node = strip([item]);
    const tiles = [...node.querySelectorAll('button.k')];
    assert.equal(tiles.length, buttons, item.l);
    for (const tile of tiles)
      assert.equal(tile.querySelector('.kinfo'), null, `${item.l}: mark inside the button`);
    if (item.info) {
      assert.equal(node.querySelectorAll('.kinfo').length, 1, `${item.l}: one mark`);
      assert.equal(!!node.querySelector('.kgo-w'), !markInside, `${item.l}: wrapper`);
    }
    if (item.go) assert.equal(tiles[0].getAttribute('data-go'), 'calendar');
  }
});
