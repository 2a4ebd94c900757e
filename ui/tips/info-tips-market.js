// info-tips-market.js: the tips of the Full Audit, the competitor
// comparison, the Action Plan, hreflang, markets and local search, and the
// API keys. Adds to `ZeltoInfo`.
(function() {
'use strict';

const TIPS = {
  // Full Audit.
  fullaudit: [
    'Full Audit',
    'Every step of an SEO audit in one run, in order: the crawl, the connected data, Core Web Vitals, the competitors, the Action Plan, the analysis and the PDF. The rest of Zelto stays usable while it runs.'
  ],
  auSteps: ['Steps', 'The audit\'s steps, in the order they run, and how each ended.'],
  auFailed: ['Failed', 'Steps that could not finish, each with why. The others still ran.'],
  auComps: [
    'Competitors',
    'The direct competitors crawled for the audit: a sample of each page group, their pages only.'
  ],
  auSpent: ['Spent', 'What the paid data services cost this audit, from your own accounts.'],
  auPlan: [
    'Action Plan', 'The items the audit drafted from the crawl\'s flags, in the order to fix them.'
  ],

  // Competitor comparison.
  cpThis: ['This Property', 'Your site, at the crawl it is compared with.'],
  cpPrimary: [
    'Primary Competitors',
    'Sites that compete for the same customers: crawled, a sample of each page group, and compared metric by metric. 3 to 5 recommended, 5 at most.'
  ],
  cpSecondary: [
    'Secondary Competitors',
    'Sites that compete for some searches: not crawled; their rankings, keyword gaps and backlinks come from DataForSEO. 5 to 7 recommended, 7 at most.'
  ],
  cpCompared: ['Properties Compared', 'This property and the competitors with a crawl to compare.'],
  cpLed: [
    'Metrics Led or Tied',
    'Metrics where this property has the lowest value, or the same as the best competitor. Lower is better on every ranked metric.'
  ],
  cpBehind: [
    'Metrics Led by a Competitor',
    'Metrics where a competitor has a lower value than this property.'
  ],
  cpWidest: ['Widest Gap', 'The metric where this property trails the best competitor the most.'],
  cpPartial: [
    'Metrics Not Measured on All Properties',
    'Metrics a crawl has no value for, so they cannot be compared across every property.'
  ],
  cpNotRanked: [
    'Not Ranked',
    'A crawl cut short is not ranked: its numbers are not comparable. Resume it, or crawl again.'
  ],
  cpColMetric: [
    'Metric',
    'What is compared. A share (%) is of the crawl\'s own HTML pages or URLs, so a bigger site never loses for its size.'
  ],
  cpColMe: ['This Property', 'This property\'s values: green where best, red where worst.'],
  cpColComp: ['Competitor', 'The competitor\'s values at the crawl named above.'],
  cpColGap: [
    'vs. Best Competitor',
    'How far this property is behind or ahead of the best competitor on the metric.'
  ],
  cpmHtml: ['HTML Pages', 'HTML pages that answered 200. A size, never ranked.'],
  cpmUrls: ['URLs', 'Every URL fetched. A size, never ranked.'],
  cpmFix: [
    'Checks With Must Fix Flags',
    'Checks with Must Fix flags, counting only the checks that ran on every crawl when that is known.'
  ],
  cpmReview: [
    'Checks With Review Flags',
    'Checks with Review flags, counting only the checks that ran on every crawl when that is known.'
  ],
  cpmPfail: [
    'HTML Pages With Must Fix Flags', 'The share of HTML pages with at least one Must Fix flag.'
  ],
  cpmC3: ['Redirects (3xx)', 'The share of URLs that answered 3xx.'],
  cpmC4: ['Client Error (4xx)', 'The share of URLs that answered 4xx.'],
  cpmC5: ['Server Error (5xx)', 'The share of URLs that answered 5xx.'],
  cpmNores: ['No Response', 'The share of URLs that got no answer.'],
  cpmMs: ['Response Time (Median)', 'The median response time, in ms.'],
  cpmTitle: ['HTML Pages Missing Title', 'The share of HTML pages without a title.'],
  cpmDesc: [
    'HTML Pages Missing Meta Description', 'The share of HTML pages without a meta description.'
  ],
  cpmH1: ['HTML Pages Missing H1', 'The share of HTML pages without an H1.'],
  cpmJs: [
    'HTML Pages That Need JavaScript',
    'The share of HTML pages that show their content only once JavaScript runs.'
  ],
  cpmCat:
      ['Checks With Flags', 'Checks of this category that ran on every crawl and raised flags.'],
  cpaMetric: ['Metric', 'A metric where a competitor is ahead.'],
  cpaTheirs: ['Best Competitor', 'The lowest value among the competitors, and whose it is.'],
  cpaOurs: ['This Property', 'This property\'s value.'],
  cpaGap: [
    'Gap',
    'The difference: percentage points for a share, else the metric\'s unit or checks. Red when the relative gap is 50% or more.'
  ],
  cpaRel: ['Relative Gap', 'The gap over this property\'s value.'],
  cpaAhead:
      ['Competitors Ahead', 'How many competitors have a lower value, of those with a value.'],
  cpPick: [
    'URLs per Competitor Crawl',
    'How many URLs each competitor crawl fetches: its pages only, at 1 URL a second.'
  ],
  cpShared: ['Shared Searches', 'Searches both sites rank for, from DataForSEO.'],

  // Action Plan.
  plItems: ['Items', 'The plan\'s items: work drafted from the crawl\'s flags, edited by you.'],
  plMust: ['Must Fix', 'Items whose flags keep pages out of results or break them for visitors.'],
  plDone: ['Done', 'Items marked done.'],
  plResolved: ['Resolved', 'Items whose check flags nothing on the latest crawl.'],
  plClicks: ['Clicks at Risk', 'Search clicks of the URLs the item\'s flags are on.'],
  plOrder: ['Order', 'The order to do the items in, most urgent first.'],
  plAction: ['Action', 'What to do.'],
  plSeverity: ['Severity', 'Must Fix or Review.'],
  plUrls: ['URLs', 'The URLs the item covers.'],
  plOwner: ['Owner', 'Who does the item.'],
  plStatus: ['Status', 'To Do, In Progress or Done.'],

  // Local business markup.
  col_lb_type: ['Business Type', 'The LocalBusiness type the page\'s markup names.'],
  col_lb_name: ['Business Name', 'The business name in the markup.'],
  col_lb_phone: ['Phone', 'The phone number in the markup.'],
  col_lb_address: ['Address', 'The address in the markup.'],
  col_lb_hours: ['Opening Hours', 'Whether the markup gives opening hours.'],
  col_lb_geo: [
    'Coordinates',
    'Whether the markup gives latitude and longitude. The Local Rank Grid needs them.'
  ],
  col_lb_markup: [
    'Markup',
    'Whether the LocalBusiness markup has every required property, and how many recommended ones it could add.'
  ],
  col_lb_gbp: [
    'Google Business Profile',
    'Whether the location\'s Google Business Profile matches the page, from the Listings Check.'
  ],

  // The hreflang matrix.
  col_hm_set:
      ['Hreflang Set', 'Pages that name one another in hreflang annotations: one row per set.'],
  col_hm_langs: ['Versions', 'The languages and regions the set names, x-default aside.'],
  col_hm_issues: [
    'Problems',
    'Cells of the set that are not right: a target not crawled, not 200, noindex, canonicalized, or not naming the others back.'
  ],
  col_hm_code:
      ['Language or Region', 'The URL the set gives for this code, and whether it is right.'],
  hmSets: ['Hreflang Sets', 'Groups of pages that name one another in hreflang annotations.'],
  hmCodes: ['Languages and Regions', 'The codes the sets name, x-default aside.'],
  hmBad: ['Sets With Problems', 'Sets with at least one cell that is not right.'],
  hmOk: [
    'Complete Sets', 'Sets where every URL answers 200, is indexable and names the others back.'
  ],

  // Markets.
  col_mk_code: ['Version', 'The language or region code of the version.'],
  col_mk_pages: ['URLs', 'The version\'s URLs.'],
  col_mk_idx: ['Indexable', 'The version\'s indexable URLs.'],
  col_mk_clicks: ['Clicks', 'Search Console clicks to the version.'],
  col_mk_top:
      ['Top Countries by Clicks', 'The three countries with the most clicks to the version.'],
  col_mk_own:
      ['Own Market Share', 'Clicks from the version\'s own region, as a share of its clicks.'],
  col_mk_flag: [
    'Served Where',
    'Another Version\'s Market: search engines show this version where another one is meant. Own Market: it reaches its own, with at least 20 sessions or clicks.'
  ],
  col_mk_sess: ['Organic Sessions', 'Google Analytics organic sessions of the version.'],
  col_mk_stop:
      ['Top Countries by Sessions', 'The three countries with the most sessions of the version.'],
  mkVersions:
      ['Hreflang Versions', 'The language and region versions the pages name themselves as.'],
  mkRegions: ['Regions Targeted', 'The distinct regions the versions name.'],
  mkClicks: ['Search Console Clicks', 'Clicks to every version over the days read.'],
  mkOff: [
    'Versions Served in Another Version\'s Market',
    'Versions that search engines show where another version is meant.'
  ],

  // Location pages.
  loPages: [
    'Location Pages',
    'Pages with LocalBusiness markup, pages in the folders decisions.json names (location_pages), or pages that show a phone link with a map that is not the site\'s footer.'
  ],
  loMarked: [
    'With LocalBusiness Markup',
    'Location pages carrying LocalBusiness markup of any subtype, in JSON-LD, microdata or RDFa.'
  ],
  loUnmarked: [
    'Without Markup', 'Location pages with no LocalBusiness markup (LO-900). Click to list them.'
  ],
  loIndexable: [
    'Indexable',
    'Location pages that answer 200, have no noindex and a canonical to themselves or none.'
  ],

  // Local Rank Grid and Listings Check.
  lgCost: [
    'Cost',
    'One DataForSEO call per point of the grid and per search, at the price of the queue chosen. Zelto stops before a call that could pass your cap, and keeps what each answer cost.'
  ],
  lgAvg: [
    'Average Position',
    'The business\'s average position on Google Maps over the points where it ranks in the first 20.'
  ],
  lgTop3: [
    'Points in the Top 3',
    'The share of the points asked where the business is in the first three places: the local pack people see first.'
  ],
  lgFound: [
    'Points Where It Ranks',
    'Points where the business is in the first 20 places, of the points DataForSEO answered.'
  ],
  lsCost: [
    'Cost',
    'One DataForSEO call per location, at the price of the queue chosen. Zelto stops before a call that could pass your cap.'
  ],
  lsAsked: [
    'Locations Looked Up',
    'Location pages with a business name in their markup, looked up on Google through DataForSEO.'
  ],
  lsFound: ['Profiles Found', 'Lookups that found a Google Business Profile.'],
  lsDiff: [
    'Profiles That Differ',
    'Profiles whose phone, address or website differs from the page\'s markup (LO-913).'
  ],
  col_ls_page: ['Location Page', 'The page of the location.'],
  col_ls_asked: ['Looked Up As', 'The name and place the profile was searched with.'],
  col_ls_title: ['Profile Name', 'The name on the Google Business Profile.'],
  col_ls_addr: ['Profile Address', 'The address on the profile.'],
  col_ls_phone: ['Profile Phone', 'The phone number on the profile.'],
  col_ls_cat: ['Category', 'The profile\'s main category.'],
  col_ls_claimed: ['Claimed', 'Whether the business has claimed the profile.'],
  col_ls_rating: ['Rating', 'The profile\'s average review rating.'],
  col_ls_match: [
    'Matches the Page', 'Whether the profile agrees with the page and its markup, and what differs.'
  ],

  // API keys.
  apiKeys: [
    'API Keys',
    'Keys that let your own tools read Zelto Online. Each is shown once when made; Zelto Online keeps only its fingerprint.'
  ],
  apiScope: [
    'Scope', 'Read Only reads data; Read-Write can also start crawls, which run in Zelto Online.'
  ],

  // Home and New Crawl.
  soonSites: ['Crawls Soon', 'Properties whose scheduled crawl is due soon.'],
  wzImages: [
    'Images',
    'How the crawl treats images: every one fetched once, a sample of each page group, or none. Image checks need the images they judge.'
  ],
};

Object.assign(window.ZeltoInfo, TIPS);
})();
