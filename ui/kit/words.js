// words.js: the kit's shared formats: counts and numbers, dates, times and
// clocks, and schedule kinds. Adds to `K`.
(function() {
'use strict';

const K = window.K;

// ---- Numbers and counts -------------------------------------------------

const EN = new Intl.NumberFormat('en-US');

K.n = function(v) {
  const x = Number(v);
  return EN.format(v === undefined || v === null || v === '' || !isFinite(x) ? 0 : x);
};

K.count = function(number, singular, plural) {
  const x = Number(number) || 0;
  return `${K.n(x)} ${x === 1 ? singular : plural || singular + 's'}`;
};

// The pages that load a file as an image, stylesheet or script (its row's
// `loaded_by`), or null for a URL no page loads.
K.loadedBy = function(row) {
  const n = Number(row && row.loaded_by) || 0;
  return n > 0 ? K.count(n, 'page') : null;
};

K.ago = function(seconds, now) {
  const t = now === undefined ? Date.now() / 1000 : now;
  const d = Math.max(0, t - Number(seconds));
  if (d < 60) return 'just now';
  if (d < 3600) return `${Math.floor(d / 60)} min ago`;
  if (d < 48 * 3600) {
    const h = Math.floor(d / 3600);
    const m = Math.floor((d % 3600) / 60);
    return `${h} h ${String(m).padStart(2, '0')} min ago`;
  }
  return `${Math.floor(d / 86400)} days ago`;
};
// ---- Dates and times ---------------------------------------------------

K.DATEFMTS = [
  ['auto', 'Automatic, as the Language Writes Dates'],
  ['dmy', 'Day First: 27/10/2026'],
  ['mdy', 'Month First: 10/27/2026'],
  ['iso', 'ISO 8601: 2026-10-27'],
];
K.CLOCKS = [
  ['auto', 'Automatic'],
  ['24', '24-hour: 13:33'],
  ['12', '12-hour: 1:33 PM'],
];
const LOCALES = {
  en: 'en-US',
  pt: 'pt-BR',
  zh: 'zh-CN'
};

function pref(key, values) {
  const v = K.get(key, 'auto');
  return values.some(([k]) => k === v) ? v : 'auto';
}

K.locale = function() {
  const lang = window.ZeltoLang;
  let code = 'en';
  try {
    code = (lang && typeof lang.get === 'function' && lang.get()) || 'en';
  } catch (e) {
    code = 'en';
  }
  return LOCALES[code] || code;
};

// A timestamp is a Date, a text, or a number: below 100,000,000,000 it
// counts seconds, else milliseconds.
K.toDate = function(ts) {
  if (Object.prototype.toString.call(ts) === '[object Date]')
    return isNaN(ts.getTime()) ? null : ts;
  if (ts === undefined || ts === null || ts === '') return null;
  let v = ts;
  if (typeof v === 'string' && /^\s*\d+(\.\d+)?\s*$/.test(v)) v = Number(v);
  if (typeof v === 'number') v = v < 1e11 ? v * 1000 : v;
  const d = new Date(v);
  return isNaN(d.getTime()) ? null : d;
};

function two(n) { return String(n).padStart(2, '0'); }

function timeText(d) {
  const datefmt = pref('zelto-datefmt', K.DATEFMTS);
  const clock = pref('zelto-clock', K.CLOCKS);
  const locale = datefmt === 'auto' ? K.locale() : datefmt === 'mdy' ? 'en-US' : 'en-GB';
  let h12;
  if (clock === '12')
    h12 = true;
  else if (clock === '24')
    h12 = false;
  else if (datefmt === 'mdy')
    h12 = true;
  else if (datefmt === 'auto')
    h12 = undefined;
  else
    h12 = false;
  if (h12 === undefined) {
    const uses12 = new Intl.DateTimeFormat(locale, {hour: 'numeric'}).resolvedOptions().hour12;
    if (!uses12) h12 = false;
  }
  if (h12 === false) {
    return new Intl
        .DateTimeFormat(locale, {
          hour: '2-digit',
          minute: '2-digit',
          hourCycle: 'h23',
        })
        .format(d);
  }
  return new Intl
      .DateTimeFormat(locale, {
        hour: 'numeric',
        minute: '2-digit',
        hour12: h12 === undefined ? undefined : true,
      })
      .format(d);
}

K.fmtDate = function(ts, opts) {
  const d = K.toDate(ts);
  if (!d) return '';
  const o = opts || {};
  const datefmt = pref('zelto-datefmt', K.DATEFMTS);
  let date;
  if (datefmt === 'auto') {
    date = new Intl
               .DateTimeFormat(K.locale(), {
                 month: o.long ? 'long' : 'short',
                 day: 'numeric',
                 year: o.year ? 'numeric' : undefined,
                 weekday: o.weekday ? (o.long ? 'long' : 'short') : undefined,
               })
               .format(d);
  } else {
    const dd = two(d.getDate());
    const mm = two(d.getMonth() + 1);
    const y = String(d.getFullYear());
    if (datefmt === 'iso')
      date = (o.year ? [y, mm, dd] : [mm, dd]).join('-');
    else if (datefmt === 'mdy')
      date = (o.year ? [mm, dd, y] : [mm, dd]).join('/');
    else
      date = (o.year ? [dd, mm, y] : [dd, mm]).join('/');
    if (o.weekday) {
      const wd =
          new Intl.DateTimeFormat(K.locale(), {weekday: o.long ? 'long' : 'short'}).format(d);
      date = `${wd} ${date}`;
    }
  }
  return o.time ? `${date}${datefmt === 'auto' ? ',' : ''} ${timeText(d)}` : date;
};

function otherYear(d) { return d.getFullYear() !== new Date().getFullYear(); }

// A text as the window's language draws it, for a name put inside a
// sentence: the translator carries a sentence's values over as they are.
K.drawn = (text) => {
  const lang = window.ZeltoLang;
  return (lang && typeof lang.tr === 'function' && lang.tr(text)) || text;
};

K.dt = function(ts) {
  const d = K.toDate(ts);
  return d ? K.fmtDate(d, {year: otherYear(d), time: true}) : '';
};

K.tz = function(ts) {
  const d = K.toDate(ts) || new Date();
  try {
    const part = new Intl.DateTimeFormat('en-US', {timeZoneName: 'short'})
                     .formatToParts(d)
                     .find((p) => p.type === 'timeZoneName');
    return part ? part.value : '';
  } catch (e) {
    return '';
  }
};

K.dtz = function(ts) {
  const text = K.dt(ts);
  const zone = text ? K.tz(ts) : '';
  return zone ? `${text} ${zone}` : text;
};

K.day = function(ts) {
  const d = K.toDate(ts);
  return d ? K.fmtDate(d, {year: otherYear(d)}) : '';
};
K.dayY = (ts) => K.fmtDate(ts, {year: true});
K.time = function(ts) {
  const d = K.toDate(ts);
  return d ? timeText(d) : '';
};
K.longDay = (ts) => K.fmtDate(ts, {weekday: true, long: true, year: true});
K.monthTitle = function(ts) {
  const d = K.toDate(ts);
  return d ? new Intl.DateTimeFormat(K.locale(), {month: 'long', year: 'numeric'}).format(d) : '';
};

// "13:33" (and anything after it) in the clock the user prefers.
K.clock = function(text) {
  const m = /^(\d{1,2}):(\d{2})/.exec(String(text === undefined || text === null ? '' : text));
  if (!m || Number(m[1]) > 23 || Number(m[2]) > 59) return text;
  const d = new Date(2000, 0, 1, Number(m[1]), Number(m[2]));
  return timeText(d) + String(text).slice(m[0].length);
};
// ---- Schedules -----------------------------------------------------------

K.DAYS = ['Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday', 'Sunday'];
const SCHEDULE_KINDS = {
  cwv: 'Core Web Vitals Snapshot',
  gsc: 'Google Search Console Archive',
  ga4: 'Google Analytics Archive',
};
K.scheduleKind = (kind) => SCHEDULE_KINDS[kind] || 'Full Site Crawl';
// A schedule's kind and when it runs ("Full Site Crawl · Every Monday at
// 06:00"), each its own text, so that each is translated whole.
K.scheduleLine = (s) => [K.scheduleKind(s.kind), ' · ', K.every(s)];

// An enabled schedule the system scheduler does not hold will not run: the
// engine says why in its "scheduler_error". Every screen that shows a
// schedule's next run shows this instead, with what to do.
K.wontRun = (s) => Boolean(s && s.on !== false && s.scheduler_error);
K.WONT_RUN = 'Will Not Run';
K.SCHEDULER_FIX = 'Install cron, or turn on systemd\'s user timers, then save the schedule again.';
// The engine's reasons a system scheduler did not start, worded again by
// the page, each whole, its values kept (a reason the page does not know
// stands as the engine wrote it).
const SCHEDULER_WHY = [
  [
    /^The crontab program \((.+)\) could not be run\.$/,
    (m) => `The crontab program (${m[1]}) could not be run.`
  ],
  [/^The crontab could not be written: (.+)$/, (m) => `The crontab could not be written: ${m[1]}`],
  [
    /^systemctl did not start or did not answer within 20 seconds\.$/,
    () => 'systemctl did not start or did not answer within 20 seconds.'
  ],
  [
    /^The system scheduler did not take the schedules\.$/,
    () => 'The system scheduler did not take the schedules.'
  ],
];
function schedulerWhy(text) {
  const said = String(text || '');
  for (const [pattern, word] of SCHEDULER_WHY) {
    const m = pattern.exec(said);
    if (m) return word(m);
  }
  return said;
}
K.wontRunTip = (s) => `The system did not start the scheduler: ${schedulerWhy(s.scheduler_error)}`;

// A schedule's state as a tag, read from the one field every screen reads:
// disabled, enabled with nothing to start it (Will Not Run, its reason as
// the title), or enabled, in the word and tone of the screen.
K.scheduleTag = (s, live = 'Enabled', tone = 'ok') => {
  if (s.on === false) return K.el('span', {class: 'ktag off'}, 'Disabled');
  if (K.wontRun(s)) return K.el('span', {class: 'ktag bad', title: K.wontRunTip(s)}, K.WONT_RUN);
  return K.el('span', {class: ['ktag', tone]}, live);
};

// The crawl schedule of the hosts `mine(host)` holds that starts the next
// crawl: the soonest enabled one ahead that will run, else an enabled one
// that will not (told as such wherever a next crawl is shown), else null.
K.nextCrawlSchedule = (list, mine) => {
  const now = Date.now() / 1000;
  const crawls =
      (list ||
       []).filter((s) => s && s.on !== false && (s.kind || 'crawl') === 'crawl' && mine(s.host));
  const ahead =
      crawls.filter((s) => !K.wontRun(s) && Number(s.next) > now).sort((a, b) => a.next - b.next);
  return ahead[0] || crawls.find(K.wontRun) || null;
};

// When a schedule runs, one whole text for each weekday: a language words
// "every Monday" its own way ("tous les lundis", "каждую среду"), and a
// template with the day inside would also take "Every day at 06:00" for
// "every {day}".
const EVERY_WEEKDAY = [
  (time) => `Every Monday at ${time}`,
  (time) => `Every Tuesday at ${time}`,
  (time) => `Every Wednesday at ${time}`,
  (time) => `Every Thursday at ${time}`,
  (time) => `Every Friday at ${time}`,
  (time) => `Every Saturday at ${time}`,
  (time) => `Every Sunday at ${time}`,
];
const EVERY_WEEKS_ON = [
  (n, time) => `Every ${n} weeks on Monday at ${time}`,
  (n, time) => `Every ${n} weeks on Tuesday at ${time}`,
  (n, time) => `Every ${n} weeks on Wednesday at ${time}`,
  (n, time) => `Every ${n} weeks on Thursday at ${time}`,
  (n, time) => `Every ${n} weeks on Friday at ${time}`,
  (n, time) => `Every ${n} weeks on Saturday at ${time}`,
  (n, time) => `Every ${n} weeks on Sunday at ${time}`,
];

K.every = function(s) {
  const time = K.clock(s.time || '');
  const day = Number.isInteger(s.day) && EVERY_WEEKDAY[s.day] ? s.day : 0;
  if (s.every === 'daily') return `Every day at ${time}`;
  if (s.every === 'weekly') return EVERY_WEEKDAY[day](time);
  if (s.every === 'weeks') return EVERY_WEEKS_ON[day](s.n || 2, time);
  return `Monthly on day ${s.day || 1} at ${time}`;
};
})();
