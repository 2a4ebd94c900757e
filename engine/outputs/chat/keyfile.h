// The chat key file: for tests and development, a JSON object of secret
// item accounts (item_of) and webhook addresses, named by the variable
// ZELTO_CHAT_KEYFILE. While that variable is non-empty the file takes the
// secret store's place for every read and write of a channel's address, so a
// missing or broken file means no channel has an address; the store is never
// asked instead.
//
//   KeyFile k = read_keyfile();        // k.path: the file in force, if any
//   k.map["zelto-chat-slack15eb6b77b"] = address;
//   write_keyfile(k);                  // one ASCII line, mode 0600
#pragma once

#include <filesystem>
#include <optional>

#include "core/json.h"

namespace zelto::chat {

struct KeyFile {
  std::optional<std::filesystem::path> path;  // absent: the secret store is in force
  Json map = Json::object();                  // empty when missing or unreadable
  bool unreadable = false;  // there, but not a UTF-8 JSON object in a regular file
};

KeyFile read_keyfile();

// Writes k.map over k.path as one line of JSON (", " and ": ", non-ASCII
// escaped, no line end), readable by its owner alone. Throws FileError.
void write_keyfile(const KeyFile& k);

// The variable that overrides a channel's address: "ZELTO_CHAT_" and the id
// upper-cased, each character but A-Z and 0-9 made "_".
std::string address_variable(std::string_view cid);

}  // namespace zelto::chat
