#!/usr/bin/env node
// Writes vendor/lucide.js: the line icons the page uses, copied from the
// npm package lucide-static (ISC licence) as drawing nodes, so that only
// the icons in use are packed into the program. Run after changing the
// table below or updating the package; a test keeps the copy equal to what
// this script writes from the installed package.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const UI = path.resolve(__dirname, '..');

// The page's icon key, and the lucide icon drawn for it.
const ICONS = {
  searchconsole: 'search-check',
  analytics: 'chart-line',
  aivisibility: 'eye',
  compare: 'git-compare',
  recrawl: 'refresh-cw',
  play: 'play',
  sliders: 'sliders-horizontal',
  palette: 'palette',
  org: 'folders',
  history: 'clock-fading',
  dashboard: 'layout-dashboard',
  property: 'globe',
  analysis: 'notebook-pen',
  audit: 'clipboard-check',
  competitors: 'swords',
  plan: 'list-checks',
  home: 'house',
  calendar: 'calendar',
  progress: 'loader',
  rendering: 'monitor',
  structure: 'network',
  search: 'text-search',
  robots: 'bot',
  migrate: 'arrow-right-left',
  linkops: 'link-interlocked',
  external: 'external-link',
  backlinks: 'link',
  prompts: 'message-square-text',
  map: 'map',
  overview: 'gauge',
  issues: 'flag',
  urls: 'list',
  indexability: 'scan-search',
  links: 'link',
  content: 'file-text',
  accessibility: 'person-arms-spread',
  performance: 'zap',
  security: 'shield',
  structured: 'braces',
  ai: 'sparkles',
  log: 'scroll-text',
  other: 'circle-dashed',
  redirects: 'corner-down-right',
  sitemaps: 'file-code',
  hreflang: 'languages',
  local: 'map-pin',
  pagination: 'book-open',
  ux: 'smartphone',
  images: 'image',
  gsc: 'search',
};

function packageDir() {
  const dir = path.join(UI, 'node_modules', 'lucide-static');
  if (!fs.existsSync(dir)) {
    throw new Error('The npm package lucide-static is not installed: run scripts/setup first.');
  }
  return dir;
}

// The text of vendor/lucide.js as this script writes it.
function render() {
  const dir = packageDir();
  const version = JSON.parse(fs.readFileSync(path.join(dir, 'package.json'), 'utf8')).version;
  const nodes = JSON.parse(fs.readFileSync(path.join(dir, 'icon-nodes.json'), 'utf8'));
  const picked = {};
  for (const [key, name] of Object.entries(ICONS)) {
    if (!nodes[name]) {
      throw new Error(
          `lucide-static ${version} has no icon "${name}" (for "${key}"): ` +
          'choose another name in ui/dev/icons.js.');
    }
    picked[key] = nodes[name];
  }
  return `// The line icons of lucide-static ${version} that the page uses, as drawing\n` +
      '// nodes [tag, attributes]. Written by ui/dev/icons.js; do not edit.\n' +
      '// Lucide: ISC licence, Copyright (c) Lucide Contributors; parts of it\n' +
      '// from Feather, MIT licence, Copyright (c) 2013-2023 Cole Bemis.\n' +
      `window.ZELTO_LUCIDE = ${JSON.stringify(picked)};\n`;
}

if (require.main === module) {
  fs.writeFileSync(path.join(UI, 'vendor', 'lucide.js'), render());
} else {
  module.exports = {render, ICONS};
}
