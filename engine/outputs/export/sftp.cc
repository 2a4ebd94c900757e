// SFTP on libssh2. The server's identity is its host key's SHA-256
// fingerprint, pinned by the server test: no known-hosts file is read, and
// a key that differs from the pin ends the connection before the login is
// sent. A private key file (pass phrase in the password field) logs in
// instead of the password; libssh2 reads Ed25519, ECDSA and RSA keys
// itself, and a file it cannot read with the pass phrase is the user's
// "the key file could not be read". SFTP has no current folder, so the
// session keeps one and resolves names against it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <libssh2.h>
#include <libssh2_sftp.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "core/base64.h"
#include "core/digest.h"
#include "remote.h"

namespace zelto::xport {

namespace {

// Milliseconds, for one address to answer a connect and again for each blocking libssh2 call; it
// does not limit a whole upload.
constexpr int WAIT_MS = 20000;
constexpr std::size_t CHUNK = 32768;

// Turns the hex digest back into bytes, two digits to a byte: "0a1f" becomes the bytes 10 and 31,
// and a full digest of 64 digits becomes 32 bytes.
std::string sha256_raw(std::string_view data) {
  std::string hexed = sha256_hex(data), out;
  for (std::size_t i = 0; i + 1 < hexed.size(); i += 2) {
    out += static_cast<char>(std::stoi(hexed.substr(i, 2), nullptr, 16));
  }
  return out;
}

// Connects to host:port within the time limit; the socket is blocking again.
int connect_tcp(const std::string& host, long port) {
  addrinfo hints{}, *found = nullptr;
  hints.ai_socktype = SOCK_STREAM;
  int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (rc != 0) throw RemoteError("NameResolutionError", gai_strerror(rc));
  std::string last = "no address to connect to";
  std::string kind = "ConnectionError";
  for (addrinfo* a = found; a; a = a->ai_next) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    // In this mode connect can return at once with EINPROGRESS, so that poll bounds the wait. The
    // limit counts per address: a host with three silent addresses can take 60 seconds to fail.
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int c = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (c < 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int ready = poll(&p, 1, WAIT_MS);
      int err = 0;
      socklen_t len = sizeof err;
      if (ready == 1) getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
      c = ready == 1 && err == 0 ? 0 : -1;
      // poll sets no errno when it times out, so ETIMEDOUT is put there for the lines below that
      // name the failure.
      errno = ready == 0 ? ETIMEDOUT : err;
    }
    if (c == 0) {
      fcntl(fd, F_SETFL, flags);
      freeaddrinfo(found);
      return fd;
    }
    // Taken before the socket is closed, since close may change errno.
    last = std::strerror(errno);
    kind = errno == ETIMEDOUT      ? "TimeoutError"
           : errno == ECONNREFUSED ? "ConnectionRefusedError"
                                   : "ConnectionError";
    ::close(fd);
  }
  freeaddrinfo(found);
  throw RemoteError(kind, last);
}

std::string expand_home(const std::string& p) {
  if (!p.starts_with("~")) return p;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + p.substr(1);
}

class SftpRemote : public Remote {
 public:
  // Connects, takes the host key, compares it with the pin, logs in and only then opens SFTP. A
  // constructor that throws never has its destructor run, so fail and the pin check call drop
  // themselves.
  SftpRemote(const Json& s, std::string& fingerprint) {
    long port = port_of(s);
    fd_ = connect_tcp(field_of(s, "host"), port);
    ssh_ = libssh2_session_init();
    if (!ssh_) throw RemoteError("SSHException", "libssh2 could not start a session");
    libssh2_session_set_timeout(ssh_, WAIT_MS);
    if (libssh2_session_handshake(ssh_, fd_) != 0) fail("SSHException");
    std::size_t len = 0;
    int type = 0;
    const char* key = libssh2_session_hostkey(ssh_, &len, &type);
    if (!key) fail("SSHException");
    // 32 digest bytes make 44 base64 characters, the last of them "=", which is cut off. A pin
    // matches only when it is kept the same way: unpadded and with the "SHA256:" prefix.
    std::string made = base64_encode(sha256_raw(std::string_view(key, len)));
    while (made.ends_with("=")) made.pop_back();
    // Set before the comparison, so the caller has the server's key even when KeyChanged is thrown
    // or no pin was given.
    fingerprint = "SHA256:" + made;
    std::string pinned = field_of(s, "fingerprint");
    if (!pinned.empty() && pinned != fingerprint) {
      drop();
      throw KeyChanged(fingerprint, pinned);
    }
    login(s);
    sftp_ = libssh2_sftp_init(ssh_);
    if (!sftp_) fail("SFTPError");
  }
  ~SftpRemote() override { drop(); }

  void cd(const std::string& name) override {
    std::string p = name == "/" ? "/" : resolved(name);
    LIBSSH2_SFTP_ATTRIBUTES a{};
    if (libssh2_sftp_stat(sftp_, p.c_str(), &a) != 0) {
      throw RemoteError("FileNotFoundError", "no folder " + p + " on the server");
    }
    // A server may leave the permissions out of its answer; the path then counts as no folder.
    // cwd_ changes only after both tests, so a failed cd leaves the session where it was.
    if (!(a.flags & LIBSSH2_SFTP_ATTR_PERMISSIONS) || !LIBSSH2_SFTP_S_ISDIR(a.permissions)) {
      throw RemoteError("NotADirectoryError", p + " is not a folder on the server");
    }
    cwd_ = p;
  }

  void mkdir(const std::string& name) override {
    std::string p = resolved(name);
    if (libssh2_sftp_mkdir(sftp_, p.c_str(), 0755) != 0) sftp_fail("could not make " + p);
  }

  bool exists(const std::string& path) override {
    LIBSSH2_SFTP_ATTRIBUTES a{};
    return libssh2_sftp_stat(sftp_, resolved(path).c_str(), &a) == 0;
  }

  bool rename(const std::string& from, const std::string& to) override {
    std::string a = resolved(from), b = resolved(to);
    return libssh2_sftp_rename(sftp_, a.c_str(), b.c_str()) == 0;
  }

  void put(const fs::path& local, const std::string& name) override {
    // Opened before the remote file, because that open truncates: a local file that cannot be
    // opened leaves the server's copy as it was.
    std::ifstream in(local, std::ios::binary);
    if (!in) throw FileError("Zelto could not read " + local.string() + ".");
    std::string p = resolved(name);
    LIBSSH2_SFTP_HANDLE* h = libssh2_sftp_open(
        sftp_, p.c_str(), LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT | LIBSSH2_FXF_TRUNC, 0644);
    if (!h) sftp_fail("could not write " + p);
    std::string buf(CHUNK, '\0');
    while (in) {
      // The last read may come up short and gcount gives its true length: 70000 bytes arrive as
      // 32768, 32768 and 4464.
      in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
      std::size_t n = static_cast<std::size_t>(in.gcount());
      for (std::size_t at = 0; at < n;) {
        // libssh2 may take fewer bytes than offered, so the loop goes on from there until the
        // chunk is through.
        ssize_t w = libssh2_sftp_write(h, buf.data() + at, n - at);
        if (w < 0) {
          libssh2_sftp_close(h);
          sftp_fail("could not write " + p);
        }
        at += static_cast<std::size_t>(w);
      }
    }
    if (libssh2_sftp_close(h) != 0) sftp_fail("could not finish " + p);
  }

  void close() override {
    if (sftp_) libssh2_sftp_shutdown(sftp_);
    sftp_ = nullptr;
    if (ssh_) libssh2_session_disconnect(ssh_, "done");
    drop();
  }

 private:
  void login(const Json& s) {
    std::string user = field_of(s, "user");
    std::string password = field_of(s, "password");
    std::string key = field_of(s, "key");
    if (key.empty()) {
      if (libssh2_userauth_password(ssh_, user.c_str(), password.c_str()) != 0) {
        fail("AuthenticationException");
      }
      return;
    }
    std::string path = expand_home(key);
    // Opening the file here first tells a missing one from one libssh2 cannot read as a key. errno
    // is saved because drop may change it.
    std::ifstream probe(path, std::ios::binary);
    if (!probe) {
      int e = errno;
      drop();
      throw RemoteError(e == ENOENT ? "FileNotFoundError" : "OSError",
                        "the key file " + path + ": " + std::strerror(e));
    }
    int rc = libssh2_userauth_publickey_fromfile(ssh_, user.c_str(), nullptr, path.c_str(),
                                                 password.empty() ? nullptr : password.c_str());
    if (rc == LIBSSH2_ERROR_FILE) {
      drop();
      throw StopError("the key file could not be read");
    }
    if (rc != 0) fail("AuthenticationException");
  }

  // For failures that end the session. The message is copied into said before drop, because the
  // text belongs to the session and goes with it.
  [[noreturn]] void fail(const char* kind) {
    char* msg = nullptr;
    std::string said = "the connection failed";
    if (ssh_ && libssh2_session_last_error(ssh_, &msg, nullptr, 0) != 0 && msg) said = msg;
    drop();
    throw RemoteError(kind, said);
  }

  // Unlike fail, this leaves the connection open, so one refused path does not end the session.
  [[noreturn]] void sftp_fail(const std::string& what) {
    unsigned long code = sftp_ ? libssh2_sftp_last_error(sftp_) : 0;
    throw RemoteError(code == LIBSSH2_FX_NO_SUCH_FILE ? "FileNotFoundError" : "SFTPError",
                      what + " (SFTP status " + std::to_string(code) + ")");
  }

  // With cwd_ "/www" the name "a" gives "/www/a"; with "/" it gives "/a", not "//a". While cwd_ is
  // empty a relative name goes out unchanged. Dots are not folded: ".." gives "/www/..".
  std::string resolved(const std::string& name) const {
    if (name.starts_with("/")) return name;
    if (cwd_.empty()) return name;
    return cwd_ + (cwd_.ends_with("/") ? "" : "/") + name;
  }

  // Frees from the inside out, since the SFTP channel needs the session and the session needs the
  // socket. Each handle is reset, so a second call, as from the destructor after close, does
  // nothing.
  void drop() {
    if (sftp_) libssh2_sftp_shutdown(sftp_);
    sftp_ = nullptr;
    if (ssh_) libssh2_session_free(ssh_);
    ssh_ = nullptr;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  int fd_ = -1;
  LIBSSH2_SESSION* ssh_ = nullptr;
  LIBSSH2_SFTP* sftp_ = nullptr;
  std::string cwd_;  // empty: the folder the login lands in
};

}  // namespace

std::unique_ptr<Remote> open_sftp(const Json& s, std::string& fingerprint) {
  return std::make_unique<SftpRemote>(s, fingerprint);
}

}  // namespace zelto::xport
