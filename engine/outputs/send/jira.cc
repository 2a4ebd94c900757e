// The Jira connection: one HTTPS exchange a call (no retry, 30 seconds a
// wait, Basic authorisation that the client drops on a redirect to another
// host), the wording of Jira's error answers, the connection check and the
// issue operations on the version 2 paths.
#include <openssl/rand.h>

#include "core/base64.h"
#include "core/endpoints.h"
#include "core/http.h"
#include "core/json_parse.h"
#include "core/text.h"
#include "send.h"

namespace zelto::send {

namespace {

constexpr double WAIT_SECONDS = 30;
// Jira refuses a longer summary. The cut is made by code points, so it can't split a UTF-8
// sequence.
constexpr std::size_t SUMMARY_CHARS = 255;
constexpr std::size_t DESCRIPTION_CHARS = 32000;
constexpr std::size_t RAW_CHARS = 300;

std::string status_text(const std::variant<int, std::string>& s) {
  return std::holds_alternative<int>(s) ? std::to_string(std::get<int>(s))
                                        : std::get<std::string>(s);
}

// Lenient reading for ticket fields and answers: missing or null becomes "", and a value that
// isn't text becomes its JSON, so 7 gives "7".
std::string text_field(const Json& t, const char* key) {
  auto it = t.find(key);
  if (it == t.end() || it->is_null()) return "";
  return it->is_string() ? it->get<std::string>() : dumps(*it);
}

std::string record_field(const Json& r, const char* key) {
  auto it = r.find(key);
  if (it == r.end() || !it->is_string()) {
    throw Error(std::string("The Jira connection has no ") + key + ".");
  }
  return it->get<std::string>();
}

// Gives null for a missing member and for a value that isn't an object, so lookups can be chained
// through an answer of unexpected shape without a test at each level.
Json member(const Json& j, const char* key) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(key);
  return it == j.end() ? Json(nullptr) : *it;
}

// An empty array stands in for anything that isn't a list, so callers can loop over the result
// directly.
Json list_of(const Json& j, const char* key) {
  Json v = member(j, key);
  return v.is_array() ? v : Json::array();
}

// Workflows name their statuses freely, but the category key is one of Jira's fixed words, such as
// "done". get passes an issue's fields with "status", move a transition with "to".
std::string category_of(const Json& status_holder, const char* first) {
  Json k = member(member(member(status_holder, first), "statusCategory"), "key");
  return k.is_string() ? k.get<std::string>() : "";
}

// 32 hexadecimal digits of a random version-4 UUID.
std::string boundary() {
  unsigned char b[16];
  RAND_bytes(b, sizeof b);
  // The high four bits hold the version and the top two bits of byte 8 the variant: 0xa7 becomes
  // 0x47 here, and 0xff becomes 0xbf on the next line.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  static const char* hexd = "0123456789abcdef";
  std::string out;
  for (unsigned char c : b) {
    out += hexd[c >> 4];
    out += hexd[c & 15];
  }
  return out;
}

// ^[A-Z][A-Z0-9_]+$: what a key may be before it enters a JQL query.
bool project_key(std::string_view k) {
  // "AB" and "A_1" pass, "A" and "1A" don't. Lower case fails too, so the constructor raises the
  // key to upper case first. No quote gets through, which find relies on when it puts the project
  // between quotes.
  if (k.size() < 2 || k[0] < 'A' || k[0] > 'Z') return false;
  for (char c : k) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

}  // namespace

// The base class is built before status_, so the message is made while status still holds its
// value; the move comes after.
TrackerError::TrackerError(std::variant<int, std::string> status, const std::string& text)
    : Error(status_text(status) + ": " + text), status_(std::move(status)) {}

// False when the status is a word, so a caller can test for 404 without first asking which kind it
// holds.
bool TrackerError::is(int code) const {
  return std::holds_alternative<int>(status_) && std::get<int>(status_) == code;
}

bool TrackerError::is(std::string_view word) const {
  return std::holds_alternative<std::string>(status_) && std::get<std::string>(status_) == word;
}

// Joins Jira's general messages and its field errors: {"errorMessages": ["A"], "errors":
// {"summary": "B"}} gives "A; summary: B". The field names must stay in the text, because create
// looks for "priority" in it.
std::string said(std::string_view raw) {
  Json j = try_parse_json(raw);
  if (!j.is_discarded() && is_valid_utf8(raw)) {
    std::vector<std::string> parts;
    for (const Json& m : list_of(j, "errorMessages")) {
      parts.push_back(m.is_string() ? m.get<std::string>() : dumps(m));
    }
    Json errors = member(j, "errors");
    if (errors.is_object()) {
      for (const auto& [k, v] : errors.items()) {
        parts.push_back(k + ": " + (v.is_string() ? v.get<std::string>() : dumps(v)));
      }
    }
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "; ") + p;
    return out.empty() ? "no reason given" : out;
  }
  // An answer that isn't JSON, such as a proxy's HTML page, is shown as text, cut to RAW_CHARS
  // code points.
  std::string text = first_code_points(strip(repair_utf8(raw)), RAW_CHARS);
  return text.empty() ? "no reason given" : text;
}

Jira::Jira(const Json& record) {
  if (!record.is_object()) throw Error("The Jira connection is not a JSON object.");
  // Paths start with "/", so trailing slashes are removed before joining. This also makes id the
  // same with or without them.
  site = record_field(record, "site");
  while (site.ends_with("/")) site.pop_back();
  project = upper(strip(record_field(record, "project")));
  std::string email = record_field(record, "email");
  std::string token = record_field(record, "token");
  if (!ascii_lower(site).starts_with("https://")) {
    throw Error("The Jira site " + site +
                " is not an https address; give the site as https://your-team.atlassian.net.");
  }
  if (!project_key(project)) {
    throw Error("The Jira project key " + project +
                " is not a project key: it starts with a letter, then letters, digits or _.");
  }
  auth_ = "Basic " + base64_encode(email + ":" + token);
  // The record file groups the sent issues under this text. If its form changes, issues already
  // recorded are no longer found there.
  id = "jira " + site + " " + project;
}

// A JSON body takes precedence over raw, and sets its own content type after the caller's headers.
// A raw body gets none here, so its caller has to pass one.
Json Jira::call(const std::string& method, const std::string& path, const std::optional<Json>& body,
                const std::optional<std::string>& raw,
                const std::vector<std::pair<std::string, std::string>>& headers) {
  http::ClientOptions options;
  options.ca_file = ca_file();
  http::CurlClient client(options);
  http::Request r;
  r.method = method;
  r.url = site + path;
  r.timeout = 0;
  // The limit is on a silent connection rather than on the whole exchange, so a long upload that
  // keeps moving isn't cut off.
  r.idle_timeout = WAIT_SECONDS;
  r.headers.set("Authorization", auth_);
  r.headers.set("Accept", "application/json");
  for (const auto& [k, v] : headers) r.headers.set(k, v);
  if (body) {
    r.body = dumps(*body);
    r.headers.set("Content-Type", "application/json");
  } else if (raw) {
    r.body = *raw;
  }
  http::Response a;
  try {
    a = client.send(r);
  } catch (const http::RequestError& e) {
    // A failed exchange has no HTTP status, so it carries the word that stops() tests for; the
    // remaining tickets are then not tried.
    throw TrackerError(std::string("no answer"), e.what());
  }
  if (a.status < 200 || a.status > 299) throw TrackerError(a.status, said(a.body));
  // Jira answers a successful edit or transition with 204 and no body, which must not reach the
  // JSON check below.
  if (strip(a.body).empty()) return nullptr;
  Json j = try_parse_json(a.body);
  if (j.is_discarded()) {
    throw TrackerError(a.status, "the answer is not Jira's JSON; check the site address");
  }
  return j;
}

// Asks for the user first, so bad credentials show before project problems. It also chooses the
// issue type, so a project without a usable one fails the check rather than the first send.
Json Jira::who() {
  Json me = call("GET", "/rest/api/2/myself");
  Json p = call("GET", "/rest/api/2/project/" + project);
  Json type = issue_type(p);
  return {{"who", member(me, "displayName")},
          {"project", member(p, "name")},
          {"key", member(p, "key")},
          {"issue_type", member(type, "name")}};
}

// The choice is kept in type_ for the life of the object, so creating many issues asks for the
// project once at most. A caller that already holds the project record passes it to save that
// request.
Json Jira::issue_type(const Json& p) {
  if (!type_.is_null()) return type_;
  Json project_record =
      p.is_object() && !p.empty() ? p : call("GET", "/rest/api/2/project/" + project);
  Json types = list_of(project_record, "issueTypes");
  for (const Json& t : types) {
    if (member(t, "name") == "Task") {
      type_ = t;
      break;
    }
  }
  if (type_.is_null()) {
    for (const Json& t : types) {
      Json sub = member(t, "subtask");
      // A subtask needs a parent issue, which create doesn't give, so such types are passed over.
      // A type that doesn't say counts as an ordinary one.
      if (sub.is_null() || sub == false) {
        type_ = t;
        break;
      }
    }
  }
  if (type_.is_null()) {
    throw TrackerError(std::string("no issue type"),
                       "the project " + project + " has no issue type to create a task with");
  }
  return type_;
}

// The label goes into the query unescaped. The slugs made in zelto_label and legacy_label hold
// letters, digits, "_", "." and "-", so they can't end the quoted text; another caller has to keep
// to that.
std::vector<std::string> Jira::find(const std::string& label) {
  std::string jql = "project = \"" + project + "\" AND labels = \"" + label + "\"";
  Json a = call("POST", "/rest/api/2/search/jql",
                Json{{"jql", jql}, {"fields", {"status"}}, {"maxResults", 10}});
  std::vector<std::string> keys;
  for (const Json& i : list_of(a, "issues")) {
    if (keys.size() == 10) break;
    keys.push_back(text_field(i, "key"));
  }
  return keys;
}

Json Jira::get(const std::string& key) {
  Json a;
  try {
    a = call("GET", "/rest/api/2/issue/" + key + "?fields=status");
  } catch (const TrackerError& e) {
    // Null tells send that the recorded issue is gone and that it should look by label or create a
    // new one. Other failures must not be read that way, or duplicates would be created.
    if (e.is(404)) return nullptr;
    throw;
  }
  return {{"key", member(a, "key")},
          {"done", category_of(member(a, "fields"), "status") == "done"}};
}

std::string Jira::create(const Json& t, const std::string& label, const std::string& urls_text,
                         const std::string& file_name) {
  // The last argument's label is what find searches for later, so it has to be the same text that
  // zelto_label gives for the ticket.
  Json labels = {"seo", "zelto", text_field(t, "check"), lower(text_field(t, "kind")), label};
  if (!text_field(t, "code").empty()) labels.push_back(text_field(t, "code"));
  Json fields = {
      {"project", {{"key", project}}},
      {"summary", first_code_points(text_field(t, "summary"), SUMMARY_CHARS)},
      {"description", first_code_points(text_field(t, "description"), DESCRIPTION_CHARS)},
      {"issuetype", {{"id", member(issue_type(), "id")}}},
      {"priority", {{"name", text_field(t, "kind") == "Review" ? "Medium" : "High"}}},
      {"labels", labels}};
  Json a;
  try {
    a = call("POST", "/rest/api/2/issue", Json{{"fields", fields}});
  } catch (const TrackerError& e) {
    // Some projects don't have the priority field on their create screen. Just a 400 whose text
    // names the field is tried again without it; other refusals go to the caller, as does a
    // failure of the second attempt.
    if (!e.is(400) || std::string(e.what()).find("priority") == std::string::npos) throw;
    fields.erase("priority");
    a = call("POST", "/rest/api/2/issue", Json{{"fields", fields}});
    std::string joined;
    for (const std::string& n : notes) joined += n + " ";
    // Looks through the earlier notes so that the remark appears once, however many tickets meet
    // the same refusal.
    if (joined.find("priority") == std::string::npos) {
      notes.push_back("the project " + project +
                      " refuses the priority field, so the issues were sent without it");
    }
  }
  std::string key = text_field(a, "key");
  std::string b = boundary();
  // The blank line ends the part's headers, and the CRLF before the closing boundary belongs to
  // the boundary, not to the file.
  std::string data = "--" + b + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                     file_name + "\"\r\nContent-Type: text/plain\r\n\r\n" + urls_text + "\r\n--" +
                     b + "--\r\n";
  // The issue exists by now, so if the upload fails it has no entry in the record, and its label
  // is what lets a later send find it. Jira rejects attachment uploads that lack the
  // X-Atlassian-Token header.
  call("POST", "/rest/api/2/issue/" + key + "/attachments", std::nullopt, data,
       {{"Content-Type", "multipart/form-data; boundary=" + b}, {"X-Atlassian-Token", "no-check"}});
  return key;
}

// Sends two fields and no others, so the labels, priority and assignee in Jira stay as they are.
void Jira::edit(const std::string& key, const Json& t) {
  call("PUT", "/rest/api/2/issue/" + key,
       Json{{"fields",
             {{"summary", first_code_points(text_field(t, "summary"), SUMMARY_CHARS)},
              {"description",
               first_code_points(text_field(t, "description"), DESCRIPTION_CHARS)}}}});
}

// Jira lists the moves open from the issue's present status, and the first one that leads to a
// status of the category is taken. The result is that status's own name.
std::string Jira::move(const std::string& key, const std::string& category,
                       const std::string& comment) {
  std::string path = "/rest/api/2/issue/" + key + "/transitions";
  Json chosen;
  for (const Json& t : list_of(call("GET", path), "transitions")) {
    if (category_of(t, "to") == category) {
      chosen = t;
      break;
    }
  }
  if (chosen.is_null()) {
    throw TrackerError(std::string("no transition"),
                       "the workflow offers " + key + " no move to a " +
                           (category == "done" ? "Done" : "To Do") + " status");
  }
  // The move comes before the comment, so a refused move leaves no comment saying it happened.
  call("POST", path, Json{{"transition", {{"id", member(chosen, "id")}}}});
  call("POST", "/rest/api/2/issue/" + key + "/comment", Json{{"body", comment}});
  return text_field(member(chosen, "to"), "name");
}

}  // namespace zelto::send
