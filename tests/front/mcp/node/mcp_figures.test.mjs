// The figures an assistant reads through the official MCP client: the
// counted flags beside the raw finding rows, and times in UTC with the zone
// named, as the terminal command and the window read them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { BRIDGE, connected } from './mcp_session.mjs';

// A crawl whose alias AC-001 flags the page its primary LI-004 flagged and
// one more: 3 finding rows, 2 flags as every other surface counts them.
const ALIASED = `
import os, sqlite3, sys
folder = os.path.join(sys.argv[1], "alias.test-1")
os.makedirs(folder)
db = sqlite3.connect(os.path.join(folder, "crawl.sqlite"))
db.executescript("""
CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE urls(url TEXT PRIMARY KEY, kind TEXT, depth INT, discovered_from TEXT, state TEXT,
                  reason TEXT, tries INT DEFAULT 0);
CREATE TABLE responses(url TEXT PRIMARY KEY, status INT, content_type TEXT, size INT, ms INT,
                       redirect_to TEXT, body_hash TEXT, title TEXT, description TEXT,
                       canonical TEXT, robots TEXT, h1 TEXT, fetched_at REAL);
CREATE TABLE findings(check_id TEXT, url TEXT, evidence TEXT, severity TEXT);
CREATE TABLE checks_run(check_id TEXT, title TEXT, acceptance TEXT, source TEXT, needs TEXT,
                        pages_judged INT, pages_not_checkable INT, findings INT, ran_at REAL,
                        grp TEXT, state TEXT);
INSERT INTO settings VALUES('start', 'https://alias.test/'), ('mode', 'full'),
                           ('started_at', '1798574955.5');
INSERT INTO urls(url, kind, depth, state) VALUES('https://alias.test/a', 'html', 0, 'done'),
                                                ('https://alias.test/b', 'html', 1, 'done');
INSERT INTO responses(url, status, content_type) VALUES('https://alias.test/a', 200, 'text/html'),
                                                       ('https://alias.test/b', 200, 'text/html');
INSERT INTO findings VALUES('LI-004', 'https://alias.test/a', 'x', 'fail'),
                           ('AC-001', 'https://alias.test/a', 'x', 'fail'),
                           ('AC-001', 'https://alias.test/b', 'x', 'fail');
INSERT INTO checks_run(check_id, title, pages_judged, findings) VALUES('LI-004', 'Links', 2, 1),
                                                                      ('AC-001', 'Links', 2, 2);
""")
db.commit()
`;

test('the counted flags stand beside the raw finding rows, and dates are UTC', { timeout: 60_000 }, async (t) => {
  const { runs, data, ok } = await connected(t);
  execFileSync('/usr/bin/python3', ['-c', ALIASED, runs]);
  const sites = JSON.parse(
    execFileSync(BRIDGE, ['sites'], { encoding: 'utf8', env: { ...process.env, ZELTO_RUNS: runs, ZELTO_DATA: data } }),
  );
  const entry = sites.flatMap((s) => s.crawls).find((c) => c.run === 'alias.test-1');
  assert.equal(entry.counts.flags, 2, 'the terminal and the window count 2 flags');

  const summary = await ok('crawl_summary', { crawl_id: 'alias.test-1' });
  assert.equal(summary.findings, 3, 'the raw rows stay');
  assert.equal(summary.flags, entry.counts.flags);
  assert.deepEqual(summary.counts, entry.counts);
  assert.match(summary.figures_note, /^flags is the crawl's count of flags .*: quote it\./);
  assert.equal(summary.fetched_on, 'Tuesday, December 29, 2026, 8:09 PM UTC');

  const cases = [
    [{}, 3, 2],
    [{ check_id: 'LI-004' }, 1, 2],
    [{ check_id: 'AC-001' }, 2, undefined],
    [{ url: 'https://alias.test/b' }, 1, undefined],
  ];
  for (const [filter, total, flags] of cases) {
    const found = await ok('findings', { crawl_id: 'alias.test-1', ...filter });
    assert.equal(found.total, total, JSON.stringify(filter));
    assert.equal(found.flags, flags, JSON.stringify(filter));
  }
  assert.equal((await ok('list_crawls')).find((c) => c.crawl_id === 'alias.test-1').fetched_on, summary.fetched_on);
  assert.ok(path.isAbsolute(runs));
});
