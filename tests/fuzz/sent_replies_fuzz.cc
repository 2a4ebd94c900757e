// The readers of the replies of the services Zelto sends to, over any
// reply, served by a loopback stand-in on 127.0.0.1: the first byte picks
// the exchange (Jira's account check, label search, issue status, issue
// creation and transition, and its error wording; a Slack or Teams
// webhook's post; a delivery into Google Drive, and Drive's error wording),
// the second the status, the rest is the body every request gets. Each
// reply is read, or refused with a sentence of its own.
//
// Dictionary: json.dict
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/json.h"
#include "input_file.h"
#include "outputs/chat/chat.h"
#include "outputs/export/export.h"
#include "outputs/send/send.h"
#include "sources/google/google.h"
#include "stand_in.h"

// The picking bytes first, then the answer.
#define ZELTO_JSON_PREFIX 2
#include "json_mutator.h"

namespace {

namespace fs = std::filesystem;
using zelto::Json;
using zelto::fuzzing::StandIn;

enum Exchange : std::uint8_t {
  JIRA_WHO,
  JIRA_FIND,
  JIRA_GET,
  JIRA_CREATE,
  JIRA_MOVE,
  JIRA_SAID,
  SLACK,
  TEAMS,
  DRIVE,
  DRIVE_SAID,
  EXCHANGES
};

// The folder of the files a delivery sends, and the stand-in's address as
// Google's; made once.
const fs::path& folder() {
  static const fs::path f = [] {
    fs::path dir = zelto::fuzzing::input_file(nullptr, 0, "none").parent_path() / "exports";
    fs::create_directories(dir / "tables");
    const std::string rows = "Address,Status\nhttps://www.example.com/,200\n";
    for (const char* name : {"exports/issues.csv", "exports/tables/pages.csv"})
      zelto::fuzzing::input_file(reinterpret_cast<const std::uint8_t*>(rows.data()), rows.size(),
                                 name);
    const std::string at = StandIn::shared().base();
    ::setenv("ZELTO_ENDPOINT_GOOGLE_API", at.c_str(), 1);
    ::setenv("ZELTO_ENDPOINT_GOOGLE_DRIVE", at.c_str(), 1);
    return dir;
  }();
  return f;
}

zelto::send::Jira jira() {
  zelto::send::Jira j(Json{{"site", "https://team.atlassian.net"},
                           {"email", "ann@example.com"},
                           {"token", "token-1"},
                           {"project", "SEO"}});
  j.site = StandIn::shared().base();  // the https check passed; the stand-in is plain http
  return j;
}

const Json& ticket() {
  static const Json t = {{"check", "CT-001"},
                         {"kind", "Fix"},
                         {"code", "IN-001"},
                         {"summary", "Pages without a title"},
                         {"description", "12 pages have no title element."}};
  return t;
}

void exchange(Exchange which, std::string_view body, int status) {
  switch (which) {
    case JIRA_WHO:
      (void)jira().who();
      break;
    case JIRA_FIND:
      (void)jira().find("zelto-in-001-home");
      break;
    case JIRA_GET:
      (void)jira().get("SEO-12");
      break;
    case JIRA_CREATE:
      (void)jira().create(ticket(), "zelto-in-001-home", "https://www.example.com/\n", "urls.txt");
      break;
    case JIRA_MOVE:
      (void)jira().move("SEO-12", "done", "Fixed in the latest crawl.");
      break;
    case JIRA_SAID:
      (void)zelto::send::said(body);
      break;
    case SLACK:
    case TEAMS:
      (void)zelto::chat::post(which == SLACK ? "slack" : "teams", "Crawl done",
                              {"12 pages have no title.", "3 pages answer 404."},
                              StandIn::shared().base() + "/hook/1");
      break;
    case DRIVE: {
      const Json sends = {{{"name", "issues.csv"}, {"path", (folder() / "issues.csv").string()}},
                          {{"name", "tables"}, {"path", (folder() / "tables").string()}}};
      (void)zelto::xport::drive_upload(
          sends, "ann@example.com", "token-1",
          [](const std::string& m, const std::string& url, const std::string& tok,
             const zelto::xport::DriveBody& b, const zelto::http::Headers& h) {
            return zelto::xport::drive_http("ann@example.com", m, url, tok, b, h, [](double) {});
          });
      break;
    }
    default:
      (void)zelto::google::drive_said(status, std::string(body), "ann@example.com");
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  (void)folder();
  const auto which = static_cast<Exchange>(data[0] % EXCHANGES);
  const int status = zelto::fuzzing::status_of(data[1]);
  std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);
  StandIn::shared().answer(status, body);
  // Drive starts an upload at the address its answer gives.
  if (data[1] & 0x80) StandIn::shared().header("Location", StandIn::shared().base() + "/up/1");
  try {
    exchange(which, body, status);
  } catch (const zelto::Error&) {
    // The sentence the user reads.
  }
  return 0;
}
