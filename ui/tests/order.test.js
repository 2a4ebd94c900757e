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
const {generatedFile} = require('./support/generated');

const SCRIPTS = [
  'kit',         'info',
  'info-tips-crawl', 'info-tips-home', 'info-tips-grid', 'info-tips-property',
  'info-tips-data', 'info-tips-history', 'info-tips-dash',
  'info-tips-tools', 'info-tips-market',
  'prefs',
  'platform',    'help',          'videos',
  'problem',     'themes',        'i18n',
  'design',      'vendor/qrcode', 'vendor/lucide',
  'online-sync', 'pets',          'settings',      'settings-crawl', 'settings-tools',
  'connections', 'engine',        'app',
  'live',        'controls',      'rendering',
  'sites',       'projects',      'prop-marks',    'access',        'views',
  'inspector',   'cols',          'colfit',        'update',
  'needs',       'needs-map',     'library-map',
  'wizard-rules', 'wizard-memory', 'wizard-profiles', 'wizard-platform', 'wizard-sources',
  'wizard-tally', 'wizard-checks', 'wizard-portfolio', 'wizard-size', 'wizard',       'tree',
  'rendering-view',
  'share',       'files',         'links',
  'shell',       'categories',    'intl-local',
  'extras',      'verify',        'flagtable',     'sharegate',     'resumeopts',
  'follow',      'grow',          'grow-audit',    'acct',
  'codes',       'routes',        'switches',
  'compare',     'home',          'queue-rows',    'home-view',     'home-sched',    'calendar',
  'progress',    'sizing',        'quoril',
  'property',    'audit',         'org',           'org-dialogs',   'rivals',
  'history',     'googledata',    'resize',
  'mobile',      'dash',          'palette',
].map((s) => `${s}.js`);
const SHEETS = [
  'fonts/fonts.css',
  'skins.css',
  'views.css',
  'dash.css',
  '<style>',
  'kit.css',
  'kit-audit.css',
  'kit-tools.css',
  'kit-settings.css',
  'kit-home.css',
  'kit-tree.css',
  'kit-property.css',
  'mobile.css',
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
const ON_DEMAND = ['pets-art.js'];

test('every script of the page is loaded by it', () => {
  const files = fs.readdirSync(UI).filter((f) => f.endsWith('.js') && !ON_DEMAND.includes(f));
  for (const f of files) assert.ok(html.includes(`<script src="${f}">`), `${f} is never loaded`);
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

test('the vendored icons are what ui/tools/icons.js writes from lucide-static', () => {
  const {render} = require('../tools/icons');
  assert.equal(
      fs.readFileSync(path.join(UI, 'vendor', 'lucide.js'), 'utf8'), render(),
      'vendor/lucide.js is out of date: run node ui/tools/icons.js');
});

test('the window icons are PNGs of 32, 128 and 256 pixels', () => {
  for (const size of [32, 128, 256]) {
    const png = fs.readFileSync(path.join(UI, 'img', `icon-${size}.png`));
    assert.equal(png.subarray(0, 8).toString('latin1'), '\x89PNG\r\n\x1a\n', `icon-${size}.png`);
    assert.deepEqual(
        [png.readUInt32BE(16), png.readUInt32BE(20)], [size, size], `icon-${size}.png`);
  }
});
