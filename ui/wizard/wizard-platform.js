// The wizard's platform row (`ZeltoWizardPlatform`): when the pre-crawl
// analysis finds a shop or blog platform the property has no profile of,
// the question whether to apply that platform's crawl settings, with a
// preview of what changes; the Platform line of the analysis, the Review
// row, and the application when the crawl starts ("crawlsettings" put).
(function() {
'use strict';

const M = window.ZeltoWizardMemory;
const SIGNATURE_NOTE =
    'Shopify limits unsigned crawlers most strictly. Create a crawler access signature in the store\'s Shopify admin (Online Store › Preferences › Crawler access) and paste it in Authentication and Headers.';

function el(...a) { return window.K.el(...a); }
function lastLine(e) { return window.K.lastLine(e); }

// The platform the analysis of the current site found, or ''.
function detectedOf(S, site) { return S.info && S.info.for === site ? M.detected(S.info) : ''; }

function appliedLine(own) {
  return `${M.PLAT[own.key].name} settings applied ${M.platDate(own.applied)}`;
}

// Whether the question shows: a spider, a platform found, none on the
// property, and not declined for this platform (unless asked again).
function asks(S, site) {
  const key = detectedOf(S, site);
  if (S.kind !== 'site' || !key || M.propertyPlatform(site)) return false;
  return !!S.platAgain || M.declined(site) !== key;
}

function variant(S, key) { return S.plat === 'strict' ? `${key}:strict` : key; }

// Asks the engine, once per platform and variant, what applying would set.
async function preview(w, site, key) {
  const S = w.state();
  const v = variant(S, key);
  S.platPrev = S.platPrev || {};
  if (S.platPrev[v]) return;
  S.platPrev[v] = {busy: true};
  const eng = window.engine;
  if (!eng) return;
  try {
    const answer = await eng.store(
        'crawlsettings', 'put', '',
        {property: site, profile: key, strict: S.plat === 'strict', preview: true});
    if (w.state() === S) {
      S.platPrev[v] = Object.assign({}, (answer && answer.profile) || {});
      w.drawSoon();
    }
  } catch (e) {
    // "Reading…" stays until another choice asks again.
    if (w.state() === S) delete S.platPrev[v];
  }
}

function previewBody(S, key) {
  const p = (S.platPrev || {})[variant(S, key)];
  if (!p || p.busy) return [el('p', {role: 'status'}, 'Reading…')];
  const out = [];
  const list = (title, items) => {
    if (!Array.isArray(items) || !items.length) return;
    out.push(
        el('h5', {}, title),
        el('ul', {class: 'wzplain'}, items.map((x) => el('li', {}, String(x)))));
  };
  list('URL patterns left out', p.exclude);
  list('XML Sitemaps tried when robots.txt names none', p.sitemap_fallbacks);
  if (Array.isArray(p.rps) && p.rps[1] !== null && p.rps[1] !== undefined) {
    out.push(el('p', {}, `Speed: ${p.rps[1]} URL/s at most`));
  }
  return out;
}

function answer(w, site, key, choice) {
  const S = w.state();
  S.answered.add('plat');
  S.plat = choice;
  S.platAgain = false;
  M.setDeclined(site, choice === 'no' ? key : '');
  const cap = M.PLAT[key].cap;
  if ((choice === 'apply' || choice === 'strict') && cap) {
    if (Number(S.speed) > cap) S.speed = cap;
    S.answered.add('prot');
  }
  S.dirty = true;
  w.draw();
}

function hasSignature(S) {
  const names = (S.acc && S.acc.headers) || [];
  return names.some((n) => String(n).toLowerCase() === 'signature-agent');
}

// The question, below the analysis of the Start URL step.
function question(w) {
  const S = w.state();
  const site = w.siteOf();
  if (!asks(S, site)) return [];
  const key = detectedOf(S, site);
  const plat = M.PLAT[key];
  const options = [['apply', plat.apply, true]];
  if (plat.strict) options.push(['strict', 'Apply and Leave Out Filter and Sort URLs', false]);
  options.push(['no', 'Not Now', false]);
  if (S.plat === 'apply' || S.plat === 'strict' || !S.plat) preview(w, site, key);
  const fold =
      el('details', {
        class: 'wzfold',
        id: 'wz-platfold',
        open: S.platFold || null,
        on: {
          toggle: (e) => {
            S.platFold = e.target.open;
          }
        }
      },
         el('summary', {}, 'What This Changes'), previewBody(S, key),
         el('p', {class: 'wzhelp'},
            'You can change or remove them in Settings › Crawl for this property.'));
  const note = key === 'shopify' && !hasSignature(S) ?
      el('p', {class: 'wzhelp'}, SIGNATURE_NOTE, ' ',
         el('button', {
           type: 'button',
           class: 'kbtnlink',
           id: 'wz-platsig',
           on: {
             click: () => {
               S.accOpen = true;
               w.go('fetch');
             }
           }
         },
            'Add Shopify Signature Headers')) :
      null;
  return [el(
      'div', {class: 'wzq', id: 'wz-plat'},
      el('h4', {}, `Detected: ${plat.name}. Apply Its Settings?`), el('p', {}, plat.says),
      el('div', {class: 'wzqb'},
         options.map(
             ([k, label, rec]) =>
                 el('button', {
                   type: 'button',
                   class: ['btn', S.plat === k && 'on'],
                   'aria-pressed': String(S.plat === k),
                   'data-plat': k,
                   on: {click: () => answer(w, site, key, k)}
                 },
                    label, rec ? el('span', {class: 'wzrec'}, ' Recommended') : null))),
      fold, note)];
}

// The text beside "Platform" in the analysis: the name, and the applied
// line or the link that asks again.
function analysisText(w) {
  const S = w.state();
  const site = w.siteOf();
  const own = M.propertyPlatform(site);
  const key = detectedOf(S, site);
  const name = (S.info && S.info.platform) || (key ? M.PLAT[key].name : '');
  const parts = [name];
  if (own) {
    parts.push(' · ', appliedLine(own));
  } else if (key && !S.platAgain && !S.plat && M.declined(site) === key) {
    parts.push(
        ' ',
        el('button', {
          type: 'button',
          class: 'kbtnlink',
          id: 'wz-platagain',
          on: {
            click: () => {
              M.setDeclined(site, '');
              S.platAgain = true;
              w.draw();
            }
          }
        },
           M.PLAT[key].show));
  }
  return parts;
}

// The Review row's text, or '' when no platform is in play.
function reviewText(w) {
  const S = w.state();
  const site = w.siteOf();
  const own = M.propertyPlatform(site);
  if (own) return appliedLine(own);
  const key = detectedOf(S, site);
  if (!key) return '';
  const name = M.PLAT[key].name;
  if (S.plat === 'apply') return `${name} settings applied when the crawl starts`;
  if (S.plat === 'strict') {
    return `${name} settings, filter and sort URLs left out, applied when the crawl starts`;
  }
  return 'Not applied';
}

// At the start: applies the chosen platform profile to the property.
// Returns an error text, or '' when nothing failed.
async function applyAtStart(w) {
  const S = w.state();
  const site = w.siteOf();
  const key = detectedOf(S, site);
  if (!key || M.propertyPlatform(site) || (S.plat !== 'apply' && S.plat !== 'strict')) return '';
  try {
    const answer = await window.engine.store(
        'crawlsettings', 'put', '', {property: site, profile: key, strict: S.plat === 'strict'});
    M.props(answer);
    return '';
  } catch (e) {
    return lastLine(e);
  }
}

window.ZeltoWizardPlatform = {
  asks,
  question,
  analysisText,
  reviewText,
  applyAtStart,
};
})();
