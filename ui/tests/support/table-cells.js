// The cells of a K.table on the page, read as a user reads them.
'use strict';

// The cells of the table `id`: one object a row, by column key.
function tableCells(page, id) {
  return page.evaluate((grid) => {
    const table = document.querySelector(`[data-ktable="${grid}"] table`);
    const heads = [...table.querySelectorAll('thead th')].map((th) => th.dataset.k);
    return [...table.querySelectorAll('tbody tr:not(.kempty)')].map(
        (tr) => Object.fromEntries(
            heads.map((k, i) => [k, tr.children[i] ? tr.children[i].textContent.trim() : null])));
  }, id);
}

// Each row's cell `key`, by the path of its page (the row's first cell).
function byPath(rows, key, origin) {
  const out = {};
  for (const r of rows) {
    const url = Object.values(r)[0] || '';
    out[url.startsWith(origin) ? url.slice(origin.length) : url] = r[key];
  }
  return out;
}

module.exports = {
  tableCells,
  byPath
};
