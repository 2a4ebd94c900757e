// The real page in Debian's Chromium, with the stand-in for the desktop
// bridge: the frame loads, jobs reach their handlers by id, crawled texts
// never run as script, QR codes decode, and the kit behaves in a browser.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {openBrowser, CHROMIUM} = require('./support/browser');
const {loadFixture} = require('./support/fixtures');
const {settled} = require('./support/settle');

const FIXTURES = path.join(__dirname, 'fixtures');
const haveChromium = fs.existsSync(CHROMIUM);
const skip = haveChromium ? false : `${CHROMIUM} is not installed; scripts/setup installs it`;

let browser;
test.before(async () => {
  if (haveChromium) browser = await openBrowser();
});
test.after(async () => {
  if (browser) await browser.close();
});

function fixture(name) { return loadFixture(path.join(FIXTURES, name)); }

// The page starts on Home, drawn in the studio; kit tests that draw into
// the grid show the work area once the first properties have arrived.
async function showWorkArea(page) {
  await page.waitForFunction(() => window.App && window.App.loaded);
  await page.evaluate(() => window.ZeltoShell.place(false));
}

test('the page loads with its frame and globals', {skip}, async () => {
  const {page, problems} = await browser.page(fixture('bridge.json'));
  const state = await page.evaluate(() => {
    const text = (id) => document.getElementById(id).textContent.trim();
    const ids = [
      'sw',         'sw-sq',     'sw-fav',    'sw-host',   'sw-prop',     'side-conn',
      'nav',        'b-help',    'helpmenu',  'help-ver',  'b-companion', 'b-goshare',
      'b-settings', 'swpop',     'tree',      'sw-subs',   'sw-new',      'b-import',
      'sw-orgs',    't-present', 'b-publish', 'b-install', 'crawl',       'presenting',
      'toolbar',    'b-back',    'vt',        'crawlpick', 'b-compare',   'views',
      'lay',        'layseg',    'ask',       'ask-kbd',   'b-ask',       'palette',
      'ask-said',   'b-new',     'runctl',    'b-pause',   'b-stop',      'b-share',
      'b-export',   'b-recrawl', 'rcmenu',    'panel',     'job',         'tabs',
      'filterbar',  'colset',    'filter',    'q',         'count',       'grid',
      'detail',     'dtabs',     'dview',     'overview',  'studio',      'st-mode',
      'st-bar',     'st-text',   'st-conn',   'ts-minus',  'ts-val',      'ts-plus',
      'st-ver',     'nm',        'nc-x',      'startrow',  'u-scheme',    'u-sub',
      'u-subname',  'url',       'u-said',    'b-start',   'scope-kind',  'sections',
      'scope',      'rps',       'max',       'dm',        'sheet',       'sm',
      'ssheet',     'wz',        'toast',
    ];
    return {
      missing: ids.filter((id) => !document.getElementById(id)),
      title: document.title,
      vt: text('vt'),
      mode: text('st-mode'),
      size: text('ts-val'),
      host: text('sw-host'),
      helpKeys: [...document.querySelectorAll('#helpmenu [data-help]')].map((b) => b.dataset.help),
      // runctl has a display rule of its own; the hidden attribute wins.
      hiddenWins: getComputedStyle(document.getElementById('runctl')).display,
      globals: ['K', 'engine', 'ZeltoCodes', 'qrcode'].filter((g) => !window[g]),
      columns: getComputedStyle(document.body).gridTemplateColumns,
    };
  });
  assert.deepEqual(state.missing, []);
  assert.equal(state.title, 'Zelto SEO Platform');
  assert.equal(state.vt, 'Home');
  assert.equal(state.mode, 'Idle');
  assert.equal(state.size, 'Text 100%');
  assert.equal(state.host, 'Choose a Property');
  assert.deepEqual(
      state.helpKeys,
      ['checks', 'help', 'shortcuts', 'updates', 'videos', 'whatsnew', 'problem', 'bug']);
  assert.equal(state.hiddenWins, 'none');
  assert.deepEqual(state.globals, []);
  assert.match(state.columns, /^264px /);
  const sites = await page.evaluate(() => engine.sites());
  assert.equal(sites[0].host, 'shop.test');
  assert.deepEqual(problems, []);
  await page.close();
});

test('a replayed job reaches its handler by id, early lines first', {skip}, async () => {
  const fx = fixture('bridge.json');
  const {page, problems} = await browser.page(fx);
  const got = await page.evaluate(async () => {
    const lines = [];
    let idSeen = null;
    const end = await engine.crawl(
        {url: 'https://shop.test/', rps: 2, agent: 'zeltobot', render: 'off'},
        (line) => lines.push(line), (id) => (idSeen = id));
    const run = window.__ZELTO__.calls.find((c) => c.command === 'run_job');
    return {lines, end, idSeen, run: run.args, current: engine.current()};
  });
  assert.deepEqual(got.lines, fx.jobs.crawl.lines);
  assert.deepEqual(
      got.end, {id: 1, ok: true, result: {run: '2026-10-27_shop.test', urls: 4}, error: null});
  assert.equal(got.idSeen, 1);
  assert.equal(got.current, null);
  assert.deepEqual(got.run, {kind: 'crawl', args: ['https://shop.test/', '--rps=2', '--max=0']});

  // A failing job resolves with ok false and its error; callers show the
  // last line.
  const failed = await page.evaluate(async () => {
    const end = await engine.recheck('2026-10-27_shop.test');
    return {end, said: K.lastLine(end.error)};
  });
  assert.equal(failed.end.ok, false);
  assert.equal(failed.said, 'The crawl folder is missing: choose the crawl again.');

  // Two jobs at once: each handler gets only its own job's lines.
  const both = await page.evaluate(async () => {
    const a = [];
    const b = [];
    const [endA, endB] = await Promise.all([
      engine.crawl({url: 'https://shop.test/', rps: 1}, (l) => a.push(l)),
      engine.recheck('2026-10-27_shop.test', (l) => b.push(l)),
    ]);
    return {a, b, ids: [endA.id, endB.id]};
  });
  assert.deepEqual(both.a, fx.jobs.crawl.lines);
  assert.deepEqual(both.b, fx.jobs.recheck.lines);
  assert.notEqual(both.ids[0], both.ids[1]);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a hostile crawl runs no script where it is drawn', {skip}, async () => {
  const {page, problems} = await browser.page(fixture('hostile.json'));
  await page.evaluate(async () => {
    const site = (await engine.sites())[0];
    const crawl = site.crawls[0];
    const data = await engine.crawlData('evil');
    window.App = {data, lives: []};
    const cols = [
      {k: 'url', l: 'URL', h: (r) => [K.urlCell(r.url), K.outLink(r.url)], title: (r) => r.url},
      {k: 'status', l: 'Status', h: (r) => K.code(r.status)},
      {k: 'title', l: 'Title', title: (r) => r.title},
      {k: 'h1', l: 'H1'},
      {k: 'ms', l: 'Time', n: true, h: (r) => ZeltoCodes.ms(r.ms)},
    ];
    const grid = document.getElementById('grid');
    grid.replaceChildren(K.table({
      id: 'evil',
      cols,
      rows: data.pages,
      count: ['URL', 'URLs'],
      file: 'evil.csv',
      bar: K.tag(crawl.label)
    }));
    K.wireTable(grid);
    K.wireUrls(grid);
    const first = data.pages[0];
    const headers = Object.entries(first.headers).map(([name, value]) => ({name, value}));
    // The headers in a region of their own: the URL clicked below redraws
    // the inspector's pane.
    const heads = document.body.appendChild(document.createElement('div'));
    heads.id = 'heads';
    heads.replaceChildren(K.table({
      id: 'headers',
      cols: [{k: 'name', l: 'Header'}, {k: 'value', l: 'Value'}],
      rows: headers,
    }));
    const t = first.title;
    const u = first.url;
    document.getElementById('studio').hidden = false;
    document.getElementById('studio').replaceChildren(
        ...[K.head(site.host, crawl.label, K.btn(t, {'data-x': u})),
            K.card('evil-card', t, null, null, null, {go: u, label: t}, u, first.h1),
            K.strip([{v: t, l: u, sub: t, title: u, go: u}]),
            K.banner('bad', t, u, null, true),
            K.crawlTag(crawl),
            K.kindMark(crawl, true),
            K.crawlOption(crawl, true),
            K.field(t, K.filter('evil-f', t, u), u, u),
            K.chip(t, 3, true, {'data-u': u}),
            K.seg([[u, t]], u),
            K.path([t, u]),
            K.sheetHead(t, t, u),
            K.empty(t, u),
            K.error(t, u),
            K.busy(t),
            K.moreBtn(u, t),
            K.soonLine(t, u),
            K.run(t, false, true, u),
            K.dash(t),
            K.none(t),
            K.qr(u, t),
    ].map((drawn) => K.el('div', {}, drawn)));
    K.toast(t);
    K.dialog({title: t, body: K.el('p', {}, first.h1)});
    K.menu(document.getElementById('b-recrawl'), t, [{l: t, d: u}, {l: u, off: t}]);
    const job = document.getElementById('job');
    job.hidden = false;
    await engine.crawl({url: u, rps: 1}, (line) => {
      job.insertAdjacentHTML('beforeend', `<div>${K.esc(line)}</div>`);
    });
    // Hover and click what a user would.
    grid.querySelector('.kurl').click();
    grid.querySelector('[data-ksort="title"]').click();
  });
  // The dialog covers the page, so the pointer is simulated on every cell.
  await page.evaluate(() => {
    for (const el of document.querySelectorAll('#grid td, #grid a, #studio *')) {
      for (const type of ['mouseover', 'mouseenter', 'mousemove', 'focus'])
        el.dispatchEvent(new MouseEvent(type, {bubbles: true}));
    }
  });
  await settled(page);
  const after = await page.evaluate(() => {
    const onAttrs = [];
    for (const el of document.querySelectorAll('*')) {
      for (const a of el.attributes)
        if (/^on/i.test(a.name)) onAttrs.push(`${el.tagName} ${a.name}`);
    }
    return {
      pwned: window.__pwned,
      onAttrs,
      injected: [...document.querySelectorAll('img, iframe, script:not([src])')].map(
          (e) => e.outerHTML.slice(0, 120)),
      gridText: document.getElementById('grid').textContent,
      headerText: document.getElementById('heads').textContent,
      jobText: document.getElementById('job').textContent,
      toast: document.getElementById('toast').textContent,
      dialog: document.querySelector('.kdlg h2').textContent,
      menu: document.getElementById('kmenu').textContent,
      studio: document.getElementById('studio').textContent,
    };
  });
  assert.equal(after.pwned, undefined);
  assert.deepEqual(after.onAttrs, []);
  assert.deepEqual(after.injected, []);
  assert.ok(
      after.gridText.includes('<script>window.__pwned=\'title\'</script>Cheap <b>tea</b>'),
      'titles show as text');
  assert.ok(
      after.headerText.includes(`<svg/onload="window.__pwned='header'">`),
      'header values show as text');
  assert.ok(
      after.jobText.includes(`<script>window.__pwned='line2'</script>`), 'job lines show as text');
  assert.ok(after.toast.includes('<script>window.__pwned=\'title\'</script>'));
  assert.ok(after.dialog.includes('<script>window.__pwned=\'title\'</script>'));
  assert.ok(after.menu.includes(`onerror="window.__pwned='url'"`));
  assert.ok(after.studio.includes(`<img src=x onerror="window.__pwned='host'">`));
  assert.deepEqual(problems, []);
  await page.close();
});

test('a QR code drawn by the kit decodes back to its text', async (t) => {
  if (skip) return t.skip(skip);
  if (spawnSync('zbarimg', ['--version']).error)
    return t.skip('zbarimg is not installed (zbar-tools)');
  const {page} = await browser.page(fixture('bridge.json'));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zelto-qr-'));
  try {
    const texts = [
      'https://share.zelto.test/v/8f3a?k=Zx81_-aa#key=QWERTYUIOPASDFGHJKLZXCVBNM0123456789',
      'Zelto',
      'https://a.test/' +
          'x'.repeat(300),
    ];
    for (const [i, text] of texts.entries()) {
      const size = await page.evaluate((s) => {
        const box = document.getElementById('studio');
        box.hidden = false;
        const holder = K.el('div', {id: 'qrbox'}, K.qr(s, 'Share link'));
        holder.style.cssText = 'width:400px;height:400px;background:#fff';
        box.replaceChildren(holder);
        const svg = box.querySelector('svg');
        svg.style.width = '400px';
        svg.style.height = '400px';
        return {
          label: svg.getAttribute('aria-label'),
          side: svg.viewBox.baseVal.width,
          modules: K.qrMatrix(s).length
        };
      }, text);
      assert.equal(size.label, 'Share link');
      assert.equal(size.side, size.modules + 8, 'a quiet zone of 4 modules on each side');
      const file = path.join(dir, `qr${i}.png`);
      await page.locator('#qrbox').screenshot({path: file});
      const out = spawnSync('zbarimg', ['--raw', '-q', file], {encoding: 'utf8'});
      assert.equal(out.status, 0, out.stderr);
      assert.equal(out.stdout.replace(/\n$/, ''), text);
    }
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
    await page.close();
  }
});

test('status codes in drawn prose become marks', {skip}, async () => {
  const {page} = await browser.page(fixture('bridge.json'));
  await page.evaluate(() => {
    const box = document.getElementById('studio');
    box.hidden = false;
    box.innerHTML = '<p id="c1">The server answered 503 twice and gave Forbidden (403) once.</p>' +
        '<p id="c2">Port 8080, the year 2024 and 1500 URLs.</p>' +
        '<code id="c3">status 404</code><p class="nocode" id="c4">status 429</p>' +
        '<p id="c5">Rate limited (429) by the CDN</p>';
  });
  await settled(page);
  const marks = await page.evaluate(() => {
    const of = (id) => [...document.querySelectorAll(`#${id} .kcode`)].map(
        (m) => `${m.textContent} ${m.className}`);
    return {
      c1: of('c1'),
      c1text: document.getElementById('c1').textContent,
      c2: of('c2'),
      c3: of('c3'),
      c4: of('c4'),
      c5: of('c5'),
    };
  });
  assert.deepEqual(marks.c1, ['503 kcode kc5', '403 kcode kc4']);
  assert.equal(marks.c1text, 'The server answered 503 twice and gave Forbidden (403) once.');
  assert.deepEqual(marks.c2, []);
  assert.deepEqual(marks.c3, []);
  assert.deepEqual(marks.c4, []);
  assert.deepEqual(marks.c5, ['429 kcode kc429']);
  await page.close();
});

test('kit behaviour in the browser', {skip}, async (t) => {
  const {page, problems} = await browser.page(fixture('bridge.json'));

  await t.test(
      'a toast with an error word gets the bad badge; one with an action stays', async () => {
        const toast = await page.evaluate(() => {
          K.toast('The export could not finish');
          const el = document.getElementById('toast');
          const bad = {cls: el.className, badge: el.querySelector('.kbadge').textContent};
          let ran = false;
          K.toast('Saved', 0, {label: 'Undo', fn: () => (ran = true)});
          el.querySelector('button').click();
          return {bad, ran, hidden: el.hidden, pointer: getComputedStyle(el).pointerEvents};
        });
        assert.match(toast.bad.cls, /\bbad\b/);
        assert.equal(toast.bad.badge, '!');
        assert.equal(toast.ran, true);
        assert.equal(toast.hidden, true);
        assert.equal(toast.pointer, 'none');
      });

  await t.test('Escape closes only the dialog, not the sheet under it', async () => {
    await page.evaluate(() => {
      document.getElementById('nm').classList.add('on');
      window.__closed = 0;
      K.dialog(
          {title: 'Rename', body: K.el('input', {id: 'dlg-in'}), onclose: () => window.__closed++});
    });
    assert.equal(await page.evaluate(() => document.activeElement.id), 'dlg-in');
    await page.keyboard.press('Escape');
    const state =
        await page.evaluate(() => ({
                              dialogs: document.querySelectorAll('.kdlg').length,
                              sheet: document.getElementById('nm').classList.contains('on'),
                              closed: window.__closed,
                            }));
    assert.deepEqual(state, {dialogs: 0, sheet: true, closed: 1});
    // Two dialogs: Escape closes the newer one first.
    await page.evaluate(() => {
      K.dialog({title: 'Outer'});
      K.dialog({title: 'Inner'});
    });
    await page.keyboard.press('Escape');
    assert.deepEqual(
        await page.evaluate(
            () => [...document.querySelectorAll('.kdlg h2')].map((h) => h.textContent)),
        ['Outer']);
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.querySelectorAll('.kdlg').length), 0);
    await page.evaluate(() => document.getElementById('nm').classList.remove('on'));
  });

  await t.test('a menu near the right edge stays 8 px inside the window', async () => {
    const box = await page.evaluate(() => {
      const a = document.getElementById('b-recrawl');
      K.menu(
          a, 'Crawl', [{l: 'A long item label that makes the menu wide', d: 'with a description'}],
          {
            clientX: window.innerWidth - 2,
            clientY: 100,
          });
      const r = document.getElementById('kmenu').getBoundingClientRect();
      return {right: r.right, width: window.innerWidth};
    });
    assert.ok(box.right <= box.width - 8, `menu right edge ${box.right} of ${box.width}`);
    // The outside-press handler is attached on the next tick, so that the
    // press that opened the menu does not close it.
    // Timers run in order: once this one has run, the handlers are there.
    await page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
    await page.mouse.click(5, 5);
    await page.waitForFunction(() => document.getElementById('kmenu').hidden);
  });

  await t.test('pager and sort clicks redraw a wired table; CSV goes to the store', async () => {
    const state = await page.evaluate(async () => {
      const rows = Array.from(
          {length: 30},
          (_, i) => ({url: `https://shop.test/p${i}`, ms: i % 7 === 0 ? null : i * 10}));
      const grid = document.getElementById('grid');
      const draw = () => {
        grid.replaceChildren(K.table({
          id: 'pages',
          cols: [{k: 'url', l: 'URL'}, {k: 'ms', l: 'Time', n: true}],
          rows,
          file: 'pages.csv',
          count: ['URL', 'URLs'],
        }));
        K.wireTable(grid, draw);
      };
      draw();
      const pg = () => grid.querySelector('.kpg').textContent;
      const first = pg();
      grid.querySelector('[data-kpage="1"]').click();
      const second = pg();
      grid.querySelector('[data-kper="10"]').click();
      const per10 = pg();
      grid.querySelector('[data-ksort="ms"]').click();
      const top = grid.querySelector('tbody td.n').textContent;
      grid.querySelector('[data-kcsv]').click();
      return {first, second, per10, top};
    });
    await settled(page);
    Object.assign(state, await page.evaluate(() => {
      // The page's own start-up reads (its crawl settings) may answer late:
      // only the CSV's store call is this click's.
      const store = window.__ZELTO__.calls
                        .filter((c) => c.command === 'store' && c.args && c.args.cmd === 'csvfile')
                        .pop();
      return {store: store ? store.args : {}, toast: document.getElementById('toast').textContent};
    }));
    assert.equal(state.first, '1-25 / 30 · Page 1 / 2');
    assert.equal(state.second, '26-30 / 30 · Page 2 / 2');
    assert.equal(state.per10, '1-10 / 30 · Page 1 / 3');
    assert.equal(state.top, '290');
    assert.equal(state.store.cmd, 'csvfile');
    assert.equal(state.store.action, 'put');
    assert.equal(state.store.arg, 'pages.csv');
    const lines = state.store.input.split('\n');
    assert.equal(lines[0], 'URL,Time');
    assert.equal(lines[1], 'https://shop.test/p29,290');
    assert.equal(lines.length, 32, 'header, every row of every page, final line feed');
    assert.equal(state.toast, 'Saved to Downloads: pages.csv');
  });

  await t.test('folding a card is stored and survives a redraw', async () => {
    const folded = await page.evaluate(() => {
      const box = document.getElementById('studio');
      box.hidden = false;
      box.replaceChildren(
          K.card('speed', 'Speed', null, null, null, null, null, K.el('p', {}, 'body')));
      box.querySelector('[data-fold-card]').click();
      const first = box.querySelector('.pcard').classList.contains('folded');
      box.replaceChildren(
          K.card('speed', 'Speed', null, null, null, null, null, K.el('p', {}, 'body')));
      return {
        first,
        stored: localStorage.getItem('zelto-card-speed'),
        redrawn: box.querySelector('.pcard').classList.contains('folded')
      };
    });
    assert.deepEqual(folded, {first: true, stored: '0', redrawn: true});
  });

  await t.test('check library links open through the engine and never reach the row', async () => {
    // An id outside the loaded library has no page, so no link.
    assert.equal(await page.evaluate(() => K.checkLink('TI-001', {inline: true})), null);
    const opened = await page.evaluate(() => {
      const box = document.getElementById('studio');
      let rowClicks = 0;
      box.innerHTML = '<table><tr id="r"><td></td></tr></table>';
      box.querySelector('td').append(K.checkLink('AC-002', {inline: true}));
      box.querySelector('#r').addEventListener('click', () => rowClicks++);
      box.querySelector('.kcklink').click();
      return {
        rowClicks,
        calls: window.__ZELTO__.calls.filter((c) => c.command === 'openUrl').map((c) => c.args.url)
      };
    });
    assert.deepEqual(opened, {rowClicks: 0, calls: ['https://zelto.app/checks/id/AC-002']});
  });

  assert.deepEqual(problems, []);
  await page.close();
});

test('the frame holds its layout', {skip}, async (t) => {
  const {page, problems} = await browser.page(fixture('bridge.json'));
  await showWorkArea(page);

  await t.test(
      'the centre column shrinks to zero, never below, beside the detail pane', async () => {
        await page.setViewportSize({width: 700, height: 600});
        const widths = await page.evaluate(() => {
          const work = document.querySelector('.work');
          work.classList.add('shell');
          document.getElementById('detail').hidden = false;
          return {
            center: document.querySelector('section.center').getBoundingClientRect().width,
            detail: document.getElementById('detail').getBoundingClientRect().width,
          };
        });
        assert.ok(widths.center >= 0, `centre ${widths.center}`);
        assert.ok(widths.detail > 0);
        await page.setViewportSize({width: 1440, height: 920});
      });

  await t.test(
      'over a long property list the popup foot stays in view; the tree scrolls', async () => {
        const box = await page.evaluate(() => {
          const pop = document.getElementById('swpop');
          pop.hidden = false;
          document.getElementById('tree').innerHTML =
              Array.from({length: 300}, (_, i) => `<div>site${i}.test</div>`).join('');
          const foot = pop.querySelector('.swfoot').getBoundingClientRect();
          const tree = document.getElementById('tree');
          const result = {
            footBottom: foot.bottom,
            popBottom: pop.getBoundingClientRect().bottom,
            height: innerHeight,
            treeScrolls: tree.scrollHeight > tree.clientHeight,
          };
          pop.hidden = true;
          return result;
        });
        assert.ok(box.treeScrolls);
        assert.ok(
            box.footBottom <= box.popBottom + 0.5 && box.popBottom <= box.height,
            JSON.stringify(box));
      });

  await t.test('global scope hides the ask field and Export', async () => {
    const shown = await page.evaluate(() => {
      const visible =
          () => ['ask', 'b-export'].map((id) => document.getElementById(id).offsetParent !== null);
      document.body.classList.add('scope-global');
      const global = visible();
      document.body.classList.remove('scope-global');
      return {global, crawl: visible()};
    });
    assert.deepEqual(shown, {global: [false, false], crawl: [true, true]});
  });

  await t.test(
      'a column dragged below 48 px stops at 48; a double-click fits it to its content',
      async () => {
        await page.evaluate(() => {
          const grid = document.getElementById('grid');
          const draw = () => {
            grid.replaceChildren(K.table({
              id: 'resize',
              cols: [{k: 'url', l: 'URL'}, {k: 'title', l: 'Title'}, {k: 'ms', l: 'Time', n: true}],
              rows: [{url: 'https://shop.test/', title: 'Home', ms: 120}],
            }));
            K.wireTable(grid, draw);
          };
          draw();
        });
        // The columns are fitted on a later frame, which moves the grip:
        // its place is read once that is done.
        await page.waitForSelector('#grid table[data-fitted]');
        const grip = await page.locator('#grid th[data-k="url"] .kgrip').boundingBox();
        await page.mouse.move(grip.x + 4, grip.y + grip.height / 2);
        await page.mouse.down();
        await page.mouse.move(grip.x - 600, grip.y + grip.height / 2, {steps: 4});
        await page.mouse.up();
        const stored =
            await page.evaluate(() => JSON.parse(localStorage.getItem('zelto-kcol:resize')));
        assert.equal(stored.url, 48);
        // Drawn again, the table keeps the widths as stored.
        const redrawn = await page.evaluate(() => {
          const grid = document.getElementById('grid');
          grid.replaceChildren(K.table(K.TABLES.resize.o));
          return grid.querySelector('th[data-k="url"]').getBoundingClientRect().width;
        });
        assert.equal(Math.round(redrawn), 48);
        await page.evaluate(() => K.wireTable(document.getElementById('grid'), null));
        assert.equal(
            await page.evaluate(() => K.TABLES.resize && localStorage.getItem('zelto-sort:resize')),
            null, 'a grip never sorts');
        // A double click fits the column to its content again and keeps
        // that width.
        await page.locator('#grid th[data-k="url"] .kgrip').dblclick();
        const after = await page.evaluate(
            () => ({
              stored: JSON.parse(localStorage.getItem('zelto-kcol:resize')),
              layout: document.querySelector('#grid table').style.tableLayout,
              width: document.querySelector('#grid th[data-k="url"]').getBoundingClientRect().width,
            }));
        assert.equal(after.layout, 'fixed');
        assert.ok(after.stored.url > 100, `fitted to the URL: ${after.stored.url}`);
        assert.equal(Math.round(after.width), after.stored.url);
      });

  assert.deepEqual(problems, []);
  await page.close();
});

test('toasts hide after 4 s, or 12 s with an action', {skip}, async () => {
  const fx = fixture('bridge.json');
  const {page, problems} = await browser.page(fx);
  await page.clock.install();
  await page.reload();
  // Paused, time moves only by runFor: a busy machine cannot add to it.
  await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
  const hidden = () => page.evaluate(() => document.getElementById('toast').hidden);
  await page.evaluate(() => K.toast('Copied'));
  await page.clock.runFor(3900);
  assert.equal(await hidden(), false);
  await page.clock.runFor(200);
  assert.equal(await hidden(), true);
  await page.evaluate(() => K.toast('Deleted', 0, {label: 'Undo', fn() {}}));
  await page.clock.runFor(11900);
  assert.equal(await hidden(), false);
  await page.clock.runFor(200);
  assert.equal(await hidden(), true);
  // A new toast replaces the one on screen and restarts the time.
  await page.evaluate(() => K.toast('First'));
  await page.clock.runFor(3000);
  await page.evaluate(() => K.toast('Second'));
  await page.clock.runFor(3000);
  assert.equal(await page.evaluate(() => document.getElementById('toast').textContent), 'Second');
  assert.equal(await hidden(), false);
  // The clock belongs to the whole browser context: let time flow again for
  // the pages of the tests after this one.
  await page.clock.resume();
  assert.deepEqual(problems, []);
  await page.close();
});

test('a URL link inspects its URL and marks its row', {skip}, async () => {
  const {page, problems} = await browser.page(fixture('bridge.json'));
  const state = await page.evaluate(() => {
    let drawn = 0;
    window.drawDetail = () => drawn++;
    const row = {url: 'https://shop.test/a', title: 'A'};
    window.App = {
      byUrl: {'https://shop.test/a': row},
      dtab: 'log',
      data: {start: 'https://shop.test/', pages: []}
    };
    let rowClicks = 0;
    const grid = document.getElementById('grid');
    grid.innerHTML = '<table><tr id="r"><td></td></tr></table>';
    grid.querySelector('td').append(K.urlCell(row.url));
    grid.querySelector('#r').addEventListener('click', () => rowClicks++);
    K.wireUrls(grid);
    grid.querySelector('.kurl').click();
    return {
      sel: App.sel.key,
      same: App.sel.row === row,
      tab: App.dtab,
      drawn,
      rowClicks,
      marked: grid.querySelector('#r').classList.contains('sel'),
      text: grid.querySelector('.kurl').textContent,
      hash: location.hash,
    };
  });
  assert.deepEqual(state, {
    sel: 'https://shop.test/a',
    same: true,
    tab: 'details',
    drawn: 1,
    rowClicks: 0,
    marked: true,
    text: '/a',
    hash: ''
  });
  assert.deepEqual(problems, []);
  await page.close();
});

// A table's head stays over the rows scrolled under it: the point of the
// head's words shows the head, on an opaque colour (the head's was
// translucent, so the rows' text showed through it).
test('a scrolled table\'s head hides the rows under it', {skip}, async () => {
  const {page, problems} = await browser.page(fixture('bridge.json'));
  await showWorkArea(page);
  await page.evaluate(() => {
    const cols = [{k: 'a', l: 'Address'}, {k: 'b', l: 'Title'}];
    const rows = Array.from({length: 80}, (_, i) => ({a: `Row ${i}`, b: `A title of row ${i}`}));
    document.getElementById('grid').replaceChildren(K.table({id: 'tall', cols, rows}));
    const box = document.querySelector('#grid .ktscroll');
    box.style.maxHeight = '240px';
    box.scrollTop = 200;
  });
  await settled(page);
  const seen = await page.evaluate(() => {
    const th = document.querySelector('#grid .ktbl th');
    const r = th.getBoundingClientRect();
    const at = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return {head: th.contains(at), background: getComputedStyle(th).backgroundColor};
  });
  assert.equal(seen.head, true, 'the head is on top');
  // Opaque: rgb(), not rgba() with some of the rows showing through.
  assert.match(seen.background, /^rgb\(/, seen.background);
  assert.deepEqual(problems, []);
  await page.close();
});

// A sorted column's head button, reached by Tab, shows its whole focus
// ring: the scrolling box around the table cut off the ring's top edge.
test('a table head\'s focus ring is drawn inside the table', {skip}, async () => {
  const {page, problems} = await browser.page(fixture('bridge.json'));
  await showWorkArea(page);
  await page.evaluate(() => {
    const cols = [{k: 'a', l: 'Address'}, {k: 'b', l: 'Title'}];
    const rows = Array.from({length: 5}, (_, i) => ({a: `Row ${i}`, b: `A title of row ${i}`}));
    document.getElementById('grid').replaceChildren(K.table({id: 'ring', cols, rows}));
    document.querySelector('#grid .kth').focus();
  });
  await page.keyboard.press('Enter');
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Tab');
  const seen = await page.evaluate(() => {
    const b = document.activeElement;
    // The scrolling box clips at its padding edge, inside its border.
    const scroller = b.closest('.ktscroll');
    const box = scroller.getBoundingClientRect();
    const r = b.getBoundingClientRect();
    const st = getComputedStyle(b);
    const out = (parseFloat(st.outlineOffset) || 0) + (parseFloat(st.outlineWidth) || 0);
    return {
      head: b.classList.contains('kth'),
      sorted: !!b.closest('th.sorted'),
      style: st.outlineStyle,
      top: r.top - out - (box.top + scroller.clientTop),
      left: r.left - out - (box.left + scroller.clientLeft)
    };
  });
  assert.equal(seen.head, true, 'Tab is on the head button');
  assert.notEqual(seen.style, 'none');
  assert.ok(seen.top >= 0 && seen.left >= 0, `the ring stays inside: ${JSON.stringify(seen)}`);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a table cut at its right edge fades until scrolled to the end', {skip}, async () => {
  const {page, problems} = await browser.page(fixture('bridge.json'));
  await showWorkArea(page);
  await page.evaluate(() => {
    const cols = Array.from({length: 30}, (_, i) => ({k: `c${i}`, l: `Column ${i}`}));
    const row = Object.fromEntries(cols.map((c) => [c.k, 'a rather long cell value']));
    document.getElementById('grid').replaceChildren(K.table({id: 'wide', cols, rows: [row]}));
  });
  await settled(page);
  const cut = () =>
      page.evaluate(() => document.querySelector('#grid .ktscroll').classList.contains('kcut-r'));
  assert.equal(await cut(), true);
  await page.evaluate(() => {
    const box = document.querySelector('#grid .ktscroll');
    box.scrollLeft = box.scrollWidth;
  });
  // The scroll event comes with the next frame, the edge measured after it.
  await settled(page);
  assert.equal(await cut(), false);
  assert.deepEqual(problems, []);
  await page.close();
});
