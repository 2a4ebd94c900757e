// JSON objects and CSV rows as records. Producers name the same facts
// differently ("ClientIP", "remote_addr", "c-ip", a nested
// "httpRequest.remoteIp"), so each field has a list of accepted names:
// exact names are tried first, then the same names without regard to case.
#include <cmath>
#include <cstdlib>

#include "core/text.h"
#include "logformats.h"
#include "text_form.h"

namespace zelto::logformats {

namespace {

using Names = std::vector<std::string>;

// For each field, the source names accepted, first preferred. The first
// name of every row but "query" is the one Cloudflare's HTTP request logs use.
const std::vector<std::pair<std::string, Names>> KEYS = {
    {"ip",
     {"ClientIP", "httpRequest.remoteIp", "cliIP", "client_ip", "clientip", "remote_addr",
      "remote_ip", "remoteIp", "c-ip", "ip", "client", "src_ip", "address"}},
    {"time",
     {"EdgeStartTimestamp", "timestamp", "reqTimeSec", "@timestamp", "time_local", "time_iso8601",
      "time", "date", "datetime", "request_time_utc", "_time"}},
    {"url",
     {"ClientRequestURI", "httpRequest.requestUrl", "reqPath", "request_uri", "uri", "url", "path",
      "cs-uri-stem", "request_url", "request"}},
    {"query", {"queryStr", "cs-uri-query", "query_string", "args"}},
    {"status",
     {"EdgeResponseStatus", "httpRequest.status", "statusCode", "status", "status_code",
      "response_code", "sc-status", "response"}},
    {"ua",
     {"ClientRequestUserAgent", "httpRequest.userAgent", "UA", "user_agent", "http_user_agent",
      "useragent", "userAgent", "cs(User-Agent)", "agent", "ua"}},
    {"method",
     {"ClientRequestMethod", "httpRequest.requestMethod", "reqMethod", "request_method", "method",
      "cs-method", "verb"}},
    {"proto",
     {"ClientRequestProtocol", "httpRequest.protocol", "proto", "protocol", "server_protocol",
      "cs-version"}},
    {"host",
     {"ClientRequestHost", "reqHost", "host", "http_host", "server_name", "cs(Host)", "cs-host",
      "vhost"}},
};

// Works on a copy of KEYS, so the field keys and the order of preference stay the same and only
// the accepted names change.
std::vector<std::pair<std::string, Names>> lowered_keys() {
  auto low = KEYS;
  for (auto& row : low)
    for (auto& name : row.second) name = ascii_lower(name);
  return low;
}

// Has to stay below KEYS: globals of one source file are initialised in the order they are
// defined, and this one reads KEYS.
const std::vector<std::pair<std::string, Names>> LOW = lowered_keys();

// Throws only for a field key that is not in the table, which is a slip in the calling code, not
// in the log.
const Names& row_of(const std::vector<std::pair<std::string, Names>>& table,
                    std::string_view field) {
  for (const auto& row : table)
    if (row.first == field) return row.second;
  throw Error("There is no log field named \"" + std::string(field) + "\".");
}

// Zero, false and empty lists or objects count as present here; blank() is the test for those.
bool missing(const Json* v) {
  return !v || v->is_null() || (v->is_string() && v->get_ref<const std::string&>().empty());
}

// For the optional fields, where such values mean nothing was logged. Null and empty text need no
// test, as get() has already passed over them.
bool blank(const Json& v) {
  return (v.is_number() && v.get<double>() == 0) || (v.is_boolean() && !v.get<bool>()) ||
         (v.is_array() && v.empty()) || (v.is_object() && v.empty());
}

// Gives null for anything but an object, so a dotted walk that meets a number or text simply ends.
// The pointer leads into `o` and lives no longer than it.
const Json* member(const Json& o, const std::string& key) {
  if (!o.is_object()) return nullptr;
  auto it = o.find(key);
  return it == o.end() ? nullptr : &*it;
}

// The first value under `names` that is neither null nor empty text; a
// dotted name walks nested objects.
const Json* get(const Json& o, const Names& names) {
  for (const auto& name : names) {
    const Json* v = &o;
    if (name.find('.') != std::string::npos) {
      std::size_t start = 0;
      // For "httpRequest.remoteIp" the first round takes httpRequest and sets start to 12, the
      // second finds no further dot, takes remoteIp and stops. A step that finds nothing makes v
      // null and ends the loop.
      while (v) {
        auto dot = name.find('.', start);
        v = member(*v,
                   name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
      }
    } else {
      v = member(o, name);
    }
    if (!missing(v)) return v;
  }
  return nullptr;
}

// A status as Python's int(float(v)) reads it, or none.
std::optional<std::int64_t> status_of(const Json& v) {
  double x;
  if (v.is_boolean()) {
    x = v.get<bool>();
  } else if (v.is_number()) {
    x = v.get<double>();
  } else if (v.is_string()) {
    std::string s = strip(v.get<std::string>());
    if (s.empty()) return {};
    std::string lower = ascii_lower(s);
    // strtod would also accept these spellings, reading "0x1F4" as 500, so they are turned away
    // first.
    if (lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos ||
        lower.find("x") != std::string::npos) {
      return {};
    }
    char* end = nullptr;
    x = std::strtod(s.c_str(), &end);
    // The whole text must be a number: "200.7" becomes 200, but "200 OK" gives none.
    if (end != s.c_str() + s.size()) return {};
  } else {
    return {};
  }
  // Converting a double outside the range of int64 is undefined, and 9.2e18 lies just under its
  // limit of about 9.22e18.
  if (!std::isfinite(x) || std::fabs(x) > 9.2e18) return {};
  return static_cast<std::int64_t>(std::trunc(x));
}

}  // namespace

const std::vector<std::string>& low_names(std::string_view field) {
  return row_of(LOW, field);
}

std::optional<Record> from_obj(const Json& o) {
  if (!o.is_object()) return {};
  Json low = Json::object();
  // Only top-level keys are lowered, so the inner key of a nested name must already be exact or
  // all lower case. Keys that differ only in case fall together, and the last one visited stays.
  for (auto it = o.begin(); it != o.end(); ++it) low[ascii_lower(it.key())] = it.value();
  auto field = [&](std::string_view name) -> const Json* {
    // Every exact name is tried before any lowered one, so with "ip" and "CLIENTIP" both present
    // "ip" wins, although ClientIP stands first in the row. A pointer into low is good only until
    // from_obj returns.
    if (const Json* v = get(o, row_of(KEYS, name))) return v;
    return get(low, row_of(LOW, name));
  };
  const Json* ip = field("ip");
  const Json* url = field("url");
  const Json* status = field("status");
  const Json* ua = field("ua");
  if (!ip || !url || !status || !ua) return {};
  std::pair<std::string, std::string> split;
  try {
    split = split_url_value(*url);
  } catch (const Error&) {
    return {};
  }
  Record r;
  r.path = split.first;
  // A query is added only when the path has none yet, and "-" is the mark for an empty field. Path
  // "/a" with query "?b=1" becomes "/a?b=1", as leading question marks are dropped before one is
  // put back.
  if (const Json* q = field("query");
      q && !blank(*q) && text_form(*q) != "-" && r.path.find('?') == std::string::npos) {
    std::string query = text_form(*q);
    query.erase(0, query.find_first_not_of('?') == std::string::npos
                       ? query.size()
                       : query.find_first_not_of('?'));
    r.path += "?" + query;
  }
  auto code = status_of(*status);
  if (!code) return {};
  r.status = *code;
  r.ip = bare_ip_value(*ip);
  const Json* t = field("time");
  // A missing or unreadable time does not drop the record, unlike the status above; the caller has
  // to check for it.
  r.time = t ? when_value(*t) : std::nullopt;
  r.ua = text_form(*ua);
  const Json* host = field("host");
  // The host inside an absolute URL is used only when no host field has a value.
  r.host = host && !blank(*host) ? text_form(*host) : split.second;
  const Json* method = field("method");
  const Json* proto = field("proto");
  std::string target = text_form(*url);
  // A URL value with a space in it is taken as a full request line and kept whole. An absent
  // method or protocol still leaves its space, so GET and "/a" without a protocol give "GET /a ".
  r.request = (method && !blank(*method) ? text_form(*method) : "") + " " +
              (target.find(' ') != std::string::npos ? target : r.path) + " " +
              (proto && !blank(*proto) ? text_form(*proto) : "");
  return r;
}

}  // namespace zelto::logformats
