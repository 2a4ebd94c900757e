// The connectable services and where their keys live.
#include <cstdlib>

#include "connect.h"
#include "folders/paths/paths.h"

namespace zelto::connect {

namespace {

// In the order of the Connections screen and of every answer.
const std::vector<Service> SERVICES = {
    {"bing", "zelto-bing-key", "Zelto Bing Webmaster Tools key",
     "https://www.bing.com/webmasters/"},
    {"clarity", "zelto-clarity-token", "Zelto Microsoft Clarity tokens",
     "https://learn.microsoft.com/en-us/clarity/setup-and-installation/clarity-data-export-api"},
    {"dataforseo", "zelto-dataforseo", "Zelto DataForSEO login",
     "https://app.dataforseo.com/api-access"},
    {"crux", "zelto-crux-key", "Zelto Chrome UX Report key",
     "https://developer.chrome.com/docs/crux/api#APIKey"},
    {"indexnow", "zelto-indexnow-key", "Zelto IndexNow key",
     "https://www.bing.com/indexnow/getstarted"},
    {"entities", "zelto-google-key", "Zelto Google Cloud key (Natural Language)",
     "https://console.cloud.google.com/apis/library/language.googleapis.com"},
    {"cloudflare", "zelto-cloudflare", "Zelto Cloudflare API token",
     "https://dash.cloudflare.com/profile/api-tokens"},
    {"zodaduv", "zelto-seogets-key", "Zelto SEO Gets MCP key", "https://seogets.com/settings"},
    {"ahrefs", "zelto-ahrefs-key", "Zelto Ahrefs API key",
     "https://app.ahrefs.com/account/api-keys"},
    {"semrush", "zelto-semrush-key", "Zelto Semrush API key",
     "https://www.semrush.com/accounts/subscription-info/api-units"},
    {"lumar", "zelto-lumar-key", "Zelto Lumar API key (id:secret)",
     "https://app.lumar.io/account/api-access"},
    {"majestic", "zelto-majestic-key", "Zelto Majestic API key",
     "https://majestic.com/account/api"},
    {"moz", "zelto-moz-token", "Zelto Moz API token", "https://moz.com/api/dashboard"},
    {"anthropic", "zelto-reader-key", "Zelto Anthropic API key",
     "https://console.anthropic.com/settings/keys"},
    {"openai", "zelto-openai-key", "Zelto OpenAI API key", "https://platform.openai.com/api-keys"},
    {"gemini", "zelto-gemini-key", "Zelto Gemini API key", "https://aistudio.google.com/apikey"},
    {"slack", "zelto-slack-webhook", "Zelto Slack webhook",
     "https://api.slack.com/messaging/webhooks"},
    {"teams", "zelto-teams-webhook", "Zelto Microsoft Teams webhook",
     "https://support.microsoft.com/en-us/office/"
     "create-incoming-webhooks-with-workflows-for-microsoft-teams-8ae491c7-0394-4861-ba59-"
     "055e33f75498"},
};

}  // namespace

// The list is built during static initialization and then lives unchanged to the end of the
// program, so references and pointers into it stay valid. Initializers of globals in other source
// files must not call this, as the list may not be built yet.
const std::vector<Service>& services() {
  return SERVICES;
}

// A linear search that gives the first match, so a word entered twice would hide its later entry.
// The pointer leads into SERVICES: the caller checks it for null and never deletes it.
const Service* service_named(std::string_view word) {
  for (const Service& s : SERVICES) {
    if (s.word == word) return &s;
  }
  return nullptr;
}

// The environment is read anew on each call and nothing is cached. The path is only worked out
// here; whether a file exists there is for the caller to check.
std::filesystem::path client_file() {
  const char* named = std::getenv("ZELTO_GOOGLE_CLIENT");
  // This variable names the file itself and is returned as it stands, with no file name added. An
  // empty value counts as unset.
  if (named && *named) return named;
  const char* home = std::getenv("ZELTO_HOME_DATA");
  // This one names a folder: with ZELTO_HOME_DATA set to /data the result is
  // /data/google-client.json. Unset or empty, it gives way to the application's data folder.
  std::filesystem::path folder = home && *home ? home : paths::app_data_dir();
  return folder / "google-client.json";
}

}  // namespace zelto::connect
