// client-pack.js: what a user hands over from the open crawl, on the
// property view's card For the Client: the branded PDF, the All Flags
// workbook and the tickets, and the dialogs of the client pack (one ZIP
// file) and of the Google Sheet. The engine makes every file; the page
// gathers the choices and opens or reveals the result. Publishes
// `ZeltoPack` (open, sheet, card).
(function() {
'use strict';

const K = window.K;
const el = (...a) => K.el(...a);
const en = () => window.engine;
const app = () => window.App || {};
const ex = () => window.ZeltoExport;

const PACK_TO_KEY = 'zelto-pack-to:';
const SHEET_TO_KEY = 'zelto-sheet-to';
const CLIENT_KEY = 'zelto-report-client:';
const SITE_KEY = 'zelto-report:';
const FIELD_MAX = 120;
// The parts of the pack: box, part key, ticked at first, title, note.
const PARTS = [
  [
    'pk-pdf', 'pdf', true, 'Branded Report (PDF)',
    () => 'Summary, flags by category, the top checks with example URLs.'
  ],
  [
    'pk-xlsx', 'xlsx', true, 'All Flags Workbook (Excel)',
    () => 'The Summary, the tickets in the order to fix them, each flag by page group.'
  ],
  [
    'pk-tix', 'tickets', true, 'Tickets',
    (n) => n.tickets === 1 ?
        `${K.n(n.tickets)} ticket, a Markdown file with all its URLs. The workbook links to it.` :
        `${K.n(n.tickets)} tickets, each a Markdown file with all its URLs. The workbook links to them.`
  ],
  [
    'pk-imp', 'imports', true, 'Jira and Linear Import Files',
    () => 'The same tickets as CSV files, for Jira\'s or Linear\'s own import.'
  ],
  [
    'pk-urls', 'urls', false, 'Every Flagged URL (CSV)',
    (n) =>
        (n.aiFlags > 0 ?
             [
               'One file per check with flags: ', K.count(n.flags, 'flag'),
               ex() ? ex().besides(n.aiFlags) : '', '.'
             ] :
             filesSay(n.flags, n.checks))
  ],
];

// The flagged URLs' files: one per check with a count.
function filesSay(flags, checks) {
  if (flags === 1) return `${K.n(flags)} flag in ${K.n(checks)} file, one per check.`;
  return checks === 1 ? `${K.n(flags)} flags in ${K.n(checks)} file, one per check.` :
                        `${K.n(flags)} flags in ${K.n(checks)} files, one per check.`;
}

// What the workbook holds, said whole when the crawl has no AI Review flags.
function workbookSay(flags, aiFlags) {
  if (aiFlags > 0) {
    return [
      K.count(flags, 'flag'),
      [
        ex() ? ex().besides(aiFlags) : '',
        ': the Summary, the tickets in the order to fix them, each flag by page group, then each check with its 1,000 most clicked URLs.'
      ]
    ];
  }
  return flags === 1 ?
      `${K.n(flags)} flag: the Summary, the tickets in the order to fix them, each flag by page group, then each check with its 1,000 most clicked URLs.` :
      `${K.n(flags)} flags: the Summary, the tickets in the order to fix them, each flag by page group, then each check with its 1,000 most clicked URLs.`;
}

// The tickets row: how many, and the property code they start with.
function ticketsSay(count, code) {
  if (code) {
    return count === 1 ?
        `${K.n(count)} ticket, one per check and page group, starting with [${
            code}]. Send it to Jira or copy it from there.` :
        `${K.n(count)} tickets, one per check and page group, each starting with [${
            code}]. Send them to Jira or copy them from there.`;
  }
  return count === 1 ?
      `${K.n(count)} ticket, one per check and page group. Send it to Jira or copy it from there.` :
      `${K.n(count)} tickets, one per check and page group. Send them to Jira or copy them from there.`;
}

function bare(host) { return String(host || '').trim().toLowerCase().replace(/^www\./, ''); }

function metaOf(run) {
  return typeof window.crawlMeta === 'function' ? window.crawlMeta(run) : null;
}

function siteOf(meta) {
  const x = window.ZeltoExtras;
  return x && typeof x.siteOf === 'function' ? x.siteOf(meta) : bare(meta && meta.host);
}

function brandOf(site) {
  const x = window.ZeltoExtras;
  return x && typeof x.brandOf === 'function' ? x.brandOf(site) : {};
}

function codeOf(meta) {
  const S = window.ZeltoSites;
  return S && typeof S.propCode === 'function' ? S.propCode(meta.host) : '';
}

// The day the engine dates the pack it makes: today in this computer's
// zone, as the engine dates its exports ("2026-12-31").
function exportDay(now) {
  const parts =
      new Intl.DateTimeFormat('en-US', {year: 'numeric', month: '2-digit', day: '2-digit'})
          .formatToParts(now);
  const part = (type) => parts.find((p) => p.type === type).value;
  return `${part('year')}-${part('month')}-${part('day')}`;
}

function packName(meta, now = new Date()) {
  const code = codeOf(meta);
  return `${code ? `${code} ` : ''}${K.filePart(siteOf(meta))} SEO audit ${exportDay(now)}`;
}

function tickets() { return ((app().data || {}).tickets || []); }

function spin(text) { return [el('span', {class: 'kspin', 'aria-hidden': 'true'}), ' ', text]; }

function refillFiles() {
  const F = window.ZeltoFiles;
  if (F && typeof F.refill === 'function') F.refill();
}

async function destinations() {
  try {
    const list = await en().exportList();
    return (list.places || []).filter((p) => p.id !== 'downloads');
  } catch (e) {
    return [];
  }
}

async function exportRoute(host) {
  try {
    const r = await en().store('exportroute', 'get', host);
    return (r && r.path) || '';
  } catch (e) {
    return '';
  }
}

// ---- The client pack dialog ---------------------------------------------------

function brandBox(site, brand) {
  const on = !!(brand.agency || brand.logo);
  const lead = brand.agency ? `${brand.agency}, its logo and color, from ` :
      brand.logo ? 'Your logo and color, from ' :
                   `None set for ${site}. A name, a logo and a color are set in `;
  return el(
      'label', {class: 'pkbox'}, el('input', {type: 'checkbox', id: 'pk-brand', checked: on}),
      el('span', {}, el('b', {}, 'Agency Branding'),
         el('small', {}, lead,
            el('button', {type: 'button', class: 'klink', 'data-pkgo': 'brand'},
               'Settings › Branded Report'),
            '.')));
}

function partBox([id, , on, title, note], n) {
  return el(
      'label', {class: 'pkbox'}, el('input', {type: 'checkbox', id, checked: on}),
      el('span', {}, el('b', {}, title), el('small', {}, note(n))));
}

function detailChoice() {
  return el(
      'fieldset', {class: 'pkdetail', id: 'pk-detail'}, el('legend', {}, 'Workbook'),
      el('label', {}, el('input', {type: 'radio', name: 'pk-detail', value: '1', checked: true}),
         ' Detailed: a sheet per check too, with its 1,000 most clicked URLs'),
      el('label', {}, el('input', {type: 'radio', name: 'pk-detail', value: '0'}),
         ' Brief: the Summary, the Tickets and By Page Group only'));
}

function field(id, label, value, placeholder) {
  return el(
      'div', {class: 'kf kfield'}, el('label', {'for': id}, label),
      el('input',
         {type: 'text', id, value, maxlength: FIELD_MAX, placeholder: placeholder || null}));
}

function savedWhere(path, chosen) {
  const folder = String(path).split('/').slice(0, -1).join('/');
  const name = String(path).split('/').pop();
  const home = folder.replace(/^\/(home|Users)\/[^/]+/, '~');
  return chosen ? `Saved in ${home}: ${name}` : `Saved in Downloads: ${name}`;
}

async function open(host, run) {
  const meta = metaOf(run) || metaOf();
  if (!meta || (host && K.siteKey(meta.host) !== K.siteKey(host) && !run)) return;
  // Its ways in, the card's row and the Export sheet's, are drawn only for
  // a crawl with tickets.
  if (!tickets().length) return;
  const site = siteOf(meta);
  const brand = brandOf(site);
  const own = K.getJson(SITE_KEY + site, {}) || {};
  const lastClient = K.getJson(CLIENT_KEY + site, '');
  const n = ex() ? ex().numbers() : {tickets: tickets().length, flags: 0, checks: 0};
  const [places, route] = await Promise.all([destinations(), exportRoute(meta.host)]);
  const stored = K.getJson(PACK_TO_KEY + site, '');
  const offered = (p) => places.some((x) => x.path === p);
  const to = offered(stored) ? stored : offered(route) ? route : '';
  const name = packName(meta);
  const out = el('p', {class: 'xout', id: 'pk-out', 'aria-live': 'polite'});
  const go = K.btn('Make the ZIP', {id: 'pk-ok'}, true);
  const saveTo =
      el('select', {id: 'pk-to'}, el('option', {value: '', selected: to === ''}, 'Downloads'),
         places.map((p) => el('option', {value: p.path, selected: p.path === to}, p.name)));
  const body =
      el('div', {class: 'pkdlg'},
         el('p', {},
            `One ZIP file, ${name}.zip, with a README that says what it holds. From the crawl of ${
                K.crawlDate(meta)}.`),
         field('pk-for', 'Prepared For', own.client || lastClient || site),
         field('pk-by', 'Prepared By', brand.by || '', 'A name, or empty'), brandBox(site, brand),
         el('div', {class: 'pkparts'}, PARTS.map((p) => partBox(p, n))), detailChoice(),
         el('div', {class: 'kf kfield'}, el('label', {'for': 'pk-to'}, 'Save To'), saveTo), out);
  const dlg = K.dialog({
    title: `Client Pack (ZIP) of ${site}`,
    wide: true,
    body,
    actions: [K.btn('Cancel', {'data-kclose': true}), go],
  });
  const box = dlg.el;
  const q = (sel) => box.querySelector(sel);
  const xlsx = q('#pk-xlsx');
  const detail = q('#pk-detail');
  const follow = () => (detail.hidden = !xlsx.checked);
  xlsx.addEventListener('change', follow);
  follow();
  box.addEventListener('click', (ev) => {
    if (ev.target.closest('[data-pkgo="brand"]')) {
      dlg.close();
      const S = window.ZeltoSettings;
      if (S && typeof S.open === 'function') S.open({section: 'Branded Report', host: site});
    }
  });
  let made = null;
  go.addEventListener('click', async () => {
    if (made) {
      made();
      return;
    }
    const parts = PARTS.filter(([id]) => q(`#${id}`).checked).map(([, key]) => key);
    const client = q('#pk-for').value.trim() || site;
    const by = q('#pk-by').value.trim();
    const branded = q('#pk-brand').checked;
    keepSettings(site, {by, client}, branded);
    if (!parts.length) {
      K.fill(out, 'Choose one part at least.');
      return;
    }
    const dest = q('#pk-to').value;
    K.set(PACK_TO_KEY + site, JSON.stringify(dest));
    const drive = dest.startsWith('gdrive:');
    go.disabled = true;
    K.fill(
        out,
        spin(`Making the ZIP${parts.includes('pdf') ? ': the PDF in Chrome first' : ''}${
            drive ? ', then uploading it to Google Drive' : ''}`));
    try {
      const input = Object.assign(brandOf(site), {
        by,
        client,
        notes: '',
        parts,
        detail: q('input[name="pk-detail"]:checked').value === '1',
        to: dest
      });
      const a = await en().store('report', 'pack', meta.run, input);
      refillFiles();
      if (a.to === 'gdrive') {
        const first = (a.drive || [])[0] || {};
        K.fill(
            out,
            `Uploaded to Google Drive (${a.account || ''}), folder Zelto exports: ${
                first.name || ''}`);
        go.textContent = 'Open in Google Drive';
        made = () => {
          if (first.url) en().openUrl(first.url).catch(() => {});
          dlg.close();
        };
      } else {
        K.fill(out, savedWhere(a.path, !!dest));
        go.textContent = 'Show in Finder';
        made = () => {
          en().reveal(a.path).catch(() => {});
          dlg.close();
        };
      }
    } catch (e) {
      K.fill(out, ex() ? ex().failure(e) : K.lastLine(e));
    } finally {
      go.disabled = false;
    }
  });
}

// The report settings the pack carries, kept for the site: the author and
// client; branding off empties the agency and logo, on drops empty ones.
function keepSettings(site, fields, branded) {
  const own = Object.assign({}, K.getJson(SITE_KEY + site, {}) || {}, fields);
  if (!branded) {
    own.agency = '';
    own.logo = '';
  } else {
    for (const k of ['agency', 'logo'])
      if (own[k] === '') delete own[k];
  }
  K.set(SITE_KEY + site, own);
  K.set(CLIENT_KEY + site, JSON.stringify(fields.client));
}

// ---- The Google Sheet dialog ----------------------------------------------------

async function sheet(run) {
  const meta = metaOf(run) || metaOf();
  if (!meta) return;
  const site = siteOf(meta);
  const places = await destinations();
  const drives = places.filter((p) => String(p.path).startsWith('gdrive:'));
  const others = places.filter((p) => !String(p.path).startsWith('gdrive:'));
  const options = [
    ...drives.map((p) => [p.path, p.name]),
    ['', 'Downloads (an Excel file built for Google Sheets)'],
    ...others.map((p) => [p.path, p.name]),
  ];
  const stored = K.get(SHEET_TO_KEY, null);
  const chosen = options.some(([v]) => v === stored) ? stored : drives.length ? drives[0].path : '';
  const hintOf = (v) => (
      String(v).startsWith('gdrive:') ?
          'Uploaded to that account\'s Google Drive, folder Zelto exports, as a Google Sheet: a new one each time, so what your team writes in one stays.' :
          'An Excel file built for Google Sheets: upload it to Google Drive and open it with Google Sheets, or open it in Excel.');
  const out = el('p', {class: 'xout', 'aria-live': 'polite'});
  const hint = el('p', {class: 'khelp'}, hintOf(chosen));
  const select =
      el('select', {id: 'gs-to'},
         options.map(([v, name]) => el('option', {value: v, selected: v === chosen}, name)));
  const go = K.btn('Make the Sheet', {id: 'gs-go'}, true);
  const dlg = K.dialog({
    title: `Google Sheet of ${site}`,
    wide: true,
    body: [
      el('p', {},
         `One spreadsheet your team works in, from the crawl of ${
             K.crawlDate(meta)}: an Overview ` +
             'with the figures and charts, the Action Plan with Owner, Status and Due date to fill ' +
             'in, every issue, every URL, the page groups, redirects and errors, rendering and AI, ' +
             'and what every column means.'),
      el('div', {class: 'kf kfield'}, el('label', {'for': 'gs-to'}, 'Save To'), select), hint, out
    ],
    actions: [K.btn('Cancel', {'data-kclose': true}), go],
  });
  select.addEventListener('change', () => {
    K.set(SHEET_TO_KEY, select.value);
    hint.textContent = hintOf(select.value);
  });
  let made = null;
  go.addEventListener('click', async () => {
    if (made) return made();
    const to = select.value;
    go.disabled = true;
    select.disabled = true;
    K.fill(
        out,
        spin(
            to.startsWith('gdrive:') ? 'Making the sheet, then uploading it to Google Drive' :
                                       'Making the sheet'));
    try {
      const a = await en().store('gsheet', 'make', meta.run, {to});
      refillFiles();
      if (a.to === 'gdrive') {
        K.fill(out, `In Google Drive (${a.account || ''}), folder Zelto exports: ${a.name || ''}`);
        go.textContent = 'Open in Google Sheets';
        made = () => en().openUrl(a.url).catch(() => {});
        made();
      } else {
        const path = a.path || a.file;
        K.fill(out, `Saved: ${a.name || String(path).split('/').pop()}`);
        go.textContent = 'Open the File';
        made = () => ex().openFile(path);
      }
    } catch (e) {
      K.fill(out, ex() ? ex().failure(e) : K.lastLine(e));
      select.disabled = false;
    } finally {
      go.disabled = false;
    }
    return null;
  });
  void dlg;
}

// ---- The card For the Client ------------------------------------------------------

// A row's text, or [what is counted, the rest] with the count in bold.
function emphasised(text) { return Array.isArray(text) ? [el('b', {}, text[0]), text[1]] : text; }

function fileRow(id, title, text, button) {
  return el(
      'div', {class: 'pkrow', 'data-pk': id},
      el('div', {class: 'pkrow-t'}, el('b', {}, title), el('p', {}, emphasised(text))),
      el('div', {class: 'pkrow-a'}, button || null),
      el('p', {class: 'xout', id: `${id}-out`, 'aria-live': 'polite'}));
}

function openedNow(path) { en().openPath(path).catch(() => en().reveal(path).catch(() => {})); }

// "Make the PDF" and "Make the Workbook": in place, then opened.
async function makeHere(button, busyText, make) {
  const out = window.document.getElementById(`${button.id}-out`);
  button.disabled = true;
  K.fill(out, spin(busyText));
  try {
    const {path, name} = await make();
    openedNow(path);
    K.fill(out, `Saved in Downloads: ${name || String(path).split('/').pop()}`);
    refillFiles();
  } catch (e) {
    K.fill(out, ex() ? ex().failure(e) : K.lastLine(e));
  } finally {
    button.disabled = false;
  }
}

function makePdf(button, meta) {
  const site = siteOf(meta);
  return makeHere(button, 'Making the PDF in Chrome', async () => {
    const a = await en().store(
        'report', 'make', meta.run, Object.assign(brandOf(site), {client: site, notes: ''}));
    return {path: a.path, name: a.name};
  });
}

function makeWorkbook(button, meta) {
  const flags = ex() ? ex().numbers().flags : 0;
  const doing = flags === 1 ? `Writing ${K.n(flags)} flag into the workbook` :
                              `Writing ${K.n(flags)} flags into the workbook`;
  return makeHere(button, doing, async () => {
    const a = await en().store('xlsx', 'make', meta.run, {});
    return {path: a.file};
  });
}

// All Flags' Tickets list.
// Tickets shown in place of the property: the screen has the keyboard, not
// the body the hidden button leaves it on.
function openTickets() {
  if (!window.ZeltoShell) return;
  window.ZeltoShell.go('issues', {tab: 'tickets'});
  if (K.focusPage) K.focusPage();
}

function cardBody(meta) {
  const data = app().data || {};
  const live = typeof window.liveOf === 'function' && window.liveOf(meta.start || meta.host);
  if (live)
    return el(
        'p', {},
        'The PDF, the workbook and the tickets come when this crawl ends and its checks run.');
  if (K.notRun(meta)) {
    return el(
        'p', {},
        'The PDF, the workbook and the tickets come from the checks: run them on this crawl first.');
  }
  const list = data.tickets || [];
  const n = ex() ? ex().numbers() : {flags: 0, aiFlags: 0};
  const code = codeOf(meta);
  const some = list.length > 0;
  const tixText =
      !some ? 'None in this crawl: Run the Checks writes them.' : ticketsSay(list.length, code);
  // A crawl that does not stand for the site (the run list's `partial`
  // words) is named so in the window's own sentences, and the crawl that
  // does is offered.
  const cut = meta.whole === false && meta.partial ? cutSay(meta) : '';
  return [
    el('p', {},
       `From the crawl of ${K.crawlDate(meta)}. Each file is saved in Downloads and opens.`),
    cut ?
        el('p', {class: 'kwarn', 'data-figure': 'partial'}, el('span', {}, cut), ' ',
           el('span', {},
              'The files cover only what this crawl fetched, not the whole site. Open a crawl of the whole site that ran to its end to make them from it.')) :
        null,
    some ?
        fileRow(
            'pp-pack', 'Client Pack (ZIP)',
            'Everything in one file: the PDF, the workbook with its Tickets sheet, every ticket with all its URLs, the Jira and Linear import files, and a README.',
            K.btn('Make the Client Pack…', {id: 'pp-pack'}, true)) :
        null,
    some ?
        fileRow(
            'pp-gsheet', 'Google Sheet',
            'The audit your team works in: an Action Plan with owner, status and due date, every issue and URL, page groups, redirects and errors, rendering and AI, with charts.',
            K.btn('Make the Google Sheet…', {id: 'pp-gsheet'})) :
        null,
    fileRow(
        'pp-pdf', 'Branded Report (PDF)',
        'Summary, flags by category, the top checks with example URLs, the crawl\'s settings.',
        K.btn('Make the PDF', {id: 'pp-pdf'}, !some)),
    fileRow(
        'pp-xlsx', 'All Flags Workbook (Excel)', workbookSay(n.flags, n.aiFlags),
        K.btn('Make the Workbook', {id: 'pp-xlsx'})),
    fileRow('pp-tix', 'Tickets', tixText, some ? K.btn('Open Tickets', {id: 'pp-tix'}) : null),
  ];
}

// Why a crawl does not stand for its site, as whole sentences of the
// window's own (the run list's `partial` words are the engine's English):
// how it ended, else what it covered.
function cutSay(meta) {
  const said = K.crawlSay(meta);
  if (said) return said;
  if (meta.kind === 'import') {
    const counts = meta.counts || {};
    const all = Number(counts.checks) || 0;
    return all > 0 ?
        `This crawl is an import of another crawler's export, with ${
            K.n(Number(counts.ran) || 0)} of the ${K.count(all, 'check')} run on what it holds.` :
        'This crawl is an import of another crawler\'s export.';
  }
  if (meta.kind && meta.kind !== 'crawl')
    return 'This crawl covered part of the site: a sample, a folder or a list.';
  const depth = Math.floor(Number(meta.opts && meta.opts.max_depth) || 0);
  if (depth > 0)
    return `This crawl was limited to pages within ${K.count(depth, 'link')} of its start address.`;
  return 'This crawl does not stand for the whole site.';
}

function card() {
  const meta = metaOf();
  const node =
      el('section', {class: ['cbox', 'pcard', 'ppwide'], 'data-card': 'pc-client'},
         el('div', {class: 'pcard-h'}, el('h3', {}, 'For the Client'), K.info('prClient')),
         el('div', {class: 'pcard-b'},
            meta ? cardBody(meta) : el('p', {class: 'knone'}, 'No crawl open.')));
  node.addEventListener('click', (ev) => {
    const b = ev.target.closest('button[id^="pp-"]');
    const m = metaOf();
    if (!b || !m) return;
    if (b.id === 'pp-pdf') makePdf(b, m);
    if (b.id === 'pp-xlsx') makeWorkbook(b, m);
    if (b.id === 'pp-pack') open(m.host, m.run);
    if (b.id === 'pp-gsheet') sheet(m.run);
    if (b.id === 'pp-tix') openTickets();
  });
  return node;
}

window.ZeltoPack = {
  open,
  sheet,
  card,
  packName,
  keepSettings
};
})();
