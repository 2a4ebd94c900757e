#include "frame.h"

#include <algorithm>
#include <set>

namespace zelto::checks::lighthouse_group {

namespace {

void note_once(std::vector<std::string>& list, const std::string& id) {
  if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}

// "; Lighthouse could not run <ids> on K page(s), not checkable there".
std::string missing_note(const std::vector<std::string>& missing, std::int64_t pages) {
  if (missing.empty()) return "";
  std::string ids;
  for (const std::string& id : missing) ids += (ids.empty() ? "" : ", ") + id;
  return "; Lighthouse could not run " + ids + " on " + std::to_string(pages) + " page" +
         (pages > 1 ? "s" : "") + ", not checkable there";
}

}  // namespace

bool usable(const Json& A, const std::string& aid) {
  if (!A.is_object() || !A.contains(aid)) return false;
  const Json& record = A[aid];
  return !(record.is_object() && record.contains("m") && record["m"] == "error");
}

const std::string& phrase_of(const std::string& cid) {
  static const std::string none;
  for (const auto& [id, phrase] : EXPECT)
    if (id == cid) return phrase;
  return none;
}

namespace {

// Why the Chrome UX Report read failed for the whole crawl: its key refused
// (401, 403), as "the Chrome UX Report refused the key (401)"; "" when it
// was read or never asked. Field data is then unknown, not absent.
std::string crux_refused(Crawl& c) {
  if (!c.has_table("crux")) return "";
  auto row = c.db.query_one(
      "SELECT state FROM crux WHERE state IN ('error 401', 'error 403') ORDER BY state LIMIT 1");
  if (!row) return "";
  return "the Chrome UX Report refused the key (" + (*row)[0].as_text().substr(6) + ")";
}

}  // namespace

Frame::Frame(Crawl& c, std::vector<LighthouseRow> sampled) : c_(c), rows_(std::move(sampled)) {
  for (const LighthouseRow& r : rows_) {
    fam_[r.url] = r.family;
    if (r.state == "ok") ok_.push_back(r.url);
  }
  field_ = crux(c_);
  refused_ = crux_refused(c_);
  const std::int64_t failed = rows() - static_cast<std::int64_t>(ok_.size());
  needs_ = "Lighthouse on " + std::to_string(ok_.size()) + " sampled pages";
  if (failed != 0) needs_ += " (" + std::to_string(failed) + " could not be audited)";
}

std::string Frame::family(const std::string& url) const {
  auto it = fam_.find(url);
  return it == fam_.end() ? "" : it->second;
}

const std::vector<std::string> KEPT = {"webmcp-registered-tools", "webmcp-form-coverage",
                                       "webmcp-schema-validity"};

const Json& Frame::audits(const std::string& url) const {
  static const Json none = Json::object();
  auto it = kept_.find(url);
  return it == kept_.end() ? none : it->second;
}

std::vector<std::pair<std::string, Final>> Frame::judge(const std::vector<Check>& checks) {
  static const Json no_audits = Json::object();
  std::vector<std::vector<PageResult>> results(checks.size());
  for (const std::string& u : ok_) {
    const Json report = lighthouse(c_, u);
    const Json& A = report.contains("a") && report["a"].is_object() ? report["a"] : no_audits;
    Json& kept = kept_[u] = Json::object();
    for (const std::string& aid : KEPT)
      if (A.contains(aid)) kept[aid] = A[aid];
    for (std::size_t k = 0; k < checks.size(); ++k) {
      const Check& check = checks[k];
      PageResult page;
      for (const std::string& aid : check.reads) {
        if (A.contains(aid)) page.present.push_back(aid);
        if (!usable(A, aid)) page.reads_lacking.push_back(aid);
      }
      for (const std::string& aid : check.rule.aids)
        if (!usable(A, aid)) page.aids_lacking.push_back(aid);
      // Reads that count only where some report holds them are settled after
      // the walk, so the rule is asked here whatever they say.
      if (check.reads_where_present || page.reads_lacking.empty())
        page.answer = check.rule.fn(u, A, report);
      results[k].push_back(std::move(page));
    }
  }
  std::vector<std::pair<std::string, Final>> out;
  for (std::size_t k = 0; k < checks.size(); ++k)
    out.emplace_back(checks[k].id, settle(checks[k], results[k]));
  return out;
}

Final Frame::settle(const Check& check, const std::vector<PageResult>& pages) const {
  std::set<std::string> anywhere;
  for (const PageResult& p : pages) anywhere.insert(p.present.begin(), p.present.end());
  Final out;
  std::vector<std::string> missing;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const PageResult& p = pages[i];
    std::vector<std::string> lacking;
    for (const std::string& aid : p.reads_lacking)
      if (!check.reads_where_present || anywhere.count(aid)) lacking.push_back(aid);
    if (!lacking.empty() || !p.answer) {
      if (lacking.empty()) lacking = p.aids_lacking;
      if (lacking.empty()) lacking.push_back(phrase_of(check.id));
      for (const std::string& aid : lacking) note_once(missing, aid);
      continue;
    }
    ++out.judged;
    if (p.answer->evidence.empty()) continue;
    const std::string& u = ok_[i];
    out.findings.push_back({u, p.answer->evidence + " (Lighthouse, page family " + family(u) + ")",
                            p.answer->severity});
  }
  out.not_checkable = rows() - out.judged;
  const std::int64_t skipped = static_cast<std::int64_t>(ok_.size()) - out.judged;
  out.needs = needs_ + check.extra + missing_note(missing, skipped);
  return out;
}

}  // namespace zelto::checks::lighthouse_group
