#include "frame.h"

#include <algorithm>
#include <set>

namespace zelto::checks::lighthouse_group {

namespace {

// The source's part whose failure leaves a page's field data unread.
constexpr const char* FIELD_PART = "crux.pages";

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

// The pages whose latest Chrome UX Report read failed, with no earlier
// field data kept for them: their field data is unknown, not absent.
std::set<std::string> crux_unread(Crawl& c, std::string& why) {
  std::set<std::string> out;
  if (!c.has_table("crux")) return out;
  std::string refused, failed;
  c.db.each("SELECT key, state FROM crux WHERE kind='url' AND state LIKE 'error%' ORDER BY key", {},
            [&](const sql::Row& r) {
              out.insert(r[0].as_text());
              const std::string state = r[1].as_text();
              if (state == "error 401" || state == "error 403") {
                if (refused.empty()) refused = state.substr(6);
              } else if (failed.empty()) {
                failed = state;
              }
              return true;
            });
  why = !refused.empty() ? "the Chrome UX Report refused the key (" + refused +
                               "); check the Chrome UX Report API key in Settings, Connections, "
                               "Google"
        : !failed.empty() ? "the Chrome UX Report read failed (" + failed + ")"
                          : "";
  return out;
}

// "; not checkable on K page(s), whose CrUX field data was not read: WHY".
std::string unread_note(const std::string& why, std::int64_t pages) {
  if (pages == 0) return "";
  return "; not checkable on " + std::to_string(pages) + (pages > 1 ? " pages" : " page") +
         ", whose CrUX field data was not read: " + why;
}

}  // namespace

Frame::Frame(Crawl& c, std::vector<LighthouseRow> sampled) : c_(c), rows_(std::move(sampled)) {
  for (const LighthouseRow& r : rows_) {
    fam_[r.url] = r.family;
    if (r.state == "ok") ok_.push_back(r.url);
  }
  field_ = crux(c_);
  unread_ = crux_unread(c_, unread_why_);
  kept_note_ = c_.setting("crux_kept");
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
  std::int64_t unread = 0;  // pages left unjudged for want of their field data
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const PageResult& p = pages[i];
    std::vector<std::string> lacking;
    for (const std::string& aid : p.reads_lacking)
      if (!check.reads_where_present || anywhere.count(aid)) lacking.push_back(aid);
    if (!lacking.empty() || !p.answer) {
      if (lacking.empty() && check.field && unread_.count(ok_[i])) {
        ++unread;
        out.unread.push_back({ok_[i], Unread::SOURCE, FIELD_PART});
        continue;
      }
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
  out.needs = needs_ + check.extra + missing_note(missing, skipped - unread) +
              unread_note(unread_why_, unread) +
              (check.field && !kept_note_.empty() ? "; " + kept_note_ : "");
  return out;
}

}  // namespace zelto::checks::lighthouse_group
