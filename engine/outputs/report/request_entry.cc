// The engine host's "report" words, answered inside the host through one
// C entry of this module:
//   report make  <run folder> + the report settings -> {path, name, pages, issues, to}:
//                the PDF in the settings' "to" folder, the downloads folder when empty
//   report get   <logo file>                        -> {path, name}: a copy of the
//                logo kept in the data folder's "logos", which the report reads
// The answer (or the failure's sentence) comes back as malloc'd text.
#include <cstdlib>
#include <cstring>

#include "core/c_text.h"
#include "core/digest.h"
#include "core/files.h"
#include "core/text.h"
#include "folders/paths/paths.h"
#include "report.h"

namespace zelto::report {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view LOGO_EXTENSIONS[] = {".png", ".jpg", ".jpeg", ".svg", ".webp"};
constexpr std::string_view LOGO_FOLDER = "logos";

// Where the PDF goes: the settings' "to", the downloads folder when empty.
// The export server and Google Drive are the export module's.
fs::path folder_of(const Json& spec) {
  auto it = spec.find("to");
  if (it == spec.end() || it->is_null()) return paths::downloads_dir();
  if (!it->is_string())
    throw Error("The report's \"to\" is not a text; send a folder's full path.");
  std::string to = it->get<std::string>();
  if (to.empty()) return paths::downloads_dir();
  if (to == "server")
    throw NotYetError("sending the report to the export server", "the exports module");
  if (to.starts_with("gdrive"))
    throw NotYetError("sending the report to Google Drive", "the Google connection");
  if (!fs::path(to).is_absolute()) {
    throw Error("The report's folder \"" + to +
                "\" is not a full path; choose the folder again in Save To.");
  }
  return fs::path(to);
}

Json make(const fs::path& run, const std::string& input) {
  Json spec = input.empty() ? Json::object() : loads(input);
  if (!spec.is_object()) {
    throw Error("The report settings are not a JSON object; send them as {\"agency\": \"…\"}.");
  }
  fs::path out = folder_of(spec);
  Built b = build(run, spec);
  std::string name = file_name(b.summary.host, false);
  fs::create_directories(out);
  Json answer = Json::object();
  answer["path"] = (out / name).string();
  answer["name"] = name;
  answer["pages"] = to_pdf(b.doc, out / name, paper_of(spec), footer_text(b.summary));
  answer["issues"] = b.summary.issues;
  answer["to"] = spec.contains("to") && spec["to"].is_string() ? spec["to"] : Json("");
  return answer;
}

// A copy of the chosen logo under a name of its content, so a report made
// later still finds it when the original moves.
Json keep_logo(const fs::path& file, const fs::path& data) {
  std::string ext = ascii_lower(file.extension().string());
  bool image = false;
  for (auto e : LOGO_EXTENSIONS) image = image || e == ext;
  std::error_code ec;
  if (!image || !fs::is_regular_file(file, ec)) {
    throw Error("The logo " + file.string() +
                " is not a PNG, JPG, SVG or WebP file; choose one of those.");
  }
  if (fs::file_size(file, ec) > MAX_LOGO_BYTES) {
    throw Error("The logo " + file.string() + " is over 3 MB; choose a smaller image.");
  }
  std::string bytes = read_file(file);
  fs::path copy = data / LOGO_FOLDER / (sha1_hex(bytes).substr(0, 16) + ext);
  fs::create_directories(copy.parent_path());
  write_atomic(copy, bytes);
  return Json{{"path", copy.string()}, {"name", file.filename().string()}};
}

}  // namespace

}  // namespace zelto::report

// action "make": target is the run folder and input the report settings;
// action "get": target is the logo file and data the engine's data folder.
// Sets *failed to 0 and returns the answer's JSON, or sets it to 3 for what
// is not available yet or 1 for a failure and returns its sentence. The
// caller frees the text.
extern "C" char* zelto_report_request(const char* action, const char* target, const char* input,
                                      const char* data, int* failed) {
  using namespace zelto::report;
  try {
    std::string a = action ? action : "";
    zelto::Json answer = a == "make" ? make(target ? target : "", input ? input : "")
                                     : keep_logo(target ? target : "", data ? data : "");
    *failed = 0;
    return zelto::malloc_copy(zelto::dumps(answer));
  } catch (const zelto::NotYetError& e) {
    *failed = zelto::NotYetError::kExitStatus;
    return zelto::malloc_copy(e.what());
  } catch (const std::exception& e) {
    *failed = 1;
    return zelto::malloc_copy(e.what());
  }
}
