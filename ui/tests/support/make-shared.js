// Makes the crawls the test files share before the files run, so that no
// file spends its own time limit crawling: scripts/test-node runs this
// first, in the run's shared folder (ZELTO_SHARED_CRAWLS). The crawls are
// made side by side. A crawl it cannot make is said, and each file that
// reads it then crawls for itself.
'use strict';
require('./guard');
const {skip} = require('./extras-crawl');
const {CRAWLS, sharedHost} = require('./shared-crawl');

// Makes the shared crawl `name`; says so when it cannot.
async function make(name) {
  try {
    const host = await sharedHost(name);
    host.close();
  } catch (e) {
    console.error(
        `make-shared: the shared crawl "${name}" could not be made (${e.message}); ` +
        'the files that read it crawl for themselves.');
  }
}

async function main() {
  if (!process.env.ZELTO_SHARED_CRAWLS) {
    console.error(
        'make-shared: ZELTO_SHARED_CRAWLS names no folder; the files crawl for themselves.');
    return 0;
  }
  if (skip) {
    console.error(`make-shared: the shared crawls are not made: ${skip}.`);
    return 0;
  }
  const started = Date.now();
  await Promise.all(Object.keys(CRAWLS).map(make));
  console.error(`make-shared: the shared crawls are made in ${
      ((Date.now() - started) / 1000).toFixed(1)} s.`);
  return 0;
}

main().then((code) => process.exit(code));
