// The Review's block "Before You Start" (`ZeltoWizardSize`): the one
// estimate of the step, the size of what the crawl fetches and the disk it
// needs, from the engine's estimate of the whole site; what to expect of
// the site's links, and the memory the crawl takes.
(function() {
'use strict';

const T = window.ZeltoWizardTally;
const IMAGES_MANY = 3;
const BUSY =
    'Checking the size of the site: a few HTML pages and the XML Sitemaps are read, then the disk is checked. The numbers come next.';
const ROOM = {
  ok: ['Enough room: ', 'Enough Room', 'ok'],
  tight: ['Tight: ', 'Tight', 'warn'],
  low: ['Not enough room: ', 'Not Enough Room', 'bad'],
};

function el(...a) { return window.K.el(...a); }
function n(v) { return Number(v).toLocaleString('en-US'); }
function known(v) { return v !== undefined && v !== null && v !== ''; }

// The disk the estimate asks for, under either of its names.
function needOf(est) { return known(est.need) ? est.need : est.disk_bytes; }

// What this crawl will fetch, from the estimate of the whole site: the
// whole site; within the URL limit, which stops the crawl at that many HTML
// pages, so the URLs and the disk they take shrink in the same share; or,
// for a sample, its URLs per page group, the groups being known only once
// crawled, and at most the disk of the whole site.
// {kind: 'site'|'limit'|'sample', pages, urls, need}.
function crawlSize(S, est) {
  const need = needOf(est);
  if (S.scope === 'sample')
    return {
      kind: 'sample',
      pages: Math.max(1, Math.floor(Number(S.sample) || 1)),
      urls: null,
      need
    };
  const max = Math.floor(Number(S.max) || 0);
  const pages = Number(est.pages) || 0;
  if (!known(est.pages) || !(max > 0) || pages <= max)
    return {kind: 'site', pages: est.pages, urls: est.urls, need};
  const share = max / pages;
  return {
    kind: 'limit',
    pages: max,
    urls: Math.max(max, Math.round((Number(est.urls) || 0) * share)),
    need: known(need) ? Number(need) * share : need
  };
}

// The tiles of the pages and URLs the crawl fetches.
function pageTiles(size, est) {
  if (size.kind === 'sample') {
    return [{
      v: n(size.pages),
      l: 'HTML Pages per Page Group',
      sub: 'The page groups are counted while crawling'
    }];
  }
  if (!known(est.pages)) return [{v: '–', l: 'HTML Pages', sub: 'No XML Sitemap to count from'}];
  const pages = size.kind === 'limit' ?
      {v: n(size.pages), l: 'HTML Pages (URL Limit)', sub: 'The crawl stops at its URL limit'} :
      {v: n(size.pages), l: 'HTML Pages (XML Sitemaps)', sub: 'About, before any filter'};
  return [
    Object.assign(pages, {info: 'wzPages'}),
    {v: n(size.urls), l: 'URLs in All', sub: 'With images, CSS and scripts', info: 'wzUrls'}
  ];
}

function figures(S, est) {
  const K = window.K;
  const size = crawlSize(S, est);
  const items = pageTiles(size, est);
  const mix = est.mix;
  if (mix && mix.per_page) {
    const images = Math.round(Number(mix.per_page.images) || 0);
    items.push({
      v: String(images),
      l: 'Images per HTML Page',
      sub: `From ${K.count(mix.pages, 'HTML page')} read now`,
      tone: images >= IMAGES_MANY ? 'warn' : '',
      info: 'wzImages'
    });
  }
  const room = ROOM[est.verdict];
  const free =
      known(est.free) ? `${room ? room[0] : ''}${T.size(est.free)} free on this computer` : '';
  items.push({
    v: known(size.need) ? T.size(size.need) : '–',
    l: size.kind === 'sample' ? 'Disk Needed at Most' : 'Disk Needed',
    sub: free || (size.kind === 'sample' ? 'A sample takes less than the whole site' : ''),
    tone: room ? room[2] : '',
    info: 'wzDisk'
  });
  return K.strip(items);
}

function row(name, value, extra, info) {
  return el(
      'div', {class: 'wzrow'},
      el('div', {class: 'wzlabel'}, el('b', {}, name), info ? window.K.info(info) : null),
      el('div', {class: 'wzctl'}, value, extra ? ' ' : '', extra || null));
}

function paramSets(params) {
  return (params || [])
      .slice(0, 3)
      .map((set) => [].concat(set).map((k) => `?${k}=`).join(' + '))
      .join(', ');
}

function expect(S, est) {
  const mix = est.mix;
  const size = crawlSize(S, est);
  if (!mix || !mix.per_page) return null;
  const per = mix.per_page;
  const items = [];
  const images = Math.round(Number(per.images) || 0);
  if (images >= IMAGES_MANY) {
    items.push(
        known(size.pages) && size.kind !== 'sample' ?
            `Mostly images: about ${n(images)} per HTML page, about ${
                n(images *
                  Number(
                      size.pages))} in all. They count in the URLs, but they are not HTML pages. Resources, in Scope and Limits, leaves them out.` :
            `Mostly images: about ${
                n(images)} per HTML page. They count in the URLs, but they are not HTML pages. Resources, in Scope and Limits, leaves them out.`);
  }
  if ((mix.params || []).length) {
    items.push(`Links carry parameters ${
        paramSets(mix.params)}. The same HTML pages again, each crawled as a separate URL.`);
  }
  if (mix.broken && Object.keys(mix.broken).length) {
    items.push(
        'Some links write their address wrong (a space at the end or a double slash): each one is crawled as a separate URL.');
  }
  if (!items.length) {
    const files =
        Math.round((Number(per.images) || 0) + (Number(per.files) || 0) + (Number(per.docs) || 0));
    items.push(`Mostly HTML pages: about ${
        Math.round(Number(per.pages) || 0)} links to HTML pages and ${files} files per HTML page.`);
  }
  return row('What to Expect', el('ul', {class: 'wzplain'}, items.map((t) => el('li', {}, t))));
}

function disk(w, est) {
  const room = ROOM[est.verdict];
  if (!room || est.verdict === 'ok') return [];
  const K = window.K;
  const need = crawlSize(w.state(), est).need;
  return [
    row('Disk',
        `About ${known(need) ? T.size(need) : '–'} needed · ${
            known(est.free) ? T.size(est.free) : '–'} free on this computer`,
        K.tag(room[1], room[2])),
    el('p', {class: 'wzhelp'},
       'To make it fit: set a URL limit, crawl only some folders, or move Zelto\'s data to a disk with more room.'),
    el('div', {class: 'wzqb'},
       el('button', {type: 'button', class: 'btn', id: 'wz-setmax', on: {click: () => toLimit(w)}},
          'Set a URL Limit'),
       el('button', {type: 'button', class: 'btn', id: 'wz-dataloc', on: {click: () => toData(w)}},
          'Change Data Location…')),
  ];
}

function toLimit(w) {
  w.go('scope');
  const f = window.document.getElementById('wz-max');
  if (!f) return;
  f.focus();
  if (f.scrollIntoView) f.scrollIntoView({block: 'center'});
}

function toData(w) {
  const S = w.state();
  S.est = null;
  const settings = window.ZeltoSettings;
  if (settings && typeof settings.open === 'function') {
    settings.open({section: 'Data and Backups', back: {label: 'New Crawl', go: () => w.draw()}});
  } else {
    window.K.toast('Not available yet: the data location comes with Settings.', 6000);
  }
}

function revoked(w) {
  const S = w.state();
  const g = (S.conn && S.conn.google) || {};
  const chosen = ((S.conn && S.conn.sites) || {})[w.siteOf()] || {};
  const account = chosen.account || g.email || '';
  if (!g.connected || !(g.expired || (g.revoked || []).includes(account))) return null;
  const connect = () => window.ZeltoWizardSources.connect(w, 'google');
  return row(
      'Google Search Console',
      `Google revoked the sign-in of ${
          account}: this crawl would have no Google Search Console or Analytics data.`,
      el('span', {class: 'wzqb'}, window.K.tag('Error', 'bad'),
         el('button', {type: 'button', class: 'btn', on: {click: connect}}, 'Sign In…')));
}

// The block, for a spider once the analysis is in; nothing otherwise.
function block(w) {
  const S = w.state();
  if (S.kind !== 'site' || !S.info || S.info.loading) return [];
  const out = [el('h3', {}, 'Before You Start')];
  if (S.estBusy) {
    out.push(el('p', {role: 'status'}, BUSY));
    return [el('div', {class: 'wzbox', id: 'wz-size'}, out)];
  }
  if (S.estError) out.push(el('p', {class: 'bad'}, S.estError));
  const est = S.est || {};
  out.push(figures(S, est));
  out.push(revoked(w), expect(S, est), ...disk(w, est));
  const chrome = T.switches(S, {}).render;
  out.push(row(
      'Memory',
      chrome ?
          'Under 1 GB: Zelto keeps the crawl on disk, not in memory. Rendering in Chrome adds 1 to 2 GB.' :
          'Under 1 GB: Zelto keeps the crawl on disk, not in memory.',
      null, 'wzMemory'));
  const read = est.mix && est.mix.pages ?
      `Approximate: from ${
          window.K.count(
              est.mix.pages, 'HTML page')} read now and the HTML pages the XML Sitemaps list.` :
      'Approximate: from a few HTML pages read now and the HTML pages the XML Sitemaps list.';
  out.push(el(
      'p', {class: 'wzhelp'},
      known(est.pages) ?
          [
            read, ' ',
            'Crawling the site can find more or fewer than they list. Zelto updates this while it crawls, keeps the crawl on disk rather than in memory, and stops safely before the disk is full: Resume then continues it.'
          ] :
          'No XML Sitemap to count the HTML pages from: the size is known only while crawling. Zelto shows it as it crawls, keeps the crawl on disk rather than in memory, and stops safely before the disk is full: Resume then continues it.'));
  return [el('div', {class: 'wzbox', id: 'wz-size'}, out.filter(Boolean))];
}

window.ZeltoWizardSize = {
  block,
  crawlSize
};
})();
