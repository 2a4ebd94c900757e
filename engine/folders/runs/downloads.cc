// Files the page saves for the user (CSV tables, a robots.txt draft, a PNG
// of the crawl map): written to the downloads folder under the given name,
// never over an existing file ("name (2).csv" instead). Input that is a PNG
// data address ("data:image/png;base64,...") is written as its bytes.
//
// Names are often made of a site ("shop.example.com-flags"), so only an
// ending of FILE_KINDS counts as the name's extension; any other name gets
// the extension of what it holds.
#include <glib.h>

#include <cctype>
#include <string_view>

#include "core/errors.h"
#include "core/files.h"
#include "core/safe_name.h"
#include "folders/paths/paths.h"
#include "runs.h"

namespace zelto::runs {

namespace {

// The extensions of the files the page saves.
constexpr std::string_view FILE_KINDS[] = {".csv", ".tsv", ".txt",  ".json", ".xml",
                                           ".png", ".jpg", ".jpeg", ".md",   ".html"};

struct Content {
  std::string bytes;
  std::string extension;  // for a name without one
};

// The largest image the page may save (a crawl map of 6,000 dots at a high
// pixel ratio stays well under it).
constexpr std::size_t kMaxImageBytes = 32u << 20;
constexpr std::string_view kPngPrefix = "data:image/png;base64,";
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

// A data address is decoded only as a PNG image (the crawl map's export):
// any other type, a body larger than kMaxImageBytes or bytes that are not a
// PNG file are refused with a sentence, and nothing is written.
Content content_of(const std::string& input) {
  if (!input.starts_with("data:")) return {input, ".csv"};
  if (!input.starts_with(kPngPrefix)) {
    throw Error(
        "The file was not saved: only a PNG image (data:image/png;base64) can be saved "
        "from a data address.");
  }
  std::string text = input.substr(kPngPrefix.size());
  if (text.size() / 4 * 3 > kMaxImageBytes) {
    throw Error("The file was not saved: the image is larger than 32 MB; export a smaller view.");
  }
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/' && c != '=') {
      throw Error("The file was not saved: its data address holds characters base64 has not.");
    }
  }
  gsize size = 0;
  guchar* bytes = g_base64_decode(text.c_str(), &size);
  std::string out(reinterpret_cast<char*>(bytes), size);
  g_free(bytes);
  if (!out.starts_with(kPngSignature)) {
    throw Error("The file was not saved: its data is not a PNG image.");
  }
  return {out, ".png"};
}

// The name's own extension when it is one of FILE_KINDS, else "".
std::string known_extension(const fs::path& name) {
  std::string ext = name.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::string_view kind : FILE_KINDS)
    if (ext == kind) return name.extension().string();
  return "";
}

}  // namespace

Json save_download(const std::string& name, const std::string& input) {
  if (!is_safe_component(name) || name.starts_with(".") || name.empty()) {
    throw Error("\"" + name +
                "\" cannot be a file name; use a name without folders, such as pages.csv.");
  }
  Content content = content_of(input);
  fs::path folder = paths::downloads_dir();
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::string extension = known_extension(name);
  std::string stem = name.substr(0, name.size() - extension.size());
  if (extension.empty()) extension = content.extension;
  fs::path target = folder / (stem + extension);
  for (int n = 2; fs::exists(target); ++n) {
    target = folder / (stem + " (" + std::to_string(n) + ")" + extension);
  }
  write_atomic(target, content.bytes);
  return Json{{"name", target.filename().string()}, {"path", target.string()}};
}

}  // namespace zelto::runs
