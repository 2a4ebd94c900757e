// The check library: the reference data about every check, read from three
// JSON files in <engine>/app/checks/ and cached once per process.
//
//   library.json       {"checks": {id: entry}, "aliases": {alias: primary},
//                       "categories": [name, ...]}
//   retired.json       {"ids": [id, ...]}
//   library_addr.json  {id: "/checks/<category>/<slug>"}
//
// A missing or broken file counts as empty, silently. A file that parses but
// has another form (an entry that is not an object, no "checks" member) makes
// the lookup that meets it throw zelto::Error.
//
// Aliases resolve in one step: primary(A) looks A up once and does not follow
// the result further. retired() compares ids as given, without aliases.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/json.h"

namespace zelto::library {

// The category under which a check whose entry names none is listed.
inline constexpr std::string_view OTHER = "Other";
// Base address of the product's web site (no trailing slash).
inline constexpr std::string_view SITE = "https://zelto.app";

// True when a JSON value is present and not false, null, 0 or an empty
// text, list or object.
bool is_set(const Json* value);
bool is_set(const Json& value);

// One set of the three data files with its caches. The engine uses the one
// of shared(); tests make their own over a folder of their choosing.
class Library {
 public:
  // app_folder holds checks/library.json, checks/retired.json and
  // checks/library_addr.json.
  explicit Library(std::filesystem::path app_folder);

  // The library record (cached); the empty library when the file cannot be read.
  const Json& lib() const;
  // The aliases member of the library record.
  const Json& aliases() const;
  std::string primary(std::string_view cid) const;
  // The entry of the primary id of cid; an empty object when there is none.
  const Json& entry(std::string_view cid) const;
  std::string title(std::string_view cid, std::string_view fallback = "") const;
  bool is_guess(std::string_view cid) const;
  // Whether the check judges a page by the other pages a crawl holds (a
  // duplicate, a template's or family's norm, the links into a page, a share
  // or ranking of the site's pages, the answer of a page it names): a crawl
  // of part of the site may lack the page that would flag it.
  bool across_pages(std::string_view cid) const;
  // The primary ids whose entry has "guess" set, made afresh on each call.
  std::set<std::string> guess_ids() const;
  const std::set<std::string>& retired_ids() const;
  bool retired(std::string_view cid) const;
  // The check's page on the product's web site: SITE + path + "/" when full,
  // the stored path otherwise; empty when neither cid nor its primary has one.
  std::string address(std::string_view cid, bool full = true) const;

 private:
  const Json& addresses() const;

  std::filesystem::path library_file_;
  std::filesystem::path retired_file_;
  std::filesystem::path address_file_;
  mutable std::optional<Json> lib_;
  mutable std::optional<Json> addr_;
  mutable std::optional<std::set<std::string>> retired_;
};

// The folder that holds this module's own file (the engine's app folder).
std::filesystem::path here();

// The process-wide library over here(); filled on first use, never reloaded.
const Library& shared();

}  // namespace zelto::library
