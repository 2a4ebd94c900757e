// The engine facade: the words each method sends to the shell, and the job
// runner's routing of lines and ends by job id.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {loadWindow} = require('./support/window');
const {fakeBridge} = require('./support/bridge');

function setup(answers, extra) {
  const bridge = fakeBridge(answers);
  const win = loadWindow(['engine.js'], Object.assign({__ZELTO__: bridge}, extra));
  return {win, engine: win.engine, bridge};
}

// Plain arrays and objects from the vm's realm, for deepEqual.
const plain = (v) => JSON.parse(JSON.stringify(v));

const BASE = {
  url: 'https://shop.test/',
  rps: 3
};

test('crawl argument list', async (t) => {
  const cases = [
    ['the start address, rate and a max of 0 when absent', {}, ['--rps=3', '--max=0']],
    ['a max is sent as its decimal text', {max: 500}, ['--rps=3', '--max=500']],
    ['the default agent is never sent', {agent: 'zeltobot'}, ['--rps=3', '--max=0']],
    [
      'a custom agent with an empty ua sends no --ua',
      {agent: 'custom', ua: ''},
      ['--rps=3', '--max=0', '--agent=custom'],
    ],
    [
      'a custom agent with a ua sends both',
      {agent: 'custom', ua: 'Bot/1 (x)'},
      ['--rps=3', '--max=0', '--agent=custom', '--ua=Bot/1 (x)'],
    ],
    [
      'a ua without the custom agent is dropped',
      {agent: 'googlebot', ua: 'Bot/1'},
      ['--rps=3', '--max=0', '--agent=googlebot'],
    ],
    ['render off is not sent', {render: 'off'}, ['--rps=3', '--max=0']],
    ['render on is sent', {render: 'js'}, ['--rps=3', '--max=0', '--render=js']],
    ['dataforseo 0 is not sent', {dataforseo: 0}, ['--rps=3', '--max=0']],
    ['dataforseo above 0 is sent', {dataforseo: 50}, ['--rps=3', '--max=0', '--dataforseo=50']],
    [
      'sections are joined by commas; an empty list is not sent',
      {sections: ['/blog/', '/shop/'], skipGroups: []},
      ['--rps=3', '--max=0', '--sections=/blog/,/shop/'],
    ],
    ['a seed title without seeds is dropped', {seedsTitle: true}, ['--rps=3', '--max=0']],
    [
      'seeds with their title',
      {seeds: '/tmp/seeds.csv', seedsTitle: true},
      ['--rps=3', '--max=0', '--seeds=/tmp/seeds.csv', '--seeds-title'],
    ],
    [
      'a list with its title',
      {onlyList: '/tmp/list.txt', listTitle: true},
      ['--rps=3', '--max=0', '--only-list=/tmp/list.txt', '--list-title'],
    ],
    [
      'patterns, sitemaps and rewrites repeat once per entry',
      {
        scope: {
          include: ['/a/', '/b/'],
          exclude: ['/cart'],
          sitemaps: ['https://shop.test/s1.xml', 'https://shop.test/s2.xml'],
          rewrite: ['s/x/y/'],
        },
      },
      [
        '--rps=3',
        '--max=0',
        '--include=/a/',
        '--include=/b/',
        '--exclude=/cart',
        '--sitemap=https://shop.test/s1.xml',
        '--sitemap=https://shop.test/s2.xml',
        '--rewrite=s/x/y/',
      ],
    ],
    [
      'a value that begins with a dash stays joined to its option',
      {scope: {exclude: ['-draft', '--log'], include: ['--max']}},
      ['--rps=3', '--max=0', '--include=--max', '--exclude=-draft', '--exclude=--log'],
    ],
    [
      'zero limits are not sent; set limits are',
      {scope: {maxDepth: 0, maxUrlLength: 0, maxQuery: 3, maxPerFolder: 0}},
      ['--rps=3', '--max=0', '--max-query=3'],
    ],
    ['order other than depth is not sent', {scope: {order: 'breadth'}}, ['--rps=3', '--max=0']],
    [
      'every option in the engine order',
      {
        max: 10,
        aiReview: true,
        dataforseo: 5,
        sample: 100,
        sections: ['/a/'],
        render: 'auto',
        syncJira: true,
        external: true,
        lighthouse: true,
        agent: 'custom',
        ua: 'U',
        chrome: true,
        fromSitemaps: true,
        seeds: 's.csv',
        seedsTitle: true,
        onlyList: 'l.txt',
        listTitle: true,
        log: 'access.log',
        skipGroups: ['links', 'images'],
        scope: {
          include: ['/i'],
          exclude: ['/e'],
          maxDepth: 4,
          skip: ['pdf', 'zip'],
          order: 'depth',
          nopos: ['footer', 'nav'],
          sitemaps: ['sm.xml'],
          dropParams: true,
          followNofollow: true,
          rewrite: ['r'],
          lower: true,
          maxUrlLength: 200,
          maxQuery: 2,
          maxPerFolder: 50,
          robotsDraft: true,
          ignoreRobots: true,
          ownSite: true,
        },
      },
      [
        '--rps=3',
        '--max=10',
        '--ai-review',
        '--dataforseo=5',
        '--sample=100',
        '--sections=/a/',
        '--render=auto',
        '--sync-jira',
        '--external',
        '--lighthouse',
        '--agent=custom',
        '--ua=U',
        '--chrome',
        '--from-sitemaps',
        '--seeds=s.csv',
        '--seeds-title',
        '--only-list=l.txt',
        '--list-title',
        '--include=/i',
        '--exclude=/e',
        '--max-depth=4',
        '--skip=pdf,zip',
        '--order=depth',
        '--skip-link-positions=footer,nav',
        '--sitemap=sm.xml',
        '--drop-params',
        '--follow-nofollow',
        '--rewrite=r',
        '--lowercase',
        '--max-url-length=200',
        '--max-query=2',
        '--max-per-folder=50',
        '--robots-draft',
        '--ignore-robots',
        '--own-site',
        '--log=access.log',
        '--skip-groups=links,images',
      ],
    ],
  ];
  const {engine} = setup();
  for (const [why, options, expected] of cases) {
    await t.test(why, () => {
      assert.deepEqual(
          plain(engine.crawlArgs(Object.assign({}, BASE, options))), [BASE.url, ...expected]);
    });
  }
});

test('job methods send their kind and words', async (t) => {
  const noop = () => {};
  const cases = [
    [
      'crawl', (e) => e.crawl(Object.assign({}, BASE, {max: 5}), noop), 'crawl',
      [BASE.url, '--rps=3', '--max=5']
    ],
    [
      'import with every option',
      (e) => e.importCrawl(
          {
            tool: 'sf',
            file: '/d/a.csv',
            map: {URL: 'url'},
            toolName: 'SF',
            inlinks: '/d/in.csv',
            exportDate: '2026-01-02',
            grade: false,
            syncJira: true
          },
          noop),
      'import',
      [
        'sf', '/d/a.csv', '--map', '{"URL":"url"}', '--tool-name', 'SF', '--inlinks', '/d/in.csv',
        '--export-date', '2026-01-02', '--no-grade', '--sync-jira'
      ],
    ],
    [
      'import with grade left out sends no --no-grade',
      (e) => e.importCrawl({tool: 'sf', file: 'f'}, noop), 'import', ['sf', 'f']
    ],
    [
      'refetch with a URL file', (e) => e.refetch('r1', 'changed', ['x'], noop, '/tmp/u.txt'),
      'refetch', ['r1', '--which', 'changed', '--urls', '/tmp/u.txt']
    ],
    [
      'refetch with URLs', (e) => e.refetch('r1', 'list', ['https://a/1', 'https://a/2'], noop),
      'refetch', ['r1', '--which', 'list', '--url', 'https://a/1', '--url', 'https://a/2']
    ],
    [
      'recheck with extra words', (e) => e.recheck('r1', noop, ['--only', 'X1-001']), 'recheck',
      ['r1', '--only', 'X1-001']
    ],
    [
      'resume', (e) => e.resumeCrawl('r1', noop, noop, ['--past-limit']), 'resume',
      ['r1', '--past-limit']
    ],
    [
      'backlinks numbers as text', (e) => e.backlinks('r1', 'dataforseo', 100, noop), 'backlinks',
      ['r1', '--provider', 'dataforseo', '--limit', '100']
    ],
    [
      'prompts with no filter', (e) => e.prompts('r1', ['a', 'b'], 20, null, noop), 'prompts',
      ['r1', '--names', 'a,b', '--limit', '20', '--only', '']
    ],
    [
      'bot view defaults to 20', (e) => e.botView('r1', undefined, noop), 'botview',
      ['r1', '--sample', '20']
    ],
    [
      'logs with reverse DNS', (e) => e.logs('r1', '/var/log/a.log', true, noop), 'logs',
      ['r1', '/var/log/a.log', '--rdns']
    ],
    [
      'send: the tracker before the crawl', (e) => e.send('r1', 'jira', ['AB-1', 'AB-2'], noop),
      'send', ['jira', 'r1', '--keys', 'AB-1,AB-2']
    ],
    [
      'send preview: the tracker before the crawl', (e) => e.syncPreview('r1', 'jira', noop),
      'send', ['jira', 'r1', '--preview']
    ],
    [
      'sync: the direction before the crawl', (e) => e.syncCrawl('r1', 'push', noop), 'sync',
      ['push', 'r1']
    ],
    ['publish takes the site host', (e) => e.publish('shop.test', noop), 'publish', ['shop.test']],
    [
      'sfcrawl',
      (e) => e.sfCrawl({url: 'https://a/', config: 'c.seospiderconfig', syncJira: true}, noop),
      'sfcrawl', ['https://a/', '--config', 'c.seospiderconfig', '--sync-jira']
    ],
    [
      'share words as given', (e) => e.shareMake(['--run', 'r1', '--out', '/tmp/x.zelto'], noop),
      'share', ['--run', 'r1', '--out', '/tmp/x.zelto']
    ],
    [
      'link spec as one JSON word', (e) => e.linkMake({run: 'r1', days: 7}, noop), 'link',
      ['{"run":"r1","days":7}']
    ],
    ['install', (e) => e.shareInstall('/tmp/x.zelto', noop), 'install', ['/tmp/x.zelto']],
    ['ai review', (e) => e.aiReview('r1', noop), 'aireview', ['r1']],
  ];
  for (const [why, start, kind, args] of cases) {
    await t.test(why, async () => {
      const {engine, bridge} = setup();
      bridge.onRunJob = (id) =>
          setTimeout(() => bridge.emit('job-end', {id, ok: true, result: null, error: null}), 0);
      const end = await start(engine);
      assert.equal(end.ok, true);
      const call = bridge.calls.find((c) => c.command === 'run_job');
      assert.deepEqual(plain(call.args), {kind, args});
    });
  }
});

test('request methods send their arguments', async (t) => {
  const cases = [
    [
      'store with only cmd and action', (e) => e.store('prefs', 'get'), 'store',
      {cmd: 'prefs', action: 'get', arg: '', input: ''}
    ],
    [
      'store with an object input sends its JSON',
      (e) => e.store('plan', 'put', 'shop.test', {a: 1}), 'store',
      {cmd: 'plan', action: 'put', arg: 'shop.test', input: '{"a":1}'}
    ],
    [
      'store with a text input sends it as it is',
      (e) => e.store('csvfile', 'put', 'a.csv', 'x,y\n'), 'store',
      {cmd: 'csvfile', action: 'put', arg: 'a.csv', input: 'x,y\n'}
    ],
    [
      'import preview without a mapping', (e) => e.importPreview('/tmp/a.csv'), 'import_preview',
      {file: '/tmp/a.csv', mapping: ''}
    ],
    [
      'import preview with a mapping', (e) => e.importPreview('/tmp/a.csv', {Address: 'url'}),
      'import_preview', {file: '/tmp/a.csv', mapping: '{"Address":"url"}'}
    ],
    ['export list', (e) => e.exportList(), 'export_crawl', {run: '', dest: ''}],
    [
      'export without a target kind', (e) => e.exportCrawl('r1', 'csv'), 'export_crawl',
      {run: 'r1', dest: 'csv', to: ''}
    ],
    [
      'connections', (e) => e.connections('key-test', 'dataforseo', null, null), 'connections',
      {action: 'key-test', arg: 'dataforseo', host: '', input: ''}
    ],
    ['projects get', (e) => e.projects('get'), 'projects', {action: 'get', input: ''}],
    [
      'server status', (e) => e.server('status'), 'tracker',
      {action: 'status', name: 'server', input: '{}'}
    ],
    [
      'ask', (e) => e.ask('which pages are slow', [{id: 'a', text: 'A'}]), 'ask',
      {question: 'which pages are slow', menu: '[{"id":"a","text":"A"}]', warm: false}
    ],
    ['ask warm', (e) => e.askWarm([]), 'ask', {question: '', menu: '[]', warm: true}],
    ['site', (e) => e.site('shop.test'), 'site_data', {host: 'shop.test'}],
    ['page', (e) => e.page('r1', 'https://a/'), 'page_data', {run: 'r1', url: 'https://a/'}],
    [
      'source search', (e) => e.sourceSearch('r1', {mode: 'contains', q: 'x'}), 'source_search',
      {run: 'r1', spec: '{"mode":"contains","q":"x"}'}
    ],
  ];
  for (const [why, call, command, args] of cases) {
    await t.test(why, async () => {
      const {engine, bridge} = setup();
      await call(engine);
      assert.equal(bridge.calls[0].command, command);
      assert.deepEqual(plain(bridge.calls[0].args), args);
    });
  }

  await t.test('a parsed answer that is not JSON rejects', async () => {
    const {engine} = setup({sites: 'not json'});
    await assert.rejects(engine.sites(), /JSON/);
  });
  await t.test('ask answers the raw text', async () => {
    const {engine} = setup({ask: '{"pick":"a"}'});
    assert.equal(await engine.ask('q', []), '{"pick":"a"}');
  });
  await t.test('a refused command rejects with the shell text', async () => {
    const {engine} = setup({
      store: () => {
        throw new Error('unknown: nope get');
      },
    });
    await assert.rejects(engine.store('nope', 'get'), (e) => e === 'unknown: nope get');
  });
});

test('job runner', async (t) => {
  await t.test('lines printed before the id is known arrive first and in order', async () => {
    const {engine, bridge} = setup();
    const seen = [];
    bridge.onRunJob = (id) => {
      bridge.emit('job-line', {id, line: 'one'});
      bridge.emit('job-line', {id: id + 100, line: 'other job'});
      bridge.emit('job-line', {id, line: 'two'});
      setTimeout(() => {
        bridge.emit('job-line', {id, line: 'three'});
        bridge.emit('job-end', {id, ok: true, result: {run: 'r9'}, error: null});
      }, 0);
    };
    const end = await engine.crawl(BASE, (l) => seen.push(l));
    assert.deepEqual(seen, ['one', 'two', 'three']);
    assert.deepEqual(plain(end), {id: 1, ok: true, result: {run: 'r9'}, error: null});
  });

  await t.test('a job that ends before its id is known resolves at once', async () => {
    const {engine, bridge} = setup();
    const seen = [];
    bridge.onRunJob = (id) => {
      bridge.emit('job-line', {id, line: 'only'});
      bridge.emit('job-end', {id, ok: false, result: null, error: 'boom'});
    };
    const end = await engine.recheck('r1', (l) => seen.push(l));
    assert.deepEqual(seen, ['only']);
    assert.equal(end.ok, false);
    assert.equal(end.error, 'boom');
    assert.equal(engine.current(), null);
  });

  await t.test('a held job is followed from its first line, each line once', async () => {
    // The shell held lines 0 and 1; line 1 also comes as an event after it
    // was asked (the line was counted as the page asked), then line 2.
    const held = {
      lost: {reason: 'ended', at: 5},
      jobs: [
        {
          id: 7,
          kind: 'crawl',
          args: ['https://shop.test/'],
          count: 2,
          lines: ['@RUN r7', 'one'],
          end: null
        },
        {
          id: 6,
          kind: 'crawl',
          args: [],
          count: 1,
          lines: ['@RUN r6'],
          end: {id: 6, ok: true, result: {run: 'r6'}, error: null}
        },
      ]
    };
    const {engine, bridge} = setup({
      jobs_held: () => {
        setTimeout(() => {
          bridge.emit('job-line', {id: 7, n: 1, line: 'one'});
          bridge.emit('job-line', {id: 7, n: 2, line: 'two'});
          bridge.emit('job-end', {id: 7, ok: true, result: {run: 'r7'}, error: null});
        }, 0);
        return held;
      }
    });
    const got = await engine.heldJobs();
    assert.deepEqual(plain(got.lost), {reason: 'ended', at: 5});
    const seen = [];
    const ended = await engine.followJob(got.jobs[1], (l) => seen.push(l));
    assert.deepEqual(plain(ended.result), {run: 'r6'}, 'a job that ended is its end at once');
    const end = await engine.followJob(got.jobs[0], (l) => seen.push(l));
    assert.deepEqual(seen, ['@RUN r6', '@RUN r7', 'one', 'two']);
    assert.deepEqual(plain(end.result), {run: 'r7'});
    assert.equal(engine.current(), null);
  });

  await t.test('both listeners are registered once for all jobs', async () => {
    const {engine, bridge} = setup();
    bridge.onRunJob = (id) => setTimeout(() => bridge.emit('job-end', {id, ok: true}), 0);
    await Promise.all([engine.aiReview('a'), engine.aiReview('b'), engine.aiReview('c')]);
    assert.equal(bridge.listeners['job-line'].length, 1);
    assert.equal(bridge.listeners['job-end'].length, 1);
  });

  await t.test('a failing line handler does not stop the job', async () => {
    const {engine, bridge} = setup();
    bridge.onRunJob = (id) => setTimeout(() => {
      bridge.emit('job-line', {id, line: 'x'});
      bridge.emit('job-end', {id, ok: true});
    }, 0);
    const errors = [];
    const origError = console.error;
    console.error = (...a) => errors.push(a);
    try {
      const end = await engine.aiReview('r', () => {
        throw new Error('drawing failed');
      });
      assert.equal(end.ok, true);
    } finally {
      console.error = origError;
    }
    assert.equal(errors.length, 1);
  });

  await t.test('onId gets the id; its exception is ignored', async () => {
    const {engine, bridge} = setup();
    bridge.onRunJob = (id) => setTimeout(() => bridge.emit('job-end', {id, ok: true}), 0);
    let got = null;
    await engine.crawl(BASE, null, (id) => {
      got = id;
      throw new Error('ignored');
    });
    assert.equal(got, 1);
  });

  await t.test('a refused start rejects with the shell text', async () => {
    const {engine} = setup({
      run_job: () => {
        throw new Error('cannot start the engine: no such file');
      },
    });
    await assert.rejects(engine.crawl(BASE), (e) => e === 'cannot start the engine: no such file');
  });

  await t.test(
      'sync, share, link and install leave the crawl current; recheck replaces it', async () => {
        const {engine, bridge} = setup();
        const ends = [];
        bridge.onRunJob = (id) => ends.push(id);
        const crawl = engine.crawl(BASE);
        await new Promise((r) => setTimeout(r, 5));
        assert.equal(engine.current(), 1);
        engine.syncCrawl('r1', 'push');
        engine.shareMake([]);
        engine.linkMake({});
        engine.shareInstall('f');
        await new Promise((r) => setTimeout(r, 5));
        assert.equal(engine.current(), 1);
        engine.recheck('r1');
        await new Promise((r) => setTimeout(r, 5));
        assert.equal(engine.current(), 6);
        // The crawl's end does not clear a marker that moved on.
        bridge.emit('job-end', {id: 1, ok: true});
        await crawl;
        assert.equal(engine.current(), 6);
        bridge.emit('job-end', {id: 6, ok: true});
        await new Promise((r) => setTimeout(r, 5));
        assert.equal(engine.current(), null);
      });

  await t.test('controls act on the given job, else the current one', async () => {
    const {engine, bridge} = setup({signal_job: 'null'});
    bridge.onRunJob = () => {};
    engine.crawl(BASE);
    await new Promise((r) => setTimeout(r, 5));
    await engine.pause();
    await engine.stopLater(7);
    await engine.next();
    const sent = bridge.calls.filter((c) => c.command === 'signal_job').map((c) => plain(c.args));
    assert.deepEqual(sent, [
      {action: 'pause', id: 1},
      {action: 'later', id: 7},
      {action: 'next', id: 1},
    ]);
  });

  await t.test('stop without any job sends no id, and the refusal rejects', async () => {
    const {engine, bridge} = setup({
      signal_job: (args) => {
        if (args.id === undefined) throw new Error('invalid args `id` for command `signal_job`');
        return 'null';
      },
    });
    await assert.rejects(engine.stop(), /invalid args/);
    assert.deepEqual(plain(bridge.calls[0].args), {action: 'stop'});
  });
});

test('lines of jobs no caller has claimed are kept within bounds', async (t) => {
  await t.test('a job claims at most 1,000 early lines and always its end', async () => {
    const {engine, bridge} = setup();
    const seen = [];
    bridge.onRunJob = (id) => {
      for (let i = 0; i < 1500; i++) bridge.emit('job-line', {id, line: `line ${i}`});
      bridge.emit('job-end', {id, ok: true, result: null, error: null});
    };
    const end = await engine.recheck('r1', (l) => seen.push(l));
    assert.equal(seen.length, 1000);
    assert.equal(seen[0], 'line 0');
    assert.equal(end.ok, true);
  });

  const cases = [
    ['claimed within 10 s, the lines arrive', 9000, ['early one', 'early two']],
    ['unclaimed for 10 s, the lines are forgotten', 10001, []],
  ];
  for (const [name, waitMs, expected] of cases) {
    await t.test(name, async (tt) => {
      tt.mock.timers.enable({apis: ['setTimeout']});
      const {engine, bridge} = setup();
      bridge.onRunJob = (id) => bridge.emit('job-end', {id, ok: true});
      await engine.recheck('first');  // listening from here on; it had id 1
      bridge.emit('job-line', {id: 2, line: 'early one'});
      bridge.emit('job-line', {id: 2, line: 'early two'});
      tt.mock.timers.tick(waitMs);
      const seen = [];
      await engine.recheck('second', (l) => seen.push(l));
      assert.deepEqual(seen, expected);
    });
  }
});

test('the not-yet answer is told apart from other errors', () => {
  const {engine} = setup();
  const cases = [
    [
      'Not available yet: Backlinks comes with the backlinks connection.',
      {what: 'Backlinks', capability: 'the backlinks connection'}
    ],
    [
      'warming up\nNot available yet: The crawl map comes with the map view.\n',
      {what: 'The crawl map', capability: 'the map view'}
    ],
    [
      new Error('Not available yet: Tickets comes with the issue tracker.'),
      {what: 'Tickets', capability: 'the issue tracker'}
    ],
    ['Not available yet: Tickets comes with the issue tracker.\nThen it failed.', null],
    ['The crawl folder is missing: choose the crawl again.', null],
    ['', null],
    [null, null],
  ];
  for (const [error, expected] of cases) {
    const got = engine.notYet(error);
    assert.deepEqual(got && {what: got.what, capability: got.capability}, expected, String(error));
  }
});

test('confirm', async (t) => {
  const cases = [
    ['the translated ok label', 'Löschen', true],
    ['Ok', 'Ok', true],
    ['Yes', 'Yes', true],
    ['Cancel', 'Abbrechen', false],
    ['closing the dialog', null, false],
  ];
  for (const [why, answer, expected] of cases) {
    await t.test(why, async () => {
      const bridge = fakeBridge();
      let asked = null;
      bridge.dialog.message = (text, opts) => {
        asked = {text, opts};
        return Promise.resolve(answer);
      };
      const lang = {
        tr: (s) => ({Delete: 'Löschen', Cancel: 'Abbrechen', 'Delete it?': 'Löschen?'})[s] || s
      };
      const win = loadWindow(['engine.js'], {__ZELTO__: bridge, ZeltoLang: lang});
      assert.equal(await win.engine.confirm('Delete it?', 'Delete'), expected);
      assert.equal(asked.text, 'Löschen?');
      assert.deepEqual(plain(asked.opts), {
        title: 'Zelto SEO Platform',
        kind: 'info',
        buttons: {ok: 'Löschen', cancel: 'Abbrechen'},
        destructive: false,
      });
    });
  }

  await t.test('a question that deletes asks the window to open it on Cancel', async () => {
    const bridge = fakeBridge();
    let asked = null;
    bridge.dialog.message = (text, opts) => {
      asked = opts;
      return Promise.resolve('Delete');
    };
    const win = loadWindow(['engine.js'], {__ZELTO__: bridge});
    assert.equal(await win.engine.confirmDestructive('Delete it?', 'Delete'), true);
    assert.deepEqual(plain(asked), {
      title: 'Zelto SEO Platform',
      kind: 'warning',
      buttons: {ok: 'Delete', cancel: 'Cancel'},
      destructive: true,
    });
  });

  await t.test('a failing dialog falls back to the web view box, then to false', async () => {
    const bridge = fakeBridge();
    bridge.dialog.message = () => Promise.reject(new Error('not allowed'));
    const logs = [];
    const quiet = {log: (...a) => logs.push(a), error() {}};
    let win = loadWindow(['engine.js'], {__ZELTO__: bridge, confirm: () => true, console: quiet});
    assert.equal(await win.engine.confirm('Go?'), true);
    win = loadWindow(['engine.js'], {__ZELTO__: bridge, console: quiet});
    assert.equal(await win.engine.confirm('Go?'), false);
    assert.equal(logs[0][0], 'confirm:');
  });
});

test('file dialogs answer a path or null', async () => {
  const bridge = fakeBridge();
  const asked = [];
  bridge.dialog.save = (o) => (asked.push(o), Promise.resolve('/home/u/Downloads/a.zelto'));
  bridge.dialog.open = (o) => (asked.push(o), Promise.resolve(null));
  const win = loadWindow(['engine.js'], {__ZELTO__: bridge});
  assert.equal(await win.engine.saveFile('Save', 'a.zelto'), '/home/u/Downloads/a.zelto');
  assert.equal(await win.engine.pickFile('Pick', ['csv', 'xlsx']), null);
  assert.equal(await win.engine.pickFolder('Folder'), null);
  assert.deepEqual(plain(asked), [
    {title: 'Save', defaultPath: 'a.zelto', filters: [{name: 'Zelto File', extensions: ['zelto']}]},
    {
      title: 'Pick',
      multiple: false,
      directory: false,
      filters: [{name: 'Export', extensions: ['csv', 'xlsx']}]
    },
    {title: 'Folder', multiple: false, directory: true},
  ]);
});

test('without the desktop bridge a request says so', async () => {
  const win = loadWindow(['engine.js']);
  await assert.rejects(win.engine.sites(), /desktop bridge is not available/);
});
