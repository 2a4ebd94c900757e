// A test reporter that names, when the run ends, each test file with a
// failed or a cancelled test, one line a file:
//   failed: tests/a.test.js: "its test", "another"
//   cancelled: tests/b.test.js: the file ran past its time limit
// (nothing when every file passed), then each file's time from its start
// to its end, the slowest first:
//   time: 48.2 s tests/c.test.js
// scripts/test prints it under the page tests' counts.
import path from 'node:path';

// A test run out of time, or ended with the file it was in.
const CANCELLED = new Set(['testTimeoutFailure', 'cancelledByParent']);
// A suite's own failure only repeats its tests'.
const REPEATED = new Set(['subtestsFailed']);

function lineOf(kind, file, names) {
  return `${kind}: ${path.relative(process.cwd(), file) || file}: ${names.join(', ')}\n`;
}

// A file's own end (its test:complete, passed or not): its time, in seconds.
function fileSeconds(event) {
  const {file, name, nesting, details} = event.data;
  if (event.type !== 'test:complete' || !file || name !== file || nesting !== 0 || !details)
    return null;
  return details.duration_ms / 1000;
}

export default async function* filesReporter(source) {
  const files = new Map();
  const times = new Map();
  for await (const event of source) {
    const seconds = fileSeconds(event);
    if (seconds !== null) times.set(event.data.file, seconds);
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
  for (const [file, seconds] of [...times].sort((a, b) => b[1] - a[1]))
    yield `time: ${seconds.toFixed(1)} s ${path.relative(process.cwd(), file) || file}\n`;
}
