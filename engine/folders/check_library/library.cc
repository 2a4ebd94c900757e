/*
 * Answers lookups about checks from three JSON files, each read when first needed and then kept in
 * the Library object. Lookups of an entry's members go through entry, which resolves an alias by
 * way of primary, so an alias gives the same answers as its primary. Unreadable files turn into
 * empty data, while the shape of the library and address data is tested at each lookup. The
 * references handed out point into the caches and live as long as the Library.
 */
#include "library.h"

#include <dlfcn.h>

#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"

namespace zelto::library {
namespace {

// The parsed file, or nothing when it cannot be opened, decoded or parsed.
std::optional<Json> read_json(const std::filesystem::path& path) {
  std::string text;
  // The text is tested as UTF-8 before parsing, so a badly encoded file ends as nothing, like a
  // missing one.
  if (!try_read_file(path, text) || !is_valid_utf8(text)) return std::nullopt;
  try {
    return loads(text);
  } catch (const Error&) {
    return std::nullopt;
  }
}

// Holds the "aliases" and "checks" objects that member_object insists on, so lookups without a
// library file find nothing instead of throwing.
Json empty_library() {
  Json lib = Json::object();
  lib["aliases"] = Json::object();
  lib["checks"] = Json::object();
  lib["categories"] = Json::array();
  return lib;
}

// Static, because entry returns a reference that must outlive the call.
const Json& empty_object() {
  static const Json empty = Json::object();
  return empty;
}

[[noreturn]] void wrong_form(const std::string& what) {
  throw Error("The check library file is not in its expected form: " + what +
              ". Reinstall the engine or rebuild the check library files.");
}

const Json& member_object(const Json& lib, const char* name) {
  if (!lib.is_object()) wrong_form("its top level is not an object");
  auto it = lib.find(name);
  if (it == lib.end() || !it->is_object())
    wrong_form(std::string("it has no \"") + name + "\" object");
  return *it;
}

// Whether an entry carries the mark `name` ("guess", "across_pages").
bool marked(const Json& entry, const char* name) {
  auto it = entry.find(name);
  return it != entry.end() && is_set(*it);
}

std::string as_text(const Json& value) {
  return value.is_string() ? value.get<std::string>() : dumps(value);
}

}  // namespace

bool is_set(const Json* value) {
  return value != nullptr && is_set(*value);
}

// Goes by type, not by meaning: the texts "0" and "false" are set because they are not empty,
// while the number 0.0 is not.
bool is_set(const Json& value) {
  if (value.is_null()) return false;
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number_integer()) return value.get<std::int64_t>() != 0;
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() != 0;
  if (value.is_number_float()) return value.get<double>() != 0.0;
  if (value.is_string()) return !value.get_ref<const std::string&>().empty();
  if (value.is_array() || value.is_object()) return !value.empty();
  return true;
}

// Only builds the paths; a wrong folder shows up later as empty data, not as an error here.
Library::Library(std::filesystem::path app_folder)
    : library_file_(app_folder / "checks" / "library.json"),
      retired_file_(app_folder / "checks" / "retired.json"),
      address_file_(app_folder / "checks" / "library_addr.json") {}

const Json& Library::lib() const {
  // The empty library is cached too, so a file that appears later is not noticed by this object.
  if (!lib_) lib_ = read_json(library_file_).value_or(empty_library());
  return *lib_;
}

const Json& Library::aliases() const {
  return member_object(lib(), "aliases");
}

std::string Library::primary(std::string_view cid) const {
  // An id that is no alias, even an unknown one, comes back as it was given.
  const Json& map = aliases();
  auto it = map.find(std::string(cid));
  return it == map.end() ? std::string(cid) : as_text(*it);
}

const Json& Library::entry(std::string_view cid) const {
  const Json& checks = member_object(lib(), "checks");
  // Looks under the primary id only; an entry stored under an alias's own id is not reached.
  auto it = checks.find(primary(cid));
  // A null, false or empty entry counts as none; any other value that is not an object is an
  // error.
  if (it == checks.end() || !is_set(*it)) return empty_object();
  if (!it->is_object()) wrong_form("the entry of " + primary(cid) + " is not an object");
  return *it;
}

std::string Library::title(std::string_view cid, std::string_view fallback) const {
  const Json& e = entry(cid);
  auto it = e.find("title");
  // An empty or null title also gives the fallback, not just a missing one.
  if (it == e.end() || !is_set(*it)) return std::string(fallback);
  return as_text(*it);
}

bool Library::is_guess(std::string_view cid) const {
  return marked(entry(cid), "guess");
}

bool Library::across_pages(std::string_view cid) const {
  return marked(entry(cid), "across_pages");
}

std::set<std::string> Library::guess_ids() const {
  std::set<std::string> ids;
  for (const auto& [cid, e] : member_object(lib(), "checks").items()) {
    // Same rule as in entry: unset values are skipped, other non-objects throw.
    if (!e.is_object()) {
      if (is_set(e)) wrong_form("the entry of " + cid + " is not an object");
      continue;
    }
    auto it = e.find("guess");
    if (it != e.end() && is_set(*it)) ids.insert(cid);
  }
  return ids;
}

const std::set<std::string>& Library::retired_ids() const {
  if (!retired_) {
    // Set before reading, so whatever the file holds, it is read once. Another form than {"ids":
    // [...]} leaves the set empty and does not throw.
    retired_.emplace();
    auto parsed = read_json(retired_file_);
    if (parsed && parsed->is_object()) {
      auto ids = parsed->find("ids");
      if (ids != parsed->end() && ids->is_array())
        for (const Json& id : *ids) retired_->insert(as_text(id));
    }
  }
  return *retired_;
}

bool Library::retired(std::string_view cid) const {
  return retired_ids().count(std::string(cid)) > 0;
}

const Json& Library::addresses() const {
  if (!addr_) {
    addr_ = read_json(address_file_).value_or(Json::object());
  }
  // Tested on each call and not just after reading, because the cache keeps a wrong form and every
  // later lookup must report it too.
  if (!addr_->is_object())
    throw Error(
        "The check address file is not in its expected form: its top level is not an object. "
        "Reinstall the engine or rebuild the check library files.");
  return *addr_;
}

std::string Library::address(std::string_view cid, bool full) const {
  const Json& map = addresses();
  auto path_of = [&](const std::string& id) -> std::string {
    auto it = map.find(id);
    return it != map.end() && is_set(*it) ? as_text(*it) : std::string();
  };
  // The id's own path comes first and the primary's is the fallback. If only primary P has
  // "/checks/a/b", its alias gets that path, and with full SITE + "/checks/a/b/".
  std::string path = path_of(std::string(cid));
  if (path.empty()) path = path_of(primary(cid));
  // Returned before SITE is added, so a check without a page never yields the bare site address.
  if (path.empty()) return "";
  return full ? std::string(SITE) + path + "/" : path;
}

std::filesystem::path here() {
  Dl_info info{};
  // dladdr names the loaded file that contains this very function, so the folder follows the
  // module, not the working directory or the program that loaded it.
  if (dladdr(reinterpret_cast<void*>(&here), &info) == 0 || info.dli_fname == nullptr)
    throw Error(
        "The check library cannot find the folder of its own module file; reinstall the engine.");
  // The loader may report a relative name; absolute resolves it against the working directory of
  // this moment.
  return std::filesystem::absolute(info.dli_fname).parent_path();
}

const Library& shared() {
  // Initialised once, even with several threads calling. If here() throws, nothing is stored and
  // the next call tries again.
  static const Library library(here());
  return library;
}

}  // namespace zelto::library
