// The export and import rules that need no browser: a site's branding
// (defaults, a site's own record, an emptied field), the sitemap's pages
// by depth, where an export goes in a sentence, the workbook's line, the
// client pack's name and kept settings, and the import panel's mapping and
// the reasons it will not import yet.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const {KIT, loadWindow} = require('./support/window');

const plain = (x) => JSON.parse(JSON.stringify(x === undefined ? null : x));

// The page's own site key, from app.js (loaded without a document, so it
// does not start the page).
const {siteKey} = loadWindow([...KIT, 'engine.js', 'app.js'], {App: {}});

function load(extra) {
  return loadWindow(
      [
        ...KIT, 'engine.js', 'settings/brand.js', 'crawl/export-sheet.js', 'crawl/export-rows.js',
        'crawl/import-panel.js', 'property/client-pack.js'
      ],
      Object.assign({App: {sites: []}, siteKey, dom: true}, extra || {}));
}

test('a site\'s branding: built-in, then the defaults, then the site\'s own fields', () => {
  const cases = [
    ['nothing stored', {}, {agency: '', by: '', color: '#2F6FEB', paper: 'Letter', top: 15}],
    [
      'the defaults', {'zelto-report': {agency: 'Acme', by: 'Ann', paper: 'A4'}},
      {agency: 'Acme', by: 'Ann', color: '#2F6FEB', paper: 'A4', top: 15}
    ],
    [
      'a site over the defaults',
      {'zelto-report': {agency: 'Acme', by: 'Ann'}, 'zelto-report:shop.example': {by: '', top: 25}},
      {agency: 'Acme', by: '', color: '#2F6FEB', paper: 'Letter', top: 25}
    ],
    [
      'a record of another site', {'zelto-report:other.example': {agency: 'Other'}},
      {agency: '', by: '', color: '#2F6FEB', paper: 'Letter', top: 15}
    ],
    [
      'a record that is not a map', {'zelto-report:shop.example': '"text"'},
      {agency: '', by: '', color: '#2F6FEB', paper: 'Letter', top: 15}
    ],
  ];
  for (const [name, stored, want] of cases) {
    const storage = Object.fromEntries(
        Object.entries(stored).map(([k, v]) => [k, typeof v === 'string' ? v : JSON.stringify(v)]));
    const {ZeltoExtras: X} = load({storage});
    const got = plain(X.brandOf('www.shop.example'));
    for (const [k, v] of Object.entries(want)) assert.equal(got[k], v, `${name}: ${k}`);
  }
});

test(
    'Settings › Branded Report: a site\'s emptied author falls back, the defaults are written whole',
    () => {
      const win = load({storage: {'zelto-report': JSON.stringify({by: 'Ann'})}});
      const X = win.ZeltoExtras;
      X.saveBrandField('shop.example', 'by', 'Bob');
      assert.equal(X.brandOf('shop.example').by, 'Bob');
      X.saveBrandField('shop.example', 'by', '');
      assert.equal(X.brandOf('shop.example').by, 'Ann', 'the emptied author is the default again');
      assert.deepEqual(
          plain(JSON.parse(win.localStorage.getItem('zelto-report:shop.example'))), {});
      X.saveBrandField('', 'agency', 'Acme');
      const defaults = JSON.parse(win.localStorage.getItem('zelto-report'));
      assert.equal(defaults.agency, 'Acme');
      assert.equal(defaults.by, 'Ann');
      assert.equal(defaults.color, '#2F6FEB');
    });

test('the sitemap holds indexable HTML pages, a chosen depth leaves out unknown depths', () => {
  const {ZeltoExport: E} = load();
  const page = (o) => Object.assign(
      {url: 'https://a.example/x', status: 200, content_type: 'text/html', depth: 1}, o);
  const pages = [
    page({}),
    page({url: 'https://a.example/deep', depth: 4}),
    page({url: 'https://a.example/unknown', depth: null}),
    page({url: 'https://a.example/noindex', robots: 'NOINDEX, follow'}),
    page({url: 'https://a.example/other', canonical: 'https://a.example/x'}),
    page({url: 'https://a.example/self', canonical: 'https://a.example/self'}),
    page({url: 'https://a.example/moved', status: 301}),
    page({url: 'https://a.example/a.pdf', content_type: 'application/pdf'}),
  ];
  assert.deepEqual([0, 3, 5].map((d) => E.sitemapPages(pages, d)), [4, 2, 3]);
});

test('where the exports go, in a sentence', () => {
  const {ZeltoExport: E} = load();
  const s = E.state;
  s.list = {
    places: [
      {id: 'downloads', name: 'Downloads', path: '/home/u/Downloads'},
      {id: 'dropbox', name: 'Dropbox (Personal)', path: '/home/u/Dropbox'},
      {id: 'g', name: 'Google Drive (a@b.example)', path: 'gdrive:a@b.example', api: true},
    ],
    server: {connected: true, plain: true}
  };
  const q = '"Zelto exports"';
  const cases = [
    ['', ''],
    [
      '/home/u/Dropbox',
      `Every export goes to its folder ${q}; the Dropbox app on this computer uploads it.`
    ],
    [
      'gdrive:a@b.example',
      `Every export is uploaded to the folder ${q} in the Google Drive of a@b.example.`
    ],
    [
      'server',
      'FTP is unencrypted: the files and the password cross the network as they are. Every ' +
          `export goes to the server's ${q} folder.`
    ],
    ['/home/u/chosen', ''],
  ];
  for (const [to, said] of cases) assert.equal(E.placeNote(to), said, to);
});

test('the workbook line counts its checks and flags, or says there are none', () => {
  const win = load();
  const text = (nodes) => win.K.append(win.document.createElement('p'), nodes).textContent;
  const cases = [
    [{flags: 0, rows: 0, file: '/d/x.xlsx'}, 'No flags to export on this crawl.'],
    [
      {flags: 1, rows: 1, file: '/d/All flags.xlsx'},
      '1 check with flags, 1 flag. All flags.xlsx. Show in Finder'
    ],
    [
      {flags: 3, rows: 1200, compared_with: 'run-1', file: '/d/b.xlsx'},
      '3 checks with flags, 1,200 flags, compared with the previous crawl. b.xlsx. Show in Finder'
    ],
    // The AI reader's guesses it holds besides, as the crawl's counts hold
    // them apart.
    [
      {flags: 158, rows: 438, guesses: 2, guess_rows: 4, file: '/d/c.xlsx'},
      '156 checks with flags, 434 flags, plus 4 AI Review flags. c.xlsx. Show in Finder'
    ],
    [
      {flags: 2, rows: 3, guesses: 1, guess_rows: 1, file: '/d/d.xlsx'},
      '1 check with flags, 2 flags, plus 1 AI Review flag. d.xlsx. Show in Finder'
    ],
  ];
  for (const [answer, said] of cases) {
    const line = win.ZeltoExportRows.workbookLine(answer);
    assert.equal(typeof line === 'string' ? line : text(line), said);
  }
});

test('the client pack\'s file name carries the property code only when there is one', () => {
  const cases = [
    ['', /^shop\.example SEO audit \d{4}-\d\d-\d\d$/], ['SHOP', /^SHOP shop\.example SEO audit /]
  ];
  for (const [code, want] of cases) {
    const {ZeltoPack: P} = load({ZeltoSites: {propCode: () => code}});
    assert.match(P.packName({host: 'shop.example', start: 'https://www.shop.example/'}), want);
  }
});

// The engine dates the pack in the computer's zone; the dialog names the
// file it will save the same way, on either side of midnight there.
test('the client pack\'s file name carries the day of the computer\'s zone', (t) => {
  const was = process.env.TZ;
  t.after(() => {
    if (was === undefined)
      delete process.env.TZ;
    else
      process.env.TZ = was;
  });
  const {ZeltoPack: P} = load({ZeltoSites: {propCode: () => ''}});
  const cases = [
    ['America/Chicago', '2027-01-01T00:12:00Z', 'shop.example SEO audit 2026-12-31'],
    ['America/Chicago', '2027-01-01T05:59:00Z', 'shop.example SEO audit 2026-12-31'],
    ['America/Chicago', '2027-01-01T06:01:00Z', 'shop.example SEO audit 2027-01-01'],
    ['America/Chicago', '2026-07-01T04:30:00Z', 'shop.example SEO audit 2026-06-30'],
    ['UTC', '2027-01-02T04:11:00Z', 'shop.example SEO audit 2027-01-02'],
    ['Asia/Tokyo', '2026-12-31T15:30:00Z', 'shop.example SEO audit 2027-01-01'],
  ];
  for (const [zone, at, want] of cases) {
    process.env.TZ = zone;
    assert.equal(P.packName({host: 'shop.example'}, new Date(at)), want, `${zone} ${at}`);
  }
});

test('the client pack keeps the author and client; branding off empties agency and logo', () => {
  const cases = [
    [false, {agency: 'Acme', logo: '/l.png'}, {agency: '', logo: '', by: 'Bob', client: 'Client'}],
    [true, {agency: '', logo: '/l.png'}, {logo: '/l.png', by: 'Bob', client: 'Client'}],
  ];
  for (const [branded, before, after] of cases) {
    const win = load({storage: {'zelto-report:shop.example': JSON.stringify(before)}});
    win.ZeltoPack.keepSettings('shop.example', {by: 'Bob', client: 'Client'}, branded);
    assert.deepEqual(
        plain(JSON.parse(win.localStorage.getItem('zelto-report:shop.example'))), after);
    assert.equal(
        JSON.parse(win.localStorage.getItem('zelto-report-client:shop.example')), 'Client');
  }
});

test('the import panel\'s mapping and why it will not import yet', () => {
  const {ZeltoImport: I} = load();
  const s = I.state;
  const set = (o) => Object.assign(
      s, {
        tool: 'csv',
        file: '',
        header: null,
        map: {},
        preview: null,
        previewError: '',
        reading: false
      },
      o);
  const cases = [
    [{}, {}, 'Choose the export file first', 'Choose the export file.'],
    [
      {file: '/x.csv', preview: {header: null}}, {},
      'Say whether the first row contains headers first', 'Choose the column that holds the URLs'
    ],
    [
      {file: '/x.csv', previewError: 'x.csv has no rows'}, {}, 'Choose a file Zelto can read',
      'Choose the column that holds the URLs'
    ],
    [
      {file: '/x.csv', header: true, preview: {header: true, match: {url: 'U', status: null}}},
      {_header: true}, '',
      'Choose the column with the status codes: without them every URL would read as failed'
    ],
    [
      {
        file: '/x.csv',
        header: true,
        map: {status: 'S'},
        preview: {header: true, match: {url: 'U'}}
      },
      {_header: true, status: 'S'}, '', ''
    ],
    [
      {
        tool: 'ahrefs',
        file: '/a.csv',
        map: {title: 'T'},
        preview: {header: true, match: {url: 'U', status: 'C'}}
      },
      {_header: true, title: 'T', _preset: 'ahrefs'}, '', ''
    ],
    [
      {file: '/x.csv', header: true, reading: true, preview: {header: true, match: {url: 'U'}}},
      {_header: true}, 'Reading the export…',
      'Choose the column with the status codes: without them every URL would read as failed'
    ],
    [
      {tool: 'screamingfrog', file: '/internal_all.csv'}, {_header: true, _preset: 'screamingfrog'},
      '', ''
    ],
  ];
  for (const [state, mapping, blocked, refusal] of cases) {
    set(state);
    const name = JSON.stringify(state);
    if (I.TOOLS.find((t) => t.key === s.tool).mapped)
      assert.deepEqual(plain(I.mapping()), mapping, name);
    assert.equal(I.blocked(), blocked, name);
    assert.equal(I.refusal(), refusal, name);
  }
});
