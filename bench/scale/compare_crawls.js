// Compare Crawls' flag counts of two stored crawls, both ways, for
// bench/scale/hub_timeout: the window's own comparison (compare-model.js,
// loaded as the page tests load it) on each crawl's `crawl-data` answer,
// with the run list's entries (`bridge sites`) as the crawls' meta. Prints,
// for each way, the flags new, resolved, set apart and standing on a page
// one crawl did not read, the new and resolved by check, and how many of
// them the late page touches: on the page itself, standing on it (a
// finding whose pages include it), or naming it in their evidence.
//
//   node bench/scale/compare_crawls.js SITES_JSON PAGE_URL RUN_A DATA_A RUN_B DATA_B
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const UI = path.resolve(__dirname, '..', '..', 'ui');
const {KIT, loadWindow} = require(path.join(UI, 'tests', 'support', 'window.js'));
const {ZeltoCompare} = loadWindow([...KIT, 'tools/compare-model.js'], {App: {}, URL});

const [sitesFile, page, runA, dataFileA, runB, dataFileB] = process.argv.slice(2);
if (!dataFileB) {
  console.error('Give the sites answer, the late page and two runs with their crawl data.');
  process.exit(2);
}

// The run list's entry of a run, wherever the sites answer holds it.
function metaOf(node, run) {
  if (!node || typeof node !== 'object') return null;
  if (node.run === run) return node;
  for (const value of Object.values(node)) {
    const found = metaOf(value, run);
    if (found) return found;
  }
  return null;
}

// Whether the late page touches a flag of a crawl: on it, standing on it
// or named in its evidence.
function touchedBy(data, url) {
  const basis = (data.unread && data.unread.basis) || {};
  return (f) => {
    if (f.url === url) return 'on the page';
    const groups = basis[f.check] || [];
    if (groups.some((g) => g.includes(url) && g.includes(f.url))) return 'standing on it';
    if (String(f.evidence || '').includes(url)) return 'naming it';
    return '';
  };
}

function byCheck(list) {
  const out = {};
  for (const f of list) out[f.check] = (out[f.check] || 0) + 1;
  return out;
}

const sites = JSON.parse(fs.readFileSync(sitesFile, 'utf8'));
const data = {
  [runA]: JSON.parse(fs.readFileSync(dataFileA, 'utf8')),
  [runB]: JSON.parse(fs.readFileSync(dataFileB, 'utf8')),
};
for (const [older, newer] of [[runA, runB], [runB, runA]]) {
  const r =
      ZeltoCompare.compare(metaOf(sites, older), data[older], metaOf(sites, newer), data[newer]);
  const touchNew = touchedBy(data[newer], page);
  const touchOld = touchedBy(data[older], page);
  const how = {};
  let outside = 0;
  for (const [list, touch] of [[r.fnew, touchNew], [r.fres, touchOld]]) {
    for (const f of list) {
      const why = touch(f) || 'outside';
      how[why] = (how[why] || 0) + 1;
      if (why === 'outside') outside++;
    }
  }
  console.log(JSON.stringify({
    compare: `${newer} against ${older}`,
    flags_comparable: r.flagsOK,
    new: r.fnew.length,
    resolved: r.fres.length,
    new_by_check: byCheck(r.fnew),
    resolved_by_check: byCheck(r.fres),
    only_one_crawl_has_the_url: r.fonly.length + r.fgone.length,
    set_apart: r.apart,
    on_pages_not_read: r.unread,
    same: r.same,
    touched_by_the_page: how,
    outside,
  }));
}
