#include "frame.h"

#include <algorithm>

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

Frame::Frame(Crawl& c, std::vector<LighthouseRow> sampled) : c_(c), rows_(std::move(sampled)) {
  for (const LighthouseRow& r : rows_) {
    fam_[r.url] = r.family;
    if (r.state == "ok") ok_.push_back(r.url);
  }
  field_ = crux(c_);
  const std::int64_t failed = rows() - static_cast<std::int64_t>(ok_.size());
  needs_ = "Lighthouse on " + std::to_string(ok_.size()) + " sampled pages";
  if (failed != 0) needs_ += " (" + std::to_string(failed) + " could not be audited)";
}

const Json& Frame::report(const std::string& url) {
  auto it = reports_.find(url);
  if (it == reports_.end()) it = reports_.emplace(url, lighthouse(c_, url)).first;
  return it->second;
}

std::string Frame::family(const std::string& url) const {
  auto it = fam_.find(url);
  return it == fam_.end() ? "" : it->second;
}

const Json& Frame::audits(const std::string& url) {
  static const Json no_audits = Json::object();
  const Json& r = report(url);
  return r.contains("a") && r["a"].is_object() ? r["a"] : no_audits;
}

Final Frame::each(const std::string& cid, const PageRule& rule, const std::string& extra,
                  const std::vector<std::string>& reads) {
  Final out;
  std::vector<std::string> missing;
  for (const std::string& u : ok_) {
    const Json& r = report(u);
    const Json& A = audits(u);
    std::vector<std::string> lacking;
    for (const std::string& aid : reads)
      if (!usable(A, aid)) lacking.push_back(aid);
    if (!lacking.empty()) {
      for (const std::string& aid : lacking) note_once(missing, aid);
      continue;
    }
    const Answer a = rule.fn(u, A, r);
    if (!a) {
      bool named = false;
      for (const std::string& aid : rule.aids) {
        if (usable(A, aid)) continue;
        note_once(missing, aid);
        named = true;
      }
      if (!named) note_once(missing, phrase_of(cid));
      continue;
    }
    ++out.judged;
    if (a->evidence.empty()) continue;
    out.findings.push_back(
        {u, a->evidence + " (Lighthouse, page family " + fam_[u] + ")", a->severity});
  }
  out.not_checkable = rows() - out.judged;
  const std::int64_t skipped = static_cast<std::int64_t>(ok_.size()) - out.judged;
  out.needs = needs_ + extra + missing_note(missing, skipped);
  return out;
}

}  // namespace zelto::checks::lighthouse_group
