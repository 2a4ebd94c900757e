// Google's URL Inspection verdicts of the inspected pages: AMP and rich
// result failures, pages the crawl found indexable that Google has not
// indexed, pages on Google with issues, and canonicals Google overrode.
// One judge applies a predicate (page, record -> evidence or "") to a pool
// of inspected pages.
#include "connected.h"
#include "core/text.h"

namespace zelto::checks::connected {

namespace {

constexpr std::size_t EVIDENCE_CHARS = 180;
constexpr std::size_t FIRST_ERROR_CHARS = 100;
// The source's part whose failure leaves pages uninspected.
constexpr const char* INSPECTION_PART = "gsc.inspection";

const std::map<std::string, std::string> VERDICT = {{"PASS", "Valid"},
                                                    {"PARTIAL", "Valid with warnings"},
                                                    {"FAIL", "Error"},
                                                    {"NEUTRAL", "Excluded"}};

using Predicate = std::function<std::string(const std::string&, const Json&)>;

const Json& member(const Json& record, const char* name) {
  static const Json none = Json::object();
  if (!record.is_object() || !record.contains(name) || record[name].is_null()) return none;
  return record[name];
}

const Json& list(const Json& record, const char* name) {
  static const Json none = Json::array();
  const Json& v = member(record, name);
  return v.is_array() ? v : none;
}

std::string text(const Json& record, const char* name) {
  const Json& v = member(record, name);
  return v.is_string() ? v.get<std::string>() : "";
}

// The record's index status; an empty map when it has none.
const Json& ix(const Json& record) {
  return member(record, "indexStatusResult");
}

std::string words(const std::string& verdict) {
  auto it = VERDICT.find(verdict);
  return it == VERDICT.end() ? verdict : it->second;
}

std::vector<std::string> rich_errors(const Json& record) {
  std::vector<std::string> out;
  for (const Json& detected : list(member(record, "richResultsResult"), "detectedItems")) {
    for (const Json& item : list(detected, "items")) {
      for (const Json& issue : list(item, "issues")) {
        if (text(issue, "severity") != "ERROR") continue;
        out.push_back(text(detected, "richResultType") + ": " + text(issue, "issueMessage"));
      }
    }
  }
  return out;
}

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += (out.empty() ? "" : "; ") + t;
  return out;
}

struct Judge {
  Frame& f;
  std::vector<std::string> checked;  // every inspected page, ascending
  std::string failure;               // URL Inspection's failure, "" for none

  Final operator()(const Predicate& fn, const std::vector<std::string>* pool = nullptr) const {
    Final out;
    // It reads the inspected pages alone; the others are left by the
    // inspection's sample, or by its failure.
    out.unread.push_back({"", Unread::ONLY, failure.empty() ? "" : INSPECTION_PART});
    for (const std::string& u : pool ? *pool : checked) {
      auto it = f.insp.find(u);
      if (it == f.insp.end()) continue;
      ++out.judged;
      out.unread.push_back({u, Unread::READ});
      if (std::string evidence = fn(u, it->second); !evidence.empty()) {
        out.findings.push_back({u, evidence});
      }
    }
    const std::int64_t indexable = static_cast<std::int64_t>(f.c.indexable().size());
    out.not_checkable = std::max<std::int64_t>(0, indexable - out.judged);
    out.needs = "Search Console URL Inspection of " + std::to_string(checked.size()) + " pages" +
                (failure.empty() ? "" : "; URL Inspection failed: " + failure) + f.closing();
    return out;
  }
};

std::string amp_failed(const std::string&, const Json& record) {
  const Json& amp = member(record, "ampResult");
  if (text(amp, "verdict") != "FAIL") return "";
  std::vector<std::string> errors;
  for (const Json& issue : list(amp, "issues")) {
    if (text(issue, "severity") == "ERROR") errors.push_back(text(issue, "issueMessage"));
  }
  return "AMP verdict FAIL: " + first_code_points(joined(errors), EVIDENCE_CHARS);
}

std::string rich_failed(const std::string&, const Json& record) {
  if (text(member(record, "richResultsResult"), "verdict") != "FAIL") return "";
  return "rich result verdict FAIL: " +
         first_code_points(joined(rich_errors(record)), EVIDENCE_CHARS);
}

std::string not_indexed(const std::string&, const Json& record) {
  const Json& v = member(ix(record), "verdict");
  if (!v.is_string() || v == "PASS") return "";
  return "indexable, but URL Inspection says " + words(v.get<std::string>()) + ": " +
         text(ix(record), "coverageState");
}

std::string not_on_google(const std::string&, const Json& record) {
  std::string v = text(ix(record), "verdict");
  if (v != "FAIL" && v != "NEUTRAL") return "";
  return "not on Google (" + words(v) + "): " + text(ix(record), "coverageState");
}

std::string on_google_with_issues(const std::string&, const Json& record) {
  if (text(ix(record), "verdict") != "PASS") return "";
  bool amp = text(member(record, "ampResult"), "verdict") == "FAIL";
  std::vector<std::string> errors = rich_errors(record);
  std::vector<std::string> parts;
  if (amp) parts.push_back("AMP errors");
  if (!errors.empty()) {
    parts.push_back("rich result errors: " + first_code_points(errors.front(), FIRST_ERROR_CHARS));
  }
  return parts.empty() ? "" : "on Google, with " + joined(parts);
}

constexpr const char* NO_BING =
    "no Bing impressions in Bing's page statistics (they count traffic, not the index: check it "
    "in Bing's URL Inspection)";

// Bing's page statistics by page, when the Bing source stored any.
struct BingPages {
  bool ok = false;
  bool failed = false;  // Bing was read, and its page statistics failed
  std::string why;
  std::map<std::string, Json> pages;
};

// Why the page statistics of a read of Bing that failed are missing: the
// read's failure, whole (a read that failed beside a kept AI Performance
// export, which holds no page statistics) or of that part, as the read
// kept it; "" when they did not fail.
std::string bing_page_failure(const Crawl& c) {
  if (std::string whole = c.setting("source_bing_read_failed"); !whole.empty()) return whole;
  const std::string part = part_failure(c, "bing", "page", false);
  return part.empty() ? "" : "the read failed: " + part;
}

BingPages bing_pages(Crawl& c) {
  BingPages b;
  std::tie(b.ok, b.why) = c.source_status("bing");
  if (!b.ok) return b;
  for (auto& [key, row] : c.source("bing", "page")) b.pages[normal(key)] = row;
  if (b.pages.empty()) {
    b.ok = false;
    const std::string failure = bing_page_failure(c);
    b.failed = !failure.empty();
    b.why = "Bing Webmaster Tools page statistics (" +
            (failure.empty() ? std::string("none read: no API key, or Bing refused it") : failure) +
            ")";
  }
  return b;
}

Final ai_indexes(const Frame& f, const Judge& judge) {
  const BingPages bing = bing_pages(f.c);
  auto key_page = [&](const std::string& u, const Json& record) -> std::string {
    std::vector<std::string> parts;
    const Json& status = ix(record);
    std::string verdict = text(status, "verdict");
    if (verdict != "PASS") {
      std::string coverage = text(status, "coverageState");
      parts.push_back("not indexed in Google (" + (coverage.empty() ? verdict : coverage) + ")");
    }
    if (bing.ok) {
      auto it = bing.pages.find(u);
      if (it == bing.pages.end() || count_of(it->second, "impressions") == 0) {
        parts.push_back(NO_BING);
      }
    }
    return parts.empty() ? "" : "key page: " + joined(parts);
  };
  std::vector<std::string> inspected;
  for (const std::string& u : f.key_pages) {
    if (f.insp.count(u)) inspected.push_back(u);
  }
  Final out = judge(key_page, &inspected);
  for (Finding& x : out.findings) {
    if (x.evidence.find("not indexed in Google") == std::string::npos) x.severity = "review";
  }
  out.not_checkable = static_cast<std::int64_t>(f.key_pages.size()) - out.judged;
  out.needs +=
      bing.ok ? "; Bing Webmaster Tools page statistics" : "; Bing not judged: " + bing.why;
  out.needs += "; Perplexity is not sampled";
  // A Bing read that failed leaves the check waiting for it: half judged,
  // it would lose the findings Bing's half gives.
  if (bing.failed) {
    const std::int64_t pages = static_cast<std::int64_t>(f.key_pages.size());
    return Final{{}, 0, pages > 0 ? pages : 1, out.needs};
  }
  return out;
}

std::string canonical_overridden(const std::string&, const Json& record) {
  std::string user = text(ix(record), "userCanonical");
  std::string google = text(ix(record), "googleCanonical");
  if (user.empty() || google.empty() || normalize(user) == normalize(google)) return "";
  return "you declare " + user + ", Google chose " + google;
}

}  // namespace

void inspection(Frame& f) {
  Judge judge{f, {}, part_failure(f.c, "gsc", "inspection", true)};
  for (const auto& [u, record] : f.insp) judge.checked.push_back(u);
  store(f.R, "OR-001", judge(amp_failed));
  store(f.R, "OR-015", judge(rich_failed));
  std::vector<std::string> indexable;
  for (const std::string& u : judge.checked) {
    if (f.c.indexable().count(u)) indexable.push_back(u);
  }
  store(f.R, "OR-007", judge(not_indexed, &indexable));
  store(f.R, "OR-016", judge(not_on_google, &indexable));
  store(f.R, "OR-017", judge(on_google_with_issues));
  store(f.R, "OR-025", judge(canonical_overridden, &indexable));
  store(f.R, "TE-014", ai_indexes(f, judge));
}

}  // namespace zelto::checks::connected
