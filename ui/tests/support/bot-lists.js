// The bots' published address lists as an update stores them, with one
// range each: every list the log analysis reads, so it verifies the bots
// without a note of lists it could not read.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const LISTS = {
  'google-googlebot': '66.249.64.0/19',
  'google-special': '192.0.2.0/28',
  'google-userfetch': '192.0.2.16/28',
  'google-userfetch2': '2001:db8:4860::/48',
  bing: '157.55.39.0/24',
  'openai-gptbot': '20.15.240.64/28',
  'openai-searchbot': '20.42.10.176/28',
  'openai-chatgptuser': '23.98.142.176/28',
  anthropic: '160.79.104.0/23',
  'perplexity-bot': '3.224.62.45/32',
  'perplexity-user': '44.208.221.197/32',
  'meta-as32934': '31.13.24.0/21',
};

// Writes every list into dir (made when missing).
function writeLists(dir) {
  fs.mkdirSync(dir, {recursive: true});
  for (const [name, prefix] of Object.entries(LISTS)) {
    const key = prefix.includes(':') ? 'ipv6Prefix' : 'ipv4Prefix';
    fs.writeFileSync(
        path.join(dir, `${name}.json`),
        JSON.stringify({creationTime: '2026-12-01T12:00:00Z', prefixes: [{[key]: prefix}]}));
  }
}

module.exports = {
  LISTS,
  writeLists
};
