// W3C extended log lines under a "#Fields:" directive. IIS separates values
// with single spaces and writes "+" for a space inside a value; CloudFront
// separates them with tabs and percent-encodes the user agent twice. The
// separator alone tells the two apart. Dates and times are UTC.
#include <algorithm>
#include <map>

#include "core/percent.h"
#include "core/text.h"
#include "logformats.h"

namespace zelto::logformats {

namespace {

// A value percent-decoded, its bytes repaired into UTF-8.
std::string percent_decoded(std::string_view s) {
  return repair_utf8(percent_decode(s));
}

std::vector<std::string> split_at(std::string_view raw, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    auto at = raw.find(sep, start);
    out.emplace_back(raw.substr(start, at == std::string_view::npos ? raw.npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

std::optional<std::int64_t> whole_number(std::string_view text) {
  std::string s = strip(text);
  std::size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  if (i == s.size() || s.size() > 18) return {};
  for (std::size_t j = i; j < s.size(); ++j)
    if (s[j] < '0' || s[j] > '9') return {};
  return std::stoll(s);
}

}  // namespace

std::optional<Record> w3c(const std::vector<std::string>& fields, std::string_view raw) {
  bool tabbed = raw.find('\t') != std::string_view::npos;
  auto values = split_at(raw, tabbed ? '\t' : ' ');
  if (values.size() != fields.size()) return {};
  std::map<std::string, std::string> v;
  for (std::size_t i = 0; i < fields.size(); ++i) v[fields[i]] = values[i];
  auto has = [&](const char* name) { return v.count(name) > 0; };
  auto filled = [&](const char* name) { return has(name) && !v[name].empty(); };
  std::optional<std::string> ua;
  if (filled("cs(user-agent)")) {
    ua = v["cs(user-agent)"];
  } else if (has("cs(useragent)")) {
    ua = v["cs(useragent)"];
  }
  if (!ua || !has("c-ip") || !has("sc-status")) return {};
  auto status = whole_number(v["sc-status"]);
  if (!status) return {};
  Record r;
  if (tabbed) {
    r.ua = percent_decoded(percent_decoded(*ua));
  } else {
    r.ua = *ua;
    std::replace(r.ua.begin(), r.ua.end(), '+', ' ');
  }
  r.path = filled("cs-uri-stem") ? v["cs-uri-stem"] : "/";
  if (filled("cs-uri-query") && v["cs-uri-query"] != "-") r.path += "?" + v["cs-uri-query"];
  if (has("date"))
    r.time = when(std::string_view(v["date"] + "T" + (has("time") ? v["time"] : "") + "Z"));
  r.status = *status;
  r.ip = bare_ip(std::string_view(v["c-ip"]));
  for (const char* name : {"cs(host)", "cs-host", "x-host-header"}) {
    if (filled(name)) {
      r.host = v[name];
      break;
    }
  }
  std::string proto;
  for (const char* name : {"cs-protocol-version", "cs-version"}) {
    if (filled(name)) {
      proto = v[name];
      break;
    }
  }
  r.request = (has("cs-method") ? v["cs-method"] : "") + " " + r.path + " " + proto;
  return r;
}

}  // namespace zelto::logformats
