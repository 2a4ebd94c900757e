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
    "Clicks",
    "Clicks from Google Search to the site in the period, from the Search Console months kept on this computer. The change is against the period of the same length just before."
  ],
  gdImpressions: [
    "Impressions",
    "How many times a page of the site was shown in Google Search results in the period."
  ],
  gdCtr: ["CTR", "Clicks divided by impressions over the period."],
  gdPosition: [
    "Position",
    "The average position of the site's pages in Google Search over the period, weighted by impressions. 1 is the top result; lower is better."
  ],
  gdSessions: [
    "Sessions",
    "Sessions from every channel in the period, from the Google Analytics months kept on this computer. The change is against the period of the same length just before."
  ],
  gdOrganic: ["Organic Sessions", "Sessions that came from Organic Search in the period."],
  gdEngRate: [
    "Engagement Rate",
    "Engaged sessions / sessions. A session is engaged after 10 seconds, a key event or 2 page views."
  ],
  gdKeyEvents: [
    "Key Events",
    "Key events (the conversions marked in Google Analytics) in the period, from every channel."
  ],
  gdgGroup: [
    "Page Group",
    "The page group the open crawl gave each page, as Overview names it. A page the crawl did not fetch is counted under Not in This Crawl, so the shares add up to the whole. A row opens the group's URLs in All URLs."
  ],
  gdgUrls: ["Pages", "How many of the pages Google reports for the period fall in the page group."],
  gdgClicks: [
    "Clicks",
    "Clicks from Google Search to the pages of the group in the period; under the number, the group's share of all the clicks in the table: where the site's Search traffic lands."
  ],
  gdgImpr: [
    "Impressions",
    "How many times pages of the group were shown in Google Search results in the period; under the number, the group's share of all the impressions in the table."
  ],
  gdgCtr: ["CTR", "The group's clicks divided by its impressions."],
  gdgSessions: [
    "Organic Sessions",
    "Sessions from Organic Search that landed on pages of the group in the period, from Google Analytics 4; under the number, the group's share of all the organic sessions in the table."
  ],
  gdgKeyEv: [
    "Key Events",
    "Key events (the conversions marked in Google Analytics 4) in organic sessions that landed on pages of the group; under the number, the group's share of all the key events in the table: the page groups that bring the conversions, beside the checks open on them."
  ],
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
    "AI-Referred Sessions",
    "Sessions that came from an AI assistant (ChatGPT, Perplexity, Copilot, Gemini, Claude and others, by their source) and landed on the crawled URLs, from Google Analytics 4, for the crawl's period."
  ],
  aiCited: [
    "Citations in AI Answers",
    "How many times AI assistants cited the URLs in their answers, from Microsoft Clarity's AI Visibility (it needs the site's domain verified in Clarity)."
  ],
  aiBots: [
    "AI Bot Requests",
    "Requests AI crawlers made for the URLs, from Microsoft Clarity's AI Visibility (it needs a CDN connected in Clarity)."
  ],
  aiBing: [
    "Bing AI Citations",
    "Citations of the URLs in Copilot and Bing's AI answers, from Bing Webmaster Tools' AI Performance export added to the crawl."
  ],
  aiBingImpr: [
    "Bing AI Impressions",
    "Impressions of the URLs in Bing's AI answers, when the AI Performance export gives them."
  ],
  aiReady: [
    "HTML Pages Ready for AI Search",
    "HTML pages of the crawl that answer 200, are indexable, let every AI crawler in through robots.txt, allow snippets and show their content without JavaScript. Green when all do."
  ],
  aiUrl: [
    "URL",
    "A URL of the crawl that an AI source names: AI-referred sessions, citations or AI bot requests in the period. A row opens it in All URLs, on its Search and Visits tab."
  ],
  aiReadiness: [
    "AI Readiness",
    "Ready, or the first thing that keeps the URL out of AI answers: an error, not indexable, an AI crawler blocked by robots.txt, snippets restricted (nosnippet or max-snippet:0), or content that needs JavaScript. The number beside it counts the others."
  ],
  aiFlags: ["AI Search Flags", "Flags of the AI Search checks on the URL in this crawl."],
  aiPagesTable: [
    "URLs Named by AI Sources",
    "Every URL of the open crawl that Google Analytics, Microsoft Clarity or Bing names for AI, joined to what the crawl found on it."
  ],
  aiReadinessTable: [
    "AI Readiness of This Crawl",
    "What the crawl says of each signal AI search needs, HTML page by HTML page, and the AI Search checks with flags."
  ],
  aiSignal: ["Signal", "One thing AI search needs from an HTML page, read from the crawl."],
  aiSigRobots: [
    "Open in robots.txt",
    "The robots.txt the crawl fetched lets this AI crawler fetch the HTML page. Google-Extended is a token, not a crawler: it decides whether Google may use the page for its AI models."
  ],
  aiSigSnippet: [
    "Snippets Allowed",
    "No nosnippet and no max-snippet:0 in the page's robots meta tag: Google and Bing may show text from it, in AI answers too."
  ],
  aiSigJs: [
    "Content in the HTML",
    "The page shows its content in the HTML the server sends. Most AI crawlers do not run JavaScript."
  ],
  aiSigIdx: ["Indexable", "Status 200, no noindex, a canonical to itself or none."],
  aiSigOk: ["HTML Pages Ready", "HTML pages of the crawl that pass the signal."],
  aiSigBad: [
    "HTML Pages Not Ready",
    "HTML pages of the crawl that do not pass the signal. Red from 1; a number opens them in All URLs when All URLs can list them."
  ],
  aiSigShare: ["Share Ready", "HTML pages that pass the signal, of all the crawl's HTML pages."],
};

Object.assign(window.ZeltoInfo, TIPS);
})();
