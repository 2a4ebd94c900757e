// The four providers' wire forms: Ahrefs' batch analysis (JSON, Bearer
// key), Moz's JSON-RPC (x-moz-token), Majestic's GetIndexItemInfo (key and
// items in the query) and Semrush's backlinks overview (key in the query,
// ";"-separated text, one URL a request).
#include <cctype>
#include <charconv>
#include <random>

#include "backlinks.h"
#include "core/csv.h"
#include "core/endpoints.h"
#include "core/percent.h"
#include "core/text.h"
#include "sources/client/source_store.h"

namespace zelto::backlinks {

namespace {

// Longest provider message passed on, in code points, so the cut does not split a UTF-8 character.
constexpr std::size_t MESSAGE_CHARS = 200;
constexpr std::string_view FORM_SAFE = "_.-~";

// application/x-www-form-urlencoded of one value.
std::string form(std::string_view v) {
  std::string out;
  // unsigned char keeps bytes above 127 positive, as isalnum and the shifts into HEX need. "a b/é"
  // becomes a+b%2F%C3%A9.
  for (unsigned char c : v) {
    if (std::isalnum(c) || FORM_SAFE.find(static_cast<char>(c)) != std::string_view::npos)
      out += static_cast<char>(c);
    else if (c == ' ')
      out += '+';
    else {
      static const char* HEX = "0123456789ABCDEF";
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 15];
    }
  }
  return out;
}

// Encodes names and values alike and joins the pairs in the order given, without the leading ?,
// which the callers add.
std::string query(const std::vector<std::pair<std::string, std::string>>& params) {
  std::string q;
  for (const auto& [k, v] : params) q += (q.empty() ? "" : "&") + form(k) + "=" + form(v);
  return q;
}

// A well-formed answer that is not an object takes the same way out as broken JSON, so callers can
// go straight to find().
Json parsed(const std::string& who, const std::string& text) {
  try {
    Json v = loads(text);
    if (!v.is_object()) throw ParseError("not an object");
    return v;
  } catch (const ParseError&) {
    throw JobEnd(who + ": the answer is not the JSON object the API documents.");
  }
}

// A member that counts as an object (or list) when empty, else must be one.
Json object_at(const std::string& who, const Json& o, const char* key) {
  auto v = o.find(key);
  if (v == o.end() || !sources::is_set(*v)) return Json::object();
  if (!v->is_object()) throw JobEnd(who + ": the answer's \"" + key + "\" is not an object.");
  return *v;
}

// With object_at this lets a missing branch at some depth come out as an empty list, so the
// adapter returns no rows instead of failing.
Json list_at(const std::string& who, const Json& o, const char* key) {
  auto v = o.find(key);
  if (v == o.end() || !sources::is_set(*v)) return Json::array();
  if (!v->is_array()) throw JobEnd(who + ": the answer's \"" + key + "\" is not a list.");
  return *v;
}

// Null marks a figure the provider did not give, as distinct from a real 0.
Json value_at(const Json& row, const char* key) {
  auto v = row.find(key);
  return v == row.end() ? Json(nullptr) : *v;
}

Json row_object(const std::string& who, const Json& row) {
  if (!row.is_object()) throw JobEnd(who + ": a row of the answer is not an object.");
  return row;
}

std::string text_form(const Json& v) {
  return v.is_string() ? v.get<std::string>() : dumps(v);
}

// A random UUID of version 4, used as the id of Moz's JSON-RPC request. The generator is per
// thread, so concurrent calls need no lock.
std::string uuid4() {
  static thread_local std::mt19937_64 gen(std::random_device{}());
  unsigned char b[16];
  for (int i = 0; i < 16; i += 8) {
    auto r = gen();
    for (int j = 0; j < 8; ++j) b[i + j] = static_cast<unsigned char>(r >> (8 * j));
  }
  // The upper half of byte 6 becomes 4, the version; the top two bits of byte 8 become 10, the
  // variant, so its first digit is 8, 9, a or b.
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  static const char* HEX = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += HEX[b[i] >> 4];
    s += HEX[b[i] & 15];
  }
  return s;
}

// An empty field is 0, while anything but an optional sign and digits ends the job: "340" gives
// 340, "1.5" or "1,204" is refused.
long long integer_field(const std::string& field) {
  std::string t = strip(field);
  if (t.empty()) return 0;
  std::size_t at = (t[0] == '+' || t[0] == '-') ? 1 : 0;
  if (at == t.size() || t.find_first_not_of("0123456789", at) != std::string::npos)
    throw JobEnd("Semrush: the answer holds \"" + first_code_points(t, 40) +
                 "\" where a whole number belongs.");
  long long n = 0;
  const char* end = t.data() + t.size();
  // from_chars accepts a minus but no plus, so a leading plus is skipped. It reports a number
  // beyond long long as a fault, caught below.
  auto [past, fault] = std::from_chars(t.data() + (t[0] == '+' ? 1 : 0), end, n);
  if (fault != std::errc() || past != end)
    throw JobEnd("Semrush: the answer holds the number " + first_code_points(t, 40) +
                 ", too large for a count of links.");
  return n;
}

}  // namespace

std::string ahrefs_address() {
  return endpoint("AHREFS_API") + "/v3/batch-analysis/batch-analysis";
}
std::string moz_address() {
  return endpoint("MOZ_API") + "/jsonrpc";
}
std::string majestic_address() {
  return endpoint("MAJESTIC_API") + "/api/json";
}
std::string semrush_address() {
  return endpoint("SEMRUSH_API") + "/analytics/v1/";
}

Metrics ahrefs(const std::string& key, const std::vector<std::string>& urls) {
  Json targets = Json::array();
  for (const auto& u : urls)
    targets.push_back({{"url", u}, {"mode", "exact"}, {"protocol", "both"}});
  Json body{{"select", {"url", "url_rating", "backlinks", "refdomains"}},
            {"targets", targets},
            {"output", "json"}};
  http::Headers h;
  h.set("Authorization", "Bearer " + key);
  Json answer = parsed("Ahrefs", call(ahrefs_address(), body, h));
  Json rows = list_at("Ahrefs", answer, "targets");
  Metrics out;
  // The i-th row is taken as the answer for the i-th URL, so the targets must go out in the order
  // of `urls`. Surplus rows are ignored and a short answer leaves the last URLs without a record.
  for (std::size_t i = 0; i < rows.size() && i < urls.size(); ++i) {
    Json r = row_object("Ahrefs", rows[i]);
    out.push_back({urls[i], Json{{"rating", value_at(r, "url_rating")},
                                 {"refdomains", value_at(r, "refdomains")},
                                 {"backlinks", value_at(r, "backlinks")}}});
  }
  return out;
}

Metrics moz(const std::string& key, const std::vector<std::string>& urls) {
  Json queries = Json::array();
  for (const auto& u : urls) queries.push_back({{"query", u}, {"scope", "url"}});
  Json body{{"jsonrpc", "2.0"},
            {"id", uuid4()},
            {"method", "data.site.metrics.fetch.multiple"},
            {"params", {{"data", {{"site_queries", queries}}}}}};
  http::Headers h;
  h.set("x-moz-token", key);
  Json answer = parsed("Moz", call(moz_address(), body, h));
  auto err = answer.find("error");
  // JSON-RPC reports a failure inside the answer, so this comes before the result is read;
  // otherwise an error would pass as an empty list. Without a message member the whole error is
  // quoted.
  if (err != answer.end() && sources::is_set(*err)) {
    Json m = err->is_object() ? value_at(*err, "message") : Json(nullptr);
    std::string text = sources::is_set(m) ? text_form(m) : text_form(*err);
    throw JobEnd("Moz: " + first_code_points(text, MESSAGE_CHARS));
  }
  Json rows = list_at("Moz", object_at("Moz", answer, "result"), "results_by_site");
  Metrics out;
  for (std::size_t i = 0; i < rows.size() && i < urls.size(); ++i) {
    Json m = object_at("Moz", row_object("Moz", rows[i]), "site_metrics");
    out.push_back({urls[i], Json{{"rating", value_at(m, "page_authority")},
                                 {"domain_authority", value_at(m, "domain_authority")},
                                 {"spam_score", value_at(m, "spam_score")},
                                 {"refdomains", value_at(m, "root_domains_to_page")},
                                 {"backlinks", value_at(m, "pages_to_page")}}});
  }
  return out;
}

Metrics majestic(const std::string& key, const std::vector<std::string>& urls) {
  std::vector<std::pair<std::string, std::string>> params = {{"app_api_key", key},
                                                             {"cmd", "GetIndexItemInfo"},
                                                             {"items", std::to_string(urls.size())},
                                                             {"datasource", "fresh"}};
  // The items are numbered from 0 and `items` gives their count, so three URLs go out as items=3
  // with item0 to item2.
  for (std::size_t i = 0; i < urls.size(); ++i)
    params.push_back({"item" + std::to_string(i), urls[i]});
  Json answer = parsed("Majestic", call(majestic_address() + "?" + query(params)));
  Json code = value_at(answer, "Code");
  // An absent code passes; any other than OK ends the job with the code and the provider's
  // message.
  if (!code.is_null() && code != Json("OK")) {
    Json m = value_at(answer, "ErrorMessage");
    throw JobEnd("Majestic: " + text_form(code) + ": " +
                 first_code_points(m.is_null() ? "" : text_form(m), MESSAGE_CHARS));
  }
  Json rows = list_at("Majestic",
                      object_at("Majestic", object_at("Majestic", answer, "DataTables"), "Results"),
                      "Data");
  Metrics out;
  for (const Json& row : rows) {
    Json r = row_object("Majestic", row);
    // Each row names its own URL, so the records follow the answer's order and spelling, not those
    // of `urls`; a row without a name cannot be assigned and is skipped.
    Json item = value_at(r, "Item");
    if (!sources::is_set(item)) continue;
    out.push_back({text_form(item), Json{{"rating", value_at(r, "TrustFlow")},
                                         {"citation_flow", value_at(r, "CitationFlow")},
                                         {"refdomains", value_at(r, "RefDomains")},
                                         {"backlinks", value_at(r, "ExtBackLinks")}}});
  }
  return out;
}

Metrics semrush(const std::string& key, const std::vector<std::string>& urls) {
  Metrics out;
  for (const auto& u : urls) {
    std::string text = call(semrush_address() + "?" +
                            query({{"key", key},
                                   {"type", "backlinks_overview"},
                                   {"target", u},
                                   {"target_type", "url"},
                                   {"export_columns", "ascore,total,domains_num"}}));
    // Semrush sends its errors as plain text in place of the table. Having no links on record is
    // one of them, and counts as a result of zeros, not as a failure.
    if (text.starts_with("ERROR")) {
      if (upper(text).find("NOTHING FOUND") != std::string::npos) {
        out.push_back({u, Json{{"rating", 0}, {"refdomains", 0}, {"backlinks", 0}}});
        continue;
      }
      throw JobEnd("Semrush: " + first_code_points(strip(text), MESSAGE_CHARS));
    }
    auto table = csv_parse(text, ';');
    std::size_t data = 1;
    while (data < table.size() &&
           (table[data].empty() || (table[data].size() == 1 && table[data][0].empty())))
      ++data;
    if (table.empty() || data >= table.size()) continue;  // no data line: no record
    const auto& names = table[0];
    const auto& first = table[data];
    // Finds the value by column name, so the order of the columns does not matter:
    // ascore;total;domains_num over 12;340;56 gives rating 12, refdomains 56 and backlinks 340. A
    // missing column or a short row gives 0.
    auto field = [&](const char* column) -> long long {
      for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == column) return i < first.size() ? integer_field(first[i]) : 0;
      return 0;
    };
    out.push_back({u, Json{{"rating", field("ascore")},
                           {"refdomains", field("domains_num")},
                           {"backlinks", field("total")}}});
  }
  return out;
}

}  // namespace zelto::backlinks
