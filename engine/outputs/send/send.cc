// Sending tickets as issues: for each ticket the issue recorded for it when
// Jira still has it, else one that already carries its label (or the
// earlier product's label) and is recorded for no other ticket, else a new
// one with the URL list attached. The record is on disk before each
// ticket's "@SENT" line is written.
#include <algorithm>
#include <cstdio>
#include <set>

#include "core/clock.h"
#include "send.h"

namespace zelto::send {

namespace {

void line(const std::string& text) {
  std::fputs((text + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// The issues the record holds for tickets other than `key`.
std::set<std::string> issues_of_others(const Json& issues, const std::string& key) {
  std::set<std::string> out;
  for (const auto& [k, e] : issues.items()) {
    if (k != key && e.is_object() && e.contains("issue") && e["issue"].is_string())
      out.insert(e["issue"].get<std::string>());
  }
  return out;
}

}  // namespace

Json send(Jira& tr, const fs::path& run, const fs::path& path,
          const std::vector<std::string>& keys) {
  Json tickets = tickets_of(run);
  std::vector<std::string> work = keys;
  if (work.empty()) {
    for (const auto& [k, t] : tickets.items()) {
      if (t.value("state", "") == "open") work.push_back(k);
    }
  }
  Json rec = load(path);
  if (!rec.contains(tr.id) || !rec[tr.id].is_object()) rec[tr.id] = {{"issues", Json::object()}};
  if (!rec[tr.id].contains("issues") || !rec[tr.id]["issues"].is_object()) {
    rec[tr.id]["issues"] = Json::object();
  }
  Json& issues = rec[tr.id]["issues"];
  int created = 0, kept = 0, found = 0, failed = 0;
  std::string run_name = run.filename().string();
  for (const std::string& key : work) {
    auto t = tickets.find(key);
    if (t == tickets.end()) {
      line("@SENT\t" + key + "\t\tfailed: not a ticket of this crawl");
      ++failed;
      continue;
    }
    std::string issue, outcome;
    try {
      auto old = issues.find(key);
      if (old != issues.end() && old->is_object() && !old->empty() && old->contains("issue")) {
        Json got = tr.get((*old)["issue"].get<std::string>());
        if (!got.is_null()) {
          issue = (*old)["issue"].get<std::string>();
          outcome = "kept";
        }
      }
      if (issue.empty()) {
        // Keys that differ only in the characters a label replaces share
        // one (the page groups of one check: "ON-016|/*", "ON-016|/*/*"): an
        // issue recorded for another ticket is that ticket's, never this one's.
        std::set<std::string> taken = issues_of_others(issues, key);
        auto free = [&](std::vector<std::string> hits) {
          auto it = std::find_if(hits.begin(), hits.end(),
                                 [&](const std::string& h) { return !taken.count(h); });
          return it == hits.end() ? std::string() : *it;
        };
        issue = free(tr.find(zelto_label(key)));
        if (issue.empty()) issue = free(tr.find(legacy_label(key)));
        if (!issue.empty()) outcome = "found";
      }
      if (issue.empty()) {
        issue = tr.create(*t, zelto_label(key), (*t)["urls_text"].get<std::string>(),
                          (*t)["file"].get<std::string>());
        outcome = "created";
      }
    } catch (const TrackerError& e) {
      if (e.stops()) throw;
      line("@SENT\t" + key + "\t\tfailed: " + e.what());
      ++failed;
      continue;
    }
    issues[key] = {{"issue", issue},        {"url", tr.url(issue)},
                   {"state", "open"},       {"urls", (*t).value("urls", Json(0))},
                   {"sent_from", run_name}, {"sent_at", now()}};
    save(path, rec);
    (outcome == "kept" ? kept : outcome == "found" ? found : created) += 1;
    line("@SENT\t" + key + "\t" + issue + "\t" + outcome);
  }
  Json sent = Json::object();
  for (const auto& [k, e] : issues.items()) {
    if (std::find(work.begin(), work.end(), k) != work.end() && e.is_object()) {
      sent[k] = {{"issue", e.value("issue", "")}, {"url", e.value("url", "")}};
    }
  }
  return {{"tracker", std::string(Jira::name)},
          {"project", tr.project},
          {"created", created},
          {"kept", kept},
          {"found", found},
          {"failed", failed},
          {"notes", tr.notes},
          {"sent", sent}};
}

}  // namespace zelto::send
