// The New Crawl wizard's rules: reading a typed start address, pasted
// lists, the URL test, what blocks each step, the options a finished setup
// hands to the crawl, and the remembered setup.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {loadWindow} = require('./support/window');

const win = loadWindow(['engine.js', 'wizard/wizard-rules.js'], {URL});
const R = win.ZeltoWizardRules;

function state(changes) { return Object.assign(R.freshState(), changes || {}); }

test('a typed start address reads as the crawl needs it, or is refused', () => {
  const cases = [
    ['example.com', {href: 'https://example.com/', exact: false, local: false, key: 'example.com'}],
    [
      'www.Example.com/blog/post',
      {href: 'https://www.example.com/blog/post', exact: true, folder: '/blog/', key: 'example.com'}
    ],
    ['example.com:8080', {exact: true, port: '8080', key: 'example.com:8080'}],
    ['localhost:3000', {href: 'http://localhost:3000/', local: true, exact: true}],
    ['127.0.0.1:8001/shop/', {href: 'http://127.0.0.1:8001/shop/', local: true, folder: '/shop/'}],
    ['http://shop.localhost/', {local: true}],
    ['ftp://example.com/', null],
    ['example.c', null],
    ['not a host', null],
    ['   ', null],
  ];
  for (const [typed, want] of cases) {
    const got = R.parseStart(typed);
    if (want === null) {
      assert.equal(got, null, typed);
      continue;
    }
    assert.ok(got, typed);
    for (const [k, v] of Object.entries(want)) assert.equal(got[k], v, `${typed}: ${k}`);
  }
});

test('a pasted list counts each line\'s first address once, by host', () => {
  assert.equal(
      R.pastedLine('https://a.example/1\nhttps://a.example/1\nhttps://a.example/2'),
      '2 URLs on 1 host, 1 duplicate.');
  assert.equal(
      R.pastedLine('see https://a.example/1 here\nhttps://b.example/\nhttps://a.example/2\nno url'),
      '3 URLs on 2 hosts. 1 URL outside a.example left out.');
  assert.equal(R.pastedLine('https://www.a.example/x', 'a.example'), '1 URL on 1 host.');
});

test('Test a URL: the first matching exclusion wins, then the inclusions', () => {
  const cases = [
    ['https://a.example/tag/x', '', '/tag/\n/cart', 'Excluded by /tag/'],
    ['https://a.example/blog/x', '/shop/', '', 'Matches no Include pattern'],
    ['https://a.example/shop/x', '/shop/', '/tag/', 'Crawled'],
    // A pattern that is not a regular expression matches nothing.
    ['https://a.example/x', '', '([', 'Crawled'],
    ['https://a.example/x', '([', '', 'Matches no Include pattern'],
  ];
  for (const [url, inc, exc, said] of cases) assert.equal(R.testUrl(url, inc, exc).text, said, url);
});

test('each step blocks Continue with its reason, and validation names the field', () => {
  const cases = [
    [{start: ''}, 'site', 'Type a Start URL to continue', 'wz-host'],
    [
      {start: 'example.com', info: {loading: true, t0: 0}}, 'site',
      'Reading example.com: Continue is available after its first response', null
    ],
    [
      {start: 'example.com', info: {loading: true, pick: 'https://example.com/'}}, 'site', '',
      undefined
    ],
    [
      {start: 'example.com', info: {pick: 'https://example.com/'}, client: '+'}, 'site',
      'Name the new portfolio, or choose one', 'wz-newclient'
    ],
    [{kind: 'list'}, 'list', 'Choose a file of URLs, or paste URLs', 'wz-paste'],
    [
      {kind: 'list', list: '/x.txt', listTitle: null}, 'list',
      'Choose whether the first line is a header', null
    ],
    [
      {kind: 'list', paste: 'https://a.example/', host: ''}, 'list',
      'Type the property, for example www.example.com', 'wz-lhost'
    ],
    [
      {scope: 'sections', sections: ' '}, 'scope', 'List at least one folder, for example /blog/',
      'wz-sections'
    ],
    [
      {speed: 3.5}, 'fetch', 'Confirm the site is yours to crawl above 3 URL/s, or lower the speed',
      'wz-own'
    ],
    [{speed: 3.5, ownSite: true}, 'fetch', '', undefined],
    [{speed: 51, ownSite: true}, 'fetch', 'The highest speed is 50 URL/s', 'wz-speed'],
  ];
  for (const [changes, step, reason, field] of cases) {
    const s = state(changes);
    assert.equal(R.blocking(s, step), reason, `${step} ${JSON.stringify(changes)}`);
    const err = R.validate(s, step);
    if (field === undefined)
      assert.equal(err, null, step);
    else
      assert.equal(err.field, field, `${step}: ${reason}`);
  }
});

test('scope rules with bad patterns or sitemap lines are refused at their field', () => {
  const bad = [
    [{include: '/ok/\n(['}, 'wz-include', 'Invalid regex: (['],
    [{exclude: '*x'}, 'wz-exclude', 'Invalid regex: *x'],
    [{rewrite: '([ => /x'}, 'wz-rewrite', 'Invalid regex: ([ => /x'],
    [
      {sitemapsAdd: 'example.com/sitemap.xml'}, 'wz-smadd',
      'Type each sitemap as a full URL, for example https://www.example.com/sitemap.xml'
    ],
  ];
  for (const [c, field, text] of bad) {
    const s = state();
    Object.assign(s.c, c);
    assert.deepEqual(JSON.parse(JSON.stringify(R.validate(s, 'scope'))), {field, text});
  }
});

test('a finished setup hands the crawl its options', () => {
  const s = state({
    start: 'https://example.com/blog/',
    speed: 5,
    ownSite: true,
    scope: 'sample',
    sample: 7,
    sitemaps: true,
    reader: 'render',
    renderHow: '100',
    max: 500
  });
  Object.assign(s.c, {
    exclude: '/tag/\n',
    skip: ['pdf'],
    robots: 'ignore',
    params: 'drop',
    rewrite: 'a => b\nno arrow'
  });
  const r = R.requestOf(s);
  assert.equal(r.url, 'https://example.com/blog/');
  assert.equal(r.sample, 7, 'the sample reaches the crawl as typed');
  assert.equal(r.rps, 5);
  assert.equal(r.max, 500);
  assert.equal(r.fromSitemaps, true);
  assert.equal(r.render, 'g5', 'a stored "100" renders five pages per group');
  assert.deepEqual(
      [...r.scope.include], ['^https?://[^/]+\\/blog\\/'],
      'a start folder keeps the crawl under it');
  assert.deepEqual([...r.scope.exclude], ['/tag/']);
  assert.deepEqual([...r.scope.rewrite], ['a => b']);
  assert.equal(r.scope.ignoreRobots, true);
  assert.equal(r.scope.dropParams, true);
  assert.equal(r.scope.ownSite, true);

  s.c.outside = true;
  assert.deepEqual([...R.requestOf(s).scope.include], [], 'outside the start folder: no pattern');
  // Not exact: the analysis's pick is the start.
  const bare = state({start: 'example.com', info: {pick: 'https://www.example.com/'}});
  assert.equal(R.requestOf(bare).url, 'https://www.example.com/');
  // Chrome and Full Audit render every page; Full Audit also checks links and runs
  // Lighthouse, which the crawl otherwise asks for as the setup has it.
  assert.equal(R.optsOf(state({start: 'a.example', chrome: true})).render, 'all');
  const full =
      R.optsOf(state({start: 'a.example', level: 'full', external: false, lighthouse: false}));
  assert.deepEqual([full.render, full.external, full.lighthouse], ['all', true, true]);
  assert.equal(R.optsOf(state({start: 'a.example', lighthouse: true})).lighthouse, true);
  assert.equal(R.optsOf(state({start: 'a.example', lighthouse: false})).lighthouse, false);
});

// The crawl job's words carry the server log, the DataForSEO cap and the
// robots.txt draft the setup asks for; the Jira sync is the settings', not
// the wizard's.
test('a setup asks the crawl for the server log, DataForSEO and the draft', () => {
  const s = state(
      {start: 'https://example.com/', speed: 8, ownSite: true, log: '/logs/access.log', dfs: 2});
  s.c.robots = 'draft';
  const words = [...win.engine.crawlArgs(R.requestOf(s))];
  const at = (flag) => words.findIndex((w) => w.split('=')[0] === flag);
  assert.ok(at('--robots-draft') >= 0, words.join(' '));
  assert.match(words.slice(at('--log')).join(' '), /^--log[= ]\/logs\/access\.log/);
  assert.match(words.slice(at('--dataforseo')).join(' '), /^--dataforseo[= ]2/);
  assert.equal(at('--sync-jira'), -1);
  assert.ok(words.includes('--own-site'), 'the own-site confirmation is the engine\'s');
  assert.deepEqual(Object.keys(R.NOT_IN_ENGINE), []);
  s.c.robots = 'ignore';
  const ignoring = [...win.engine.crawlArgs(R.requestOf(s))];
  assert.ok(ignoring.includes('--ignore-robots'));
  assert.ok(!ignoring.includes('--robots-draft'));
});

test('the remembered setup keeps settings only and reads back over a fresh state', () => {
  const s = state({
    start: 'example.com',
    speed: 2,
    scope: 'sections',
    sections: '/blog/',
    acc: {headers: ['X-Key']},
    acc2: {password: 'typed-secret', cookies: 'sid=typed'}
  });
  s.c.robots = 'draft';
  s.off.add('images');
  const kept = JSON.parse(JSON.stringify(R.setupOf(s)));
  const text = JSON.stringify(kept);
  for (const secret of ['typed-secret', 'sid=typed', 'X-Key', 'acc'])
    assert.ok(!text.includes(secret), secret);
  const back = R.applySetup(state(), kept);
  assert.equal(back.speed, 2);
  assert.equal(back.sections, '/blog/');
  assert.equal(back.c.robots, 'draft');
  assert.deepEqual([...back.off], ['images']);
  // An older stored "live" reads as "respect"; a mistyped field is left alone.
  const old = R.applySetup(state(), {c: {robots: 'live'}, speed: 'fast'});
  assert.equal(old.c.robots, 'respect');
  assert.equal(old.speed, 3);
});

test('the scope summary names the limits, resources, sitemaps, robots.txt and URL rules', () => {
  const cases = [
    [
      {},
      'URL Limit: No limit · Crawl Depth Limit: No limit · Resources: Images, CSS, JavaScript, ' +
          'PDFs · XML Sitemaps: On · robots.txt: Respect · URL Rules: None'
    ],
    [
      {max: 25000, sitemaps: false, c: {depth: 4, skip: ['images', 'pdf'], robots: 'draft'}},
      'URL Limit: 25,000 · Crawl Depth Limit: 4 · Resources: CSS, JavaScript · ' +
          'XML Sitemaps: Off · robots.txt: Use Draft · URL Rules: None'
    ],
    [
      {c: {skip: ['images', 'css', 'js', 'pdf'], exclude: '/cart', rewrite: '  ', include: '^/b'}},
      'URL Limit: No limit · Crawl Depth Limit: No limit · Resources: None · ' +
          'XML Sitemaps: On · robots.txt: Respect · URL Rules: Include, Exclude'
    ],
  ];
  for (const [change, want] of cases) {
    const st = state(
        change.c ? Object.assign({}, change, {c: Object.assign(R.freshC(), change.c)}) : change);
    assert.equal(R.scopeSummary(st), want);
  }
});

test('the Add XML Sitemaps line says what the reading found', () => {
  const ok = {url: 'https://a.test/robots.txt', status: 200, error: ''};
  const cases = [
    [null, /^Read besides the ones robots.txt declares/],
    [{loading: true}, /^Read besides/],
    [
      {robots: {status: 0, error: 'timed out after 10 s'}, sitemaps: []},
      /^robots.txt did not answer while Zelto read the site \(the site answered slowly\): the crawl reads it again/
    ],
    [
      {robots: {status: 404, error: ''}, sitemaps: []},
      /^robots.txt did not answer while Zelto read the site: /
    ],
    [
      {robots: ok, sitemaps: [], sitemaps_declared: 0},
      /^robots.txt declares no sitemap, and none is at/
    ],
    [
      {robots: ok, sitemaps: ['https://a.test/sitemap.xml'], sitemaps_declared: 0},
      /^The crawl reads the sitemaps at their usual address\./
    ],
    [
      {
        robots: ok,
        sitemaps: [
          'https://a.test/s1.xml', 'https://a.test/s2.xml', 'https://a.test/s3.xml',
          'https://a.test/s4.xml'
        ],
        sitemaps_declared: 1
      },
      /^robots.txt declares 1 sitemap; the crawl reads \/s1.xml, \/s2.xml, \/s3.xml…\. Add others, one URL per line\.$/
    ],
    [
      {
        robots: ok,
        sitemaps: ['https://a.test/s1.xml', 'https://a.test/s2.xml'],
        sitemaps_declared: 2
      },
      /^robots.txt declares 2 sitemaps: \/s1.xml, \/s2.xml\. Add others/
    ],
    [
      {
        robots: ok,
        sitemaps: ['https://a.test/s1.xml'],
        sitemaps_declared: 1,
        sitemap_files: [
          {url: 'https://a.test/s1.xml', status: 200, error: ''},
          {url: 'https://a.test/s2.xml', status: 404, error: 'status 404'}
        ]
      },
      /^The crawl reads the sitemaps below\. Add others, one URL per line\.$/
    ],
    [
      {
        robots: ok,
        sitemaps: [],
        sitemaps_declared: 1,
        sitemap_files:
            [{url: 'https://a.test/s1.xml', status: 0, error: 'no response: timed out after 10 s'}]
      },
      /^The sitemaps did not answer in time while Zelto read the site: the crawl reads them again/
    ],
  ];
  for (const [info, want] of cases) assert.match(R.sitemapHelp(info), want, JSON.stringify(info));
});

test('a sitemap of another site blocks Scope until a rewriting rule moves its pages here', () => {
  const start = 'http://127.0.0.1:8080/';
  const rule = R.ruleFor('www.live.com', start);
  assert.equal(rule, '^https?://www\\.live\\.com/ => http://127.0.0.1:8080/');
  const cases = [
    // [added sitemaps, rewriting rules, start URL, hosts left on another site]
    ['https://www.live.com/sitemap.xml', '', start, ['www.live.com']],
    ['https://www.live.com/sitemap.xml', rule, start, []],
    ['https://LIVE.com/a.xml\nhttps://live.com/b.xml', '', start, ['live.com']],
    ['http://127.0.0.1:8080/sitemap.xml', '', start, []],
    // One host is "www." plus the other: the same site.
    ['https://www.example.com/s.xml', '', 'https://example.com/', []],
    ['https://www.live.com/s.xml', 'no arrow here', start, ['www.live.com']],
    [
      'https://www.live.com/s.xml', '^https?://other\\.com/ => http://127.0.0.1:8080/', start,
      ['www.live.com']
    ],
    ['https://www.live.com/s.xml', '([ => http://127.0.0.1:8080/', start, ['www.live.com']],
    ['not a url', '', start, []],
    // Another port of the host is another site, moved by a rule naming it.
    ['http://127.0.0.1:9090/s.xml', '', start, ['127.0.0.1:9090']],
    ['http://127.0.0.1:9090/s.xml', R.ruleFor('127.0.0.1:9090', start), start, []],
  ];
  for (const [maps, rules, at, want] of cases)
    assert.deepEqual([...R.offHosts(maps, rules, at)], want, `${maps} | ${rules}`);
  const s =
      state({start, c: Object.assign(R.freshC(), {sitemapsAdd: 'https://www.live.com/s.xml'})});
  const said = R.validate(s, 'scope');
  assert.equal(said.field, 'wz-smadd');
  assert.equal(
      said.text,
      'This XML Sitemap lists the pages of www.live.com, another site: none of them is crawled unless URL Rewriting moves them onto this site.');
  assert.equal(R.blocking(s, 'scope'), said.text);
  s.c.rewrite = rule;
  assert.equal(R.validate(s, 'scope'), null);
  // A list crawl reads no added sitemaps.
  assert.equal(R.blocking(state({kind: 'list', start, c: s.c}), 'scope'), '');
});

test('added sitemaps must be full addresses, and the line under them says how many', () => {
  const cases = [
    ['', ''],
    ['https://example.com/sitemap.xml', '1 sitemap added'],
    ['https://example.com/a.xml\n\n http://example.com/b.xml.gz ', '2 sitemaps added'],
    ['https://example.com/a.xml\nexample.com/b.xml', 'Not a full URL: example.com/b.xml'],
    ['https://example.com', 'Not a full URL: https://example.com'],
    ['https://example.com/a b.xml', 'Not a full URL: https://example.com/a b.xml'],
    ['ftp://example.com/a.xml', 'Not a full URL: ftp://example.com/a.xml'],
  ];
  for (const [text, want] of cases) assert.equal(R.addedLine(text).text, want, text);
  const s = state({
    start: 'https://example.com/',
    c: Object.assign(R.freshC(), {sitemapsAdd: 'https://example.com'})
  });
  assert.equal(
      R.validate(s, 'scope').text,
      'Type each sitemap as a full URL, for example https://www.example.com/sitemap.xml');
});
