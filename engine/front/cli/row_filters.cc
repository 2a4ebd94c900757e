// The command line's filters of the read subcommands (--search, --type,
// --status, --html, --open, --limit) and the forms their rows take in the
// listings.
#include "core/clock.h"
#include "core/text.h"
#include "listing.h"

namespace zelto::cli {

namespace {

// The members of ticket and alert rows that hold a time.
constexpr const char* TIME_KEYS[] = {"first_seen", "last_seen", "ts"};

std::string status_text(const Json& row) {
  auto it = row.find("status");
  if (it == row.end() || it->is_null()) return "None";
  return csv_text(*it);
}

bool is_html(const Json& row) {
  auto it = row.find("content_type");
  return it != row.end() && it->is_string() && it->get<std::string>().starts_with("text/html");
}

}  // namespace

std::string sev_word(const Json& severity) {
  std::string s = severity.is_string() ? severity.get<std::string>() : n(severity);
  auto it = SEV.find(s);
  return it == SEV.end() ? s : it->second;
}

// A text option of the record; empty when the record lacks it or it is null.
std::string opt(const Args& a, const char* key) {
  auto it = a.find(key);
  return it == a.end() || !it->is_string() ? std::string() : it->get<std::string>();
}

bool flag(const Args& a, const char* key) {
  auto it = a.find(key);
  return it != a.end() && it->is_boolean() && it->get<bool>();
}

// A finding row as the table shows it: the stored columns and its type.
Json finding_row(Json f) {
  f["type"] = sev_word(f.value("severity", Json(nullptr)));
  return f;
}

// The rows of a read kind matching --search (every row without one).
bool searched(const Json& row, const Args& a) {
  const std::string search = opt(a, "search");
  return search.empty() ||
         lower(dumps(row, {.ensure_ascii = false})).find(lower(search)) != std::string::npos;
}

bool typed(const Json& row, const Args& a) {
  const std::string type = opt(a, "type");
  return type.empty() || lower(row["type"].get<std::string>()) == lower(type);
}

// The rows a table shows at most: --limit, else 50 for a table and all
// for CSV and JSON; 0 or less for all.
long long row_limit(const Args& a) {
  const std::string format = a.value("format", "table");
  if (const Json limit = a.value("limit", Json(nullptr));
      limit.is_number() && limit.get<long long>() < 0) {
    die("--limit " + dumps(limit) +
            " is no number of rows: give how many rows to show, or 0 for all of them",
        EXIT_USAGE);
  }
  return a.value("limit", Json(nullptr)).is_number() ? a["limit"].get<long long>()
         : format == "table"                         ? 50
                                                     : 0;
}

// The pattern of --status ("3xx" any 3 digits), as a regular expression.
std::optional<Regex> status_pattern(const Args& a) {
  const std::string status = opt(a, "status");
  if (status.empty()) return std::nullopt;
  std::string pattern;
  for (char ch : lower(status)) pattern += ch == 'x' ? std::string("\\d") : std::string(1, ch);
  try {
    return Regex(pattern);
  } catch (const Error&) {
    die("the status pattern \"" + status +
        "\" cannot be read; give a status such as 200, 404 or 3xx");
  }
}

// The pattern of --status as a GLOB on the status's text when it is
// digits and x alone (what the regular expression matches then), else
// none: the rows are matched one by one.
std::optional<std::string> status_glob(const Args& a) {
  const std::string status = lower(opt(a, "status"));
  if (status.empty()) return std::nullopt;
  std::string glob;
  for (char ch : status) {
    if (ch == 'x') {
      glob += "[0-9]";
    } else if (ch >= '0' && ch <= '9') {
      glob += ch;
    } else {
      return std::nullopt;
    }
  }
  return glob;
}

// The page rows --status and --html keep.
bool page_kept(const Json& row, const std::optional<Regex>& status, const Args& a) {
  return (!status || status->fullmatch(status_text(row)).has_value()) &&
         (!flag(a, "html") || is_html(row));
}

// A ticket row as the table shows it: its severity as the tables word it.
Json ticket_row(Json t, const std::map<std::string, std::string>& labels) {
  t["severity"] = sev_word(t.value("severity", Json(nullptr)));
  auto group = t.find("template");
  if (group != t.end() && group->is_string())
    *group = runs::template_label(labels, group->get<std::string>());
  return t;
}

Json csv_dates(Json row) {
  for (const char* key : TIME_KEYS) {
    auto it = row.find(key);
    if (it != row.end() && it->is_number())
      *it = format_utc(it->get<double>(), "%Y-%m-%d %H:%M:%S");
  }
  return row;
}

bool ticket_kept(const Json& row, const Args& a) {
  if (!flag(a, "open")) return true;
  auto it = row.find("state");
  return it != row.end() && it->is_string() && it->get<std::string>() == "open";
}

}  // namespace zelto::cli
