// info-tips-dash.js: the tips of the dashboard's blocks and their columns.
// A block's library entry shows the first sentence of its tip, so each
// text starts with what the block shows. Adds to `ZeltoInfo`.
(function() {
'use strict';

const TIPS = {
  // Numbers.
  dbPages: [
    'HTML Pages',
    'HTML pages that answered 200, of every URL fetched. The change is against the site\'s earlier crawl.'
  ],
  dbFix: [
    'Must Fix Tickets',
    'Open tickets whose flags keep pages out of results or break them for visitors.'
  ],
  dbReview: ['Review Tickets', 'Open tickets worth a look: they may be right for this site.'],
  dbErrors: [
    '4xx and 5xx',
    'URLs that answered 4xx or 5xx, of every URL fetched, with the URLs that got no response at all.'
  ],
  dbRendering: [
    'Rendering',
    'How the HTML pages show their content: in the HTML the server sends, or only once JavaScript runs. Green when 90% or more carry it in the HTML, orange from 50%, red below.'
  ],
  dbAi: [
    'AI Assistants',
    'AI assistants that were served every page sampled, of those tried with the AI bot test.'
  ],
  dbComplete: [
    'Crawl Completion', 'URLs fetched of URLs found. For a sample crawl, the URLs per page group.'
  ],

  // Flags.
  dbTopTickets:
      ['Top Tickets', 'The first four open tickets, in the order to fix them, with their URLs.'],
  dbGroups: [
    'Page Groups',
    'The 8 largest page groups by HTML pages, with their open tickets: red with a Must Fix ticket, orange with Review only, green with none.'
  ],
  dbChecks: [
    'All Checks on This Crawl',
    'Every check of the crawl, most flags first, with the URLs it checked and those it could not.'
  ],
  dbcId: ['ID', 'The check\'s fixed identity.'],
  dbcTitle: ['Check', 'What the check flags.'],
  dbcFlags: ['Flags', 'The URLs the check flagged.'],
  dbcJudged: ['URLs Checked', 'The URLs the check could judge.'],
  dbcShare: ['Share', 'Flags as a share of the URLs checked.'],
  dbcNot: ['URLs Not Checkable', 'URLs the check applies to but could not judge.'],
  dbChanges: [
    'Changes vs. Previous Crawl',
    'URLs that changed or are new since the previous crawl, and what changed on each.'
  ],
  dbWhatChanged: ['What Changed', 'The fields that changed on the URL.'],

  // Technical.
  dbStatus:
      ['Status Codes', 'Every URL by what the server answered: 2xx, 3xx, 4xx, 5xx or no response.'],
  dbIndex: [
    'Indexability',
    'HTML pages by whether search engines may list them: indexable, noindex, or canonicalized to another URL.'
  ],
  dbLedger: [
    'URL Accounting',
    'Where every URL found stands: fetched, queued, skipped by robots.txt or a sample, failed, and listed in XML Sitemaps.'
  ],
  dbLargest: ['Largest HTML Pages', 'The 50 largest HTML pages, in bytes as they arrived.'],
  dbUrl: ['URL', 'The page. Open it in the URL list.'],
  dbSize: ['Size (Bytes)', 'The page\'s size as it arrived, before it was unpacked.'],

  // Content.
  dbTopLinked: [
    'Most Linked HTML Pages',
    'The 50 HTML pages with the most internal inlinks: the pages the site itself says matter most.'
  ],
  dbTitleLen: [
    'Title Length',
    'HTML pages by title length: none, under 30 characters, 30 to 60, or over 60, where results may cut it.'
  ],
  dbDescLen: [
    'Meta Description Length',
    'HTML pages by meta description length: none, under 70 characters, 70 to 155, or over 155, where results may cut it.'
  ],
  dbH1: ['H1 Length', 'HTML pages by their H1: none, 1 to 70 characters, or over 70.'],
  dbSocial: [
    'Social Previews',
    'The Open Graph and X card checks: how the pages look when shared. Red Must Fix, orange Review, green no flag.'
  ],

  // AI and bots.
  dbAiMatrix: [
    'What Each AI Assistant Is Served',
    'For each AI assistant, the pages served in full of those sampled: green all, orange some, red none.'
  ],
  dbBots: [
    'Requests by Verified Bots',
    'Requests by each verified search engine and AI crawler in the server log, with those the server refused.'
  ],
  dbAiView: [
    'AI Visibility',
    'Sessions referred by AI assistants, citations in AI answers from Clarity and Bing, and the HTML pages ready for AI search: green all, orange from 80%, red below.'
  ],
  dbClarityAi: [
    'Pages Cited in AI Answers',
    'Crawled pages that AI answers cite, most first, from Microsoft Clarity.'
  ],
  dbclCited: ['Citations', 'How often AI answers cited the page.'],

  // Workflow.
  dbTickets: [
    'Tickets',
    'Open tickets by severity, and those a later crawl found resolved: up to 12 cards a column.'
  ],
  dbConn: ['Connections', 'The services connected to this property, and those to connect.'],
  dbReports: [
    'Reports and Views',
    'Every tab is also in the locked share link (Publish), and every table can be exported.'
  ],
  dbBudget: [
    'What This Property Uses',
    'The requests this property makes to Google with your own key and account: Core Web Vitals per page group, tracked searches and URL Inspection. None goes through Zelto.'
  ],
  dbProgram: [
    'Program',
    'The Action Plan\'s items by status and owner, and whether the latest crawl still flags them.'
  ],
  dbPgItem: ['Item', 'The Action Plan item.'],
  dbPgOwner: ['Owner', 'Who the item is assigned to.'],
  dbPgStatus: ['Status', 'To Do, In Progress or Done.'],
  dbPgFlags: [
    'Flags on the Latest Crawl',
    'The item\'s check\'s flags on the latest crawl: green at 0, red for a done item still flagged, orange otherwise.'
  ],

  // Search Console and Analytics.
  dbGsc: [
    'Clicks per Day',
    'Clicks and impressions from Google Search over the last 28 days, against the 28 days before, and clicks per day. Search Console\'s final data is about 2 days behind.'
  ],
  dbGscQueries: [
    'Top Searches', 'The first 50 searches of the archive, with clicks, impressions and position.'
  ],
  dbqSearch: ['Search', 'What people typed in Google.'],
  dbqClicks: ['Clicks', 'Clicks from the search to the site.'],
  dbqImpr: ['Impressions', 'How often the search showed the site.'],
  dbqPos: ['Position', 'The site\'s average position for the search, 1 being the top.'],
  dbGa4: [
    'Visits',
    'Sessions, organic sessions and key events over the last 28 days, against the 28 days before, and sessions per day.'
  ],
  dbGroupsTraffic:
      ['Page Groups: Search and Visits', 'Search clicks, sessions and key events by page group.'],
  dbDiscover: [
    'Google Discover',
    'Clicks and impressions from Google Discover over the last 28 days, against the 28 days before.'
  ],
  dbTracked: [
    'Tracked Searches',
    'Up to 25 searches you choose, with their position over the last 7 days, its change, and clicks and impressions over 28 days, from Search Console.'
  ],
  dbkPos: [
    'Position (7 Days)',
    'The average position of the last 7 days, weighted by impressions. Not Shown: no impression in those days.'
  ],
  dbkChange: [
    'Change',
    'The position of the 7 days before minus that of the last 7: green when it improved, red when it fell.'
  ],
  dbkTrend: ['Position (90 Days)', 'The position over the last 90 days.'],
  dbAlgo: [
    'Google Updates and Your Clicks',
    'Google\'s ranking updates and incidents of the last two years, against the site\'s clicks: the 28 days before each began and after it ended.'
  ],
  dbAlgoName: [
    'Update or Incident', 'The update or incident as Google\'s Search Status Dashboard names it.'
  ],
  dbAlgoKind: ['Kind', 'A ranking update or an incident.'],
  dbAlgoBegan: ['Began', 'When it began.'],
  dbAlgoEnded: ['Ended', 'When it ended, or Rolling Out.'],
  dbAlgoBefore: [
    'Clicks Before',
    'Clicks over the 28 days before it began, known once at least 21 of those days are archived.'
  ],
  dbAlgoAfter: [
    'Clicks After',
    'Clicks over the 28 days after it ended, known once at least 21 of those days are archived.'
  ],
  dbAlgoChange: ['Change', 'Clicks after against clicks before.'],

  // Microsoft Clarity.
  dbClarity: [
    'Visitor Friction',
    'Pages where visitors struggle, from Microsoft Clarity: rage clicks, dead clicks and quick backs per 100 sessions, on pages with at least 30 sessions.'
  ],
  dbclVisits: ['Visits', 'Clarity sessions on the page.'],
  dbclFriction: [
    'Friction', 'Rage clicks, dead clicks and quick backs per 100 sessions: poor at 20 or more.'
  ],
  dbclScroll: ['Scroll Depth', 'How far down the page visitors scroll, on average.'],

  // Core Web Vitals.
  dbCwv: [
    'Core Web Vitals of Real Visitors',
    'LCP, INP and CLS of real Chrome users on phones, the 75th percentile, with their trend against Google\'s good and poor limits. Needs a Chrome UX Report key.'
  ],
  dbCwvGroups: [
    'Core Web Vitals by Page Group',
    'LCP, INP and CLS of pages from each page group, on phones. Pages with too few visits have no field data, Google\'s rule.'
  ],
  dbcPageGroup: ['Page Group', 'Pages sharing a URL pattern and layout.'],

  // Search data.
  dbVisibility: [
    'Search Visibility',
    'This site and its competitors in the tracked market: searches ranked, top 10 places, estimated visits and referring domains, from DataForSEO.'
  ],
  dbmDomain: ['Domain', 'The site.'],
  dbmRanked: ['Searches Ranked', 'Searches the domain ranks for in the top 20.'],
  dbmTop10: ['Top 10', 'Searches the domain ranks for on the first page.'],
  dbmEtv: [
    'Estimated Visits per Month',
    'Visits the domain\'s positions would bring, estimated from search volumes.'
  ],
  dbmRd: ['Referring Domains', 'Other domains that link to the site.'],
  dbSerp: [
    'Google Positions and AI Overviews',
    'For each tracked search, this site\'s position, the best competitor\'s, and whether an AI Overview cites the site. Mobile results, top 20.'
  ],
  dbmPos: [
    'Position',
    'This site\'s position: green in the top 3, orange 4 to 10, red past the first page.'
  ],
  dbmBest: ['Best Competitor', 'The best-placed other domain and its position.'],
  dbmAio: [
    'AI Overview',
    'Whether Google shows an AI Overview for the search, and whether it cites this site.'
  ],
  dbGaps: ['Keyword Gaps', 'Searches where a competitor is in the top 20 and this site nowhere.'],
  dbmVol: ['Volume', 'How often the search is made in a month.'],
  dbmGapComp: ['Competitors', 'How many competitors rank for the search.'],
  dbLinks: ['Backlinks', 'Domains by referring domains: this site and its competitors.'],
  dbmBl: ['Backlinks', 'Links from other sites to the domain.'],
  dbAio: [
    'AI Overviews',
    'Tracked searches that show an AI Overview, and those whose AI Overview cites this site.'
  ],
};

Object.assign(window.ZeltoInfo, TIPS);
})();
