// The upload: the folder "Zelto exports" at the top of the Drive found or
// made, a title no file of it has, the workbook sent in a resumable upload
// that Drive converts to a Google Sheet, and its links between tabs
// rewritten as HYPERLINK formulas on the converted tabs' ids, 500 cells a
// batch. A Sheets refusal other than 401 leaves the sheet uploaded with its
// links as they were.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "core/endpoints.h"
#include "core/files.h"
#include "core/json.h"
#include "core/percent.h"
#include "core/regex.h"
#include "folders/workbook_reader/workbook_reader.h"
#include "outputs/workbook/workbook.h"
#include "sheet.h"
#include "sources/google/google.h"

namespace zelto::sheet {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view FOLDER = "Zelto exports";
constexpr std::string_view FOLDER_MIME = "application/vnd.google-apps.folder";
constexpr std::string_view SHEET_MIME = "application/vnd.google-apps.spreadsheet";
constexpr std::string_view XLSX =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
constexpr std::size_t BATCH = 500;

std::string quote(std::string_view q) {
  return percent_encode(q, "/");
}

// A text inside a Drive query's single quotes.
std::string query_text(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return out;
}

std::string doubled_quotes(const std::string& s) {
  std::string out;
  for (char c : s) {
    out += c;
    if (c == '"') out += '"';
  }
  return out;
}

const Json& files_of(const Json& answer) {
  static const Json empty = Json::array();
  if (!answer.is_object()) return empty;
  auto it = answer.find("files");
  return it != answer.end() && it->is_array() ? *it : empty;
}

// The file id in a Drive answer; an answer without one is Drive's fault,
// told as a sentence rather than the JSON library's words.
std::string id_of(const Json& answer, const std::string& doing) {
  if (answer.is_object()) {
    auto it = answer.find("id");
    if (it != answer.end() && it->is_string() && !it->get<std::string>().empty()) {
      return it->get<std::string>();
    }
  }
  throw Error("Google Drive answered " + doing +
              " without the file's id, so Zelto cannot go on. Nothing was changed on this "
              "computer; try again in a minute, and if it goes on, check the file in Google "
              "Drive.");
}

std::string cell_text(const sheets::Cell& c) {
  switch (c.kind) {
    case sheets::Cell::Kind::Empty:
      return "";
    case sheets::Cell::Kind::Number:
      return float_repr(c.number);
    default:
      return c.text;
  }
}

// A link to rewrite: the cell that holds it, the tab and cell it points at.
struct Fix {
  std::string ref;
  std::int64_t gid = 0;
  std::string cell;
};

// The links of one tab that name a tab of the converted sheet, in the
// order the tab lists them.
std::vector<Fix> fixes_of(const std::vector<sheets::Link>& links,
                          const std::map<std::string, std::int64_t>& gid) {
  static const Regex LINK("^#?'?([^'!]+)'?!([A-Z]+\\d+)$");
  std::vector<Fix> out;
  for (const sheets::Link& l : links) {
    std::string h = !l.location.empty() ? l.location : l.target;
    auto m = LINK.search(h);
    if (!m) continue;
    auto id = gid.find(m->group(1));
    if (id == gid.end()) continue;
    out.push_back({l.ref, id->second, m->group(2)});
  }
  return out;
}

// The row of a cell reference such as "B12" (0 when it names none).
std::int64_t row_of_ref(const std::string& ref) {
  std::size_t at = ref.find_first_of("0123456789");
  if (at == std::string::npos) return 0;
  return std::strtoll(ref.c_str() + at, nullptr, 10);
}

// The rewrite of every cell whose link names a tab of the converted sheet.
// Only the values of those cells are kept as the tab's rows stream by, so
// a tab of a hundred thousand rows linked outside costs nothing here.
Json link_entries(const std::string& path, const std::map<std::string, std::int64_t>& gid) {
  Json data = Json::array();
  auto book = sheets::Workbook::open_file(path, fs::path(path).filename().string());
  std::vector<std::string> titles = book.worksheets();
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const std::vector<Fix> fixes = fixes_of(book.links(i), gid);
    if (fixes.empty()) continue;
    std::set<std::int64_t> rows;
    std::set<std::string> wanted;
    for (const Fix& f : fixes) {
      rows.insert(row_of_ref(f.ref));
      wanted.insert(f.ref);
    }
    std::map<std::string, std::string> values;
    book.rows(i, [&](std::int64_t row, sheets::CellRow&& cells) {
      if (!rows.contains(row)) return;
      for (std::size_t c = 0; c < cells.size(); ++c) {
        if (cells[c].kind == sheets::Cell::Kind::Empty) continue;
        std::string ref = workbook::column_letters(static_cast<int>(c) + 1) + std::to_string(row);
        if (wanted.contains(ref)) values[ref] = cell_text(cells[c]);
      }
    });
    for (const Fix& f : fixes) {
      auto v = values.find(f.ref);
      std::string label = v == values.end() ? "" : v->second;
      data.push_back(
          Json{{"range", "'" + titles[i] + "'!" + f.ref},
               {"values", Json::array({Json::array({hyperlink_formula(f.gid, f.cell, label)})})}});
    }
  }
  return data;
}

}  // namespace

std::string hyperlink_formula(std::int64_t gid, const std::string& cell, const std::string& label) {
  return "=HYPERLINK(\"#gid=" + std::to_string(gid) + "&range=" + cell + "\",\"" +
         doubled_quotes(label) + "\")";
}

Json send(const Json& r, const std::string& email, Http http) {
  if (!http) {
    Json store = google::google_store();
    const Json& accounts = store.contains("accounts") ? store["accounts"] : Json();
    if (!accounts.is_object() || !accounts.contains(email)) {
      throw Error(email +
                  " is not signed in to Zelto. In Settings, Connections, Sign in with Google with "
                  "that account.");
    }
    std::optional<std::string> tok;
    try {
      tok = google::google_token(email);
    } catch (const http::RequestError&) {
      throw Error("Google Drive is not reachable: check the internet connection, then try again.");
    }
    if (!tok || tok->empty()) {
      throw Error(email +
                  " is not signed in to Zelto. In Settings, Connections, Sign in with Google with "
                  "that account.");
    }
    http = drive_http(*tok, email);
  }
  const std::string D = endpoint("GOOGLE_API") + "/drive/v3/files";
  std::string folder_q = "name='" + std::string(FOLDER) + "' and mimeType='" +
                         std::string(FOLDER_MIME) + "' and trashed=false and 'root' in parents";
  Reply found = http("GET", D + "?q=" + quote(folder_q) + "&fields=files(id)&spaces=drive", {}, {});
  std::string folder;
  if (!files_of(found.data).empty()) {
    folder = id_of(files_of(found.data)[0], "the search for the Zelto folder");
  } else {
    Json meta{{"name", FOLDER}, {"mimeType", FOLDER_MIME}, {"parents", Json::array({"root"})}};
    Reply made = http("POST", D + "?fields=id", {.json = meta}, {});
    folder = id_of(made.data, "the making of the Zelto folder");
  }

  std::string name = r.at("name").get<std::string>();
  std::string base = name.find('.') == std::string::npos ? name : name.substr(0, name.rfind('.'));
  std::string title_q = "'" + query_text(folder) +
                        "' in parents and trashed=false and name contains '" + query_text(base) +
                        "'";
  Reply listed =
      http("GET", D + "?q=" + quote(title_q) + "&fields=files(name)&spaces=drive", {}, {});
  std::set<std::string> have;
  for (const Json& f : files_of(listed.data)) {
    if (f.is_object() && f.contains("name") && f["name"].is_string()) have.insert(f["name"]);
  }
  std::string title = base;
  for (int i = 2; have.contains(title); ++i) title = base + " (" + std::to_string(i) + ")";

  std::string path = r.at("path").get<std::string>();
  std::string bytes = read_file(path);
  std::string size = std::to_string(bytes.size());
  http::Headers start;
  start.set("X-Upload-Content-Type", std::string(XLSX));
  start.set("X-Upload-Content-Length", size);
  Json meta{{"name", title}, {"mimeType", SHEET_MIME}, {"parents", Json::array({folder})}};
  Reply begun = http(
      "POST",
      endpoint("GOOGLE_API") + "/upload/drive/v3/files?uploadType=resumable&fields=id,webViewLink",
      {.json = meta}, start);
  std::string loc = begun.headers.get("Location").value_or("");
  if (loc.empty()) throw Error("Google Drive did not start the upload.");
  http::Headers put;
  put.set("Content-Type", std::string(XLSX));
  put.set("Content-Length", size);
  Reply up = http("PUT", loc, {.bytes = std::move(bytes)}, put);
  std::string sid = id_of(up.data, "the upload of the workbook");
  std::string url = up.data.contains("webViewLink") && up.data["webViewLink"].is_string() &&
                            !up.data["webViewLink"].get<std::string>().empty()
                        ? up.data["webViewLink"].get<std::string>()
                        : endpoint("GOOGLE_DOCS") + "/spreadsheets/d/" + sid + "/edit";

  bool fixed = true;
  std::string SH = endpoint("GOOGLE_SHEETS") + "/v4/spreadsheets/" + sid;
  try {
    Reply tabs = http("GET", SH + "?fields=sheets.properties(sheetId,title)", {}, {});
    std::map<std::string, std::int64_t> gid;
    for (const Json& s : tabs.data.at("sheets")) {
      const Json& p = s.at("properties");
      gid[p.at("title").get<std::string>()] = p.at("sheetId").get<std::int64_t>();
    }
    Json data = link_entries(path, gid);
    for (std::size_t k = 0; k < data.size(); k += BATCH) {
      Json chunk = Json::array();
      for (std::size_t i = k; i < std::min(data.size(), k + BATCH); ++i) chunk.push_back(data[i]);
      http("POST", SH + "/values:batchUpdate",
           {.json = Json{{"valueInputOption", "USER_ENTERED"}, {"data", chunk}}}, {});
    }
  } catch (const LookupError&) {
    fixed = false;
  } catch (const nlohmann::json::exception&) {
    fixed = false;
  }

  Json out = Json::object();
  for (const auto& [k, v] : r.items()) {
    if (k != "path" && k != "file") out[k] = v;
  }
  out["name"] = title;
  out["to"] = "gdrive";
  out["account"] = email;
  out["url"] = url;
  out["id"] = sid;
  out["links_fixed"] = fixed;
  out["drive"] =
      Json::array({Json{{"name", title},
                        {"url", url},
                        {"remote", "Google Drive (" + email +
                                       ") \xe2\x80\xba Zelto exports \xe2\x80\xba " + title}}});
  return out;
}

}  // namespace zelto::sheet
