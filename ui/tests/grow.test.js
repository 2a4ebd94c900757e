// A running crawl's stages, disk, growth and controls: the lines read into
// the live record, the time left at a pace, sizes, and the stages of the
// recorded demo crawl.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {KIT, loadWindow} = require('./support/window');

const STREAM = fs.readFileSync(path.join(__dirname, 'fixtures', 'demo-crawl-job.txt'), 'utf8')
                   .split('\n')
                   .filter(Boolean);
const plain = (x) => JSON.parse(JSON.stringify(x === undefined ? null : x));

function load() {
  const win = loadWindow(
      [
        ...KIT, 'crawl/grow.js', 'crawl/grow-news.js', 'crawl/grow-ended.js',
        'crawl/grow-images.js', 'crawl/grow-parts.js', 'crawl/grow-discovery.js',
        'crawl/grow-choose.js'
      ],
      {URL, App: {}, dom: true});
  const toasts = [];
  win.K.toast = (text) => toasts.push(text);
  return {G: win.ZeltoGrow, toasts};
}

test('stage, disk, growth and option lines fill the live record', () => {
  const {G} = load();
  const r = {};
  const cases = [
    [
      '@STAGE\tsitemaps\trunning\t65\t5', (x) => x.stages.sitemaps,
      {state: 'run', detail: '65', files: '5', how: ''}
    ],
    [
      '@STAGE\tsitemaps\tdone\t\t', (x) => x.stages.sitemaps,
      {state: 'done', detail: '65', files: '5', how: ''}
    ],
    ['@STAGE\tresources\tskipped\timages', (x) => x.stages.resources.state, 'skip'],
    ['@DISK\t100\t200\t300\t0', (x) => x.disk, {used: 100, est: 200, free: 300, stop: 3000000000}],
    ['@DISK\t1\t2\t3\t4', (x) => x.disk.stop, 4],
    ['@GROW\t{"new": 5, "got": 3, "groups": []}', (x) => x.growHist, [{new: 5, got: 3}]],
    ['@GROW\t{not json', (x) => x.growHist.length, 1],
    ['@OPTS\t{"sample_images": 5, "skip": ["pdf"]}', (x) => [x.sampled, x.skipped], [5, ['pdf']]],
  ];
  for (const [line, read, want] of cases) {
    assert.equal(G.line(r, line), true, line);
    assert.deepEqual(plain(read(r)), want, line);
  }
  assert.equal(G.line(r, '@URL\thttp://x/'), false);
  for (let i = 0; i < 40; i++) G.line(r, `@GROW\t{"new": ${i}, "got": 0}`);
  assert.equal(r.growHist.length, 30);
  assert.equal(r.growHist[29].new, 39);
});

test('control echoes say what they left out', () => {
  const {G, toasts} = load();
  const r = {};
  const cases = [
    ['@CTL\texclude\t/tag/\t12', 'Excluded: 12 queued URLs left out'],
    ['@CTL\texclude\t/tag/(\terror', 'That pattern is not a valid regular expression.'],
    ['@CTL\tskip\tcss\t1200', 'CSS skipped: 1,200 queued URLs left out'],
    [
      '@CTL\tsample\timages:5\t300\t0',
      'Sampling the images of 5 pages per page group: 300 queued images left out.'
    ],
    [
      '@CTL\tsample\timages:1\t3\t2',
      'Sampling the images of 1 page per page group: 3 queued images left out, 2 queued again.'
    ],
    ['@CTL\tsample\timages:0\t0\t40', 'Crawling every image: 40 queued again.'],
  ];
  for (const [line, want] of cases) {
    G.line(r, line);
    assert.equal(toasts[toasts.length - 1], want, line);
  }
  assert.deepEqual(plain(r.skipped), ['css']);
  assert.equal(r.sampled, undefined);
  assert.equal(r.changes.length, 5);
});

test('time left at a pace, and sizes', () => {
  const {G} = load();
  const perMinute = 1 / 60;
  const cases = [
    [0, 1, 'None'],
    [70, perMinute, 'about 70 minutes'],
    [95, perMinute, 'about 2 hours'],
    [14, perMinute, 'about 14 minutes'],
    [17, perMinute, 'about 15 minutes'],
    [1, 10, 'about 1 minute'],
    [3 * 86400, 1, 'about 3 days'],
    [10, null, null],
  ];
  for (const [n, pace, want] of cases) assert.equal(G.leftText(n, pace), want, `${n} at ${pace}`);
  assert.deepEqual([G.size(999), G.size(25e6), G.size(1.25e9)], ['1 MB', '25 MB', '1.3 GB']);
  assert.deepEqual([G.paceText(2), G.paceText(2.46)], ['2 URL/s', '2.5 URL/s']);
});

test('the recorded demo crawl reads into its stages', () => {
  const {G} = load();
  const r = {phase: 'Crawling', steps: 4, kq: {}};
  for (const l of STREAM) {
    if (l.startsWith('@Q\t')) {
      const f = l.split('\t').slice(1).map(Number);
      r.kq = {pd: f[3], pq: f[4], rd: f[5], rq: f[6]};
    }
    G.line(r, l);
  }
  const shown = G.stages(r).map((s) => [s.key, s.state, s.name]);
  assert.deepEqual(plain(shown), [
    ['links', 'done', 'Website Crawled'],
    ['sitemaps', 'done', 'XML Sitemaps Crawled'],
    ['resources', 'done', 'Resources Crawled'],
    ['rendering', 'wait', 'Rendering the Pages'],
    ['checks', 'wait', 'Running the Checks'],
  ]);
  assert.ok(r.grow.groups.length > 0);
  assert.ok(r.disk.used > 0);
  r.phase = 'Checks';
  assert.deepEqual(plain(G.stages(r).slice(3).map((s) => s.state)), ['done', 'run']);
});

test(
    'the images card shows when enough images wait, and not for list crawls or kept images', () => {
      const {G} = load();
      const acct = (got, q, n) => ({rows: [{b: 'images', n, got, q}]});
      const record = (o) => Object.assign({phase: 'Crawling', stages: {links: {state: 'done'}}}, o);
      const cases = [
        ['1,999 queued', record({acct: acct(0, 1999, 1999)}), null],
        [
          '2,000 queued, links done', record({acct: acct(0, 2000, 2000)}),
          {skipped: false, sampling: false}
        ],
        [
          '2,000 queued while links run',
          record({acct: acct(0, 2000, 2000), stages: {links: {state: 'run'}}}), null
        ],
        [
          '20,000 queued while links run',
          record({acct: acct(0, 20000, 20000), stages: {links: {state: 'run'}}}),
          {skipped: false, sampling: false}
        ],
        [
          'sampling', record({acct: acct(10, 5, 100), sampled: 3}), {skipped: false, sampling: true}
        ],
        [
          'images skipped', record({acct: acct(10, 0, 100), skipped: ['images']}),
          {skipped: true, sampling: false}
        ],
        [
          '2,000 not crawled, few queued', record({acct: acct(10, 5, 2015)}),
          {skipped: true, sampling: false}
        ],
        ['a URL-list crawl', record({acct: acct(0, 5000, 5000), list: true}), null],
        ['images kept', record({acct: acct(0, 5000, 5000), keptChoices: ['images:all']}), null],
        ['checks phase', record({acct: acct(0, 5000, 5000), phase: 'Checks'}), null],
        ['no account', record({}), null],
        ['nothing queued, not skipped', record({acct: acct(100, 0, 100)}), null],
      ];
      for (const [name, r, want] of cases) {
        const got = G.imgState(r);
        assert.deepEqual(got && {skipped: got.skipped, sampling: got.sampling}, want, name);
      }
      // Fetched counts never pass the found count.
      const st = G.imgState(record({acct: acct(9000, 2000, 3000)}));
      assert.deepEqual(plain(st.c), {n: 3000, got: 3000, q: 2000, rest: 0});
    });

test('a sample control marks the image estimate stale', () => {
  const {G} = load();
  const r = {imgEst: {at: Date.now(), answer: {rows: []}}};
  G.line(r, '@CTL\tsample\timages:3\t40\t2');
  assert.equal(r.imgEst.stale, true);
  assert.equal(r.sampled, 3);
});

test('news items: live updates first, then the last 45 days newest first, at most 6', () => {
  const {G} = load();
  const now = new Date(2026, 2, 20, 12).getTime();
  const answer = {
    updates: [
      {title: 'Core update', url: 'u1', begin: '2026-03-13', end: ''},
      {title: 'Old update', url: 'u2', begin: '2025-11-01', end: '2025-11-20'},
    ],
    blog: [
      {title: 'Post A', url: 'b1', date: '2026-03-01'},
      {title: 'Post old', url: 'b2', date: '2026-01-01'},
      {title: 'Post B', url: 'b3', date: '2026-03-18'},
    ],
    docs: [1, 2, 3, 4].map((i) => ({title: `Doc ${i}`, url: `d${i}`, date: `2026-02-2${i}`})),
  };
  const {shown, quietSince} = G.newsItems(answer, now);
  assert.deepEqual(
      plain(shown.map((x) => x.title)),
      ['Core update', 'Post B', 'Post A', 'Doc 4', 'Doc 3', 'Doc 2']);
  assert.equal(shown[0].live, true);
  assert.equal(quietSince, null, 'an update is live');
  // No live update, the last one ended over 14 days ago.
  const quiet = G.newsItems({updates: [answer.updates[1]]}, now);
  assert.deepEqual(plain(quiet.shown), []);
  assert.equal(quiet.quietSince.getDate(), 20);
  // One that ended 10 days ago is news, and no quiet line.
  const recent =
      G.newsItems({updates: [{title: 'Spam', begin: '2026-03-01', end: '2026-03-10'}]}, now);
  assert.deepEqual(plain(recent.shown.map((x) => x.source)), ['Ranking update']);
  assert.equal(recent.quietSince, null);
});

test('the sitemap step names its pages in plain English', () => {
  const {G} = load();
  const cases = [
    // One file and many: no "Sitemaps's" either way.
    ['1', 'Crawling the pages of the XML Sitemap and the new pages they link to'],
    ['3', 'Crawling the pages of the XML Sitemaps and the new pages they link to'],
  ];
  for (const [files, said] of cases) {
    const r = {stages: {sitemaps: {state: 'run', files}}, kpi: {pq: 4}};
    assert.equal(G.nowText(r)[0], said, `${files} file(s)`);
  }
});

// ---- Choices about a group of URLs -------------------------------------------------------

const page = (flags, o) => Object.assign({key: '/p/*', kind: 'page', queued: 40, flags}, o);

test('a growth group becomes the choice record of its kind and flags', () => {
  const {G} = load();
  const cases = [
    [page(['calendar']), 'trap'],
    [page(['repeating', 'parameters']), 'trap'],
    [page(['session']), 'trap'],
    [page(['deep', 'parameters']), 'params'],
    [page(['deep']), 'deep'],
    [page(['long']), 'pages'],
    [page([]), 'pages'],
    [{key: '/i/*.jpg', kind: 'images', flags: ['calendar']}, ''],
  ];
  for (const [g, bucket] of cases) assert.equal(G.choiceOf(g).bucket, bucket, JSON.stringify(g));
  const rec = G.choiceOf(page([], {fetched: 3, found: 9, example: 'http://x/p/1', pattern: '/p/'}));
  assert.deepEqual(plain(rec), {
    key: '/p/*',
    kind: 'page',
    bucket: 'pages',
    queued: 40,
    pattern: '/p/',
    example: 'http://x/p/1',
    fetched: 3,
    found: 9
  });
});

test('each kind of group offers its choices, the recommended one marked', () => {
  const {G} = load();
  const r = {skipped: []};
  const shown = (rec) => G.options(r, rec).map((o) => [o.id, o.title, Boolean(o.rec)]);
  const cases = [
    [
      'trap', {bucket: 'trap', kind: 'page', queued: 120},
      [['exclude', 'Exclude Them', true], ['keep', 'Keep Crawling Them', false]]
    ],
    [
      'few variants', {bucket: 'params', kind: 'page', queued: 1999},
      [['keep', 'Keep Crawling Them', true], ['exclude', 'Exclude the Variants', false]]
    ],
    [
      'many variants', {bucket: 'params', kind: 'page', queued: 2000},
      [['keep', 'Keep Crawling Them', false], ['exclude', 'Exclude the Variants', true]]
    ],
    [
      'broken', {bucket: 'broken', kind: 'page', queued: 3},
      [['keep', 'Keep Crawling Them', true], ['exclude', 'Exclude Them', false]]
    ],
    [
      'deep', {bucket: 'deep', kind: 'page', queued: 3},
      [['keep', 'Keep Crawling Them', true], ['exclude', 'Exclude Them', false]]
    ],
    [
      'few CSS files', {bucket: '', kind: 'css', queued: 10},
      [
        ['keep', 'Keep Crawling Them', true], ['skip', 'Skip CSS', false],
        ['exclude', 'Exclude Only These', false]
      ]
    ],
    [
      'many scripts', {bucket: '', kind: 'js', queued: 2500},
      [
        ['keep', 'Keep Crawling Them', false], ['skip', 'Skip JavaScript', true],
        ['exclude', 'Exclude Only These', false]
      ]
    ],
    [
      'many fonts: nothing to skip', {bucket: '', kind: 'other', queued: 2500},
      [['keep', 'Keep Crawling Them', true], ['exclude', 'Exclude Only These', false]]
    ],
  ];
  for (const [name, rec, want] of cases) assert.deepEqual(plain(shown(rec)), want, name);
  // A kind already skipped has no skip choice left.
  assert.deepEqual(
      plain(G.options({skipped: ['css']}, {bucket: '', kind: 'css', queued: 10}).map((o) => o.id)),
      ['keep', 'exclude']);
});

test('the trap choices say what stays in the crawl and what leaves it', () => {
  const {G} = load();
  const [exclude, keep] = G.options({}, {bucket: 'trap', kind: 'page', queued: 1234});
  assert.deepEqual(plain(exclude.stays), [
    'The rest of the site is crawled and checked.',
    'The trap URLs already fetched stay in this crawl, so the checks still show the trap.'
  ]);
  assert.deepEqual(
      plain(exclude.leaves),
      ['The 1,234 trap URLs still queued, and the ones the trap would keep making.']);
  assert.deepEqual(plain(keep.stays), ['Every URL the trap makes is crawled.']);
  const files = G.options({}, {bucket: '', kind: 'images', queued: 30, fetched: 7, patQueued: 12});
  assert.deepEqual(plain(files.find((o) => o.id === 'skip').leaves), [
    'For every image still queued: whether each loads, its redirects and its file size.',
    'The 7 already fetched keep their checks.'
  ]);
  assert.match(
      files.find((o) => o.id === 'exclude').leaves[0], /^For the 12 that match the pattern/);
});

test('the skip question counts the URLs of the kind still queued', () => {
  const {G} = load();
  const acct = (b, q) => ({acct: {rows: [{b, n: 10, got: 0, q}]}});
  const cases = [
    [acct('docs', 1), 'pdf', / 1 URL of this kind is queued\.$/],
    [acct('files', 40), 'js', / 40 URLs of this kind are queued\.$/],
    [acct('files', 0), 'css', /Resume keeps this\.$/],
  ];
  for (const [r, kind, want] of cases) assert.match(G.skipText(r, kind), want, kind);
  assert.match(G.skipText({}, 'images'), /^Skip images for the rest of this crawl\?/);
});

test('the advice of a group follows its first flag that has one', () => {
  const {G} = load();
  const cases = [
    [page(['parameters', 'repeating']), 'Recommended: Exclude.', /repeat the same folder/],
    [
      page(['deep', 'parameters']), 'Worth excluding if these are filters or sort orders.',
      /combination/
    ],
    [page(['calendar']), 'Recommended: Exclude.', /^A calendar makes a page for every date/],
    [
      page(['deep'], {depth: 14}), 'Recommended: Keep crawling them, and fix their depth.',
      /\(14 clicks/
    ],
    [{kind: 'css'}, 'Recommended: Skip CSS, unless you need every CSS file checked.', /CSS files/],
    [{kind: 'other'}, 'Recommended: Keep crawling them.', /^Files the pages use/],
    [page([]), 'Recommended: Keep crawling them.', /^Pages of the site/],
  ];
  for (const [g, head, text] of cases) {
    const [h, t] = G.advice(g);
    assert.equal(h, head, JSON.stringify(g));
    assert.match(t, text, JSON.stringify(g));
  }
});

test('the Discovery box warns of traps and names the deepest page', () => {
  const {G} = load();
  const said = (r) => G.growHtml(r).textContent;
  const grow = (groups) => ({new: 30, got: 5, groups});
  const trap = said({phase: 'Crawling', grow: grow([page(['calendar'], {new: 30, depth: 3})])});
  assert.match(trap, /Last minute: 30 found · 5 fetched/);
  assert.match(trap, /Deepest Page: 3 Clicks/);
  assert.match(trap, /Some patterns look like crawl traps/);
  assert.match(trap, /From Google:/);
  const one = said({phase: 'Crawling', maxDepth: 1, grow: grow([page([], {new: 2})])});
  assert.match(one, /Deepest Page: 1 Click(?!s)/);
  assert.match(one, /About crawl traps, from Google:/);
  assert.doesNotMatch(one, /crawl traps: they can/);
  const deep = said({phase: 'Crawling', maxDepth: 12, grow: grow([])});
  assert.match(deep, /Some pages are 12 clicks from the home page/);
  assert.match(deep, /No new URLs in the last minute\./);
  // The same advice says its text once, at its first group.
  const twice = G.growHtml({
    phase: 'Crawling',
    grow: grow([page(['calendar'], {key: '/a/*'}), page(['calendar'], {key: '/b/*'})])
  });
  assert.equal(twice.textContent.split('A calendar makes a page').length - 1, 1);
  assert.equal(
      G.growHtml({phase: 'Crawling'}).textContent.includes('Every minute: where new URLs'), true);
});

// ---- The stages of a stopped crawl -----------------------------------------------------------

test('a stopped crawl draws its stages from the summary of its steps', () => {
  const {G, win} = loadWith();
  const stopped = (steps, o) => Object.assign({state: 'stopped', left: 0, steps}, o);
  const shown = (c) => [...G.endedHtml(c).querySelectorAll('.gstage')].map(
      (li) => [li.dataset.stage, li.classList[1], li.textContent.replace(/^\S+ /, '')]);
  const cases = [
    [
      'stopped in the links', stopped({pql: 40, pd: 10, rq: 5, rd: 2, files: 0}, {left: 45}),
      [
        [
          'links', 'stop',
          'Crawling the Website 10 URLs fetched · 40 queued · Resume continues here'
        ],
        ['sitemaps', 'wait', 'Crawling the XML Sitemaps After the website crawl'],
        ['resources', 'wait', 'Crawling the Resources 2 fetched · 5 queued · after the pages'],
        ['checks', 'wait', 'Running the Checks Not run yet: when the crawl ends'],
      ]
    ],
    [
      'stopped in the sitemap', stopped({pqs: 8, pds: 3, pd: 20, files: 1, sm: true}, {left: 8}),
      [
        ['links', 'done', 'Website Crawled 20 URLs fetched'],
        [
          'sitemaps', 'stop',
          'Crawling the XML Sitemap 3 URLs fetched · 8 queued · found only in the XML Sitemap · Resume continues here'
        ],
        ['resources', 'wait', 'Crawling the Resources'],
        ['checks', 'wait', 'Running the Checks Not run yet: when the crawl ends'],
      ]
    ],
    [
      'stopped in the resources',
      stopped({pd: 20, pds: 4, files: 2, sm: true, rd: 9, rq: 3}, {left: 3}),
      [
        ['links', 'done', 'Website Crawled 20 URLs fetched'],
        ['sitemaps', 'done', 'XML Sitemaps Crawled 4 URLs found only in the XML Sitemaps'],
        [
          'resources', 'stop', 'Crawling the Resources 9 fetched · 3 queued · Resume continues here'
        ],
        ['checks', 'wait', 'Running the Checks Not run yet: when the crawl ends'],
      ]
    ],
    [
      'stopped in Lighthouse, sitemaps read early',
      stopped(
          {pd: 20, early: true, rd: 9, files: 1, sm: true},
          {stopped_stage: 'Lighthouse', checks_ran: true}),
      [
        ['links', 'done', 'Website Crawled 20 URLs fetched'],
        ['sitemaps', 'done', 'XML Sitemaps Read With the start URL: their pages are in step 1'],
        ['resources', 'done', 'Resources Crawled 9 fetched'],
        ['after', 'stop', 'Lighthouse Stopped Resume continues here'],
        ['checks', 'done', 'Checks Run On the URLs fetched: Resume runs them again at the end'],
      ]
    ],
    [
      'stopped in rendering, no resources',
      stopped(
          {pd: 20, not_read: true, render: {done: 2, of: 7, stopped: true}},
          {stopped_stage: 'rendering'}),
      [
        ['links', 'done', 'Website Crawled 20 URLs fetched'],
        ['sitemaps', 'skip', 'XML Sitemaps Not Read Not read in this crawl'],
        ['resources', 'skip', 'Resources Skipped'],
        ['rendering', 'stop', 'Rendering Stopped 2 of 7 pages rendered · Resume continues here'],
        ['checks', 'wait', 'Running the Checks Not run yet: when the crawl ends'],
      ]
    ],
    [
      'stopped in rendering before its pages were counted',
      stopped({pd: 5, rd: 1, sm: true, files: 1}, {stopped_stage: 'rendering'}),
      [
        ['links', 'done', 'Website Crawled 5 URLs fetched'],
        ['sitemaps', 'done', 'XML Sitemap Crawled 0 URLs found only in the XML Sitemap'],
        ['resources', 'done', 'Resources Crawled 1 fetched'],
        ['rendering', 'stop', 'Rendering Stopped Resume continues here'],
        ['checks', 'wait', 'Running the Checks Not run yet: when the crawl ends'],
      ]
    ],
  ];
  for (const [name, c, want] of cases) assert.deepEqual(plain(shown(c)), want, name);
  assert.match(
      G.endedHtml(stopped({pd: 1, rq: 2500}, {left: 2500})).textContent,
      /When Resume reaches the images, the live screen asks/);
  assert.equal(win.document.body !== null, true);
});

function loadWith() {
  const win = loadWindow(
      [
        ...KIT, 'crawl/grow.js', 'crawl/grow-news.js', 'crawl/grow-ended.js',
        'crawl/grow-images.js', 'crawl/grow-parts.js', 'crawl/grow-discovery.js',
        'crawl/grow-choose.js'
      ],
      {URL, App: {lives: []}, dom: true});
  return {G: win.ZeltoGrow, win};
}
