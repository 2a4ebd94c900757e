// The link viewer's policy: its one inline script and one style block are
// the ones its Content-Security-Policy names, and nothing else may run.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {hashes} = require('../dev/viewer-csp');

const html = fs.readFileSync(path.join(__dirname, '..', 'viewer.html'), 'utf8');
const policy = /http-equiv="Content-Security-Policy" content="([^"]+)"/.exec(html)[1];

test(
    'the policy names the hashes of the inline blocks (node ui/dev/viewer-csp.js writes them)',
    () => {
      const {script, style} = hashes(html);
      assert.match(
          policy, new RegExp(`script-src 'self' 'sha256-${script.replace(/[+/]/g, '\\$&')}'(;|$)`));
      assert.match(
          policy, new RegExp(`style-src 'self' 'sha256-${style.replace(/[+/]/g, '\\$&')}'(;|$)`));
    });

test('nothing but the page itself and its own origin', () => {
  const rules = Object.fromEntries(
      policy.split(';').map((r) => r.trim().split(/\s+/)).map(([k, ...v]) => [k, v]));
  assert.deepEqual(rules['default-src'], ["'none'"]);
  assert.deepEqual(rules['connect-src'], ["'self'"]);
  assert.deepEqual(rules['base-uri'], ["'none'"]);
  assert.deepEqual(rules['form-action'], ["'none'"]);
  for (const [k, v] of Object.entries(rules))
    assert.ok(!v.includes("'unsafe-inline'") && !v.includes("'unsafe-eval'"), k);
  assert.equal((html.match(/<script/g) || []).length, 1);
  assert.doesNotMatch(html, /\son[a-z]+="/, 'no inline handlers');
  assert.match(html, /<meta name="referrer" content="no-referrer">/);
  assert.match(html, /<meta name="robots" content="noindex, nofollow">/);
  assert.doesNotMatch(html, /svx-mirror/, 'only the current tag opens a link');
});
