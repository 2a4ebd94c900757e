// The group's tables, the run frame and the on-site checks UX-900 to
// UX-907: friction shares, scroll depth, visited pages the crawl never
// found, visited pages that answer an error.
#include <cmath>
#include <cstdio>

#include "audit/base/group.h"
#include "core/json_parse.h"
#include "core/name_hash.h"
#include "core/url_split.h"
#include "sources/clarity/clarity.h"
#include "visitors.h"

namespace zelto::checks::clarity_group {

const Table EXPECT = {{"UX-900", "Rage"},      {"UX-901", "Dead"},       {"UX-902", "Quick"},
                      {"UX-903", "Excessive"}, {"UX-904", "JavaScript"}, {"UX-905", "Scroll"},
                      {"UX-906", "Crawl"},     {"UX-907", "Error"},      {"UX-908", "Cited"},
                      {"UX-909", "Bots"},      {"UX-910", "Phones"}};
const Table SEVERITY = {{"UX-900", "review"}, {"UX-901", "review"}, {"UX-902", "review"},
                        {"UX-903", "review"}, {"UX-904", "fail"},   {"UX-905", "review"},
                        {"UX-906", "review"}, {"UX-907", "fail"},   {"UX-908", "fail"},
                        {"UX-909", "review"}, {"UX-910", "review"}};

namespace {

const struct {
  const char* id;
  const char* metric;
  double limit;
  const char* phrase;
} FRICTION[] = {{"UX-900", "rage", 3, "rage clicks"},
                {"UX-901", "dead", 10, "dead clicks"},
                {"UX-902", "quickback", 15, "quick backs"},
                {"UX-903", "excessive", 10, "excessive scrolling"},
                {"UX-904", "script_errors", 5, "JavaScript errors"}};
constexpr double LOW_SCROLL = 25;

const Json* present(const Json& record, const std::string& field) {
  auto it = record.find(field);
  return it == record.end() || it->is_null() ? nullptr : &*it;
}

// The part a failed read of Clarity names for the checks it left waiting.
constexpr std::string_view READ_PART = "clarity.today";

// Whether Clarity's read failed on this crawl, as its read kept the
// outcome of today's pull, or said it in its line when it kept none.
bool failed_read(Crawl& c) {
  const Json parts = try_parse_json(c.setting("source_clarity_parts"));
  if (parts.is_object() && parts.contains("today") && parts["today"].is_object())
    return parts["today"].value("outcome", std::string()) != "read";
  return c.setting("source_clarity").starts_with("the read failed") ||
         c.setting("source_clarity_read_failed").starts_with("the read failed");
}

}  // namespace

Results run(Crawl& c) {
  Results out;
  auto [ok, why] = c.source_status("clarity");
  // A live read that failed with no earlier read's visits to keep leaves
  // every check waiting for it, a kept file's visits beside it too: its
  // line is each check's reason.
  if (const std::string failure = c.setting("source_clarity_read_failed");
      failure.starts_with("the read failed")) {
    ok = false;
    why = "Microsoft Clarity's visits (" + failure + ")";
  }
  if (!ok) {
    long all = static_cast<long>(c.html().size());
    // A failed read leaves each check waiting for it, which the audit keeps
    // as the check's pages unread for that source; a Clarity never read
    // (not connected) is no failure.
    const bool failed = failed_read(c);
    for (const auto& [id, phrase] : EXPECT) {
      Final waiting = outcome({}, 0, all ? all : 1, why);
      if (failed) waiting.unread.push_back({"", Unread::SOURCE, std::string(READ_PART)});
      store(out, id, waiting);
    }
    return out;
  }
  Frame f{c, why, " (Microsoft Clarity: " + why + ")", clarity::MIN_SESSIONS, rows(c, "page")};
  std::vector<std::string> judged;
  long light = 0;
  for (const auto& [k, p] : f.pages) {
    bool html = c.html().count(k) > 0;
    if (sess(&p) >= f.min) {
      if (html) judged.push_back(k);
    } else if (html) {
      ++light;
    }
  }
  std::string per = std::to_string(f.min);
  for (const auto& fr : FRICTION) {
    std::vector<Finding> found;
    for (const auto& k : judged) {
      const Json& p = f.pages.at(k);
      const Json* share = present(p, std::string(fr.metric) + "_pct");
      if (!share || !share->is_number() || share->get<double>() < fr.limit) continue;
      std::string e = std::string(fr.phrase) + " in " + short_number(share->get<double>()) +
                      "% of " + whole(sess(&p)) + " sessions";
      if (double n = number(p, fr.metric); n != 0) e += " (" + whole(n) + " in all)";
      found.push_back({k, e});
    }
    store(out, fr.id,
          outcome(found, static_cast<long>(judged.size()), light,
                  "visitors' sessions, at least " + per + " per page" + f.tail));
  }
  std::vector<Finding> shallow;
  for (const auto& k : judged) {
    const Json& p = f.pages.at(k);
    const Json* scroll = present(p, "scroll");
    if (!c.indexable().count(k) || !scroll || scroll->get<double>() >= LOW_SCROLL) continue;
    std::string e = "visitors scroll " + short_number(scroll->get<double>()) +
                    "% of the page on average (" + whole(sess(&p)) + " sessions";
    if (const Json* en = present(p, "engagement")) {
      e += ", " + short_number(en->get<double>()) + " s engaged";
    }
    shallow.push_back({k, e + ")"});
  }
  store(out, "UX-905",
        outcome(shallow, static_cast<long>(judged.size()), light,
                "visitors' scroll depth, at least " + per + " sessions per page" + f.tail));
  std::vector<std::string> own;
  for (const auto& [k, p] : f.pages) {
    if (sess(&p) >= f.min && c.internal(k) && url_split(k).query.empty()) own.push_back(k);
  }
  if (auto part = partial_graph(c)) {
    long n = static_cast<long>(own.size());
    store(out, "UX-906", outcome({}, 0, n ? n : 1, "a full crawl (" + *part + ")" + f.tail));
  } else {
    // A page a page not read linked to when a crawl last read it is no page
    // the crawl could not find: each finding stands on its own page.
    NameSet linked_when_read;
    for (const auto& l : c.last_links().links) linked_when_read.insert(l.dst);
    std::vector<Finding> unfound;
    for (const auto& k : own) {
      if (c.resp().count(k) || linked_when_read.count(k)) continue;
      unfound.push_back(
          {k, whole(sess(&f.pages.at(k))) +
                  " sessions in Clarity; the crawl never found this page from the start URL"});
    }
    Final unfound_out =
        outcome(unfound, static_cast<long>(own.size()), 0, "visited pages + the crawl" + f.tail);
    unfound_out.named = true;
    store(out, "UX-906", std::move(unfound_out));
  }
  std::vector<Finding> broken;
  long seen = 0;
  for (const auto& [k, p] : f.pages) {
    if (!c.resp().count(k)) continue;
    ++seen;
    long s = status(c, k);
    if (s >= 400 && sess(&p) >= 1) {
      broken.push_back({k, "answers " + std::to_string(s) + " in the crawl, and Clarity counts " +
                               whole(sess(&p)) + " sessions on it"});
    }
  }
  store(out, "UX-907", outcome(broken, seen, 0, "visited pages + the crawl" + f.tail));
  ai_and_devices(f, out);
  return out;
}

namespace {
const Group kGroup{EXPECT, SEVERITY, run};
}  // namespace

std::string key(const std::string& u) {
  std::string k;
  try {
    k = clarity::page_key(u);
  } catch (const Error&) {
    return "";
  }
  if (k.empty()) return "";
  std::string n = normalize(k);
  return n.empty() ? k : n;
}

Records rows(Crawl& c, const std::string& table) {
  Records out;
  for (auto& [row_key, record] : c.source("clarity", table)) {
    std::string k = key(row_key);
    if (!k.empty()) out[k] = record;
  }
  return out;
}

double number(const Json& record, const char* field) {
  auto it = record.find(field);
  return it != record.end() && it->is_number() ? it->get<double>() : 0.0;
}

double sess(const Json* record) {
  return record && record->is_object() ? number(*record, "sessions") : 0.0;
}

long status(Crawl& c, const std::string& url) {
  const Response* r = c.response(url);
  return r && r->status ? static_cast<long>(*r->status) : 0;
}

std::string short_number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::string whole(double v) {
  std::string digits = std::to_string(static_cast<long long>(std::nearbyint(v)));
  std::string sign = digits.starts_with("-") ? "-" : "";
  if (!sign.empty()) digits.erase(0, 1);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return sign + out;
}

Final outcome(std::vector<Finding> found, long judged, long not_checkable, std::string basis) {
  return Final{std::move(found), judged, not_checkable, std::move(basis)};
}

}  // namespace zelto::checks::clarity_group

ZELTO_CHECK_GROUP(zelto::checks::clarity_group::kGroup)
