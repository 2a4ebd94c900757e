// Makes the crawls the test files share before the files run, so that no
// file spends its own time limit crawling: scripts/test-node runs this
// first, in the run's shared folder (ZELTO_SHARED_CRAWLS). A crawl it cannot
// make is said, and each file that reads it then crawls for itself.
'use strict';
require('./guard');
const {extrasHost, skip} = require('./extras-crawl');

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
  try {
    const host = await extrasHost();
    host.close();
  } catch (e) {
    console.error(
        `make-shared: the shared crawl "extras" could not be made (${e.message}); ` +
        'the files that read it crawl for themselves.');
    return 0;
  }
  console.error(`make-shared: the shared crawls are made in ${
      ((Date.now() - started) / 1000).toFixed(1)} s.`);
  return 0;
}

main().then((code) => process.exit(code));
