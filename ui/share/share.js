// share.js: Zelto files. The share dialog (what a crawl, a property or a
// portfolio would put in the file, the stored HTML and the property data as
// options, a place to save to, the job `share` and its result) and the
// install dialog (what a file holds against what is here, the job
// `install` and what it installed). Published as `ZeltoShare`.
(function() {
'use strict';

const K = window.K;
const TO_KEY = 'zelto-share-to';
const PICK = '__pick';

function en() { return window.engine; }

// Sizes in decimal units: "1.5 GB", "12 MB", "3 KB" (at least 1 KB).
function mb(bytes) {
  const n = Number(bytes) || 0;
  if (n >= 1e9) return `${(n / 1e9).toFixed(1)} GB`;
  if (n >= 1e6) return `${Math.round(n / 1e6)} MB`;
  return `${Math.max(1, Math.round(n / 1e3))} KB`;
}

function hostText(h) {
  const t = String(h || '');
  return t.startsWith('www.') ? t.slice(4) : t;
}

function lastLine(text) {
  const lines = String(text || '').trim().split('\n');
  return lines[lines.length - 1].trim();
}

function crawlOf(run) {
  const App = window.App;
  for (const s of (App && App.sites) || []) {
    for (const c of s.crawls || []) {
      if (c.run === run) return c;
    }
  }
  return null;
}

function crawlLabel(run) {
  const c = crawlOf(run);
  return c ? K.crawlDate(c) : run;
}

function today() { return new Date().toISOString().slice(0, 10); }

// The file name the dialog offers.
function fileName(plan) {
  if (plan.portfolio && plan.portfolio.id) {
    const name = String(plan.portfolio.name || 'Portfolio').replace(/[\\/:*?"<>|]+/g, ' ').trim();
    return `${name || 'Portfolio'} ${today()}.zelto`;
  }
  if ((plan.properties || []).length)
    return `${hostText(plan.properties[0].host)} ${today()}.zelto`;
  const c = (plan.crawls || [])[0] || {};
  return `${hostText(c.host)} ${c.run || today()}.zelto`;
}

function kindOf(o) {
  if (o.portfolio) return 'portfolio';
  if ((o.hosts || []).length) return 'property';
  return 'crawl';
}

const TITLES = {
  portfolio: 'Share This Portfolio as a Zelto File',
  property: 'Share This Property as a Zelto File',
  crawl: 'Share This Crawl as a Zelto File',
};

function storedPlace() {
  try {
    return window.localStorage.getItem(TO_KEY) || '';
  } catch (e) {
    return '';
  }
}

function storePlace(path) {
  try {
    window.localStorage.setItem(TO_KEY, path);
  } catch (e) {
    // A place that cannot be kept is chosen again next time.
  }
}

// ---- The progress bar both dialogs show --------------------------------------------

function progress(text) {
  const line = K.el('p', {class: 'kshare-line'}, text);
  const fill = K.el('i', {style: 'width: 0%'});
  const track = K.el('div', {class: 'pbar kshare-bar'}, fill);
  const count = K.el('p', {class: 'khelp kshare-count'});
  let busy = false;
  function feed(raw) {
    const l = String(raw || '');
    if (l.startsWith('@SHARESTEP\t')) {
      line.textContent = l.slice(11);
      count.textContent = '';
      busy = true;
      track.classList.add('busy');
      fill.style.width = '35%';
      return;
    }
    const m = /^@SHARE\t(\d+)\t(\d+)$/.exec(l);
    if (!m) return;
    const done = Number(m[1]);
    const total = Math.max(1, Number(m[2]));
    count.textContent = `${mb(done)} of ${mb(total)}`;
    if (!busy) fill.style.width = `${Math.min(100, Math.round((done / total) * 100))}%`;
  }
  return {node: K.el('div', {class: 'kshare-progress'}, line, track, count), feed};
}

// ---- The share dialog --------------------------------------------------------------

function open(options) {
  const o = typeof options === 'string' ?
      {runs: [options]} :
      Object.assign({runs: [], hosts: [], portfolio: ''}, options);
  const kind = kindOf(o);
  const d = K.dialog({
    title: TITLES[kind],
    wide: true,
    body: K.el('p', {}, 'Reading what goes in…'),
    actions: K.btn('Cancel', {'data-kclose': true}),
  });
  const body = d.el.querySelector('.kdlg-b');
  const foot = d.el.querySelector('.kdlg-f');
  const show = (nodes, actions) => {
    body.replaceChildren(...[].concat(nodes));
    foot.replaceChildren(...[].concat(actions));
  };
  const state = {plan: null, chosen: new Map(), bodies: true, data: true, places: [], to: ''};
  const places =
      en().exportList()
          .then((list) => ((list && list.places) || []).filter((p) => p.id !== 'downloads'))
          .catch(() => []);
  const input = {runs: o.runs || [], hosts: o.hosts || [], portfolio: o.portfolio || ''};
  Promise.all([en().store('sharefile', 'plan', '', input), places])
      .then(([plan, extra]) => {
        state.plan = plan;
        for (const c of plan.crawls || []) state.chosen.set(c.run, !c.busy);
        state.places = [
          {path: '', name: 'Downloads'}, ...extra.map((p) => ({path: p.path, name: p.name})),
          {path: PICK, name: 'Choose a Folder or Drive…'}
        ];
        const kept = storedPlace();
        state.to = state.places.some((p) => p.path === kept && p.path !== PICK) ? kept : '';
        choose();
      })
      .catch(
          (e) => show(
              K.el('p', {class: 'kerr'}, lastLine(e && e.message ? e.message : e)),
              K.btn('Cancel', {'data-kclose': true})));

  function chosenCrawls() {
    return (state.plan.crawls || []).filter((c) => !c.busy && state.chosen.get(c.run));
  }

  function sizeOf(c) { return (c.bytes || 0) - (state.bodies ? 0 : (c.bodies_bytes || 0)); }

  function headline() {
    const p = state.plan;
    const crawls = (p.crawls || []).length;
    if (p.portfolio && p.portfolio.id) {
      return K.el(
          'p', {class: 'kshare-head'}, K.el('b', {}, p.portfolio.name || 'Portfolio'), ' · ',
          K.count((p.properties || []).length, 'property', 'properties'), ', ',
          K.count(crawls, 'crawl'));
    }
    if ((p.properties || []).length) {
      return K.el(
          'p', {class: 'kshare-head'}, K.el('b', {}, hostText(p.properties[0].host)), ' · ',
          K.count(crawls, 'crawl'), ' · ',
          K.el('span', {}, 'With its color and code, competitors and data'));
    }
    const c = (p.crawls || [])[0] || {};
    return K.el(
        'p', {class: 'kshare-head'}, K.el('b', {}, hostText(c.host)), ' · ',
        K.el('span', {}, 'One crawl'));
  }

  function crawlTable() {
    const list = state.plan.crawls || [];
    const many = list.length > 1;
    const rows = list.map((c) => {
      const label = crawlLabel(c.run);
      const box = many ? K.el('input', {
        type: 'checkbox',
        'data-run': c.run,
        checked: !c.busy && state.chosen.get(c.run),
        disabled: !!c.busy,
        'aria-label': label,
        on: {
          change: (ev) => {
            state.chosen.set(c.run, ev.target.checked);
            choose();
          }
        },
      }) :
                         null;
      return K.el(
          'tr', {class: c.busy ? 'dim' : null},
          K.el('td', {}, box, ' ', K.el('b', {}, hostText(c.host)), ' ', K.el('span', {}, label)),
          K.el('td', {}, c.busy ? K.tag(c.busy, 'warn') : mb(sizeOf(c))));
    });
    return K.el(
        'div', {class: 'kshare-table', style: 'max-height: 280px; overflow: auto'},
        K.el(
            'table', {class: 'ktable'},
            K.el('thead', {}, K.el('tr', {}, K.el('th', {}, 'Crawl'), K.el('th', {}, 'On Disk'))),
            K.el('tbody', {}, rows)));
  }

  function option(label, on, size, note, key) {
    return K.el(
        'label', {class: 'kshare-opt', style: 'display: block; margin-top: 10px'}, K.el('input', {
          type: 'checkbox',
          'data-opt': key,
          checked: on,
          on: {
            change: (ev) => {
              state[key] = ev.target.checked;
              choose();
            }
          },
        }),
        ' ', K.el('b', {}, label), ' ', K.el('span', {class: 'khelp'}, mb(size)),
        K.el('p', {class: 'khelp'}, note));
  }

  function choose() {
    const p = state.plan;
    const chosen = chosenCrawls();
    const bodies = chosen.reduce((n, c) => n + (c.bodies_bytes || 0), 0);
    const hasProps = (p.properties || []).length > 0;
    const total = chosen.reduce((n, c) => n + sizeOf(c), 0) +
        (hasProps && state.data ? (p.data_bytes || 0) : 0);
    const select = K.el(
        'select', {
          id: 'share-to',
          'aria-label': 'Save To',
          on: {
            change: (ev) => {
              state.to = ev.target.value;
              storePlace(state.to);
            }
          },
        },
        state.places.map(
            (pl) => K.el('option', {value: pl.path, selected: pl.path === state.to}, pl.name)));
    const nodes = [
      headline(),
      crawlTable(),
      (p.crawls || []).some((c) => c.busy) ?
          K.el(
              'p', {class: 'khelp'},
              'A crawl running now, or one that did not finish, stays out of the file: share it again once it ends.') :
          null,
      option(
          'The Stored HTML of Every Page', state.bodies, bodies,
          'Without it the file is smaller, and the other computer shows every result, but cannot run the checks again, show a page\'s HTML or search it.',
          'bodies'),
      hasProps ?
          option(
              'The Property\'s Data', state.data, p.data_bytes || 0,
              'The Action Plan, the analyses, the Core Web Vitals, Search Console, market and DataForSEO data kept for it on this computer.',
              'data') :
          null,
      K.el(
          'p', {class: 'kshare-total'}, K.el('b', {}, mb(total)), ' ',
          K.el('span', {}, 'on disk; the file is smaller: Zelto compresses it.')),
      K.field('Save To', select, null, 'share-to'),
      K.el(
          'p', {class: 'khelp'},
          'Never in the file: schedules, connections, keys and passwords. The other computer installs it with Install a Zelto File…, in Import a Crawl… or the property list.'),
    ].filter(Boolean);
    const can = chosen.length > 0 || hasProps;
    show(nodes, [
      K.btn('Cancel', {'data-kclose': true}),
      K.btn('Save the File', {disabled: !can, 'data-share': 'save', on: {click: save}}, true)
    ]);
  }

  async function save() {
    const p = state.plan;
    const name = fileName(p);
    let args;
    if (state.to === PICK) {
      let path = null;
      try {
        path = await en().saveFile('Save the Zelto File', name);
      } catch (e) {
        path = null;
      }
      if (!path) return;
      args = [path, '--kind', kind];
    } else {
      args = ['--name', name, '--kind', kind];
      if (state.to) args.push('--to', state.to);
    }
    if (p.portfolio && p.portfolio.id) {
      args.push('--portfolio', p.portfolio.id);
    } else {
      for (const prop of p.properties || []) args.push('--host', prop.host);
    }
    for (const c of chosenCrawls()) args.push('--crawl', c.run);
    if (!state.bodies) args.push('--no-bodies');
    if (!state.data) args.push('--no-data');
    const bar = progress('Writing the file…');
    show(bar.node, K.btn('Writing…', {disabled: true}, true));
    const end = await en().shareMake(args, bar.feed);
    if (!end || !end.ok) {
      show(
          K.el('p', {class: 'kerr'}, lastLine(end && end.error) || 'The file was not written'),
          [K.btn('Close', {'data-kclose': true}), K.btn('Try Again', {on: {click: choose}})]);
      return;
    }
    done(end.result || {});
  }

  function done(r) {
    const drive = (r.drive || [])[0];
    const uploaded = r.to === 'gdrive' && drive;
    const sent = r.to === 'server';
    const file = String(r.file || '').split(/[\\/]/).pop();
    const nodes = [
      K.el(
          'p', {},
          K.el(
              'span', {},
              uploaded ? 'Uploaded:' :
                  sent ? 'Sent:' :
                         'Saved:'),
          ' ', K.el('b', {}, file), ' ', K.el('span', {class: 'khelp'}, mb(r.bytes))),
      uploaded ? K.el('p', {class: 'khelp'}, drive.remote) : null,
      sent ? K.el('p', {class: 'khelp'}, (r.sent || []).join(', ')) : null,
      K.el(
          'p', {}, K.count(r.crawls || 0, 'crawl'),
          r.properties ? `, ${K.count(r.properties, 'property', 'properties')}` : '', ' · ',
          K.el('span', {}, r.bodies ? 'With the stored HTML' : 'Without the stored HTML')),
      (r.left_out || []).length ? K.el(
                                      'p', {}, K.el('span', {}, 'Left out:'), ' ',
                                      (r.left_out || [])
                                          .map(
                                              (l, i) => K.el(
                                                  'span', {}, i ? ', ' : '', crawlLabel(l.run), ' ',
                                                  K.tag(l.why, 'warn')))) :
                                  null,
      K.el(
          'p', {class: 'khelp'},
          'Send it to anyone with Zelto: they install it with Install a Zelto File….'),
    ].filter(Boolean);
    const buttons = [];
    if (uploaded) {
      buttons.push(K.btn(
          'Open in Google Drive', {on: {click: () => en().openUrl(drive.url).catch(() => {})}}));
    } else if (!sent) {
      const mac = window.ZeltoOS === 'mac';
      buttons.push(K.btn(
          mac ? 'Show in Finder' : 'Show in Folder',
          {on: {click: () => en().reveal(r.file).catch(() => {})}}));
    }
    buttons.push(K.btn('Done', {'data-kclose': true}, true));
    show(nodes, buttons);
  }
}

// ---- The install dialog ------------------------------------------------------------

async function install(path) {
  let file = path;
  if (!file) {
    try {
      file = await en().pickFile('Install a Zelto File', ['zelto']);
    } catch (e) {
      file = null;
    }
    if (!file) return;
  }
  const d = K.dialog({
    title: 'Install a Zelto File',
    wide: true,
    body: K.el('p', {}, 'Reading the file…'),
    actions: K.btn('Cancel', {'data-kclose': true}),
  });
  const body = d.el.querySelector('.kdlg-b');
  const foot = d.el.querySelector('.kdlg-f');
  const show = (nodes, actions) => {
    body.replaceChildren(...[].concat(nodes));
    foot.replaceChildren(...[].concat(actions));
  };
  let look;
  try {
    look = await en().store('sharefile', 'look', file);
  } catch (e) {
    show(
        K.el('p', {class: 'kerr'}, lastLine(e && e.message ? e.message : e)),
        K.btn('Close', {'data-kclose': true}));
    return;
  }
  const crawls = look.crawls || [];
  const props = look.properties || [];
  const TAGS = {
    new: () => K.tag('New', 'live'),
    here: () => K.tag('Already on This Computer'),
    renamed: () => K.tag('New, Under Another Name', 'warn'),
  };
  const head = K.el(
      'p', {class: 'kshare-head'},
      look.portfolio   ? [K.el('b', {}, look.portfolio.name || ''), ' · '] :
          props.length ? [K.el('b', {}, hostText(props[0].host)), ' · '] :
                         null,
      K.count(crawls.length, 'crawl'), ' · ', K.el('span', {class: 'khelp'}, [
        look.made_with || 'Zelto', look.made_at ? K.dt(Date.parse(look.made_at)) : '',
        mb(look.file_bytes)
      ].filter(Boolean).join(', ')));
  const nodes = [head];
  if (crawls.length) {
    nodes.push(K.el(
        'table', {class: 'ktable'},
        K.el(
            'thead', {},
            K.el(
                'tr', {}, K.el('th', {}, 'Crawl'), K.el('th', {}, 'On Disk'),
                K.el('th', {}, 'Here'))),
        K.el(
            'tbody', {},
            crawls.map(
                (c) => K.el(
                    'tr', {},
                    K.el(
                        'td', {}, K.el('b', {}, hostText(c.host)), ' ',
                        K.el('span', {}, c.started_at ? K.dt(c.started_at) : c.run)),
                    K.el('td', {}, mb(c.bytes || 0)),
                    K.el('td', {}, (TAGS[c.state] || TAGS.new)()))))));
  }
  if (props.length) {
    nodes.push(K.el(
        'div', {class: 'kshare-props'},
        props.map(
            (p) => K.el(
                'p', {}, K.el('b', {}, hostText(p.host)), ' ',
                p.new ? K.tag('New Property', 'live') : K.tag('Already Here')))));
    if (props.some((p) => !p.new)) {
      nodes.push(K.el(
          'p', {class: 'khelp'},
          'A property already here gets only what it lacks: a crawl, a color, a code, competitors or data it does not have.'));
    }
  }
  if (look.portfolio) {
    nodes.push(K.el(
        'p', {},
        K.el(
            'span', {},
            look.portfolio.exists ? 'Your portfolio gets the properties it lacks:' :
                                    'A new portfolio:'),
        ' ', K.el('b', {}, look.portfolio.name || '')));
  }
  if (look.bodies === false) {
    nodes.push(K.el(
        'p', {class: 'khelp'},
        'Without the stored HTML: every result shows, but the checks cannot run again and a page\'s HTML cannot be shown or searched.'));
  }
  nodes.push(K.el(
      'p', {class: 'khelp'},
      'Nothing on this computer is replaced: what is already here stays as it is.'));
  const fresh = crawls.some((c) => c.state !== 'here');
  const allHere = crawls.length > 0 && !fresh;
  const can = fresh || props.length > 0;
  show(nodes, [
    K.btn('Cancel', {'data-kclose': true}),
    K.btn(
        allHere && !props.length ? 'Nothing New to Install' : 'Install',
        {disabled: !can, 'data-share': 'install', on: {click: go}}, true)
  ]);

  async function go() {
    const bar = progress('Installing…');
    show(bar.node, K.btn('Installing…', {disabled: true}, true));
    const end = await en().shareInstall(file, bar.feed);
    if (!end || !end.ok) {
      show(
          K.el('p', {class: 'kerr'}, lastLine(end && end.error) || 'Not installed'),
          K.btn('Close', {'data-kclose': true}));
      return;
    }
    const r = end.result || {};
    try {
      if (typeof window.loadSites === 'function') await window.loadSites();
      if (window.ZeltoSites && typeof window.ZeltoSites.reload === 'function')
        await window.ZeltoSites.reload();
      if (typeof window.drawAll === 'function') window.drawAll();
    } catch (e) {
      console.log('share: reload after install:', e);
    }
    const out = [K.el(
        'p', {}, K.el('span', {}, 'Installed:'), ' ',
        K.el('b', {}, K.count((r.added || []).length, 'crawl')),
        (r.here || []).length ? K.el(
                                    'span', {class: 'khelp'}, ' ', K.count(r.here.length, 'crawl'),
                                    ' ', K.el('span', {}, 'already here')) :
                                null)];
    if ((r.renamed || []).length) {
      out.push(K.el(
          'p', {},
          K.el('span', {}, 'Under another name, as a different crawl had the same one here:'), ' ',
          r.renamed.map((x) => x.as).join(', ')));
    }
    if (r.portfolio)
      out.push(
          K.el('p', {}, K.el('span', {}, 'In the portfolio'), ' ', K.el('b', {}, r.portfolio)));
    if ((r.skipped || []).length) {
      out.push(K.el(
          'p', {}, K.el('span', {}, 'Not taken, as this Zelto does not use these values:'), ' ',
          r.skipped.join(', ')));
    }
    for (const note of r.notes || []) out.push(K.el('p', {class: 'khelp'}, note));
    const buttons = [K.btn('Close', {'data-kclose': true})];
    if ((r.hosts || []).length) {
      const h = r.hosts[0];
      buttons.push(K.btn(
          [K.el('span', {}, 'Open'), ' ', hostText(h)], {
            on: {
              click: () => {
                d.close();
                if (window.ZeltoSites && typeof window.ZeltoSites.openProperty === 'function')
                  window.ZeltoSites.openProperty(h);
              }
            },
          },
          true));
    }
    show(out, buttons);
  }
}

window.ZeltoShare = {
  open,
  install,
  mb,
  fileName
};
})();
