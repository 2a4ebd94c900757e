#!/usr/bin/env node
// Writes the hashes of viewer.html's one inline script and one style block
// into its Content-Security-Policy, so the page runs nothing else inline.
// Run after every change of either block: node ui/dev/viewer-csp.js
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');

const FILE = path.join(__dirname, '..', 'viewer.html');

function hashes(html) {
  const script = /<script>([\s\S]*?)<\/script>/.exec(html)[1];
  const style = /<style>([\s\S]*?)<\/style>/.exec(html)[1];
  const h = (t) => crypto.createHash('sha256').update(t, 'utf8').digest('base64');
  return {script: h(script), style: h(style)};
}

function withHashes(html) {
  const {script, style} = hashes(html);
  return html.replace(/script-src 'self' 'sha256-[^']*'/, `script-src 'self' 'sha256-${script}'`)
      .replace(/style-src 'self' 'sha256-[^']*'/, `style-src 'self' 'sha256-${style}'`);
}

if (require.main === module) fs.writeFileSync(FILE, withHashes(fs.readFileSync(FILE, 'utf8')));
module.exports = {
  hashes,
  withHashes
};
