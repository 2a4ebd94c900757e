// One Logpush record of Cloudflare's http_requests dataset as one line of
// the combined access-log format, for the site's host only.
#include <array>
#include <cmath>

#include "cloudflare.h"
#include "core/errors.h"
#include "core/regex.h"
#include "core/text.h"

namespace zelto::cloudflare {
namespace {

constexpr std::array<const char*, 12> MONTHS = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The search goes on behind the text just put in, so a replacement that holds `from` is not
// replaced again. `from` must not be empty, or the loop would never end.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Missing, null, "", 0 and false all count as absent.
bool absent(const Json& rec, const char* key) {
  if (!rec.contains(key)) return true;
  const Json& v = rec[key];
  // For number() this makes no difference, as 0 stays 0, but a text field holding 0 or false takes
  // its fallback.
  return v.is_null() || (v.is_string() && v.get<std::string>().empty()) ||
         (v.is_boolean() && !v.get<bool>()) || (v.is_number() && v.get<double>() == 0);
}

std::string text_of(const Json& v) {
  return v.is_string() ? v.get<std::string>() : v.dump();
}

std::string field(const Json& rec, const char* key, const char* fallback) {
  return absent(rec, key) ? fallback : text_of(rec[key]);
}

// A double quote inside the value would end the quoted field early for whoever reads the log, so
// /a"b is written /a%22b.
std::string quoted(const Json& rec, const char* key, const char* fallback) {
  return replace_all(field(rec, key, fallback), "\"", "%22");
}

// Takes a JSON number, cut towards zero (512.9 gives 512), or a text that is a number to its last
// character.
std::int64_t number(const Json& rec, const char* key) {
  if (absent(rec, key)) return 0;
  const Json& v = rec[key];
  if (v.is_number()) return static_cast<std::int64_t>(std::trunc(v.get<double>()));
  if (!v.is_string())
    throw ParseError("The Logpush record's " + std::string(key) +
                     " is neither a number nor a text.");
  const auto& s = v.get<std::string>();
  std::size_t used = 0;
  std::int64_t n = 0;
  try {
    n = std::stoll(s, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // For "12ab" stoll stops after 2 of 4 characters, so the text is refused instead of being read
  // as 12. A value too large for 64 bits throws in stoll and arrives here with used at 0.
  if (used == 0 || used != s.size())
    throw ParseError("The Logpush record's " + std::string(key) + " \"" + s +
                     "\" is not a whole number.");
  return n;
}

// The time as the combined format writes it, in the offset it was given
// in; a time without an offset is taken as UTC.
std::string web_time(const Json& rec) {
  if (absent(rec, "EdgeStartTimestamp"))
    throw ParseError("The Logpush record has no EdgeStartTimestamp, so it has no time.");
  // Z is rewritten so that one offset pattern serves both spellings. "2024-05-03T10:20:30.5Z"
  // becomes "2024-05-03T10:20:30.5+00:00" and ends as "03/May/2024:10:20:30 +0000", the fraction
  // dropped.
  auto text = replace_all(text_of(rec["EdgeStartTimestamp"]), "Z", "+00:00");
  static const Regex iso(
      R"((\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2}):(\d{2})(?:\.\d+)?(?:([+-])(\d{2}):?(\d{2}))?)");
  auto m = iso.fullmatch(text);
  // A failed match leaves 0, and the range test below keeps month - 1 within the twelve entries of
  // MONTHS.
  int month = m ? std::stoi(m->group(2)) : 0;
  if (!m || month < 1 || month > 12)
    throw ParseError("The Logpush time \"" + text + "\" is not an RFC 3339 date and time.");
  std::string offset = m->matched(7) ? m->group(7) + m->group(8) + m->group(9) : "+0000";
  return m->group(3) + "/" + MONTHS[month - 1] + "/" + m->group(1) + ":" + m->group(4) + ":" +
         m->group(5) + ":" + m->group(6) + " " + offset;
}

}  // namespace

std::optional<std::string> line(const Json& rec, std::string_view host) {
  std::string record_host =
      absent(rec, "ClientRequestHost") ? "" : text_of(rec["ClientRequestHost"]);
  // Only the record's host is brought to its key here; `host` must already be one, as pull()
  // passes it. The test comes before the time and the numbers are read, so a bad record of another
  // host is left out without a ParseError.
  if (host_key(record_host) != host) return std::nullopt;
  auto when = web_time(rec);
  // The two bare dashes are the identity and user fields of the combined format, which a record
  // has no values for.
  return field(rec, "ClientIP", "-") + " - - [" + when + "] \"" +
         field(rec, "ClientRequestMethod", "GET") + " " + quoted(rec, "ClientRequestURI", "/") +
         " " + field(rec, "ClientRequestProtocol", "HTTP/1.1") + "\" " +
         std::to_string(number(rec, "EdgeResponseStatus")) + " " +
         std::to_string(number(rec, "EdgeResponseBytes")) + " \"" +
         quoted(rec, "ClientRequestReferer", "-") + "\" \"" +
         quoted(rec, "ClientRequestUserAgent", "-") + "\"";
}

}  // namespace zelto::cloudflare
