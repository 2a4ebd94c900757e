// The page's scripts and style sheets load in their fixed order, every
// script of the page is loaded, and the vendored QR generator is the
// installed npm package as published, and the vendored icons are what the
// icon script writes from the installed lucide-static.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {UI} = require('./support/window');
const {pageFiles} = require('../dev/page-files');
const {generatedFile} = require('./support/generated');

const SCRIPTS = [
  // The translator alone loads in the head, before the kit.
  'i18n/i18n',
  'kit/kit',
  'kit/morph',
  'kit/builders',
  'kit/words',
  'kit/crawls',
  'kit/urls',
  'kit/files',
  'kit/library',
  'kit/overlays',
  'kit/focus-hold',
  'kit/press-hold',
  'kit/field-place',
  'kit/tables',
  'kit/finding-table',
  'kit/crawl-lines',
  'engine',
  'tips/info',
  'tips/info-tips-crawl',
  'tips/info-tips-home',
  'tips/info-tips-grid',
  'tips/info-tips-property',
  'tips/info-tips-data',
  'tips/info-tips-history',
  'tips/info-tips-dash',
  'tips/info-tips-tools',
  'tips/info-tips-market',
  'shell/prefs',
  'shell/platform',
  'shell/help',
  'shell/videos',
  'shell/problem',
  'settings/themes',
  'settings/design',
  'vendor/qrcode',
  'vendor/lucide',
  'connect/online-sync',
  'connect/online-crawls',
  'connect/online-keys',
  'connect/online-apikeys',
  'pets/pets',
  'pets/pets-clear',
  'pets/pets-messages',
  'pets/pets-desktop',
  'pets/pets-settings',
  'settings/settings',
  'settings/settings-sections',
  'settings/settings-crawl',
  'settings/settings-crawl-rows',
  'settings/settings-tools',
  'connect/connections',
  'connect/connections-google',
  'connect/connections-keys',
  'connect/connections-clarity',
  'connect/connections-cloudflare',
  'connect/connections-chat',
  'connect/connections-gate',
  'connect/connections-more',
  'connect/connections-needs',
  'app',
  'crawl/derive',
  'crawl/jobs',
  'crawl/grids',
  'crawl/actions',
  'crawl/new-crawl',
  'crawl/sitemap-notes',
  'crawl/live',
  'crawl/crawler-log',
  'crawl/controls',
  'crawl/stop-ask',
  'crawl/restore',
  'crawl/keep-place',
  'crawl/quit',
  'crawl/rendering',
  'property/sites',
  'property/site-cells',
  'property/property-table',
  'portfolio/projects',
  'property/prop-marks',
  'crawl/access-words',
  'crawl/access',
  'kit/status',
  'kit/changes',
  'crawl/views',
  'crawl/not-run',
  'crawl/inspector',
  'crawl/inspector-tabs',
  'crawl/inspector-data',
  'crawl/evidence',
  'crawl/cols',
  'crawl/cols-keys',
  'crawl/colfit',
  'crawl/urltabs',
  'crawl/jira-send',
  'crawl/checks-tab',
  'crawl/families',
  'crawl/overview-cards',
  'crawl/overview-bars',
  'crawl/live-side',
  'crawl/blocked',
  'shell/update',
  'crawl/needs',
  'needs-map',
  'engine-checks',
  'library-map',
  'wizard/wizard-rules',
  'wizard/wizard-memory',
  'wizard/wizard-profiles',
  'wizard/wizard-platform',
  'wizard/wizard-sources',
  'wizard/wizard-tally',
  'wizard/wizard-checks',
  'wizard/wizard-portfolio',
  'wizard/wizard-size',
  'wizard/wizard-fields',
  'wizard/wizard',
  'wizard/wizard-review',
  'wizard/wizard-analysis',
  'wizard/wizard-site',
  'wizard/wizard-scope',
  'wizard/wizard-fetch',
  'wizard/wizard-start',
  'shell/tree',
  'tools/rendering-view',
  'tools/prompts-view',
  'share/share',
  'property/files',
  'shell/shell',
  'shell/title-line',
  'shell/subdomains',
  'shell/screens',
  'crawl/rule-text',
  'crawl/categories',
  'crawl/category-actions',
  'crawl/checklist',
  'tools/intl-local',
  'share/links',
  'tools/intl-hreflang',
  'tools/aibots',
  'tools/extras',
  'tools/data-cols',
  'tools/backlinks',
  'tools/structure',
  'tools/search',
  'tools/map-model',
  'tools/map-layout',
  'tools/map',
  'tools/robots',
  'tools/robots-analysis',
  'tools/migrate',
  'tools/compare-model',
  'tools/compare',
  'tools/linkops',
  'tools/external',
  'tools/logs',
  'crawl/ask',
  'settings/brand',
  'crawl/export-sheet',
  'crawl/export-rows',
  'crawl/import-panel',
  'crawl/verify',
  'crawl/flagtable',
  'crawl/allflags',
  'connect/sharegate',
  'crawl/resumeopts',
  'crawl/decisions',
  'tools/follow',
  'crawl/grow',
  'crawl/grow-news',
  'crawl/grow-ended',
  'crawl/grow-images',
  'crawl/grow-parts',
  'crawl/grow-discovery',
  'crawl/grow-choose',
  'crawl/grow-audit',
  'crawl/acct',
  'crawl/codes',
  'property/routes',
  'crawl/switches',
  'compare',
  'queue/queue',
  'queue/queue-rows',
  'home/home-view',
  'home/home-select',
  'home/home-order',
  'home/home-bar',
  'home/home-live',
  'home/home-cards',
  'home/home-sched',
  'schedule/calendar',
  'schedule/schedule',
  'schedule/notify',
  'analyst/sizing',
  'analyst/draft',
  'analyst/audit',
  'analyst/audit-screen',
  'analyst/audit-ask',
  'analyst/picker',
  'analyst/quoril',
  'analyst/plan',
  'analyst/compare-model',
  'analyst/compare-lists',
  'analyst/compare',
  'calendar',
  'queue/progress',
  'sizing',
  'quoril',
  'property/property',
  'property/property-head',
  'property/property-cards',
  'property/client-pack',
  'audit',
  'portfolio/org',
  'portfolio/org-dialogs',
  'portfolio/rivals',
  'property/history',
  'property/googledata-figures',
  'property/googledata',
  'property/googledata-ai',
  'googledata',
  'shell/resize',
  'shell/mobile',
  'dash/series',
  'dash/tracked',
  'dash/blocks',
  'dash/blocks-property',
  'dash/dash',
  'shell/palette',
].map((s) => `${s}.js`);
const SHEETS = [
  'fonts/fonts.css',
  'settings/skins.css',
  'views.css',
  'dash/dash.css',
  '<style>',
  'kit/kit.css',
  'kit-audit.css',
  'tools/kit-tools.css',
  'settings/kit-settings.css',
  'home/kit-home.css',
  'shell/kit-tree.css',
  'property/kit-property.css',
  'crawl/kit-export.css',
  'crawl/kit-flags.css',
  'analyst/kit-audit.css',
  'connect/kit-connect.css',
  'shell/mobile.css',
  'share/links.css',
];

const html = fs.readFileSync(path.join(UI, 'index.html'), 'utf8');

function inOrder(list, order) {
  const at = list.map((s) => order.indexOf(s));
  return at.every((i) => i >= 0) && at.every((i, n) => n === 0 || i > at[n - 1]);
}

test('scripts load in their fixed order, and each exists', () => {
  const loaded = [...html.matchAll(/<script src="([^"]+)"><\/script>/g)].map((m) => m[1]);
  assert.ok(loaded.length > 0);
  assert.ok(inOrder(loaded, SCRIPTS), `out of order: ${loaded.join(', ')}`);
  for (const s of loaded) {
    const file = generatedFile(s) || path.join(UI, s);
    assert.ok(fs.existsSync(file), `${s} is loaded but missing`);
  }
});

// Scripts another script adds when it needs them.
const ON_DEMAND = ['pets/pets-art.js'];

// The link viewer's scripts, in the order viewer.html loads them from the
// share service's /viewer/.
const VIEWER = ['viewer/kit.js', 'viewer/tabs.js', 'viewer/viewer.js'];

test('every script of the page is loaded by it', () => {
  const files = pageFiles('.js', {
                  vendor: true
                }).filter((f) => !ON_DEMAND.includes(f) && !f.startsWith('viewer/'));
  for (const f of files) assert.ok(html.includes(`<script src="${f}">`), `${f} is never loaded`);
});

// A page script holds one screen or one part of one: past this many lines
// it is split by what it draws, in the folder of its screens.
const MOST_LINES = 1000;
// What the page's top folder holds besides the folders of its screens.
const TOP_FILES = [
  'README.md', 'app.js', 'engine.js', 'index.html', 'package-lock.json', 'package.json', 'pet.html',
  'viewer.html'
];

test('no page script is over 1,000 lines', () => {
  const long =
      pageFiles('.js')
          .map((f) => [f, fs.readFileSync(path.join(UI, f), 'utf8').split('\n').length - 1])
          .filter(([, n]) => n > MOST_LINES);
  assert.deepEqual(long, [], long.map(([f, n]) => `${f}: ${n} lines`).join(', '));
});

test('the page\'s top folder holds the frame, its two other pages and the two core scripts', () => {
  const top =
      fs.readdirSync(UI, {withFileTypes: true}).filter((e) => e.isFile()).map((e) => e.name);
  assert.deepEqual(top.sort(), TOP_FILES);
});

test('the link viewer loads each of its scripts, in their order', () => {
  const viewer = fs.readFileSync(path.join(UI, 'viewer.html'), 'utf8');
  const loaded = [...viewer.matchAll(/<script src="\/([^"]+)"><\/script>/g)].map((m) => m[1]);
  assert.deepEqual(loaded, VIEWER);
  assert.deepEqual(pageFiles('.js').filter((f) => f.startsWith('viewer/')), [...VIEWER].sort());
});

test('style sheets load in their fixed order around the frame block', () => {
  const sheets = [...html.matchAll(/<link rel="stylesheet" href="([^"]+)">|<style>/g)].map(
      (m) => m[1] || '<style>');
  assert.ok(inOrder(sheets, SHEETS), `out of order: ${sheets.join(', ')}`);
  for (const s of sheets)
    if (s !== '<style>') assert.ok(fs.existsSync(path.join(UI, s)), `${s} is missing`);
});

test('the vendored QR generator is the npm package as published', () => {
  const published = path.join(UI, 'node_modules', 'qrcode-generator', 'dist', 'qrcode.js');
  assert.ok(fs.existsSync(published), 'qrcode-generator is not installed: run scripts/setup');
  assert.ok(
      fs.readFileSync(path.join(UI, 'vendor', 'qrcode.js')).equals(fs.readFileSync(published)));
});

test('the vendored icons are what ui/dev/icons.js writes from lucide-static', () => {
  const {render} = require('../dev/icons');
  assert.equal(
      fs.readFileSync(path.join(UI, 'vendor', 'lucide.js'), 'utf8'), render(),
      'vendor/lucide.js is out of date: run node ui/dev/icons.js');
});

test('the window icons are PNGs of 32, 128 and 256 pixels', () => {
  for (const size of [32, 128, 256]) {
    const png = fs.readFileSync(path.join(UI, 'img', `icon-${size}.png`));
    assert.equal(png.subarray(0, 8).toString('latin1'), '\x89PNG\r\n\x1a\n', `icon-${size}.png`);
    assert.deepEqual(
        [png.readUInt32BE(16), png.readUInt32BE(20)], [size, size], `icon-${size}.png`);
  }
});
