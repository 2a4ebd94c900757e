// What every step of the pack shares: the date texts, the table test, the
// check state, and the two byte forms of a record.
#include <zlib.h>

#include <date/date.h>

#include <cctype>
#include <ctime>

#include "core/clock.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "pack.h"

namespace zelto::pack {

namespace {

constexpr std::string_view MOMENT = "%A, %B %d, %Y, %I:%M %p %Z";

// Drops the leading zero of the day and of the hour: every " 0" becomes " ".
std::string drop_leading_zeros(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ' && i + 1 < text.size() && text[i + 1] == '0') {
      out += ' ';
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

// Reads exactly n digits at text[at]; -1 when they are not there.
int digits(std::string_view text, std::size_t at, std::size_t n) {
  if (at + n > text.size()) return -1;
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

}  // namespace

std::string date_text(double unix_seconds) {
  return drop_leading_zeros(format_local(unix_seconds, MOMENT));
}

std::optional<std::string> export_date_text(std::string_view text) {
  // "YYYY-MM-DD HH:MM:SS", nothing before or after.
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  int y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
  int h = digits(text, 11, 2), mi = digits(text, 14, 2), s = digits(text, 17, 2);
  if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0) return std::nullopt;
  date::year_month_day ymd{date::year(y), date::month(static_cast<unsigned>(mo)),
                           date::day(static_cast<unsigned>(d))};
  if (!ymd.ok() || h > 23 || mi > 59 || s > 61) return std::nullopt;
  // The wall-clock time as it stands, read in this computer's time zone
  // (where the export was most likely made), then shown as every date of
  // the pack is.
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = std::min(s, 59);
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return date_text(static_cast<double>(t));
}

bool has(sql::Db& db, std::string_view t) {
  return db.query_one("SELECT 1 FROM sqlite_master WHERE name=?", {t}).has_value();
}

std::string state_of(std::int64_t flags, std::int64_t judged, std::int64_t not_checkable) {
  return checks::state_of(flags, judged, not_checkable);
}

std::string serialise(const Json& record) {
  DumpOptions o;
  o.compact = true;
  o.ensure_ascii = true;
  return dumps(record, o);
}

std::string gzip9(std::string_view bytes) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw Error("The compressor could not be set up.");
  }
  std::string out;
  out.resize(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  std::size_t made = out.size() - z.avail_out;
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw Error("The pack could not be compressed.");
  out.resize(made);
  return out;
}

}  // namespace zelto::pack
