// A test reporter that names, when the run ends, each test file with a
// failed or a cancelled test, one line a file:
//   failed: tests/a.test.js: "its test", "another"
//   cancelled: tests/b.test.js: the file ran past its time limit
// and nothing when every file passed. scripts/test prints it under the
// page tests' counts.
import path from 'node:path';

// A test run out of time, or ended with the file it was in.
const CANCELLED = new Set(['testTimeoutFailure', 'cancelledByParent']);
// A suite's own failure only repeats its tests'.
const REPEATED = new Set(['subtestsFailed']);

function lineOf(kind, file, names) {
  return `${kind}: ${path.relative(process.cwd(), file) || file}: ${names.join(', ')}\n`;
}

export default async function* filesReporter(source) {
  const files = new Map();
  for await (const event of source) {
    if (event.type !== 'test:fail') continue;
    const {file, name, details} = event.data;
    const type = details && details.error && details.error.failureType;
    if (!file || REPEATED.has(type)) continue;
    if (!files.has(file)) files.set(file, {failed: [], cancelled: []});
    const seen = files.get(file);
    const what = name !== file ? JSON.stringify(name) : CANCELLED.has(type) ?
                                 'the file ran past its time limit' :
                                 'the file itself failed';
    (CANCELLED.has(type) ? seen.cancelled : seen.failed).push(what);
  }
  for (const [file, {failed, cancelled}] of [...files].sort()) {
    if (failed.length) yield lineOf('failed', file, failed);
    if (cancelled.length) yield lineOf('cancelled', file, cancelled);
  }
}
