// The page's own files: index.html's neighbours and every page folder, as
// paths relative to ui/ ("crawl/live.js"), sorted. Not the tests, the npm
// packages, these developer scripts, the answers' schemas, nor (unless
// asked) the vendored copies of npm packages.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const UI = path.resolve(__dirname, '..');
const NOT_PAGE = new Set(['node_modules', 'tests', 'dev', 'schemas']);

function walk(dir, rel, out) {
  for (const entry of fs.readdirSync(dir, {withFileTypes: true})) {
    const name = rel ? `${rel}/${entry.name}` : entry.name;
    if (entry.isDirectory()) {
      if (!rel && NOT_PAGE.has(entry.name)) continue;
      walk(path.join(dir, entry.name), name, out);
    } else if (entry.isFile()) {
      out.push(name);
    }
  }
  return out;
}

// The page's files ending in `ext` (".js"); vendor/ only with {vendor: true}.
function pageFiles(ext, options) {
  const vendor = Boolean(options && options.vendor);
  return walk(UI, '', [])
      .filter((f) => f.endsWith(ext) && (vendor || !f.startsWith('vendor/')))
      .sort();
}

module.exports = {
  pageFiles,
  UI
};
