// Encrypted share links: a property's crawls, analyst items and files packed,
// sealed under a key that belongs to the link alone, stored on the share
// service as blobs whose names tell it nothing, and opened in any browser
// from an address that carries the key after "#".
//
//   Json p = link::plan({{"hosts", {"shop.test"}}});   // what a link could carry
//   Json r = link::publish(spec, "", say);             // made, or updated in place
//   Json l = link::listing();                          // newest first
//   link::off(r["id"]);                                // blobs deleted, link forgotten
//
// Sealed blob: nonce (12) | AES-256-GCM ciphertext | tag (16); the
// associated data ("zelto-mirror-1" for the index and site parts,
// "zelto-file-1" for files) is never stored. Blob id: the first 20 hex
// characters of SHA-256("app:link:" + link id + ":" + part name).
//
// Departures kept on purpose:
//  - a link's key text lives in the secret store (item "zelto-link-<id>");
//    links.json keeps the address without its "#" part, and the answers of
//    list and publish put the key back;
//  - an update stores its parts under new part names (the round of the
//    update after the name), the index last under its old name, and only
//    then deletes the old parts, so an update cut short leaves the earlier
//    version whole;
//  - a file travels only from the runs or the downloads folder;
//  - links.json is changed under a lock, read afresh just before it is
//    written, so a publish and a turning off at once keep each other's work;
//  - a file is sealed in one pass as it is read and sent piece by piece, so
//    only one piece is held at a time; the bytes are those of the whole file
//    sealed at once and cut.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_units.h"
#include "core/errors.h"
#include "core/json.h"

namespace zelto::link {

inline constexpr std::string_view ACCOUNT = "app";
inline constexpr std::string_view TAG = "zelto-mirror-1";
inline constexpr std::string_view FILE_TAG = "zelto-file-1";
inline constexpr std::uint64_t MAX_PART = 190 * MiB;
inline constexpr std::uint64_t MAX_FILE = 2 * GiB;
inline constexpr std::int64_t DEFAULT_PIECE = 150 * MiB;
inline constexpr std::size_t GAPS = 100;
inline constexpr std::uint64_t HEADROOM = MiB;
inline constexpr double PUT_SECONDS = 900;
inline constexpr std::string_view KEY_ITEM_PREFIX = "zelto-link-";
inline constexpr std::size_t NONCE_BYTES = 12;
inline constexpr std::size_t TAG_BYTES = 16;
inline constexpr std::size_t KEY_BYTES = 32;

// A failure the user reads: one sentence.
class Failure : public Error {
 public:
  using Error::Error;
};

// ---- Settings (read once per process) ----------------------------------
struct Settings {
  std::filesystem::path runs;
  std::filesystem::path data;
  std::int64_t piece = DEFAULT_PIECE;  // ZELTO_LINK_PIECE
};
const Settings& settings();
// The settings from the environment as it is now (for tests and the loader).
Settings read_settings();

// ---- Sealed blobs -------------------------------------------------------
// A source of random bytes: the secure one by default; tests give their own.
using Random = std::function<std::string(std::size_t)>;
std::string secure_random(std::size_t n);

std::string lock(std::string_view key, std::string_view data, std::string_view tag,
                 const Random& random = secure_random);
// The plaintext, or nullopt when the key, the tag or any byte is wrong.
std::optional<std::string> open(std::string_view key, std::string_view blob, std::string_view tag);
std::string key_text(std::string_view key);
// Reads a key text back ("=" padding optional); throws Failure.
std::string key_bytes(std::string_view text);
std::string blob_id(std::string_view link_id, std::string_view part);

// One GCM pass over data given in slices: the nonce first, then each
// slice's ciphertext, then the tag; joined they are lock()'s blob.
class SealStream {
 public:
  SealStream(std::string_view key, std::string_view tag, const Random& random = secure_random);
  ~SealStream();
  SealStream(const SealStream&) = delete;
  SealStream& operator=(const SealStream&) = delete;
  const std::string& nonce() const { return nonce_; }
  // Appends the ciphertext of `plain` to `out`.
  void update(std::string_view plain, std::string& out);
  // The 16-byte tag.
  std::string finish();

 private:
  void* ctx_;
  std::string nonce_;
};

// Seals a file in one pass as it is read and hands each piece of the sealed
// bytes to `piece` as soon as it is full (the last one with the rest).
// Returns the sealed length. Only one piece is held at a time.
std::uint64_t seal_file_in_pieces(const std::filesystem::path& file, std::string_view key,
                                  std::uint64_t piece_size,
                                  const std::function<void(std::string& piece, int n)>& piece,
                                  const Random& random = secure_random);

// ---- The share service, through the mirror client -------------------------
std::string mirror();
bool token();
// The mirror client's delete; 0 when it fails with its sentence.
int delete_blob(std::string_view bid);

// ---- Link records -------------------------------------------------------
Json records();
void save_records(const Json& rs);
// Reads the records afresh, changes them and saves them, under the lock of
// links.json, so two engine processes never lose each other's links.
void change_records(const std::function<void(Json& rs)>& change);
Json listing();
std::string now_said();
std::string label_of(const Json& settings);
std::string bare(const Json& h);
std::string key_item(std::string_view link_id);

// ---- What a property offers -----------------------------------------------
// Pairs [run, settings], newest first.
Json crawls_of(const std::string& host);
Json files_of(const std::vector<std::string>& runs);
Json quoril_of(const std::string& host, const Json& want);
// The file kind of a path by its extension.
std::string kind_of_path(const std::string& path);
// Whether a path may travel in a link: a regular file under the runs or downloads folder.
bool may_carry(const std::filesystem::path& path);

// ---- Plan, publish, off -------------------------------------------------------
struct Resolved {
  std::string title;
  Json sites;  // [{host, runs, all}]
};
Resolved resolve(const Json& spec);
Json plan(const Json& spec);
using Say = std::function<void(const std::string&)>;
Json publish(const Json& spec, const std::string& volume = "", const Say& say = {});
Json off(const std::string& lid);

// The command line: words after the program name, the standard input.
int command(const std::vector<std::string>& words);

}  // namespace zelto::link

// `bridge -m zelto_link plan|publish|list|off ID`.
extern "C" int zelto_main(int argc, char** argv);
