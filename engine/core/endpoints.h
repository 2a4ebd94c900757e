// The base addresses of the outside services the engine talks to: public
// defaults, each overridable by the environment variable
// ZELTO_ENDPOINT_<NAME> (a stand-in server for tests, a proxy, a mirror).
//
//   endpoint("GOOGLE_API")  // "https://www.googleapis.com", or $ZELTO_ENDPOINT_GOOGLE_API
//
// ZELTO_CA_FILE names a CA bundle to verify those services against in place
// of the system's.
#pragma once

#include <string>
#include <string_view>

namespace zelto {

struct Endpoint {
  std::string_view name, base;
};

inline constexpr Endpoint ENDPOINTS[] = {
    {"GOOGLE_API", "https://www.googleapis.com"},        // Drive files and uploads
    {"GOOGLE_SHEETS", "https://sheets.googleapis.com"},  // Sheets API
    {"GOOGLE_DOCS", "https://docs.google.com"},          // a spreadsheet's web address
    {"GOOGLE_DRIVE", "https://drive.google.com"},        // a Drive folder's web address
    {"GOOGLE_OAUTH", "https://oauth2.googleapis.com"},   // the token and revoke endpoints' host
    {"GOOGLE_CONSENT", "https://accounts.google.com"},   // the OAuth consent page
    {"GOOGLE_USERINFO", "https://openidconnect.googleapis.com"},          // OpenID Connect userinfo
    {"GOOGLE_SEARCH_CONSOLE", "https://searchconsole.googleapis.com"},    // search analytics
    {"GOOGLE_URL_INSPECTION", "https://searchconsole.googleapis.com"},    // URL Inspection
    {"GOOGLE_ANALYTICS_DATA", "https://analyticsdata.googleapis.com"},    // GA4 runReport
    {"GOOGLE_ANALYTICS_ADMIN", "https://analyticsadmin.googleapis.com"},  // GA4 properties
    {"GOOGLE_LANGUAGE", "https://language.googleapis.com"},               // Natural Language
    {"CRUX", "https://chromeuxreport.googleapis.com"},  // Chrome UX Report record queries
    {"BING_WEBMASTER", "https://ssl.bing.com"},         // Bing Webmaster Tools JSON API
    // Chat webhooks: Slack's incoming-webhook host and the four Microsoft
    // workflow domains a Teams webhook address may end in.
    {"SLACK_HOOKS", "https://hooks.slack.com"},
    {"TEAMS_LOGIC_APPS", "https://logic.azure.com"},            // Azure Logic Apps
    {"TEAMS_CONNECTORS", "https://webhook.office.com"},         // Office 365 connectors
    {"TEAMS_POWER_PLATFORM", "https://api.powerplatform.com"},  // Power Platform
    {"TEAMS_POWER_AUTOMATE", "https://flow.microsoft.com"},     // Power Automate
    {"INDEXNOW", "https://api.indexnow.org"},                   // IndexNow submissions
    // The bots' operators' published address lists.
    {"GOOGLE_DEVELOPERS", "https://developers.google.com"},
    {"BING", "https://www.bing.com"},
    {"OPENAI", "https://openai.com"},
    {"CLAUDE", "https://claude.com"},
    {"PERPLEXITY", "https://www.perplexity.com"},
    {"RIPE_STAT", "https://stat.ripe.net"},           // the prefixes a network announces
    {"DATAFORSEO", "https://api.dataforseo.com/v3"},  // paid search and AI answers
    // The key tests of Connections: model lists and one small request each.
    {"ANTHROPIC_API", "https://api.anthropic.com"},
    {"OPENAI_API", "https://api.openai.com"},
    {"GEMINI_API", "https://generativelanguage.googleapis.com"},
    {"CRUX_API", "https://chromeuxreport.googleapis.com"},
    {"CLARITY_EXPORT", "https://www.clarity.ms"},  // Clarity's data export (live insights)
    {"CLARITY", "https://clarity.microsoft.com"},  // Clarity's AI Visibility ("/mcp")
    // The backlink providers' APIs, asked with the user's own keys.
    {"AHREFS_API", "https://api.ahrefs.com"},
    {"MOZ_API", "https://api.moz.com"},
    {"MAJESTIC_API", "https://api.majestic.com"},
    {"SEMRUSH_API", "https://api.semrush.com"},
    {"SEMRUSH_WEB", "https://www.semrush.com"},  // the API unit count of a Semrush key
    {"LUMAR_API", "https://api.lumar.io"},       // Lumar's GraphQL API
};

// The base address of a service of ENDPOINTS, without a trailing "/".
// Throws zelto::Error for a name the table does not hold.
std::string endpoint(std::string_view name);

// The CA bundle from ZELTO_CA_FILE, or "" for the system's.
std::string ca_file();

}  // namespace zelto
