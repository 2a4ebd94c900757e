// The export server's sessions, behind one small interface: SFTP on
// libssh2 (the client keeps its own current folder, as SFTP has none) and
// FTP or explicit FTPS on libcurl (one connection reused for every
// command; folders are named from the login folder, so every command is
// independent of where the last one left libcurl).
#pragma once

#include <memory>
#include <string>

#include "export.h"

namespace zelto::xport {

// A failure of the server or the connection, with the short name of its
// kind ("ConnectError", "LoginDenied", "SFTPError"...) for the check's
// "did not accept" sentence.
class RemoteError : public Error {
 public:
  RemoteError(std::string kind, const std::string& message)
      : Error(message), kind_(std::move(kind)) {}
  const std::string& kind() const { return kind_; }

 private:
  std::string kind_;
};

// The SFTP server showed a key other than the pinned one; nothing was
// sent. `shown` is the key it showed, `pinned` the one Zelto trusts.
class KeyChanged : public StopError {
 public:
  KeyChanged(std::string shown, std::string pinned)
      : StopError("the server's key changed (" + shown + ", it was " + pinned +
                  "); if its administrator changed it, test the server in Settings, Connections "
                  "and trust the new key there"),
        shown(std::move(shown)),
        pinned(std::move(pinned)) {}
  std::string shown, pinned;
};

class Remote {
 public:
  virtual ~Remote() = default;
  virtual void cd(const std::string& name) = 0;     // one level, or "/"
  virtual void mkdir(const std::string& name) = 0;  // one level, in the current folder
  // Whether a path (relative to the current folder, or absolute) is there.
  virtual bool exists(const std::string& path) = 0;
  // Renames; false when the server refused (no folder of that name).
  virtual bool rename(const std::string& from, const std::string& to) = 0;
  virtual void put(const fs::path& local, const std::string& name) = 0;
  virtual void close() = 0;
};

// Opens and logs in. For SFTP `fingerprint` gets the server's key's
// "SHA256:..." text; a key that differs from the setting's pin stops here,
// before any login is sent.
std::unique_ptr<Remote> open_sftp(const Json& s, std::string& fingerprint);
std::unique_ptr<Remote> open_ftp(const Json& s);

// Walks into folder level by level from the current folder, making each
// level that cannot be entered.
void walk_into(Remote& r, const std::string& folder);

// A setting's text field; "" when missing or null.
std::string field_of(const Json& s, const char* key);

}  // namespace zelto::xport
