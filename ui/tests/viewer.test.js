// The link viewer's policy: nothing runs inline, its scripts and style sheet
// are its own files from its own origin, and nothing else may run.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const UI = path.join(__dirname, '..');
const html = fs.readFileSync(path.join(UI, 'viewer.html'), 'utf8');
const policy = /http-equiv="Content-Security-Policy" content="([^"]+)"/.exec(html)[1];
const scripts = [...html.matchAll(/<script([^>]*)>([\s\S]*?)<\/script>/g)];
const sheets = [...html.matchAll(/<link rel="stylesheet" href="([^"]+)">/g)].map((m) => m[1]);
const sources = scripts.map((m) => (/^ src="([^"]+)"$/.exec(m[1]) || [])[1]);
const own = (file) => fs.readFileSync(path.join(UI, file.slice(1)), 'utf8');

test('no inline block: the scripts and the style sheet are the viewer\'s own files', () => {
  assert.ok(scripts.length > 0);
  for (const [, , body] of scripts) assert.equal(body, '', 'no inline script');
  assert.doesNotMatch(html, /<style/, 'no style block');
  assert.deepEqual(sheets, ['/viewer/viewer.css']);
  for (const src of [...sources, ...sheets]) {
    assert.match(src || '', /^\/viewer\/[a-z]+\.(js|css)$/, 'from the viewer\'s folder');
    assert.ok(fs.existsSync(path.join(UI, src.slice(1))), `${src} is missing`);
  }
});

test('nothing but the page itself and its own origin', () => {
  const rules = Object.fromEntries(
      policy.split(';').map((r) => r.trim().split(/\s+/)).map(([k, ...v]) => [k, v]));
  assert.deepEqual(rules['default-src'], ["'none'"]);
  assert.deepEqual(rules['script-src'], ["'self'"]);
  assert.deepEqual(rules['style-src'], ["'self'"]);
  assert.deepEqual(rules['connect-src'], ["'self'"]);
  assert.deepEqual(rules['base-uri'], ["'none'"]);
  assert.deepEqual(rules['form-action'], ["'none'"]);
  for (const [k, v] of Object.entries(rules))
    assert.ok(!v.includes("'unsafe-inline'") && !v.includes("'unsafe-eval'"), k);
  assert.doesNotMatch(html, /\son[a-z]+="/, 'no inline handlers');
  assert.match(html, /<meta name="referrer" content="no-referrer">/);
  assert.match(html, /<meta name="robots" content="noindex, nofollow">/);
  for (const file of ['/viewer.html', ...sources])
    assert.doesNotMatch(own(file), /svx-mirror/, 'only the current tag opens a link');
});
