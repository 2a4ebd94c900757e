// One look for the alert list: what Check Now and each scheduled run do
// (see site_alerts.h). Check Now first reads the Core Web Vitals of the
// properties already followed, at most once in 20 hours and only with the
// user's own key, and the tracked searches; a scheduled run reads nothing
// more than it fetched itself. Nothing else is fetched. New alerts raise a
// desktop notification unless the user turned them off.
#include <algorithm>
#include <filesystem>

#include "core/clock.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "folders/secrets/secrets.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"
#include "property_look.h"
#include "site_alerts.h"
#include "sources/archive/tracked.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

constexpr double CWV_EVERY_SECONDS = 20 * 3600;
constexpr std::string_view CRUX_KEY_ITEM = "zelto-crux-key";

// The time of the newest Core Web Vitals snapshot kept of a site, or 0.
double newest_snapshot(const std::string& site) {
  std::string text;
  if (!try_read_file(engine_folders().data / "cwv" / (site + ".json"), text)) return 0;
  Json k = try_parse_json(text);
  double at = 0;
  if (!k.is_object() || !k.value("snapshots", Json()).is_array()) return 0;
  for (const Json& s : k["snapshots"])
    if (s.is_object() && s.value("at", Json()).is_number())
      at = std::max(at, s["at"].get<double>());
  return at;
}

// Reads what Check Now reads; a property whose service does not answer
// keeps what it had, and the look goes on.
void fetch(const Json& looks, double at) {
  const bool crux_key = secrets::secret_get(CRUX_KEY_ITEM).has_value();
  for (const Json& l : looks) {
    const std::string site = l["host"];
    const double last = newest_snapshot(site);
    if (crux_key && last > 0 && at - last >= CWV_EVERY_SECONDS) {
      try {
        answer_cwv({"check", site}, "");
      } catch (const std::exception&) {
        // the newest snapshot kept stays the one compared
      }
    }
    if (!archive::tracked_queries(site).empty()) {
      try {
        sources::Calls calls;
        archive::tracked_pull(site, calls);
      } catch (const std::exception&) {
        // the kept days stay the ones compared
      }
    }
  }
}

void tell(const Json& raised) {
  if (raised.empty() || site_alerts::read().value("notify", true) == false) return;
  const std::string title = "Zelto Go: " + std::to_string(raised.size()) +
                            (raised.size() == 1 ? " new alert" : " new alerts");
  const Json& first = raised[0];
  const std::string text = first.value("host", "") + ": " + first.value("text", "");
  try {
    answer_notify({"send"}, dumps(Json{{"title", title}, {"text", text}}));
  } catch (const std::exception&) {
    // a desktop without notifications still has the list
  }
}

}  // namespace

namespace site_alerts {

Json check(bool read_services) {
  const double at = now();
  if (read_services) fetch(look::every(), at);
  Json raised = site_alerts::look(look::every(), at);
  tell(raised);
  return raised;
}

}  // namespace site_alerts
}  // namespace zelto::bridge
