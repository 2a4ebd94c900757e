// The delivery of one alert run: the payload file of every channel in the
// alerts folder, one webhook post per event, then the alert tickets (files
// and "ALERT-" rows of the shared tickets table) and the alerts rows.
#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "alerts.h"
#include "core/clock.h"
#include "core/errors.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "crawl/templates/templates.h"

namespace zelto::alerts {

namespace fs = std::filesystem;

namespace {

// Tables that already exist stay as they are, so tickets outlive the run that made them. The
// primary key on tickets is what the upsert in store_tickets conflicts on; alerts has no key, so
// repeated rows are kept out by deleting before inserting.
constexpr std::string_view kTables =
    // clang-format off
    "CREATE TABLE IF NOT EXISTS tickets(key TEXT PRIMARY KEY, check_id TEXT, template TEXT, severity TEXT, urls INT, state TEXT, first_seen REAL, last_seen REAL);\nCREATE TABLE IF NOT EXISTS alerts(crawl_id TEXT, rule TEXT, url TEXT, before TEXT, after TEXT, evidence TEXT, severity TEXT, ts REAL);";
// clang-format on

constexpr std::string_view kCleared[] = {".json", ".txt", ".md"};

const std::string kChecksSource =
    "the check's source in the checks list (see the finding's check ID)";
const std::string kRulesSource = "ARCHITECTURE.md, module 8 (alert rules with thresholds)";

void write_whole(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  // The stream is tested only after close, because buffered text may reach the disk no earlier. A
  // failed open, write or flush all leave the stream failed, so one test covers them.
  if (!out) throw FileError("Zelto cannot write " + file.string() + "; check the disk and rights.");
}

// Goes by the end of the name and does not descend, which is why deliver calls it once for the
// output folder and once for its tickets folder. Files with other endings stay.
void clear_outputs(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    for (auto ext : kCleared) {
      if (name.ends_with(ext)) {
        fs::remove(entry.path());  // a folder with files throws
        break;
      }
    }
  }
}

std::string stamp() {
  std::string s = format_local(now(), "%A, %B %d, %Y, %I:%M %p %Z");
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    // Drops a zero that follows a space, so "March 07, 2025, 09:05 AM" becomes "March 7, 2025,
    // 9:05 AM". The minutes keep theirs because a colon stands before them.
    if (s[i] == ' ' && i + 1 < s.size() && s[i + 1] == '0') ++i;
  }
  return out;
}

struct Counts {
  std::size_t n = 0, fails = 0, reviews = 0;
};

std::string heading(const std::optional<std::string>& site, const Counts& k) {
  return "Zelto alerts for " + site.value_or("None") + ": " + std::to_string(k.n) + " events";
}

// Events of other severities count in the total only, so the two figures may add up to less: five
// events can read "5 events (2 fail, 1 review)".
std::string full_heading(const std::optional<std::string>& site, const Counts& k) {
  return heading(site, k) + " (" + std::to_string(k.fails) + " fail, " + std::to_string(k.reviews) +
         " review)";
}

// Expects forms[i] to be the rendering of events[i], in the same order. With no events the files
// are still written, holding only their headings or empty lists.
void write_payloads(const fs::path& out, const std::vector<Json>& events,
                    const std::vector<Json>& forms, const std::optional<std::string>& site,
                    const Counts& k) {
  write_whole(out / "events.json", file_json(Json(events)));
  std::string mail = "Subject: " + full_heading(site, k) + ", " + stamp() + "\n\n";
  for (std::size_t i = 0; i < forms.size(); ++i) {
    if (i) mail += "\n\n";
    mail += forms[i]["email"].get<std::string>();
  }
  write_whole(out / "email.txt", mail + "\n");
  Json blocks = Json::array();
  blocks.push_back(
      {{"type", "header"}, {"text", {{"type", "plain_text"}, {"text", full_heading(site, k)}}}});
  // The header block counts towards the limit, so at most SLACK_BLOCKS - 1 events are shown. Later
  // ones are left out of this file, while the heading still gives the full count.
  for (std::size_t i = 0; i < forms.size() && blocks.size() < SLACK_BLOCKS; ++i) {
    blocks.push_back(forms[i]["slack"]);
  }
  write_whole(out / "slack.json", file_json(Json{{"blocks", blocks}}));
  Json body = Json::array();
  body.push_back(
      {{"type", "TextBlock"}, {"size", "Large"}, {"weight", "Bolder"}, {"text", heading(site, k)}});
  Json ntfy = Json::array();
  for (const auto& f : forms) {
    body.push_back(f["teams"]);
    ntfy.push_back(f["ntfy"]);
  }
  Json card = {{"type", "AdaptiveCard"}, {"version", "1.4"}, {"body", body}};
  Json teams = {
      {"type", "message"},
      {"attachments", Json::array({{{"contentType", "application/vnd.microsoft.card.adaptive"},
                                    {"content", card}}})}};
  write_whole(out / "teams.json", file_json(teams));
  write_whole(out / "ntfy.json", file_json(ntfy));
}

// Gives one result per event, in event order. A failed post comes back from post_event as an
// "error" member rather than an exception, so the remaining events are still posted. Without a
// webhook the result is an empty array.
Json post_all(const std::vector<Json>& events, const std::optional<std::string>& webhook) {
  Json results = Json::array();
  if (!webhook || webhook->empty()) return results;
  for (const auto& e : events) {
    std::string body = dumps(e);
    Json got = post_event(*webhook, body);
    Json r = {{"url", e["url"]}, {"rule", e["rule"]}};
    if (got.contains("status")) {
      r["status"] = got["status"];
    } else {
      std::string why = got["error"].get<std::string>();
      r["error"] = why.substr(0, ERROR_CHARS);
    }
    results.push_back(r);
  }
  return results;
}

std::string template_for(checks::Crawl& C, const std::string& url) {
  // These values are not page addresses, so they have no page template to look up; they share the
  // "site" template and, for one rule, a single ticket.
  if (url == "site" || url.starts_with("check:")) return "site";
  return checks::template_of(C, url).first;
}

// The group must not be empty, as the title's evidence and the severity come from its first event.
// url_count is the number of distinct addresses, while the evidence line counts events: two events
// on one page give "2 of 2" but 1 URL.
std::string ticket_text(const std::string& rule, const std::string& tpl,
                        const std::vector<const Json*>& group, std::size_t url_count,
                        const std::optional<std::string>& site) {
  const Json& first = *group.front();
  std::size_t shown = std::min<std::size_t>(group.size(), 3);
  std::string t = "# [ALERT " + rule + "] " + first["evidence"].get<std::string>() + " on " + tpl +
                  " (" + std::to_string(url_count) + " URLs)\n\n";
  t += "*The rule:* alert rule `" + rule + "`, severity " + first["severity"].get<std::string>() +
       "\n\n";
  t += "*Evidence (" + std::to_string(shown) + " of " + std::to_string(group.size()) + "):*\n";
  for (std::size_t i = 0; i < shown; ++i) {
    const Json& e = *group[i];
    t += "- " + text_form(e["url"]) + ": " + text_form(e["evidence"]) +
         " (before: " + text_form(e["before"]) + ", after: " + text_form(e["after"]) + ")\n";
  }
  t += "\n*Affected URLs:* " + std::to_string(url_count) + "\n\n";
  t += "*Done when:* the next watch crawl fires no `" + rule + "` event on the " + tpl +
       " template.\n\n";
  t += "*How to check:* re-run the watch crawl and the alerts on " + site.value_or("None") +
       "; the ticket closes itself by key.\n\n";
  t += "*Owner:* \n\n";
  t += "*Source:* " + (rule == "findings" ? kChecksSource : kRulesSource) + "\n";
  return t;
}

// The alert tickets and rows; returns the number of tickets.
std::size_t store_tickets(checks::Crawl& C, const std::vector<Json>& events, const fs::path& out,
                          const std::optional<std::string>& site) {
  sql::Db& db = C.db;
  db.script(kTables);
  std::map<std::string, std::vector<const Json*>> groups;  // ascending by key
  for (const auto& e : events) {
    std::string key = "ALERT-" + e["rule"].get<std::string>() + "|" +
                      template_for(C, e["url"].get<std::string>());
    // The groups hold pointers into events, so that vector must not change while they are in use.
    groups[key].push_back(&e);
  }
  // One time serves the whole run, so a new ticket starts with equal first_seen and last_seen.
  double at = now();
  std::vector<sql::Params> keys;
  for (const auto& [key, group] : groups) {
    auto bar = key.find('|');
    // "ALERT-" is six characters long. For "ALERT-title|product" the bar is at 11, which gives the
    // rule "title" and the template "product". The split is at the first bar, so a rule name must
    // not contain one, though a template may.
    std::string rule = key.substr(6, bar - 6), tpl = key.substr(bar + 1);
    std::set<std::string> urls;
    for (const Json* e : group) urls.insert((*e)["url"].get<std::string>());
    keys.push_back({key});
    write_whole(out / "tickets" / (templates::ticket_base(key) + ".md"),
                ticket_text(rule, tpl, group, urls.size(), site));
    // A key seen before keeps its first_seen, severity and template. Only the URL count, last_seen
    // and state change, and setting the state reopens a ticket that had been closed.
    db.execute(
        "INSERT INTO tickets(key, check_id, template, severity, urls, state, first_seen, "
        "last_seen) VALUES(?,?,?,?,?,?,?,?) ON CONFLICT(key) DO UPDATE SET urls=excluded.urls, "
        "last_seen=excluded.last_seen, state='open'",
        {key, "ALERT-" + rule, tpl, (*group.front())["severity"].get<std::string>(),
         static_cast<std::int64_t>(urls.size()), "open", at, at});
  }
  // The keys that fired go through a temporary table: a delivery may hold
  // more keys than SQLite takes parameters in one statement.
  db.execute("CREATE TEMP TABLE IF NOT EXISTS alert_keys(key TEXT PRIMARY KEY)");
  // The temporary table lives as long as the connection, so keys left by an earlier delivery would
  // keep their tickets open or clash with the inserts below.
  db.execute("DELETE FROM temp.alert_keys");
  db.execute_many("INSERT INTO temp.alert_keys VALUES(?)", keys);
  // Closes the open alert tickets whose key did not fire this time. The prefix test leaves other
  // tickets in the shared table alone. When no event fired the key list is empty, and each open
  // alert ticket closes.
  db.execute(
      // clang-format off
      "UPDATE tickets SET state='closed' WHERE state='open' AND key LIKE 'ALERT-%' AND key NOT IN (SELECT key FROM temp.alert_keys)");
  // clang-format on
  std::string crawl_id = events.empty() ? "" : events.front()["crawl_id"].get<std::string>();
  // Delivering the same crawl again replaces its rows instead of doubling them. The id is read
  // from the first event, so the events must all belong to one crawl.
  db.execute("DELETE FROM alerts WHERE crawl_id=?", {crawl_id});
  std::vector<sql::Params> rows;
  for (const auto& e : events) {
    rows.push_back({e["crawl_id"].get<std::string>(), e["rule"].get<std::string>(),
                    e["url"].get<std::string>(), text_form(e["before"]), text_form(e["after"]),
                    e["evidence"].get<std::string>(), e["severity"].get<std::string>(),
                    e["ts"].get<double>()});
  }
  // The values are bound by position, so each row must follow the column order of alerts in
  // kTables.
  db.execute_many("INSERT INTO alerts VALUES(?,?,?,?,?,?,?,?)", rows);
  db.execute("DELETE FROM temp.alert_keys");
  db.commit();
  return groups.size();
}

// Lists only regular files directly in the folder, which leaves out the tickets folder. Directory
// order is unspecified, so the names are sorted to give a stable result.
Json files_in(const fs::path& out) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(out)) {
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return Json(names);
}

}  // namespace

std::string file_json(const Json& value) {
  return dumps(value, {.indent = 1});
}

// The order matters: old files go before new ones are written, payloads are on disk before
// anything is posted, and the file list is taken last so that it includes webhook.json. A payload
// that cannot be written throws before any post or ticket.
Json deliver(checks::Crawl& C, const std::vector<Json>& events, const fs::path& out,
             const std::optional<std::string>& site, const std::optional<std::string>& webhook) {
  fs::create_directories(out);
  fs::create_directories(out / "tickets");
  // Iterating a missing folder throws, so both folders are created first. Clearing also removes
  // the ticket files of keys that no longer fire.
  clear_outputs(out);
  clear_outputs(out / "tickets");
  std::vector<Json> forms;
  Counts k;
  for (const auto& e : events) {
    forms.push_back(render(e));
    ++k.n;
    const std::string& sev = e["severity"].get_ref<const std::string&>();
    k.fails += sev == "fail";
    k.reviews += sev == "review";
  }
  write_payloads(out, events, forms, site, k);
  Json posts = post_all(events, webhook);
  write_whole(out / "webhook.json", file_json(posts));
  std::size_t tickets = store_tickets(C, events, out, site);
  // webhook_posts counts attempts, failed ones included; webhook.json tells them apart.
  return {{"files", files_in(out)}, {"tickets", tickets}, {"webhook_posts", posts.size()}};
}

}  // namespace zelto::alerts
