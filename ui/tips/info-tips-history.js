// info-tips-history.js: the tips of Historical Data and of Compare Crawls.
// Adds to `ZeltoInfo`.
(function() {
'use strict';

const TIPS = {
  // Historical data.
  hiCrawls: [
    'Stored Crawls',
    'The crawls of this property kept on this computer, newest first. Each opens its overview; two can be compared.'
  ],
  hiOldest: ['Oldest Crawl', 'When the earliest crawl kept of this property started.'],
  hiGsc: [
    'Google Search Console Months Archived',
    'Months of Search Console data kept on this computer. The archive keeps each month once read, so the history outlasts what Google still shows.'
  ],
  hiGa4: [
    'Google Analytics Months Archived',
    'Months of Google Analytics 4 data kept on this computer for the property.'
  ],
  hiCwv: [
    'Core Web Vitals Snapshots',
    'Readings of the Chrome UX Report kept over time, one per snapshot.'
  ],
  hiRobots: [
    'robots.txt Versions',
    'Each distinct robots.txt the crawls found, with the crawls that read it.'
  ],
  hiChanges: [
    'Changes Across Crawls',
    'Page fields that changed from one crawl to the next: status code, title, description, H1, canonical, indexability and more.'
  ],
  hiSitemaps: ['XML Sitemaps', 'The XML Sitemaps each crawl read, and how many URLs they listed.'],
  gscMonth: ['Month', 'The calendar month the Search Console figures cover.'],
  ga4Month: ['Month', 'The calendar month the Google Analytics figures cover.'],
  ga4MonSessions: ['Sessions', 'Google Analytics sessions in the month, from every source.'],
  ga4MonOrganic:
      ['Organic Sessions', 'Sessions in the month that came from search engines\' unpaid results.'],
  ga4MonKey: ['Key Events', 'Key events (conversions) counted in the month.'],
  ga4MonPages: ['Pages', 'The pages with sessions in the month.'],
  gscMonUrls: ['URLs', 'The URLs Google Search showed in the month.'],
  gscMonClicks: [
    'Clicks per Month',
    'Clicks from Google Search in each archived month; a month not complete yet shows in part.'
  ],
  gscMonImpr: ['Impressions', 'How often Google Search showed the site\'s pages in the month.'],
  gscMonQueries: ['Queries', 'The searches the site\'s pages were shown for in the month.'],
  gscMonState: [
    'State',
    'Whether the month is complete in the archive, or still filling while Google reports it.'
  ],
  robFirst: ['First Seen', 'The first crawl that read this version of robots.txt.'],
  robLast: ['Last Seen', 'The last crawl that read this version.'],
  robCrawls: ['Crawls', 'How many crawls read this version.'],
  robStatus: [
    'Status',
    'What the server answered for robots.txt. A 4xx means no rules apply; a 429 or 5xx that lasts through the retries, or no answer, disallows every URL.'
  ],
  robLines: ['Lines', 'The lines of this version.'],
  smCrawl: ['Crawl', 'The crawl that read the XML Sitemaps.'],
  smFiles: ['Files', 'The sitemap files read, index files included.'],
  smUrls: ['URLs', 'The distinct URLs the sitemaps listed.'],
  smFailed: ['Failed', 'Sitemap files that could not be read: not found, refused or malformed.'],
  chCrawl: ['Crawl', 'The crawl where the change was seen.'],
  chUrl: ['URL', 'The page that changed.'],
  chField: ['Field', 'What changed on the page.'],
  chBefore: ['Before', 'The value in the crawl before.'],
  chAfter: ['After', 'The value in this crawl.'],

  // Compare Crawls.
  cmpUrls: ['URLs (A → B)', 'The URLs each crawl fetched, Crawl A then Crawl B.'],
  cmpHtml: ['HTML Pages (A → B)', 'The HTML pages that answered 200 in each crawl.'],
  cmpFix: [
    'Must Fix Flags (A → B)',
    'Must Fix flags in each crawl: fewer is better. When either crawl is partial, only flags on URLs in both are counted.'
  ],
  cmpRev: [
    'Review Flags (A → B)',
    'Review flags in each crawl: fewer is better. When either crawl is partial, only flags on URLs in both are counted.'
  ],
  cmpTotal:
      ['Total', 'Every flag of the checks that ran on both crawls. AI-judged checks are left out.'],
  cmpBoth: [
    'In Both Crawls',
    'Flags of the same check on the same URL, with the same evidence, in both crawls.'
  ],
  cmpNewRes: [
    'Resolved or New',
    'On URLs in both crawls: flags of Crawl A gone in Crawl B (resolved), and flags of Crawl B that Crawl A did not have (new).'
  ],
  cmpOther: [
    'On URLs Not in the Other Crawl',
    'Flags on URLs the other crawl did not fetch: neither resolved nor new.'
  ],
  cmpTabNew: ['New URLs', 'URLs in Crawl B that Crawl A did not have.'],
  cmpTabNotA: [
    'URLs Not in Crawl A',
    'URLs of Crawl B missing from Crawl A. Crawl A is partial, so a URL missing from it is not necessarily new on the site.'
  ],
  cmpTabRemoved: ['Removed URLs', 'URLs of Crawl A that Crawl B no longer has.'],
  cmpTabNotB: [
    'URLs Not in Crawl B',
    'URLs of Crawl A missing from Crawl B. Crawl B is partial, so a URL missing from it is not necessarily removed from the site.'
  ],
  cmpTabChanged: [
    'Changed URLs',
    'URLs in both crawls whose status, indexability, title, description, H1, canonical, robots, depth or inlinks changed.'
  ],
  cmpTabFnew: ['New Flags', 'On URLs in both crawls, flags of Crawl B that Crawl A did not have.'],
  cmpTabFres:
      ['Resolved Flags', 'On URLs in both crawls, flags of Crawl A that Crawl B no longer has.'],
  cmpTabFgone: [
    'Flags on URLs Not in Crawl B',
    'Crawl B did not fetch these URLs, so these flags are neither resolved nor confirmed.'
  ],
  cmpTabFonly: [
    'Flags on URLs Not in Crawl A',
    'Crawl A did not fetch these URLs, so these flags cannot be called new.'
  ],
  cmpUrl: [
    'URL', 'The page or file. Open it for its details in Crawl B, or in Crawl A when B lacks it.'
  ],
  cmpTabTraffic: [
    'Changes Against Traffic',
    'Changed URLs with their search clicks and sessions in each crawl\'s period, largest fall first.'
  ],
  cmpTrWhat: ['What Changed', 'The fields that changed on the URL, each toned better or worse.'],
  cmpTrClicks: [
    'Clicks',
    'Search Console clicks in each crawl\'s period; per day when the periods differ in length.'
  ],
  cmpTrClicksChg: ['Clicks Change', 'Crawl B\'s clicks against Crawl A\'s.'],
  cmpTrSess: [
    'Sessions',
    'Analytics sessions in each crawl\'s period; per day when the periods differ in length.'
  ],
  cmpTrSessChg: ['Sessions Change', 'Crawl B\'s sessions against Crawl A\'s.'],
  cmpCode: ['Status Code', 'What the server answered for the URL.'],
  cmpTitle: ['Title', 'The page\'s title.'],
  cmpInlinks: ['Inlinks', 'Internal links to the URL in its crawl.'],
  cmpCheck: ['Check', 'The check that raised the flag.'],
  cmpSeverity: ['Severity', 'Must Fix or Review.'],
  cmpEvidence: ['Evidence', 'What the check found on the URL.'],
  cmpField: ['Field', 'The page field that changed.'],
  cmpJudge: [
    'Change',
    'Better or worse: a status nearer 2xx, becoming indexable, a lower depth, more inlinks, losing noindex, or a title, description, H1 or canonical appearing is better; the reverse is worse. Anything else is Changed.'
  ],
  cmpValA: ['Crawl A', 'The value in Crawl A.'],
  cmpValB: ['Crawl B', 'The value in Crawl B.'],
};

Object.assign(window.ZeltoInfo, TIPS);
})();
