// A site the build's zelto-gensite makes, served on 127.0.0.1 and crawled
// whole by the real engine host into a test's engine folders: the page
// tests that need many crawled pages (the URL list's pager, its every row)
// start from it.
'use strict';
const assert = require('node:assert/strict');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {serveFolder} = require('./engine-host');
const {BUILD, runEngine} = require('./engine-run');

const GENSITE = path.join(BUILD, 'tools', 'zelto-gensite');

// Makes `pages` pages (with zelto-gensite's options `more`) in the folders'
// site folder, crawls them in the folders' engine within `ms` and gives
// the run's name; the site is served only while the crawl runs.
async function crawlGenerated(folders, pages, more, ms) {
  const site = path.join(folders.dir, 'site');
  const made =
      spawnSync(GENSITE, ['--pages', String(pages), '--out', site, ...more], {encoding: 'utf8'});
  assert.equal(made.status, 0, made.stderr);
  const served = await serveFolder(site, folders.dir);
  try {
    const done = await runEngine(
        folders.env, ['crawl', `http://127.0.0.1:${served.port}/`, '--rps=100'], '',
        {killAfter: ms});
    const said = done.out.split('\n').find((l) => l.startsWith('RESULT '));
    assert.ok(done.status === 0 && said, done.err);
    return JSON.parse(said.slice(7)).run;
  } finally {
    served.child.kill('SIGTERM');
  }
}

module.exports = {
  GENSITE,
  crawlGenerated
};
