// info-tips-data.js: the tips of connections, services and Settings'
// sections, and of the data they bring: Google Search Console and
// Analytics, Core Web Vitals and AI search. Adds to `ZeltoInfo`.
(function() {
'use strict';

const TIPS = {
  // Connections, services and sections.
  dataimport: [
    'Data Import',
    'Adds data from files you export elsewhere, such as keyword or backlink reports, to a property: it joins each crawl\'s URLs.'
  ],
  serverlog: [
    'Server Log',
    'Reads your web server\'s access log to see which URLs search engine and AI crawlers ask for, and what the server answers them. The log stays on this computer.'
  ],
  gsc: [
    'Google Search Console',
    'Clicks, impressions, positions and queries for each URL, and Google\'s own view of indexing. Connect your Google account and choose the property.'
  ],
  clarity: [
    'Microsoft Clarity',
    'How visitors behave on each page: sessions, scrolling, rage clicks and dead clicks, from your Clarity project.'
  ],
  bing: [
    'Bing Webmaster Tools',
    'Clicks and impressions in Bing and its AI answers, with your Bing Webmaster Tools API key.'
  ],
  crux: [
    'Chrome UX Report',
    'Core Web Vitals measured on real visits in Chrome, as Google publishes them for sites with enough traffic, with your own key.'
  ],
  indexnow: [
    'IndexNow',
    'Tells Bing and other search engines that take IndexNow which URLs changed, with your IndexNow key.'
  ],
  aireview: [
    'AI Review',
    'Reads pages with an AI model running on this computer in Ollama and notes what rules cannot see. Its results are shown apart from Must Fix and Review.'
  ],
  zodaduv: ['SEO Gets', 'Search Console data through SEO Gets, with your SEO Gets key.'],
  cloudflare: [
    'Cloudflare',
    'Reads what Cloudflare sees of crawlers and visitors on your site, with a Cloudflare API token.'
  ],
  dataforseo: [
    'DataForSEO',
    'Rankings, search volumes, competitors and backlinks from DataForSEO, paid from your own DataForSEO account.'
  ],
  backlinks: [
    'Backlinks',
    'Links from other sites to yours: which pages they point to, and which of them land on pages that no longer answer.'
  ],
  aiprompts:
      ['AI Prompts', 'Saved questions to ask an AI model about a crawl, kept on this computer.'],
  entities: [
    'Entities',
    'The people, places, organizations and things a page is about, found by Google\'s Natural Language API with your Google Cloud key.'
  ],
  checks: [
    'Checks',
    'Every check Zelto runs, with its level. Turn a check off or change its level for every property or for one.'
  ],
  historical: [
    'Historical Data',
    'Everything kept over time for the property: its crawls, Search Console and Analytics by month, Core Web Vitals, robots.txt and XML Sitemaps.'
  ],
  actionplan: [
    'Action Plan',
    'The work the crawl calls for, in the order to do it, with an owner and a status for each item. Drafted from the flags, edited by you.'
  ],
  competitors: [
    'Competitors', 'Sites you compare yours with: each is crawled as a small crawl, its pages only.'
  ],
  analysis: ['Analysis', 'Notes and findings written about the property, kept with its crawls.'],
  schedules: [
    'Schedules',
    'Crawls, Core Web Vitals snapshots and Google Search Console archives that run on their own.'
  ],
  aisearch: [
    'AI Search',
    'What AI crawlers may fetch and what they are served, and how AI assistants send visitors and cite the site.'
  ],
  jira: ['Jira', 'Sends tickets to a Jira project, one per issue, with its URLs.'],
  trackers: ['Trackers', 'The issue trackers tickets can go to, such as Jira.'],
  sftp: ['SFTP Server', 'Uploads reports and files to your own server over SFTP.'],
  gdrive: ['Google Drive', 'Saves reports and files to your Google Drive.'],
  onedrive: ['OneDrive', 'Saves reports and files to your OneDrive.'],
  dropbox: ['Dropbox', 'Saves reports and files to your Dropbox.'],
  icloud: ['iCloud Drive', 'Saves reports and files to your iCloud Drive folder.'],
  tables: ['Tables', 'How the tables show their rows and columns.'],
  slack:
      ['Slack', 'Alerts about your properties and how each crawl ends, posted to a Slack channel.'],
  teams: [
    'Microsoft Teams',
    'Alerts about your properties and how each crawl ends, posted to a Teams channel.'
  ],
  routes:
      ['Where Files Go', 'Where each kind of report and file is saved or sent once it is made.'],

  // Online connections.
  soKeys: [
    'Service Keys',
    'The keys of the services you connect. They are kept in this computer\'s secret store, never in a file or in the clear.'
  ],
  sokWhat:
      ['What It Brings', 'The data the service adds to crawls and reports once its key is saved.'],
  sokGoogle: [
    'Google',
    'One Google sign-in brings Search Console and Analytics 4 for the properties your account can see.'
  ],

  // Google data.
  gdClicks: [
    'Clicks', 'Clicks from Google Search to the site, from Search Console, over the days shown.'
  ],
  gdImpressions: ['Impressions', 'How often Google Search showed the site\'s pages.'],
  gdCtr: ['CTR', 'Clicks divided by impressions.'],
  gdPosition:
      ['Average Position', 'The pages\' average position in Google Search, 1 being the top.'],
  gdSessions: ['Sessions', 'Google Analytics 4 sessions on the site, from every source.'],
  gdOrganic: ['Organic Sessions', 'Sessions that came from search engines\' unpaid results.'],
  gdEngRate: ['Engagement Rate', 'The share of sessions Google Analytics counts as engaged.'],
  gdKeyEvents: ['Key Events', 'The key events (conversions) Google Analytics counted.'],
  gdgGroup: ['Page Group', 'Pages sharing a URL pattern and layout.'],
  gdgUrls: ['URLs', 'The group\'s URLs with Google data.'],
  gdgClicks: ['Clicks', 'The group\'s clicks from Google Search.'],
  gdgImpr: ['Impressions', 'How often Google Search showed the group\'s pages.'],
  gdgCtr: ['CTR', 'The group\'s clicks divided by its impressions.'],
  gdgSessions: ['Sessions', 'Google Analytics sessions that began on the group\'s pages.'],
  gdgKeyEv: ['Key Events', 'Key events in the sessions of the group\'s pages.'],

  // Core Web Vitals (mobile field data of the Chrome UX Report).
  cwvLcp: [
    "LCP: Largest Contentful Paint",
    "How long the main content takes to show, for 75% of visits on phones. Good up to 2.5 s (green), needs improvement up to 4 s (orange), poor above (red): Google's thresholds."
  ],
  cwvInp: [
    "INP: Interaction to Next Paint",
    "How long the page takes to respond to a tap, a click or a key, for 75% of visits on phones. Good up to 200 ms (green), needs improvement up to 500 ms (orange), poor above (red)."
  ],
  cwvCls: [
    "CLS: Cumulative Layout Shift",
    "How much the layout jumps while the page loads, for 75% of visits on phones. Good up to 0.1 (green), needs improvement up to 0.25 (orange), poor above (red)."
  ],
  cwvDate: [
    "Date",
    "When the snapshot was read. Each one covers the 28 days of Chrome visits before it. A row opens the snapshot, URL by URL."
  ],
  cwvUrls: [
    "URLs",
    "URLs read besides the origin: the most linked HTML page of each page group and the 10 most linked. URLs with too few Chrome visits have no field data. A row lists them."
  ],

  // AI search.
  aiSessions: [
    'AI Sessions',
    'Visits that came from AI assistants such as ChatGPT, Claude or Perplexity, from Google Analytics.'
  ],
  aiCited: ['Cited Pages', 'Pages AI answers link to as a source.'],
  aiBots: ['AI Crawlers', 'The AI crawlers that fetched the site, and how often.'],
  aiBing: ['Bing AI Clicks', 'Clicks from Bing\'s AI answers, from Bing Webmaster Tools.'],
  aiBingImpr: ['Bing AI Impressions', 'How often Bing\'s AI answers showed the site\'s pages.'],
  aiReady: [
    'AI Ready',
    'HTML pages an AI crawler may fetch, that it is served in full, and whose content is in the HTML without JavaScript.'
  ],
  aiUrl: ['URL', 'The page.'],
  aiReadiness: [
    'Readiness',
    'Whether the page is ready for AI crawlers: allowed by robots.txt, indexable, served in full, with its content in the HTML.'
  ],
  aiFlags: ['Flags', 'The AI Search checks that flagged the page.'],
  aiPagesTable: ['Pages', 'The site\'s pages with what AI assistants do with them.'],
  aiReadinessTable: ['Readiness by Page', 'Each page\'s readiness signals, worst first.'],
  aiSignal: ['Signal', 'One thing that decides whether AI crawlers can use the page.'],
  aiSigRobots: ['robots.txt', 'Whether robots.txt lets AI crawlers fetch the page.'],
  aiSigSnippet: [
    'Snippets',
    'Whether the page allows snippets: nosnippet or max-snippet:0 keep its text out of answers.'
  ],
  aiSigJs: [
    'JavaScript',
    'Whether the page\'s content is in the HTML. Most AI crawlers do not run JavaScript.'
  ],
  aiSigIdx: [
    'Indexable',
    'Whether search engines may list the page, which AI answers built on search results rely on.'
  ],
  aiSigOk: ['Pass', 'Pages where the signal is right.'],
  aiSigBad: ['Fail', 'Pages where the signal keeps AI crawlers from using the page.'],
  aiSigShare: ['Share', 'The pages that pass as a share of those checked.'],
};

Object.assign(window.ZeltoInfo, TIPS);
})();
