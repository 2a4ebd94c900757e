// The message forms of one alert event: e-mail text, a Slack section, an
// Adaptive Card text block for Teams, an ntfy message, and the event itself
// for the feed and the webhook.
#include "alerts.h"
#include "core/text.h"
#include "outputs/chat/chat.h"

namespace zelto::alerts {

namespace {

const std::string& field(const Json& e, const char* name) {
  return e.at(name).get_ref<const std::string&>();
}

}  // namespace

std::string slack_escape(std::string_view text) {
  return chat::slack_esc(text);
}

Json render(const Json& e) {
  const std::string& severity = field(e, "severity");
  const std::string& rule = field(e, "rule");
  const std::string& url = field(e, "url");
  const std::string& evidence = field(e, "evidence");
  std::string before = text_form(e.at("before")), after = text_form(e.at("after"));
  std::string sev = upper(severity);
  std::string headline = "[" + sev + "] " + rule + ": " + url;
  Json f = Json::object();
  f["feed"] = e;
  f["webhook"] = e;
  f["email"] = headline + "\n  " + evidence + "\n  before: " + before + "\n  after: " + after;
  // Slack reads &, < and > as its own markup (<!channel>, <url|text>), so
  // crawled text goes in escaped and cut to what a section may hold.
  std::string slack = "*" + sev + "* `" + rule + "` " + url + "\n" + evidence + "\nbefore: `" +
                      before + "`, after: `" + after + "`";
  f["slack"] = Json{
      {"type", "section"},
      {"text", {{"type", "mrkdwn"}, {"text", chat::slack_cut(slack_escape(slack), SLACK_TEXT)}}}};
  f["teams"] = Json{{"type", "TextBlock"},
                    {"wrap", true},
                    {"text", "**" + sev + "** " + rule + " " + url + ": " + evidence +
                                 " (before: " + before + ", after: " + after + ")"}};
  bool fail = severity == "fail";
  f["ntfy"] = Json{{"topic", "zelto-alerts"},
                   {"title", first_code_points(headline, NTFY_TITLE)},
                   {"message", evidence + ". Before: " + before + ". After: " + after + "."},
                   {"priority", fail ? 4 : 2},
                   {"tags", Json::array({fail ? "rotating_light" : "mag"})}};
  return f;
}

}  // namespace zelto::alerts
