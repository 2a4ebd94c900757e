// UX-908 to UX-910: pages cited in AI answers against what the crawl found
// on them, pages AI bots requested against their status, and the friction
// of phone visits against desktop visits.
#include <algorithm>
#include <cstdlib>

#include "core/text.h"

#include "core/json_parse.h"
#include "sources/clarity/clarity.h"
#include "visitors.h"

namespace zelto::checks::clarity_group {

namespace {

constexpr double PHONE_MIN = 10.0, PHONE_RATIO = 2.0;

// The "said" notes of the AI Visibility pull, an empty map without them.
Json ai_said(Crawl& c) {
  Json v = try_parse_json(c.setting("source_clarity_ai"));
  if (!v.is_object() || !v.contains("said") || !v["said"].is_object()) return Json::object();
  return v["said"];
}

std::string note(const Json& said, const char* table, const char* fallback) {
  if (said.contains(table) && said[table].is_string() && !said[table].get<std::string>().empty())
    return " (" + said[table].get<std::string>() + ")";
  return std::string(" (") + fallback + ")";
}

std::string why908(Crawl& c, const std::string& u) {
  const Response* r = c.response(u);
  if (!r) return "";
  long s = r->status ? static_cast<long>(*r->status) : 0;
  if (s >= 400) return "answers " + std::to_string(s);
  if (s >= 300)
    return "redirects to " + (r->redirect_to.empty() ? "an unknown address" : r->redirect_to.str());
  bool html = c.html().count(u) > 0;
  if (html && c.noindex(u)) return "is noindex";
  if (html && !r->canonical.empty() && r->canonical != u)
    return "is canonicalized to " + r->canonical;
  return "";
}

long st909(Crawl& c, const std::string& u, const Json& record) {
  if (long s = status(c, u)) return s;
  Json st = record.contains("status") ? record["status"] : Json(nullptr);
  std::string text = st.is_string() ? st.get<std::string>() : (st.is_null() ? "0" : st.dump());
  if (text.empty()) text = "0";
  text = text.substr(0, 3);
  char* end = nullptr;
  long n = std::strtol(text.c_str(), &end, 10);
  return end && *end == '\0' ? n : 0;
}

void cited(Frame& f, const Json& said, Results& out) {
  Records rows_ = rows(f.c, "cited");
  if (rows_.empty()) {
    store(out, "UX-908",
          outcome({}, 0, 1,
                  "pages cited in AI answers" +
                      note(said, "citations", "Clarity's AI Visibility, Citations") + f.tail));
    return;
  }
  std::vector<Finding> found;
  long judged = 0;
  for (const auto& [k, r] : rows_) {
    if (!f.c.resp().count(k)) continue;
    ++judged;
    std::string reason = why908(f.c, k);
    if (reason.empty()) continue;
    found.push_back(
        {k, "cited " + whole(number(r, "citations")) + " times in AI answers, and " + reason});
  }
  store(out, "UX-908",
        outcome(found, judged, static_cast<long>(rows_.size()) - judged,
                "pages cited in AI answers + the crawl" + f.tail));
}

void bots(Frame& f, const Json& said, Results& out) {
  Records rows_ = rows(f.c, "ai_bot");
  if (rows_.empty()) {
    store(out, "UX-909",
          outcome({}, 0, 1,
                  "AI bot requests" + note(said, "bots", "Clarity's AI Visibility, Bot Activity") +
                      f.tail));
    return;
  }
  std::vector<Finding> found;
  long known = 0;
  for (const auto& [k, r] : rows_) {
    long s = st909(f.c, k, r);
    if (s == 0) continue;
    ++known;
    if (s >= 400) {
      found.push_back({k, "AI bots requested it " + whole(number(r, "requests")) +
                              " times; it answers " + std::to_string(s)});
    }
  }
  store(out, "UX-909",
        outcome(found, known, static_cast<long>(rows_.size()) - known,
                "AI bot requests + the crawl" + f.tail));
}

// Connecting Clarity keeps its answer by URL only; the answer by device
// comes with the daily pull, which runs again the next UTC day.
constexpr const char* NO_DEVICES =
    "visits by device (Clarity's answer by URL and Device, first pulled the UTC day after "
    "Clarity is connected: a crawl from that day on judges it)";

void devices(Frame& f, Results& out) {
  std::map<std::string, std::map<std::string, Json>> dev;
  for (auto& [row_key, record] : f.c.source("clarity", "device")) {
    std::size_t bar = row_key.rfind('|');
    if (bar == std::string::npos) continue;
    std::string k = key(row_key.substr(0, bar));
    if (!k.empty()) dev[k][lower(row_key.substr(bar + 1))] = record;
  }
  if (dev.empty()) {
    store(out, "UX-910", outcome({}, 0, 1, std::string(NO_DEVICES) + f.tail));
    return;
  }
  std::vector<Finding> found;
  long n = 0;
  auto usable = [](const std::map<std::string, Json>& m, const char* d) -> const Json* {
    auto it = m.find(d);
    return it != m.end() && it->second.is_object() && !it->second.empty() ? &it->second : nullptr;
  };
  for (const auto& [k, m] : dev) {
    const Json* phone = usable(m, "mobile");
    const Json* pc = usable(m, "pc");
    if (!pc) pc = usable(m, "desktop");
    if (!phone || !pc || sess(phone) < f.min || sess(pc) < f.min || !f.c.html().count(k)) continue;
    ++n;
    double fm = number(*phone, "friction"), fp = number(*pc, "friction");
    if (fm >= PHONE_MIN && fm >= PHONE_RATIO * std::max(fp, 0.1)) {
      found.push_back({k, "friction " + short_number(fm) + " on phones against " +
                              short_number(fp) +
                              " on desktops (dead, rage and quick backs per 100 sessions; " +
                              whole(sess(phone)) + " and " + whole(sess(pc)) + " sessions)"});
    }
  }
  store(out, "UX-910",
        outcome(
            found, n, 0,
            "visits by device, at least " + std::to_string(f.min) + " sessions on each" + f.tail));
}

}  // namespace

void ai_and_devices(Frame& f, Results& out) {
  Json said = ai_said(f.c);
  cited(f, said, out);
  bots(f, said, out);
  devices(f, out);
}

}  // namespace zelto::checks::clarity_group
