// The upload of a saved workbook as a Google Sheet, and the repair of its
// links between tabs, which Drive's conversion leaves pointing nowhere.
#include <openssl/rand.h>

#include <cstdio>
#include <filesystem>

#include "core/endpoints.h"
#include "core/files.h"
#include "core/json_number.h"
#include "drive.h"

namespace zelto::xlsx {

namespace {

// At most this many cell rewrites go into one values:batchUpdate request, so 1,200 links are sent
// as three posts of 500, 500 and 200.
constexpr std::size_t BATCH = 500;
constexpr std::string_view SHEET_MIME = "application/vnd.google-apps.spreadsheet";
constexpr std::string_view XLSX_MIME =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
constexpr std::string_view BACK = "\xe2\x86\x90 Back to Summary";
// A tab's id in Sheets is a 32-bit integer, never negative.
constexpr long long MOST_TAB_ID = 2147483647;

// 32 lower-case hexadecimal digits of a version 4 UUID.
std::string boundary() {
  // The workbook's bytes go into the request body unescaped, so the boundary must not occur in
  // them; 16 random bytes make such a clash practically impossible.
  unsigned char b[16];
  if (RAND_bytes(b, sizeof b) != 1)
    throw Error("No random boundary could be drawn for the upload.");
  // The high four bits of byte 6 become the version, 4 (0x3C turns into 0x4C), and the top two
  // bits of byte 8 become binary 10 (0xFF turns into 0xBF).
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  std::string out;
  char hex[3];
  for (unsigned char c : b) {
    std::snprintf(hex, sizeof hex, "%02x", c);
    out += hex;
  }
  return out;
}

// The base name without its last extension, unless only dots precede it.
std::string drive_name(const std::string& file) {
  std::string base = std::filesystem::path(file).filename().string();
  auto dot = base.rfind('.');
  // "report.v2.xlsx" becomes "report.v2". For ".xlsx" the first character that is no dot stands
  // after the last dot, so the name is kept whole rather than cut to nothing.
  if (dot == std::string::npos || base.find_first_not_of('.') >= dot) return base;
  return base.substr(0, dot);
}

// Doubles every c in text, the way Sheets escapes a quote inside a quoted string or tab name. The
// search resumes two places on, past both copies; a step of one would find the same quote again
// and never end.
std::string doubled(std::string text, char c) {
  for (std::size_t at = text.find(c); at != std::string::npos; at = text.find(c, at + 2)) {
    text.insert(at, 1, c);
  }
  return text;
}

// Sheets takes values as rows of cells, so a single cell is still an array within an array.
Json entry(const std::string& range, const std::string& formula) {
  return Json{{"range", range}, {"values", Json::array({Json::array({formula})})}};
}

// With gid 7 and the label Say "hi", the result is =HYPERLINK("#gid=7","Say ""hi"""). An undoubled
// quote would end the formula's string early.
std::string hyperlink(std::int64_t gid, const std::string& label) {
  return "=HYPERLINK(\"#gid=" + std::to_string(gid) + "\",\"" + doubled(label, '"') + "\")";
}

// The rewrite entries of the Summary's flag links and the back links.
Json entries(const Json& links, const std::map<std::string, std::int64_t>& ids) {
  Json out = Json::array();
  // Each summary item is an array of row number, target tab title and label. A target missing from
  // the listing is passed over, and its cell keeps what it had.
  for (const auto& t : links.at("summary")) {
    auto it = ids.find(t.at(1).get<std::string>());
    if (it == ids.end()) continue;
    out.push_back(entry("'Summary'!B" + std::to_string(t.at(0).get<std::int64_t>()),
                        hyperlink(it->second, t.at(2).get<std::string>())));
  }
  auto summary = ids.find("Summary");
  // Without a listed Summary tab, the back links point to tab id 0.
  std::int64_t summary_id = summary == ids.end() ? 0 : summary->second;
  // Here the key is the tab's title and the value is the row of its back link, always in column A.
  // A tab named Bob's with row 9 gives the range 'Bob''s'!A9.
  for (const auto& [title, row] : links.at("back").items()) {
    if (!ids.contains(title)) continue;
    out.push_back(
        entry("'" + doubled(title, '\'') + "'!A" + std::to_string(row.get<std::int64_t>()),
              hyperlink(summary_id, std::string(BACK))));
  }
  return out;
}

// Re-points the links; false when Sheets refused a step.
bool fix_links(const Json& links, const std::string& id, const std::string& token,
               const Call& req) {
  std::string sheet = endpoint("GOOGLE_SHEETS") + "/v4/spreadsheets/" + id;
  try {
    // The rewritten links need the tab ids Sheets gave out during the conversion, so these are
    // fetched after the upload and matched by title.
    Json listing = req({"GET", sheet + "?fields=sheets.properties(sheetId,title)", token});
    std::map<std::string, std::int64_t> ids;
    for (const auto& s : listing.at("sheets")) {
      const Json& p = s.at("properties");
      const Json& tab = p.at("sheetId");
      // One unusable id stops the whole repair here, before any cell has been written.
      const std::optional<long long> tab_id = count_within(tab, MOST_TAB_ID);
      if (!tab_id) {
        std::fprintf(stderr,
                     "Google Sheets listed a tab whose id is %s, which is no tab id; the links "
                     "between the tabs stay as Drive's conversion left them.\n",
                     dumps(tab).c_str());
        return false;
      }
      ids[p.at("title").get<std::string>()] = *tab_id;
    }
    Json all = entries(links, ids);
    for (std::size_t at = 0; at < all.size(); at += BATCH) {
      Json chunk = Json::array();
      for (std::size_t i = at; i < std::min(all.size(), at + BATCH); ++i) chunk.push_back(all[i]);
      // USER_ENTERED has Sheets parse each value as if typed, so it becomes a formula; RAW would
      // store it as plain text. If a later batch is refused, the earlier ones stay applied and the
      // result is still false.
      req({"POST", sheet + "/values:batchUpdate", token,
           Json{{"valueInputOption", "USER_ENTERED"}, {"data", chunk}}});
    }
  } catch (const DriveError&) {
    // The workbook is already on Drive by now, so a refusal here is reported through links_fixed
    // and does not fail the upload.
    return false;
  } catch (const Json::exception&) {
    return false;  // a listing not in the shape Sheets documents: the links stay as they were
  }
  return true;
}

}  // namespace

// Sends the workbook and its metadata in one multipart request through drive, then repairs the
// links through req. The returned JSON joins the sheet's address and name with the figures carried
// over from r.
Json upload(const Json& r, const std::string& token, const std::string& folder, const Call& drive,
            const Call& req) {
  std::string file = r.at("file").get<std::string>();
  std::string name = drive_name(file);
  std::string b = boundary();
  std::string bytes = read_file(file);
  // The metadata asks for a Google Sheet while the file part below is declared as xlsx; this
  // difference is what makes Drive convert the workbook.
  Json meta{{"name", name}, {"mimeType", SHEET_MIME}, {"parents", Json::array({folder})}};
  // Drive expects the JSON metadata as the first part and the file as the second, and the blank
  // line after each part's headers marks where its content starts.
  std::string body = "--" + b + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n" +
                     dumps(meta) + "\r\n--" + b + "\r\nContent-Type: " + std::string(XLSX_MIME) +
                     "\r\n\r\n";
  body += bytes;
  body += "\r\n--" + b + "--";
  CallRequest up{
      "POST",
      endpoint("GOOGLE_API") + "/upload/drive/v3/files?uploadType=multipart&fields=id,webViewLink",
      token};
  up.raw = std::move(body);
  // The header must carry the same boundary as the body, without the leading dashes.
  up.ctype = "multipart/related; boundary=" + b;
  Json answer = drive(up);
  // The id is needed for the link repair and for the fallback address, so an answer without one
  // counts as a failure.
  if (!answer.is_object() || !answer.contains("id") || !answer["id"].is_string()) {
    throw Error("Google Drive took the workbook but named no file for it.");
  }
  std::string id = answer["id"];
  std::string url = answer.contains("webViewLink") && answer["webViewLink"].is_string()
                        ? answer["webViewLink"].get<std::string>()
                        : "";
  if (url.empty()) url = endpoint("GOOGLE_DOCS") + "/spreadsheets/d/" + id + "/edit";
  bool fixed = fix_links(r.at("links"), id, token, req);
  return Json{{"url", url},
              {"name", name},
              {"flags", r.at("flags")},
              {"rows", r.at("rows")},
              {"guesses", r.value("guesses", 0)},
              {"guess_rows", r.value("guess_rows", 0)},
              {"links_fixed", fixed},
              {"compared_with", r.at("compared_with")}};
}

}  // namespace zelto::xlsx
