// The readers of the three crawlers whose exports have fixed columns:
// Screaming Frog SEO Spider (internal_all.csv and All Inlinks), Sitebulb
// (urlresource.csv) and SiteOne Crawler (its JSON output).
#include <algorithm>
#include <unordered_map>

#include "core/files.h"
#include "core/name_hash.h"
#include "core/text.h"
#include "core/url_split.h"
#include "import.h"

namespace zelto::import {

namespace {

// Longer anchor texts are cut to this many code points when the inlinks are read.
constexpr std::size_t kAnchorChars = 300;

// Only ASCII digits, at least one.
bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Gives 0 for anything that is not plain digits, so "12.5", "-1" and " 7" all read as 0; a caller
// that expects spaces trims first. The limit of 18 digits keeps the largest accepted value,
// eighteen nines, inside long long, so stoll cannot throw here.
long long digits_value(std::string_view text) {
  if (!all_digits(text) || text.size() > 18) return 0;
  return std::stoll(std::string(text));
}

// Drops the parameters after the first semicolon: "Text/HTML; charset=UTF-8" gives "text/html".
// Without a semicolon find returns npos and substr takes the whole cell.
std::string media_type(const std::string& cell) {
  return lower(trim(cell.substr(0, cell.find(';'))));
}

// --- Screaming Frog ---

// The fields of internal_all.csv, in the order the import names them, each
// with its column: a field whose column the header row lacks is not held,
// and the checks that read it are not checkable (an export saved with
// fewer columns has no empty description on every page).
const std::pair<const char*, const char*> SCREAMING_FROG_FIELDS[] = {
    {"status", "Status Code"},
    {"content type", "Content Type"},
    {"title", "Title 1"},
    {"meta description", "Meta Description 1"},
    {"H1", "H1-1"},
    {"meta robots", "Meta Robots 1"},
    {"canonical", "Canonical Link Element 1"},
    {"size", "Size (bytes)"},
    {"crawl depth", "Crawl Depth"},
    {"inlinks count", "Inlinks"},
    {"redirect target", "Redirect URL"}};

// A record's cells by the header key of their column; the right-most column
// of a key counts.
NameMap<std::string> keyed(const Table& table, std::size_t row,
                           const std::vector<std::string>& headers) {
  NameMap<std::string> out;
  for (const std::string& h : headers) out[key(h)] = table.cell(row, h);
  return out;
}

// An absent column and an empty cell both come back as an empty string. The difference survives
// only in the list of held fields, which read_screamingfrog builds from the header row.
std::string lookup(const NameMap<std::string>& cells, std::string_view column) {
  auto it = cells.find(key(column));
  return it == cells.end() ? "" : it->second;
}

// Reads the hyperlinks of an All Inlinks export. Notes about the file are added to the caller's
// list, so they stand beside those of the main table.
std::vector<Link> inlinks_of(const std::string& path, std::vector<std::string>& notes) {
  Table table = open_table(path, true, std::nullopt, &notes);
  std::vector<std::string> headers = table.headers();
  // Compares the exact header text, unlike the main table, whose columns are found through key().
  auto has = [&](const char* name) {
    return std::find(headers.begin(), headers.end(), name) != headers.end();
  };
  std::vector<Link> links;
  for (std::size_t r = 0; r < table.size(); ++r) {
    // The column check below runs only once a hyperlink row is met, so a file without such rows
    // gives an empty list instead of an error.
    if (table.cell(r, "Type") != "Hyperlink") continue;
    for (const char* column : {"Source", "Destination"}) {
      if (!has(column)) {
        throw ExportError(base_name(path) + " has no \"" + column +
                          "\" column: export Bulk Export > Links > All Inlinks from Screaming "
                          "Frog SEO Spider and give that file.");
      }
    }
    // An empty Follow cell counts as followed, so only an explicit other value marks a link.
    std::string follow = table.cell(r, "Follow");
    if (follow.empty()) follow = "True";
    // "TRUE" and "true" give an empty last field; any other text, such as "false", gives
    // "nofollow".
    links.push_back({table.cell(r, "Source"), table.cell(r, "Destination"),
                     cut_code_points(table.cell(r, "Anchor"), kAnchorChars),
                     lower(follow) == "true" ? "" : "nofollow"});
  }
  return links;
}

// --- Sitebulb ---

// The fields of urlresource.csv, each with the columns that hold it (any
// one of them); the two the export's kind gives have none.
const std::pair<const char*, std::vector<const char*>> SITEBULB_FIELDS[] = {
    {"status", {"HttpStatus"}}, {"content type", {"UrlType", "ContentType"}},
    {"title", {"Title"}},       {"canonical", {"CanonicalUrl"}},
    {"size", {"PageByteSize"}}, {"depth", {"Depth"}},
    {"found in sitemap", {}},   {"found in crawl", {}}};

// --- SiteOne Crawler ---

bool missing(const Json& v) {
  // Null, false, a numeric zero and an empty array or object all count as no value. Code for which
  // 0 or false has a meaning must test is_null instead, as read_siteone does for robotsIndex.
  return v.is_null() || (v.is_boolean() && !v.get<bool>()) ||
         (v.is_number() && v.get<double>() == 0) || (v.is_string() && v.empty()) ||
         (v.is_array() && v.empty()) || (v.is_object() && v.empty());
}

// Returns a shared null for an absent name or a value that is not an object, so calls can be
// chained without checks between them. Otherwise the result refers into the object passed in,
// which must outlive it.
const Json& member(const Json& object, const char* name) {
  static const Json kNull;
  if (!object.is_object()) return kNull;
  auto it = object.find(name);
  return it == object.end() ? kNull : *it;
}

// Turns a value into one comparable text: the number 1 and the string "1" both give "1". Booleans
// become "True" and "False" and null becomes "None", so callers lower the case or test for null
// before they compare.
std::string as_text(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
  if (v.is_number_integer() || v.is_number_unsigned()) return dumps(v);
  if (v.is_number_float()) return float_repr(v.get<double>());
  if (v.is_null()) return "None";
  return dumps(v);
}

// A value that missing() accepts, such as false or 0, gives the fallback and not its own text.
std::string text_or(const Json& v, const char* fallback) {
  return missing(v) ? fallback : as_text(v);
}

// An absent table gives no rows, while a table of the wrong kind stops the import. The rows are
// copied, so the list does not depend on the document it came from.
std::vector<Json> table_rows(const Json& tables, const char* name) {
  const Json& table = member(tables, name);
  if (!table.is_null() && !table.is_object()) {
    throw ParseError(std::string("The table \"") + name +
                     "\" of the SiteOne Crawler output is not an object; give the JSON output "
                     "the crawler wrote.");
  }
  const Json& rows = member(table, "rows");
  std::vector<Json> out;
  // This comes before the kind test, so rows of false or 0 mean an empty table, while true or 5 is
  // an error below. Text is also read as no rows.
  if (missing(rows) || rows.is_string()) return out;
  if (rows.is_number() || rows.is_boolean()) {
    throw ParseError(std::string("The rows of the table \"") + name +
                     "\" of the SiteOne Crawler output are not a list; give the JSON output "
                     "the crawler wrote.");
  }
  for (const auto& row : rows) out.push_back(row);
  return out;
}

std::string lookup_key(const std::string& url) {
  UrlSplit parts = url_split(url);
  return parts.query.empty() ? parts.path : parts.path + "?" + parts.query;
}

}  // namespace

// Turns each record of the Internal table into one row, then adds the links if a second file is
// given, and last lists the fields held. The links must be read before that list is finished,
// because "links" is named only when some were found.
ImportResult read_screamingfrog(const std::string& path, const std::string& inlinks_path) {
  ImportResult result;
  result.meta.tool = "Screaming Frog SEO Spider";
  result.meta.export_name = inlinks_path.empty() ? "Internal:All" : "Internal:All + All Inlinks";
  Table table = open_table(path, true, std::nullopt, &result.meta.notes);
  std::vector<std::string> headers = table.headers();
  // Judged only when there are records, so an export with no rows imports as an empty result.
  if (table.size() > 0 && std::none_of(headers.begin(), headers.end(),
                                       [](const std::string& h) { return key(h) == "address"; })) {
    throw ExportError(base_name(path) +
                      " has no Address column: export the Internal tab, filter All "
                      "(internal_all.csv)");
  }
  std::optional<std::string> earliest;
  for (std::size_t r = 0; r < table.size(); ++r) {
    auto cells = keyed(table, r, headers);
    ImportRow row;
    row.url = lookup(cells, "Address");
    row.status = status_of(lookup(cells, "Status Code"));
    row.ctype = media_type(lookup(cells, "Content Type"));
    row.size = digits_value(lookup(cells, "Size (bytes)"));
    row.redirect_to = lookup(cells, "Redirect URL");
    row.title = lookup(cells, "Title 1");
    row.description = lookup(cells, "Meta Description 1");
    row.canonical = lookup(cells, "Canonical Link Element 1");
    row.robots = lookup(cells, "Meta Robots 1");
    row.h1 = lookup(cells, "H1-1");
    row.depth = digits_value(trim(lookup(cells, "Crawl Depth")));
    // count_of keeps a blank cell apart from a count of 0; size and depth above read both as 0.
    row.inlinks = count_of(lookup(cells, "Inlinks"));
    result.rows.push_back(std::move(row));
    std::string stamp = lookup(cells, "Crawl Timestamp");
    // Stamps are compared as text, which follows time only if they are written with the largest
    // unit first and fixed widths. Empty ones are passed over, since an empty string would sort
    // before every stamp.
    if (!stamp.empty() && (!earliest || stamp < *earliest)) earliest = stamp;
  }
  result.meta.export_date = earliest ? Json(*earliest) : Json(nullptr);
  if (!inlinks_path.empty()) result.links = inlinks_of(inlinks_path, result.meta.notes);
  for (const auto& [field, column] : SCREAMING_FROG_FIELDS) {
    // The key is named apart: clang before 16 lets no lambda capture a
    // structured binding.
    const std::string wanted = key(column);
    // The header row decides, not the cells: a column that is present but empty on every page
    // still counts as held, so its checks can report the empty values.
    if (std::any_of(headers.begin(), headers.end(),
                    [&wanted](const std::string& h) { return key(h) == wanted; }))
      result.meta.fields.emplace_back(field);
  }
  if (!result.links.empty()) result.meta.fields.emplace_back("links");
  return result;
}

// Works on raw CSV records and finds cells by their position under the header row. The text is
// checked and its byte order mark removed before parsing, and long cells surface as an ExportError
// that names the file.
ImportResult read_sitebulb(const std::string& path) {
  std::string text = read_file(path);
  // Left in place, the mark would become part of the first header, and a "Url" column standing
  // there would not be found.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  if (!is_valid_utf8(text)) {
    throw ParseError(base_name(path) +
                     " is not UTF-8 text; export the URL list from Sitebulb again as CSV.");
  }
  Rows records;
  try {
    records = csv_records(text, ',', kMaxCellChars);
  } catch (const LongField& e) {
    throw ExportError(e.sentence(base_name(path)));
  }
  ImportResult result;
  if (auto mended = mend_nul_cells(records, base_name(path)))
    result.meta.notes.push_back(std::move(*mended));
  result.meta.tool = "Sitebulb";
  result.meta.export_name = "URL export (urlresource.csv)";
  result.meta.export_date = nullptr;
  // Returns before records[0] is touched below. A file without even a header row is reported as
  // holding every field, with no rows.
  if (records.empty()) {
    for (const auto& [field, columns] : SITEBULB_FIELDS) result.meta.fields.emplace_back(field);
    return result;
  }
  NameMap<std::size_t> at;
  // If a header occurs twice, the later position replaces the earlier one.
  for (std::size_t i = 0; i < records[0].size(); ++i) at[records[0][i]] = i;
  for (const auto& [field, columns] : SITEBULB_FIELDS) {
    // An empty column list means the field does not depend on a header, so it is always listed.
    // Content type needs just one of its two columns.
    if (columns.empty() ||
        std::any_of(columns.begin(), columns.end(), [&](const char* c) { return at.count(c) > 0; }))
      result.meta.fields.emplace_back(field);
  }
  for (std::size_t r = 1; r < records.size(); ++r) {
    const Row& record = records[r];
    if (record.empty()) continue;
    // Gives nullopt when the column is absent or the record is too short: with four cells, a
    // column at position 5 has no value. An empty cell that exists gives an empty string instead.
    auto cell = [&](const char* column) -> std::optional<std::string> {
      auto it = at.find(column);
      if (it == at.end() || it->second >= record.size()) return std::nullopt;
      return record[it->second];
    };
    // Tested inside the loop, so a file with only a header row passes without a Url column.
    if (at.find("Url") == at.end()) {
      throw ExportError(base_name(path) +
                        " has no \"Url\" column: export the URL list (urlresource.csv) from "
                        "Sitebulb.");
    }
    ImportRow row;
    row.url = cell("Url");
    row.status = digits_value(cell("HttpStatus").value_or(""));
    // A UrlType of "0" settles the type as text/html without a look at ContentType. Otherwise the
    // media type is used, and a row with neither gets "other", so the type is never empty.
    if (cell("UrlType").value_or("") == "0") {
      row.ctype = "text/html";
    } else {
      row.ctype = media_type(cell("ContentType").value_or(""));
      if (row.ctype.empty()) row.ctype = "other";
    }
    row.size = digits_value(cell("PageByteSize").value_or(""));
    row.title = cell("Title").value_or("");
    row.canonical = cell("CanonicalUrl").value_or("");
    row.depth = digits_value(cell("Depth").value_or(""));
    result.rows.push_back(std::move(row));
  }
  return result;
}

// Indexes the seo and redirects tables first, then walks the results and joins both to each entry
// by its address. Wrong kinds of value at the outer levels raise a ParseError instead of being
// read as an empty crawl.
ImportResult read_siteone(const std::string& path) {
  Json doc = loads(read_file(path));
  auto not_object = [&](const char* what) {
    return ParseError(base_name(path) + ": " + what +
                      " of the SiteOne Crawler output is not an object; give the JSON output "
                      "the crawler wrote (--output-json-file).");
  };
  if (!doc.is_object()) throw not_object("the top level");
  const Json& tables = member(doc, "tables");
  // A value that counts as missing passes even if it is no object, because member() then finds no
  // tables in it and both lists stay empty.
  if (!missing(tables) && !tables.is_object()) throw not_object("\"tables\"");
  NameMap<Json> seo;
  for (const Json& row : table_rows(tables, "seo")) {
    // A later row with the same address replaces the earlier one, and a row without an address
    // lands under the empty key.
    if (row.is_object()) seo[text_or(member(row, "urlPathAndQuery"), "")] = row;
  }
  NameMap<std::string> redirects;
  for (const Json& row : table_rows(tables, "redirects")) {
    if (row.is_object()) {
      redirects[text_or(member(row, "url"), "")] = text_or(member(row, "targetUrl"), "");
    }
  }
  ImportResult result;
  const Json& results = member(doc, "results");
  if (!results.is_null() && !results.is_array() && !missing(results)) {
    throw ParseError(base_name(path) +
                     ": \"results\" of the SiteOne Crawler output is not a list.");
  }
  // When results is not an array the loop runs over an empty one. The loop keeps the temporary
  // alive, so entry stays valid in the body.
  for (const Json& entry : results.is_array() ? results : Json::array()) {
    const Json& url = member(entry, "url");
    // One entry without a text address ends the whole import; no entry is dropped silently.
    if (!entry.is_object() || !url.is_string()) {
      throw ParseError(base_name(path) +
                       ": an entry of \"results\" has no address (\"url\"); give the JSON output "
                       "the crawler wrote.");
    }
    ImportRow row;
    row.url = url.get<std::string>();
    row.status = status_of(text_or(member(entry, "status"), "0"));
    // The number 1 and the text "1" both mean a page here; null becomes "None" and so falls to
    // "other".
    row.ctype = as_text(member(entry, "type")) == "1" ? "text/html" : "other";
    row.size = digits_value(text_or(member(entry, "size"), "0"));
    std::string address = *row.url;
    auto redirect = redirects.find(address);
    std::string target = redirect == redirects.end() ? "" : redirect->second;
    std::string lookup = lookup_key(address);
    if (target.empty()) {
      auto by_path = redirects.find(url_split(address).path);
      if (by_path != redirects.end()) target = by_path->second;
    }
    row.redirect_to = target;
    Json entry_seo = Json::object();
    // Path with query comes first, then the full address. An empty record does not end the search,
    // and if nothing matches, entry_seo stays an empty object and the texts read from it below are
    // empty.
    for (const std::string& k : {lookup, address}) {
      auto it = seo.find(k);
      if (it != seo.end() && !it->second.empty()) {
        entry_seo = it->second;
        break;
      }
    }
    row.title = text_or(member(entry_seo, "title"), "");
    row.description = text_or(member(entry_seo, "description"), "");
    row.h1 = text_or(member(entry_seo, "h1"), "");
    const Json& robots_index = member(entry_seo, "robotsIndex");
    // Tested with is_null and not missing(), because 0 and false are real answers here: false
    // becomes "False", then "false", and marks the page noindex. The older text field is read only
    // when robotsIndex is null or absent.
    std::string indexing = !robots_index.is_null() ? as_text(robots_index)
                                                   : text_or(member(entry_seo, "indexing"), "");
    indexing = lower(trim(indexing));
    // The words must match whole, but "noindex" may stand anywhere in the text, as in "noindex,
    // follow".
    bool noindex = indexing == "0" || indexing == "false" || indexing == "no" ||
                   indexing.find("noindex") != std::string::npos;
    row.robots = noindex ? "noindex" : "";
    result.rows.push_back(std::move(row));
  }
  ImportMeta& meta = result.meta;
  meta.tool = "SiteOne Crawler";
  meta.export_name = "JSON output";
  const Json& crawler = member(doc, "crawler");
  if (!crawler.is_null() && !crawler.is_object() && !missing(crawler))
    throw not_object("\"crawler\"");
  meta.export_date = member(crawler, "executedAt");
  meta.fields = {"status", "type", "size"};
  // These fields are claimed only if the table gave at least one row, so checks on titles do not
  // run against a crawl that recorded none.
  if (!seo.empty())
    meta.fields.insert(meta.fields.end(), {"title", "meta description", "H1", "meta robots"});
  if (!redirects.empty()) meta.fields.emplace_back("redirect target");
  const Json& options = member(doc, "options");
  if (options.is_object()) {
    for (const auto& [name, value] : options.items()) {
      // Just the options named here are copied with their values; others in the output are not
      // passed on.
      if (name == "userAgent" || name == "maxDepth" || name == "maxVisitedUrls" ||
          name == "maxReqsPerSec" || name == "url") {
        meta.options[name] = value;
      }
    }
  }
  return result;
}

// Chooses the reader by tool. The three fixed readers ignore override_map, and only Screaming Frog
// uses inlinks_path. For "csv" the preset comes from the override map; any other tool name is
// itself passed on as the preset.
ImportResult read_export(const std::string& tool, const std::string& path, const Json& override_map,
                         const std::string& tool_name, const std::string& inlinks_path) {
  if (tool == "screamingfrog") return read_screamingfrog(path, inlinks_path);
  if (tool == "sitebulb") return read_sitebulb(path);
  if (tool == "siteone") return read_siteone(path);
  if (tool == "csv") return read_csv(path, override_map, tool_name, preset_of(override_map));
  return read_csv(path, override_map, tool_name, tool);
}

}  // namespace zelto::import
