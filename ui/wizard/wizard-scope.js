// wizard-scope.js: the New Crawl wizard's step Scope and Limits: the level,
// the competitors of a Full Audit, the scope (full site, a sample per page
// group or folders), the seed URLs, the crawl settings with their limits and
// URL rules, the XML Sitemaps found and added, the URL test against the
// rules, and whose settings these are. Adds `drawScope` to `ZeltoWizard`.
(function() {
'use strict';

const R = window.ZeltoWizardRules;
const P = window.ZeltoWizardProfiles;
const CHECKS = window.ZeltoWizardChecks;
const W = window.ZeltoWizard;
if (!W || typeof W.state !== 'function') return;
const {siteOf, ctx, set, setC, question, chooseSeeds} = W;
const {field, input, area, toggle, choice} = window.ZeltoWizardFields;

// Held by wizard-review.js, reached when called.
const ownershipLine = window.K.later('ZeltoWizard', 'ownershipLine');

function S() { return W.state(); }
function $(id) { return window.document.getElementById(id); }
function el(...a) { return window.K.el(...a); }

// Whether robots.txt tester holds a draft for the site: true, false, or
// null while it is read. The tester keeps one draft per site and reads it
// through a crawl of the site, so a site never crawled has none.
function draftSaved() {
  const key = siteOf();
  const known = S().robotsDraft;
  if (known && known.for === key) return known.saved;
  const last = P && P.latestCrawl ? P.latestCrawl(key) : null;
  S().robotsDraft = { for: key, saved: last ? null : false };
  if (last && window.engine && window.engine.store) {
    Promise.resolve(window.engine.store('robots', 'get', last.run))
        .then((r) => !!(r && r.ok !== false && r.saved), () => false)
        .then((saved) => {
          const now = S();
          if (!now || !now.robotsDraft || now.robotsDraft.for !== key) return;
          now.robotsDraft.saved = saved;
          W.draw();
        });
  }
  return S().robotsDraft.saved;
}

function draftLine() {
  if (R.NOT_IN_ENGINE.robotsDraft) return R.NOT_IN_ENGINE.robotsDraft;
  return draftSaved() === false ?
      'No draft saved for this property: the crawl respects the live file. Write one in robots.txt tester.' :
      R.robotsLine('draft');
}

// What the resources are, with how many the site's pages use once the size
// of the site is estimated: the means per page read now, times its pages.
function resourcesHelp() {
  const est = S().est;
  const mix = est && est.mix;
  const per = mix && mix.per_page;
  const pages = est && Number(est.pages);
  if (!per || !pages) return R.LABELS.resources[1];
  const K = window.K;
  const num = (v) => K.n(Math.round((Number(v) || 0) * pages));
  return `Crawled in addition to HTML pages. About ${num(per.images)} images, ${
      num(per.files)} CSS, JavaScript and font files and ${num(per.docs)} documents, from ${
      K.count(
          mix.pages,
          'HTML page')} read now. Unchecked: not fetched; a check that needs them says Not run.`;
}

function allSettings() {
  const L = R.LABELS;
  const c = S().c;
  const tested = R.testUrl(S().testUrl, c.include, c.exclude);
  return [
    el('h3', {}, 'What Gets Crawled'),
    field(L.sitemaps[0], L.sitemaps[1], toggle('wz-sitemaps', S().sitemaps, 'On', (v) => { S().answered.add('sitemaps'); set({sitemaps: v}); })),
    field('Add XML Sitemaps', R.sitemapHelp(S().info),
          el('div', {}, area('wz-smadd', c.sitemapsAdd, (v) => { setC({sitemapsAdd: v}, false); drawAdded(); }, 2),
             sitemapFiles(), el('div', {id: 'wz-smstat'}, addedParts())), 'wz-smadd'),
    field(L.resources[0], resourcesHelp(), el('div', {class: 'wzqb'}, Object.entries(R.FILES).map(([k, label]) =>
        toggle(`wz-skip-${k}`, !c.skip.includes(k), label, (on) => setC({skip: on ? c.skip.filter((x) => x !== k) : c.skip.concat(k)}))))),
    field(L.order[0], R.orderLine(c.order), choice(R.ORDER, c.order, (k) => setC({order: k}), L.order[0])),
    field(L.positions[0], L.positions[1], el('div', {class: 'wzqb'}, Object.entries(R.POSITIONS).map(([k, label]) =>
        toggle(`wz-pos-${k}`, !c.nopos.includes(k), label, (on) => setC({nopos: on ? c.nopos.filter((x) => x !== k) : c.nopos.concat(k)}))))),
    field(L.robots[0], c.robots === 'draft' ? draftLine() : R.robotsLine(c.robots), choice(R.ROBOTS, c.robots, (k) => setC({robots: k}), L.robots[0], {draft: R.NOT_IN_ENGINE.robotsDraft})),
    el('h3', {}, 'Limits'),
    el('p', {class: 'wzhelp'}, 'Empty means no limit.'),
    field(L.depth[0], L.depth[1], input('wz-depth', c.depth || '', (v) => setC({depth: Math.max(0, Math.floor(Number(v)) || 0)}, false), {inputmode: 'numeric', placeholder: 'No limit'}), 'wz-depth'),
    field(L.maxFolder[0], L.maxFolder[1], input('wz-maxfolder', c.maxFolder || '', (v) => setC({maxFolder: Math.max(0, Math.floor(Number(v)) || 0)}, false), {inputmode: 'numeric', placeholder: 'No limit'}), 'wz-maxfolder'),
    field(L.maxLen[0], L.maxLen[1], input('wz-maxlen', c.maxLen || '', (v) => setC({maxLen: Math.max(0, Math.floor(Number(v)) || 0)}, false), {inputmode: 'numeric', placeholder: 'No limit'}), 'wz-maxlen'),
    field(L.maxQuery[0], L.maxQuery[1], input('wz-maxquery', c.maxQuery || '', (v) => setC({maxQuery: Math.max(0, Math.floor(Number(v)) || 0)}, false), {inputmode: 'numeric', placeholder: 'No limit'}), 'wz-maxquery'),
    el('h3', {}, 'URL Rules'),
    field(L.include[0], L.include[1], area('wz-include', c.include, (v) => { setC({include: v}, false); drawTest(); }), 'wz-include'),
    field(L.exclude[0], L.exclude[1], area('wz-exclude', c.exclude, (v) => { setC({exclude: v}, false); drawTest(); }), 'wz-exclude'),
    field(L.test[0], L.test[1], el('div', {}, input('wz-test', S().testUrl, (v) => { S().testUrl = v; drawTest(); }, {'aria-label': L.test[0]}),
                                  el('span', {id: 'wz-tested', class: `ktag ${tested.tone}`, role: 'status'}, S().testUrl ? tested.text : '')), 'wz-test'),
    field(L.params[0], L.params[1], choice({keep: 'Keep', drop: 'Ignore'}, c.params, (k) => setC({params: k}), L.params[0])),
    field(L.nofollow[0], L.nofollow[1], toggle('wz-nofollow', c.nofollow, 'On', (v) => setC({nofollow: v}))),
    field(L.lower[0], L.lower[1], toggle('wz-lower', c.lower, 'On', (v) => setC({lower: v}))),
    field(L.rewrite[0], L.rewrite[1], area('wz-rewrite', c.rewrite, (v) => setC({rewrite: v}, false), 2), 'wz-rewrite'),
  ];
}

// Where each sitemap file the reading found came from, as the list under
// Add XML Sitemaps says it.
function foundIn(from) {
  if (from === 'robots.txt') return 'robots.txt';
  if (from === 'usual' || from === 'guessed') return 'Usual address';
  if (from === 'added') return 'Added';
  try {
    return `In ${new URL(from).pathname}`;
  } catch (e) {
    return from ? `In ${from}` : '';
  }
}

function fileTag(f) {
  if (/time/i.test(f.error || '') && !f.status) return ['Timed Out', 'warn'];
  if (f.kind === 'unknown' || /^not a sitemap|^an HTML page/i.test(f.error || ''))
    return ['Not a Sitemap', 'warn'];
  if (f.status && Number(f.status) !== 200) return [String(f.status), 'bad'];
  if (f.error) return ['Error', 'bad'];
  if (f.index) return ['Index', ''];
  return ['OK', 'live'];
}

// The path of a sitemap file's address, "/" when it has none.
function filePath(url) {
  try {
    return new URL(url).pathname || '/';
  } catch (e) {
    return url;
  }
}

// "3 XML Sitemaps found, 2 listing URLs. 4 more sitemaps in the index, read by the crawl"
function filesHead(files, more) {
  const listing = files.filter((f) => !f.index && Number(f.urls) > 0).length;
  let head = `${R.plural(files.length, 'XML Sitemap', 'XML Sitemaps')} found`;
  if (listing !== files.length) head += `, ${listing} listing URLs`;
  if (more > 0)
    head += `. ${R.plural(more, 'more sitemap', 'more sitemaps')} in the index, read by the crawl`;
  return head;
}

// One file's line: its path linked to its address (the title names where
// a redirect led), where it was found, its count when it answered, its tag.
function fileLine(f) {
  const moved = f.final && f.final !== f.url;
  const answered = Number(f.status) === 200 && !f.error;
  const count = !answered ? '' :
      f.index             ? R.plural(Number(f.urls) || 0, 'sitemap', 'sitemaps') :
                            R.plural(Number(f.urls) || 0, 'URL', 'URLs');
  const [tag, tone] = fileTag(f);
  const where = [foundIn(f.from), count].filter(Boolean).join(' · ');
  return el(
      'li', {title: f.error || null},
      el('a', {
        class: 'wzfpath',
        href: f.url,
        target: '_blank',
        rel: 'noopener',
        title: moved ? `${f.url} → ${f.final}` : f.url,
      },
         filePath(f.url)),
      ' ', el('span', {class: 'wzhelp'}, where), ' ',
      window.K && window.K.tag ? window.K.tag(tag, tone) :
                                 el('span', {class: `ktag ${tone}`}, tag));
}

// The sitemap files the pre-crawl reading read, one line each under a head.
function sitemapFiles() {
  const i = S().info;
  const files = i && !i.loading && Array.isArray(i.sitemap_files) ? i.sitemap_files : [];
  if (!files.length) return null;
  return el(
      'div', {class: 'wzfilebox'},
      el('p', {class: 'wzhelp', id: 'wz-smfound'}, filesHead(files, Number(i.sitemap_more) || 0)),
      el('ul', {class: 'wzfiles', 'aria-label': 'XML Sitemaps found'}, files.map(fileLine)));
}

// Under the added sitemaps: the first line that is no full address or how
// many there are, and the warning for a sitemap of another site.
function addedParts() {
  const c = S().c;
  const said = R.addedLine(c.sitemapsAdd);
  const out = [];
  if (said.text) {
    out.push(
        el('p', {class: ['wzhelp', said.tone === 'warn' && 'wzbad'], role: 'status'}, said.text));
  }
  const off = S().kind === 'site' ? R.offHosts(c.sitemapsAdd, c.rewrite, S().start) : [];
  if (off.length) {
    out.push(
        el('div', {class: 'wzq', id: 'wz-smoff'}, el('p', {}, R.anotherSite(off[0])),
           el('button',
              {type: 'button', class: 'btn', id: 'wz-smrule', on: {click: () => addRule(off[0])}},
              'Add the Rule')));
  }
  return out;
}

function drawAdded() {
  const box = $('wz-smstat');
  if (!box) return;
  box.replaceChildren(...addedParts());
}

// Appends the rewriting rule that moves host onto this site, and with it
// the sitemaps given.
function addRule(host, sitemaps) {
  const c = S().c;
  const rule = R.ruleFor(host, S().start);
  const rules = R.lines(c.rewrite);
  const added = R.lines(c.sitemapsAdd);
  const more = (sitemaps || []).filter((u) => !added.includes(u));
  setC({
    rewrite: rules.includes(rule) ? c.rewrite : rules.concat(rule).join('\n'),
    sitemapsAdd: more.length ? added.concat(more).join('\n') : c.sitemapsAdd
  });
}

// "Links to the Live Site": a home page that links mostly to another host
// (a staging copy of the live site) is offered the rule that crawls those
// pages here, and the live site's sitemaps.
function liveSite() {
  const i = S().info;
  const live = i && !i.loading && i.links_elsewhere;
  if (S().kind !== 'site' || !live || !live.host) return [];
  const c = S().c;
  if (R.moves(live.host, c.rewrite, S().start)) return [];
  const added = R.lines(c.sitemapsAdd);
  const maps = (live.sitemaps || []).filter((u) => !added.includes(u));
  return [el(
      'div', {class: 'wzq', id: 'wz-live'}, el('h4', {}, 'Links to the Live Site'),
      el('p', {},
         `Its home page has ${R.plural(Number(live.links) || 0, 'link', 'links')} to ${
             live.host} and ${Number(live.own) || 0} to itself: likely the live site.`),
      el('p', {}, 'Rewriting those links onto this site crawls the same pages here.'),
      maps.length ?
          el('p', {}, 'The live site\u2019s XML Sitemap lists the pages no link reaches.') :
          null,
      el('div', {class: 'wzqb'},
         el('button', {
           type: 'button',
           class: 'btn',
           id: 'wz-liverule',
           on: {click: () => addRule(live.host, maps)}
         },
            maps.length ? 'Rewrite and Add the Sitemap' : 'Add the Rule')))];
}

// "Seed URLs": more start addresses for a spider crawl, from a file (with
// the header question) or pasted.
function seedRows() {
  const out = [];
  const st = S();
  out.push(field(
      'Seed URLs',
      st.seeds ? st.seeds.split('/').pop() : 'Additional start URLs, from a TXT or CSV file',
      el('div', {class: 'wzqb'},
         el('button', {type: 'button', class: 'btn', id: 'wz-seeds', on: {click: chooseSeeds}},
            st.seeds ? 'Change…' : 'Choose…'),
         st.seeds ? el('button', {
           type: 'button',
           class: 'btn',
           id: 'wz-seedsx',
           on: {click: () => set({seeds: '', seedsTitle: null, seedsFirst: null})}
         },
                       'Remove') :
                    null)));
  if (st.seeds) {
    out.push(question(
        'seedsTitle', 'Does the Seed List Have a Header?',
        `First line: ${st.seedsFirst || 'Reading…'}`, [
          [
            'Yes, Skip Header', false,
            () => {
              S().seedsTitle = true;
            },
            st.seedsTitle === true
          ],
          [
            'No, the First Line Is a URL', false,
            () => {
              S().seedsTitle = false;
            },
            st.seedsTitle === false
          ]
        ]));
  } else {
    out.push(field(
        'Or Paste Seed URLs', 'One per line.',
        area('wz-seedpaste', st.seedsPaste, (v) => set({seedsPaste: v}, false), 3),
        'wz-seedpaste'));
  }
  return out;
}

function drawTest() {
  const t = $('wz-tested');
  if (!t) return;
  const r = R.testUrl(S().testUrl, S().c.include, S().c.exclude);
  t.className = `ktag ${r.tone}`;
  t.textContent = S().testUrl ? r.text : '';
}

// The Full Audit's competitor picker: made once per site, kept across
// redraws so what the user chose stays.
const cp = {
  key: '',
  el: null,
  p: null
};

function competitorPicker() {
  const A = window.ZeltoAudit;
  const key = siteOf();
  if (!A || typeof A.picker !== 'function' || typeof A.mount !== 'function' || !key) return null;
  if (cp.key !== key) {
    const conn = S().conn;
    const connected = conn ? !!((conn.keys || {}).dataforseo) : undefined;
    cp.key = key;
    cp.p = A.picker(key, connected);
    cp.el = el('div', {id: 'wz-cp'});
    A.mount(cp.el, cp.p);
  }
  return cp.el;
}

W.competitorPick = () => (cp.key && cp.key === siteOf() ? cp.p : null);

function drawScope() {
  const out = [...P.row(ctx)];
  out.push(field(
      'Level', '',
      el('div', {class: 'wzcards', role: 'group', 'aria-label': 'Level'},
         [
           ['crawl', 'Crawls the URLs and runs the checks.'],
           [
             'audit',
             'Crawl, then Core Web Vitals from the Chrome UX Report and a draft Action Plan.'
           ],
           [
             'full',
             'Site Audit, then a sample crawl of each competitor, rankings with AI Overviews, keyword gaps, backlinks and a draft analysis.'
           ]
         ]
             .map(
                 ([k, line]) =>
                     el('button', {
                       type: 'button',
                       class: ['wzcard', S().level === k && 'on'],
                       'aria-pressed': String(S().level === k),
                       on: {click: () => set({level: k})}
                     },
                        el('b', {}, R.LEVELS[k]),
                        k === 'audit' ? el('span', {class: 'wzrec'}, 'Recommended') : null,
                        el('span', {}, line),
                        el('span', {class: 'wzcost'}, CHECKS.costLine(ctx, k)))))));
  if (S().level === 'full') {
    out.push(el(
        'p', {class: 'wzhelp'},
        'Full Audit turns on JavaScript Rendering of every HTML page, Lighthouse and Check External Links for this crawl.'));
    const picker = competitorPicker();
    if (picker) out.push(field(`Competitors of ${siteOf()}`, '', picker));
  }
  out.push(...liveSite());
  const line = S().scope === 'sample' ?
      `The most linked URLs of each page group, ${
          R.plural(Number(S().sample) || 1, 'URL', 'URLs')} each` :
      S().scope === 'sections' ? 'Only the folders named below' :
      S().est                  ? `Every URL reachable from the start URL: about ${
                    window.K.count(Number(S().est.pages), 'HTML page')}, ${
                    Number(S().est.urls).toLocaleString('en-US')} URLs in all` :
                                 'Every URL reachable from the start URL';
  out.push(field('Mode', line, choice(R.SCOPES, S().scope, (k) => set({scope: k}), 'Scope')));
  if (S().scope === 'sections') {
    out.push(field(
        'Folders', 'Separated by commas',
        input(
            'wz-sections', S().sections, (v) => set({sections: v}, false),
            {placeholder: '/blog/, /products/'}),
        'wz-sections'));
  }
  if (S().scope === 'sample') {
    out.push(field(
        'URLs per Page Group', '',
        input(
            'wz-sample', S().sample,
            (v) => set({sample: Math.max(1, Math.floor(Number(v)) || 1)}, false),
            {inputmode: 'numeric'}),
        'wz-sample'));
  }
  const p = R.parseStart(S().start);
  if (p && p.folder !== '/') {
    out.push(field(
        'Crawl Outside Start Folder',
        S().c.outside ? `Follows links out of ${p.folder}` : `Only URLs under ${p.folder}`,
        toggle('wz-outside', S().c.outside, 'On', (v) => setC({outside: v}))));
  }
  if (S().kind === 'site') out.push(...seedRows());
  out.push(field(
      R.LABELS.max[0], R.LABELS.max[1],
      input(
          'wz-max', S().max || '',
          (v) => set({max: Math.max(0, Math.floor(Number(v)) || 0)}, false),
          {inputmode: 'numeric', placeholder: 'No limit'}),
      'wz-max'));
  out.push(
      el('div', {class: 'wzsum'}, el('h3', {}, `Crawl Settings of ${siteOf()}`),
         el('p', {class: 'wzhelp'}, ownershipLine()), el('p', {}, R.scopeNodes(S())),
         el('button', {
           type: 'button',
           class: 'btn',
           id: 'wz-allset',
           'aria-expanded': String(S().allSet),
           on: {click: () => set({allSet: !S().allSet})}
         },
            S().allSet ? 'Hide Settings' : 'Show All Settings')));
  if (S().allSet) out.push(...allSettings());
  return out;
}

Object.assign(W, {drawScope});
})();
