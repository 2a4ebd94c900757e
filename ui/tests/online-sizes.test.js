// The sizes Settings › Zelto Online writes: crawl sizes in decimal units
// (whole KB or MB, at least 1; GB with one decimal) and the storage
// figures in GB (whole from 10, one decimal from 1, else two; trailing
// zeros dropped).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const win = loadWindow(
    [...KIT, 'connect/online-sync.js', 'connect/online-crawls.js', 'connect/online-apikeys.js'],
    {});
const parts = win.ZeltoOnlineParts;

test('crawl sizes', () => {
  const cases = [
    [0, '0 KB'],
    [null, '0 KB'],
    [1, '1 KB'],
    [499, '1 KB'],
    [1500, '2 KB'],
    [999499, '999 KB'],
    [1e6, '1 MB'],
    [45.4e6, '45 MB'],
    [999.4e6, '999 MB'],
    [1e9, '1.0 GB'],
    [4.25e9, '4.3 GB'],
  ];
  for (const [bytes, said] of cases) assert.equal(parts.crawls.sizeText(bytes), said, `${bytes}`);
});

test('storage figures in GB', () => {
  const cases = [
    [0, '0'],
    [0.25e9, '0.25'],
    [0.5e9, '0.5'],
    [0.001e9, '0'],
    [1e9, '1'],
    [1.5e9, '1.5'],
    [8.7e9, '8.7'],
    [9.96e9, '10'],
    [10e9, '10'],
    [12.6e9, '13'],
    [500e9, '500'],
  ];
  for (const [bytes, said] of cases) assert.equal(parts.apikeys.gb(bytes), said, `${bytes}`);
});
