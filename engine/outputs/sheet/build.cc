// The build outline: caps, data, the tabs in their fixed order, the save
// into the output folder and the build result.
#include <cctype>
#include <cstdlib>

#include "core/clock.h"
#include "core/heap.h"
#include "core/numbers.h"
#include "core/safe_name.h"
#include "tabs.h"

namespace zelto::sheet {

namespace fs = std::filesystem;

namespace {

// A whole number as Python's int() reads it: blanks around, a sign, digits
// (underscores between them).
std::optional<std::int64_t> whole_number(std::string_view v) {
  std::size_t a = 0, e = v.size();
  while (a < e && std::isspace(static_cast<unsigned char>(v[a]))) ++a;
  while (e > a && std::isspace(static_cast<unsigned char>(v[e - 1]))) --e;
  std::string digits;
  bool negative = false;
  std::size_t i = a;
  // The sign is consumed here, so a second sign or a blank after it fails the digit test below.
  if (i < e && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
  for (; i < e; ++i) {
    char ch = v[i];
    if (std::isdigit(static_cast<unsigned char>(ch))) {
      // Digits are gathered as text without underscores: "1_000" becomes 1000, while "_1", "1_"
      // and "1__0" are refused because an underscore needs a digit on both sides.
      digits += ch;
    } else if (ch == '_' && !digits.empty() && i + 1 < e &&
               std::isdigit(static_cast<unsigned char>(v[i + 1]))) {
      continue;
    } else {
      return std::nullopt;
    }
  }
  // Eighteen digits fit in 64 bits whatever they are, so stoll cannot overflow. Leading zeros
  // count towards the limit.
  if (digits.empty() || digits.size() > 18) return std::nullopt;
  std::int64_t n = std::stoll(digits);
  return negative ? -n : n;
}

// An unset or empty variable gives the fallback. Other text must be a whole number; a typing error
// stops the build with the variable's name instead of quietly using the default.
std::int64_t cap_of(const char* name, std::int64_t fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  auto n = whole_number(v);
  if (!n) {
    throw Error(std::string(name) + " is set to \"" + v +
                "\", which is not a whole number; set it to a number of cells or rows, or "
                "unset it.");
  }
  return *n;
}

}  // namespace

Caps caps() {
  return {cap_of("ZELTO_SHEET_CELLS", 2000000), cap_of("ZELTO_SHEET_URLS", 100000),
          cap_of("ZELTO_SHEET_FLAGS", 100000)};
}

std::string thousands(std::int64_t n) {
  return format_thousands(n);
}

// The cell holds a view of the text, not a copy. The row keeps the string itself, and keep_ must
// leave its strings in place while more are added, or earlier cells would point at moved text.
Row& Row::text(std::string t) {
  keep_.push_back(std::move(t));
  values_.emplace_back(std::string_view(keep_.back()));
  return *this;
}

Row& Row::num(double n) {
  values_.emplace_back(n);
  return *this;
}

Row& Row::blank() {
  values_.emplace_back();
  return *this;
}

// Lists and maps have no cell type of their own and are written as their JSON text.
Row& Row::json(const Json& v) {
  if (v.is_string()) return text(v.get<std::string>());
  if (v.is_boolean()) {
    values_.push_back(Value::flag(v.get<bool>()));
    return *this;
  }
  if (v.is_number()) return num(v.get<double>());
  if (v.is_null()) return blank();
  return text(dumps(v));
}

Json build(const std::string& run, const std::optional<std::string>& out,
           const std::string& version) {
  return build(run, out, version, caps());
}

Json build(const std::string& run, const std::optional<std::string>& out,
           const std::string& version, const Caps& caps) {
  std::unique_ptr<Data> data = prepare(run);
  Build b(*data, caps, version);
  b.wb.default_font({std::string(FACE), 10, BODY});
  action_plan(b);
  overview(b);
  issues(b);
  urls(b);
  flags(b);
  page_groups(b);
  redirects(b);
  rendering(b);
  about(b);

  // Without a folder given, the workbook goes beside the run: /crawls/r1 saves into
  // /crawls/_exports.
  fs::path folder =
      out && !out->empty() ? fs::path(*out) : fs::path(run).parent_path() / "_exports";
  std::error_code ec;
  // With an error code the call does not throw, so the failure can be reported below with the
  // folder's name. A folder that already exists is no error.
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder)) {
    throw Error("The folder " + folder.string() + " for the audit workbook could not be made (" +
                ec.message() + "); choose another folder.");
  }
  // The name depends on the host and the export date text alone, so two exports that share both
  // get the same path.
  std::string name = "SEO Audit - " + file_name_part(data->host) + " - " + export_date() + ".xlsx";
  fs::path path = fs::absolute(folder / name);
  Json sheets = Json::array();
  for (const auto& n : b.wb.names()) sheets.push_back(n);
  const std::int64_t n_flags = data->n_findings;
  const Json& fetched = member(data->d, "fetched_on");
  // Built before the run is released, because it reads the host, tickets, pages and finding count
  // from it. "flags" is the smaller of the room and the findings: room 100000 with 250000 findings
  // gives flags 100000 and flags_all 250000.
  Json result{{"path", path.string()},
              {"name", name},
              {"host", data->host},
              {"crawled", truthy(fetched) && fetched.is_string() ? fetched.get<std::string>() : ""},
              {"tickets", data->tk.size()},
              {"urls", b.shown},
              {"urls_all", data->pages.size()},
              {"flags", b.room < n_flags ? b.room : n_flags},
              {"flags_all", n_flags},
              {"cells", b.used},
              {"sheets", sheets}};
  // The writer's own copies of the links take room as large as the run's
  // tables: the run is let go of before it starts, and each tab's cells as
  // soon as they are written.
  data.reset();
  give_back_memory();
  // `b` was made from the run that is now gone, so from here on nothing but its workbook may be
  // used.
  b.wb.save_and_empty(path);
  return result;
}

}  // namespace zelto::sheet
