// The record stream: every line of every source under a path, each line's
// format decided by itself unless the source declared W3C fields or began
// with a CSV header. The three line patterns are compiled once; a line in
// CSV, W3C or JSON form is not tried against them.
#include "core/regex.h"
#include "core/text.h"
#include "line_source.h"
#include "logformats.h"

namespace zelto::logformats {

namespace {

const Regex COMBINED(
    R"re(^(\S+) \S+ \S+ \[([^\]]+)\] "([^"]*)" (\d{3}) (\S+) "([^"]*)" "([^"]*)")re");
const Regex COMMON(R"re(^(\S+) \S+ \S+ \[([^\]]+)\] "([^"]*)" (\d{3}) (\S+)\s*$)re");
const Regex ALB(
    R"re(^(?:(https?|h2|grpcs|ws|wss) )?(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(?:\.\d+)?Z) (\S+) (\S+) (\S+) (\S+) (\S+) (\S+) (\S+) (\S+) (\S+) (\S+) "([^"]*)" "([^"]*)")re");

struct Csv {
  std::vector<std::string> header;
  char delimiter = ',';
};

// One CSV record: a cell that begins with a double quote runs to its
// closing quote ("" inside stands for one); white space stays.
std::vector<std::string> csv_cells(std::string_view raw, char delimiter) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  bool at_start = true;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (quoted) {
      if (c == '"' && i + 1 < raw.size() && raw[i + 1] == '"') {
        cells.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cells.back() += c;
      }
    } else if (c == delimiter) {
      cells.emplace_back();
      at_start = true;
      continue;
    } else if (c == '"' && at_start) {
      quoted = true;
    } else {
      cells.back() += c;
    }
    at_start = false;
  }
  return cells;
}

bool has_any(const std::vector<std::string>& low, std::string_view field) {
  for (const auto& name : low_names(field))
    if (std::find(low.begin(), low.end(), name) != low.end()) return true;
  return false;
}

std::optional<Csv> csv_header(std::string_view raw) {
  auto tabs = std::count(raw.begin(), raw.end(), '\t');
  auto commas = std::count(raw.begin(), raw.end(), ',');
  if (!tabs && !commas) return {};
  Csv csv;
  csv.delimiter = tabs > commas ? '\t' : ',';
  csv.header = csv_cells(raw, csv.delimiter);
  std::vector<std::string> low;
  for (const auto& cell : csv.header) low.push_back(lower(strip(cell)));
  if (!has_any(low, "ip") || !has_any(low, "ua")) return {};
  return csv;
}

// The fields of a combined line a record takes.
struct Combined {
  std::string_view ip, time, request, status, ua;
};

// Fills `r` from a combined line's fields, reusing its buffers; false when
// the request names no path that can be read.
bool combined_into(const Combined& f, Record& r) {
  try {
    split_url_into(f.request, r.path, r.host);
  } catch (const Error&) {
    return false;
  }
  r.host.clear();
  r.ip = bare_ip(f.ip);
  r.time = when(f.time);
  r.status = std::stoll(std::string(f.status));
  r.ua.assign(f.ua);
  r.request.assign(f.request);
  return true;
}

std::optional<Record> combined_record(const Match& m) {
  const std::string ip = m.group(1), time = m.group(2), request = m.group(3), status = m.group(4),
                    ua = m.group(7);
  Record r;
  if (!combined_into({ip, time, request, status, ua}, r)) return {};
  return r;
}

bool ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// COMBINED's match of a line of ASCII text, read by hand: the pattern has
// one way to match (each run stops at the first byte it cannot take), and on
// ASCII its classes are these bytes. The record stream reads most lines
// here; other text goes to the pattern.
std::optional<Combined> scan_combined(std::string_view s) {
  std::size_t i = 0;
  auto run = [&](std::string_view* out) {
    std::size_t from = i;
    while (i < s.size() && !ascii_space(s[i])) ++i;
    if (out) *out = s.substr(from, i - from);
    return i > from;
  };
  auto lit = [&](char c) {
    if (i >= s.size() || s[i] != c) return false;
    ++i;
    return true;
  };
  auto upto = [&](char c, std::string_view* out) {
    std::size_t end = s.find(c, i);
    if (end == std::string_view::npos) return false;
    if (out) *out = s.substr(i, end - i);
    i = end + 1;
    return true;
  };
  Combined f;
  if (!run(&f.ip) || !lit(' ') || !run(nullptr) || !lit(' ') || !run(nullptr) || !lit(' ') ||
      !lit('[') || !upto(']', &f.time) || f.time.empty() || !lit(' ') || !lit('"') ||
      !upto('"', &f.request) || !lit(' ')) {
    return {};
  }
  if (i + 3 > s.size() || !ascii_digit(s[i]) || !ascii_digit(s[i + 1]) || !ascii_digit(s[i + 2])) {
    return {};
  }
  f.status = s.substr(i, 3);
  i += 3;
  if (!lit(' ') || !run(nullptr) || !lit(' ') || !lit('"') || !upto('"', nullptr) || !lit(' ') ||
      !lit('"') || !upto('"', &f.ua)) {
    return {};
  }
  return f;
}

// scan_combined of the line, else of what follows its first space (a
// leading virtual host), as the pattern is tried.
std::optional<Combined> combined_fields(std::string_view raw) {
  if (auto f = scan_combined(raw)) return f;
  auto space = raw.find(' ');
  if (space == std::string_view::npos) return {};
  return scan_combined(raw.substr(space + 1));
}

bool ascii_only(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

std::optional<Record> alb_record(const Match& m, std::optional<std::string>& kind) {
  std::string status = m.group(9);
  if (status.empty() || status.size() > 9 ||
      status.find_first_not_of("0123456789") != std::string::npos) {
    return {};
  }
  kind = "alb";
  Record r;
  try {
    std::tie(r.path, r.host) = split_url(std::string_view(m.group(13)));
  } catch (const Error&) {
    return {};
  }
  r.ip = bare_ip(std::string_view(m.group(4)));
  r.time = when(std::string_view(m.group(2)));
  r.status = std::stoll(status);
  r.ua = m.group(14);
  r.request = m.group(13);
  return r;
}

bool is_blank(std::string_view raw) {
  // A first byte that is ASCII and no space or control starts a word.
  if (!raw.empty() && static_cast<unsigned char>(raw[0]) > 0x20 &&
      static_cast<unsigned char>(raw[0]) < 0x80) {
    return false;
  }
  return strip(raw).empty();
}

}  // namespace

void Stats::add_format(std::string_view key) {
  for (auto& [name, n] : formats)
    if (name == key) return void(++n);
  formats.emplace_back(std::string(key), 1);
}

std::int64_t Stats::count(std::string_view key) const {
  for (const auto& [name, n] : formats)
    if (name == key) return n;
  return 0;
}

struct Records::Impl {
  Opened opened;
  Stats& stats;
  Source source;
  bool open = false;
  std::vector<std::string> fields;
  std::optional<Csv> csv;
  bool first = true;
  bool in_array = false;  // the open source is one JSON array, read element by element
  std::string line;
  Record spare;  // the record a combined line is read into

  Impl(std::filesystem::path path, Stats& s) : opened(std::move(path), &s.notes), stats(s) {}

  bool next_source() {
    if (!opened.next(source)) return false;
    stats.files.push_back(source.name);
    fields.clear();
    csv.reset();
    first = true;
    open = true;
    in_array = source.text->opens_array();
    return true;
  }

  // Step one record out of a counted line; false when it gave none.
  bool hand_out(std::optional<Record>& rec, const std::optional<std::string>& kind, Record& out) {
    if (rec && rec->time) {
      stats.add_format(*kind);
      out = std::move(*rec);
      return true;
    }
    ++stats.bad;
    if (kind && *kind == "common") stats.add_format("common");
    return false;
  }

  // One element of a source that is a JSON array: true with `out` filled
  // when it gave a record.
  bool take_element(Record& out) {
    auto got = source.text->next_element(line);
    if (got == LineSource::Got::end) {
      in_array = false;
      open = false;
      source = Source();
      return false;
    }
    ++stats.lines;
    if (got == LineSource::Got::too_long) {
      ++stats.bad;
      ++stats.too_long;
      return false;
    }
    if (!ascii_only(line) && !is_valid_utf8(line)) line = repair_utf8(line);
    std::optional<Record> rec;
    try {
      Json element = loads(line);
      if (element.is_object()) rec = from_obj(element);
    } catch (const Error&) {
    }
    return hand_out(rec, std::string("json"), out);
  }

  std::optional<Record> classify(const std::string& raw, std::optional<std::string>& kind,
                                 bool combined_tried) {
    if (csv) {
      kind = "csv";
      auto cells = csv_cells(raw, csv->delimiter);
      if (cells.size() != csv->header.size()) return {};
      Json row = Json::object();
      for (std::size_t i = 0; i < cells.size(); ++i) row[strip(csv->header[i])] = cells[i];
      return from_obj(row);
    }
    if (!fields.empty()) {
      kind = "w3c";
      return w3c(fields, raw);
    }
    if (raw[0] == '{') {
      kind = "json";
      try {
        return from_obj(loads(raw));
      } catch (const Error&) {
        return {};
      }
    }
    if (!combined_tried) {
      auto m = COMBINED.match(raw);
      if (!m) {
        auto space = raw.find(' ');
        if (space != std::string::npos) {
          m = COMBINED.match(std::string_view(raw).substr(space + 1));
        }
      }
      if (m) {
        kind = "combined";
        return combined_record(*m);
      }
    }
    if (auto a = ALB.match(raw)) return alb_record(*a, kind);
    if (COMMON.test(raw)) kind = "common";
    return {};
  }

  // A combined line of ASCII text, read without the pattern into `spare`
  // and swapped into `out`, so the buffers of both are used again.
  // Nullopt when the line is not in that form.
  std::optional<bool> take_combined(const std::string& raw, Record& out) {
    auto f = combined_fields(raw);
    if (!f) return std::nullopt;
    if (combined_into(*f, spare) && spare.time) {
      stats.add_format("combined");
      std::swap(out, spare);
      return true;
    }
    ++stats.bad;
    return false;
  }

  // One line of the open source: true with `out` filled when it gave a record.
  bool take_line(std::string& raw, Record& out, bool ascii) {
    while (!raw.empty() && (raw.back() == '\n' || raw.back() == '\r')) raw.pop_back();
    if (is_blank(raw)) return false;
    if (first) {
      first = false;
      std::string s = lstrip(raw);
      if (!s.starts_with("{") && !s.starts_with("#") && !COMBINED.test(raw) && !ALB.test(raw)) {
        if ((csv = csv_header(raw))) return false;
      }
    }
    if (raw[0] == '#') {
      if (ascii_lower(raw.substr(0, 8)) == "#fields:") {
        fields.clear();
        for (const auto& w : split_whitespace(raw.substr(raw.find(':') + 1))) {
          fields.push_back(lower(w));
        }
      }
      return false;
    }
    ++stats.lines;
    const bool plain = ascii && !csv && fields.empty() && raw[0] != '{';
    if (plain) {
      if (auto took = take_combined(raw, out)) return *took;
    }
    std::optional<std::string> kind;
    auto rec = classify(raw, kind, plain);
    return hand_out(rec, kind, out);
  }

  bool next(Record& out) {
    for (;;) {
      try {
        if (next_in_source(out)) return true;
        if (!open && !next_source()) return false;
      } catch (const LogError& e) {
        // In a folder, a source that fails half-way is noted and left.
        if (!opened.in_folder()) throw;
        stats.notes.push_back(e.what());
        open = false;
        in_array = false;
        source = Source();
      }
    }
  }

  // The next record of the open source; false when it gave none this time.
  bool next_in_source(Record& out) {
    while (open) {
      if (in_array) {
        if (take_element(out)) return true;
        continue;
      }
      auto got = source.text->next_line(line);
      if (got == LineSource::Got::end) {
        open = false;
        source = Source();
        continue;
      }
      if (got == LineSource::Got::too_long) {
        // Counted and bad: no format has lines this long, and holding one
        // would let a hostile file take the memory.
        first = false;
        ++stats.lines;
        ++stats.bad;
        ++stats.too_long;
        continue;
      }
      const bool ascii = ascii_only(line);
      if (!ascii && !is_valid_utf8(line)) line = repair_utf8(line);
      if (take_line(line, out, ascii)) return true;
    }
    return false;
  }
};

Records::Records(std::filesystem::path path, Stats& stats)
    : impl_(std::make_unique<Impl>(std::move(path), stats)) {}
Records::~Records() = default;

bool Records::next(Record& out) {
  return impl_->next(out);
}

Json record_json(const Record& r) {
  Json j = Json::object();
  j["ip"] = r.ip;
  j["time"] = r.time ? Json(*r.time) : Json(nullptr);
  j["path"] = r.path;
  j["status"] = r.status;
  j["ua"] = r.ua;
  j["host"] = r.host;
  j["request"] = r.request;
  return j;
}

}  // namespace zelto::logformats
