// googledata-figures.js: the figures of the Search Console and Analytics
// sections, drawing no screen: numbers, shares, positions and days as the
// tables show them, a figure's change against the period before and its
// mark, the region names of Search Console's countries, and the open
// crawl's page of a URL with the columns that show it. Publishes
// `ZeltoGoogleData` (googledata.js adds the sections).
(function() {
'use strict';

const K = window.K;
const App = window.App;

function go(section, options) {
  if (window.ZeltoShell) window.ZeltoShell.go(section, options);
}

// ISO 3166-1: each three-letter code followed by its two-letter code.
const ALPHA3 = [
  'ABWAW AFGAF AGOAO AIAAI ALAAX ALBAL ANDAD AREAE ARGAR ARMAM ASMAS ATAAQ ATFTF ATGAG AUSAU',
  'AUTAT AZEAZ BDIBI BELBE BENBJ BESBQ BFABF BGDBD BGRBG BHRBH BHSBS BIHBA BLMBL BLRBY BLZBZ',
  'BMUBM BOLBO BRABR BRBBB BRNBN BTNBT BVTBV BWABW CAFCF CANCA CCKCC CHECH CHLCL CHNCN CIVCI',
  'CMRCM CODCD COGCG COKCK COLCO COMKM CPVCV CRICR CUBCU CUWCW CXRCX CYMKY CYPCY CZECZ DEUDE',
  'DJIDJ DMADM DNKDK DOMDO DZADZ ECUEC EGYEG ERIER ESHEH ESPES ESTEE ETHET FINFI FJIFJ FLKFK',
  'FRAFR FROFO FSMFM GABGA GBRGB GEOGE GGYGG GHAGH GIBGI GINGN GLPGP GMBGM GNBGW GNQGQ GRCGR',
  'GRDGD GRLGL GTMGT GUFGF GUMGU GUYGY HKGHK HMDHM HNDHN HRVHR HTIHT HUNHU IDNID IMNIM INDIN',
  'IOTIO IRLIE IRNIR IRQIQ ISLIS ISRIL ITAIT JAMJM JEYJE JORJO JPNJP KAZKZ KENKE KGZKG KHMKH',
  'KIRKI KNAKN KORKR KWTKW LAOLA LBNLB LBRLR LBYLY LCALC LIELI LKALK LSOLS LTULT LUXLU LVALV',
  'MACMO MAFMF MARMA MCOMC MDAMD MDGMG MDVMV MEXMX MHLMH MKDMK MLIML MLTMT MMRMM MNEME MNGMN',
  'MNPMP MOZMZ MRTMR MSRMS MTQMQ MUSMU MWIMW MYSMY MYTYT NAMNA NCLNC NERNE NFKNF NGANG NICNI',
  'NIUNU NLDNL NORNO NPLNP NRUNR NZLNZ OMNOM PAKPK PANPA PCNPN PERPE PHLPH PLWPW PNGPG POLPL',
  'PRIPR PRKKP PRTPT PRYPY PSEPS PYFPF QATQA REURE ROURO RUSRU RWARW SAUSA SDNSD SENSN SGPSG',
  'SGSGS SHNSH SJMSJ SLBSB SLESL SLVSV SMRSM SOMSO SPMPM SRBRS SSDSS STPST SURSR SVKSK SVNSI',
  'SWESE SWZSZ SXMSX SYCSC SYRSY TCATC TCDTD TGOTG THATH TJKTJ TKLTK TKMTM TLSTL TONTO TTOTT',
  'TUNTN TURTR TUVTV TWNTW TZATZ UGAUG UKRUA UMIUM URYUY USAUS UZBUZ VATVA VCTVC VENVE VGBVG',
  'VIRVI VNMVN VUTVU WLFWF WSMWS YEMYE ZAFZA ZMBZM ZWEZW',
].join(' ');
const ALPHA2 = new Map(ALPHA3.split(' ').map((e) => [e.slice(0, 3), e.slice(3)]));

function countryName(code) {
  const c = String(code || '');
  if (c.toLowerCase() === 'zzz') return 'Unknown Region';
  const two = ALPHA2.get(c.toUpperCase());
  if (!two) return c.toUpperCase();
  try {
    const names = new Intl.DisplayNames([K.locale ? K.locale() : 'en'], {type: 'region'});
    return names.of(two) || c.toUpperCase();
  } catch (e) {
    return c.toUpperCase();
  }
}

// ---- Figures ---------------------------------------------------------------------------

function num(v) { return v === null || v === undefined || !isFinite(Number(v)) ? null : Number(v); }
function pct(x) { return x === null ? '' : `${(Math.round(x * 1000) / 10).toFixed(1)}%`; }
function share(x) {
  const p = x * 100;
  return p < 10 ? `${(Math.round(p * 10) / 10).toFixed(1)}%` : `${Math.round(p)}%`;
}
function pos(x) { return x === null ? '' : (Math.round(x * 10) / 10).toFixed(1); }
function day(iso) {
  const t = Date.parse(`${iso}T12:00:00Z`);
  return isFinite(t) ? K.dayY(t / 1000) : String(iso || '');
}

// The change of a figure against the period before: {text, good}, or null.
function change(now, before, lowerBetter) {
  const a = num(now);
  const b = num(before);
  if (a === null || b === null) return null;
  if (b === 0) return a !== 0 ? {text: 'New', good: true} : null;
  if (lowerBetter) {
    const d = a - b;
    if (Math.abs(d) < 0.05) return {text: '=', same: true};
    return {text: `${d > 0 ? '+' : '−'}${Math.abs(d).toFixed(1)}`, good: d < 0};
  }
  const r = (a - b) / Math.abs(b);
  if (Math.abs(r) < 0.005) return {text: '=', same: true};
  return {text: `${r > 0 ? '+' : '−'}${Math.abs(Math.round(r * 100))}%`, good: r > 0};
}

function changeMark(now, before, lowerBetter, shown) {
  const c = change(now, before, lowerBetter);
  if (!c) return null;
  return K.el(
      'span', {
        class:
            ['pchg',
             c.same     ? 'same' :
                 c.good ? 'better' :
                          'worse'],
        title: `vs. the period before: ${shown ? shown(before) : K.n(before)}`
      },
      c.text);
}

// ---- Crawl lookups ---------------------------------------------------------------------

function originOf(data) {
  const d = data || App.data || {};
  const meta = K.callGlobal('crawlMeta') || {};
  const start = (d.crawl && d.crawl.start) || meta.start || ((d.pages || [])[0] || {}).url || '';
  try {
    return new URL(start).origin;
  } catch (e) {
    return '';
  }
}

// The crawl's page of a report's URL or path: as given (a path joined to
// the crawl's origin), then without and with a trailing slash.
function pageOf(urlOrPath, data) {
  const d = data || App.data;
  if (!d || !urlOrPath) return null;
  const by = data ? Object.fromEntries((d.pages || []).map((p) => [p.url, p])) : App.byUrl || {};
  let url = String(urlOrPath);
  if (url.startsWith('/')) url = originOf(d) + url;
  const bare = url.endsWith('/') ? url.slice(0, -1) : url;
  return by[url] || by[bare] || by[`${bare}/`] || null;
}

function openPage(url) {
  go('urls', {urlset: 'internal'});
  App.dtab = 'search';
  K.callGlobal('inspectUrl', url, false);
}

// The three crawl columns of a page table.
function crawlCols() {
  const flags = (r) =>
      (App.findingsByUrl && r.page ? (App.findingsByUrl[r.page.url] || []).length : 0);
  const C = window.ZeltoCodes;
  return [
    {
      k: 'status',
      l: 'Status Code',
      info: 'cmpCode',
      v: (r) => (r.page ? Number(r.page.status) || 0 : null),
      h: (r) => (r.page ? K.code(r.page.status) : K.none('Not in This Crawl')),
      csv: (r) => (r.page ? r.page.status : 'Not in This Crawl'),
    },
    {
      k: 'indexability',
      l: 'Indexability',
      v: (r) => (r.page ? r.page.indexability || '' : ''),
      h: (r) =>
          (r.page ?
               K.tag(
                   r.page.indexability || '', r.page.indexability === 'Indexable' ? 'ok' : 'warn') :
               ''),
    },
    {
      k: 'flags',
      l: 'Flags',
      n: true,
      v: (r) => (r.page ? flags(r) : null),
      h: (r) => (r.page ? (C ? C.count(flags(r), flags(r) > 0 ? 'warn' : '') : K.n(flags(r))) : ''),
    },
  ];
}

window.ZeltoGoogleData = Object.assign(window.ZeltoGoogleData || {}, {
  num,
  pct,
  share,
  pos,
  day,
  change,
  changeMark,
  pageOf,
  openPage,
  crawlCols,
  countryName,
});
})();
