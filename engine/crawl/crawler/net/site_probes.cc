#include "net/site_probes.h"
#include "core/byte_units.h"

#include <fcntl.h>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include "address/url.h"
#include "core/http.h"
#include "core/json.h"
#include "core/text.h"
#include "net/fetch_limits.h"
#include "net/identity.h"
#include "net/site_requests.h"

namespace zelto::crawl {

namespace {

constexpr int kTimeoutMs = 10000;
const std::string kHttpPurpose = "http variant of the start URL";

// The first n characters (code points) of text.
std::string cut(const std::string& text, std::size_t n) {
  std::u32string u = to_u32(text);
  return u.size() <= n ? text : from_u32(std::u32string_view(u).substr(0, n));
}

struct ProbeError {
  std::string type;  // "ConnectError", "TimeoutError", "SSLError", "SSLCertVerificationError"
  std::string text;
  long verify = X509_V_OK;
};

// A TCP connection with a time-out; throws ProbeError.
int connect_to(const std::string& host, const std::string& port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (rc != 0) throw ProbeError{"ConnectError", std::string("getaddrinfo: ") + gai_strerror(rc)};
  std::string last = "no address";
  for (addrinfo* a = found; a; a = a->ai_next) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    if (connect(fd, a->ai_addr, a->ai_addrlen) == 0 || errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int err = 0;
      socklen_t len = sizeof err;
      if (poll(&p, 1, kTimeoutMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 &&
          err == 0) {
        // Back to blocking, with time-outs, for the handshake.
        timeval tv{kTimeoutMs / 1000, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        int fl = fcntl(fd, F_GETFL);
        fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
        freeaddrinfo(found);
        return fd;
      }
      last = err ? std::strerror(err) : "timed out";
    }
    close(fd);
  }
  freeaddrinfo(found);
  throw ProbeError{last == "timed out" ? "TimeoutError" : "ConnectionRefusedError", last};
}

std::string openssl_error() {
  unsigned long e = ERR_get_error();
  ERR_clear_error();
  if (!e) return "the TLS handshake failed";
  char buf[256];
  ERR_error_string_n(e, buf, sizeof buf);
  return buf;
}

std::string iso_time(const ASN1_TIME* t) {
  std::tm tm{};
  if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return "";
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S+00:00", &tm);
  return buf;
}

enum class Mode { Verified, Unverified, Old };

struct Handshake {
  std::string protocol;
  std::string not_before, not_after;
};

Handshake handshake(const std::string& host, const std::string& port, Mode mode) {
  using Ctx = std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)>;
  Ctx ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  if (!ctx) throw ProbeError{"SSLError", openssl_error()};
  if (mode == Mode::Verified) {
    std::string ca = tls_ca_file();
    if (ca.empty() ? SSL_CTX_set_default_verify_paths(ctx.get()) != 1
                   : SSL_CTX_load_verify_locations(ctx.get(), ca.c_str(), nullptr) != 1)
      throw ProbeError{"SSLError", openssl_error()};
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  } else {
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_NONE, nullptr);
  }
  if (mode == Mode::Old) {
    SSL_CTX_set_security_level(ctx.get(), 0);
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_VERSION);
    SSL_CTX_set_max_proto_version(ctx.get(), TLS1_1_VERSION);
  }
  int fd = connect_to(host, port);
  std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx.get()), SSL_free);
  SSL_set_fd(ssl.get(), fd);
  SSL_set_tlsext_host_name(ssl.get(), host.c_str());
  if (mode == Mode::Verified) SSL_set1_host(ssl.get(), host.c_str());
  int rc = SSL_connect(ssl.get());
  Handshake h;
  if (rc != 1) {
    long v = SSL_get_verify_result(ssl.get());
    ProbeError e{"SSLError", openssl_error(), v};
    if (mode == Mode::Verified && v != X509_V_OK) {
      e.type = "SSLCertVerificationError";
      e.text = X509_verify_cert_error_string(v);
    }
    close(fd);
    throw e;
  }
  h.protocol = SSL_get_version(ssl.get());
  if (X509* cert = SSL_get1_peer_certificate(ssl.get())) {
    h.not_before = iso_time(X509_get0_notBefore(cert));
    h.not_after = iso_time(X509_get0_notAfter(cert));
    X509_free(cert);
  }
  SSL_shutdown(ssl.get());
  close(fd);
  return h;
}

}  // namespace

void probe_tls(Store& st, const std::string& start) {
  if (start.rfind("https://", 0) != 0) return;
  SplitUrl u = split_url(start);
  std::string host = u.host.value_or("");
  std::string port = u.port_text.empty() ? "443" : u.port_text;
  Json body = Json::object();
  try {
    handshake(host, port, Mode::Verified);
    body["verify"] = "";
  } catch (const ProbeError& e) {
    if (e.type == "SSLCertVerificationError")
      body["verify"] = cut(e.text, 160);
    else
      body["verify_error"] = e.type + ": " + cut(e.text, 120);
  }
  try {
    Handshake h = handshake(host, port, Mode::Unverified);
    body["protocol"] = h.protocol;
    body["not_before"] = h.not_before;
    body["not_after"] = h.not_after;
  } catch (const ProbeError& e) {
    body["cert_error"] = e.type + ": " + cut(e.text, 120);
  }
  try {
    body["old"] = handshake(host, port, Mode::Old).protocol;
  } catch (const ProbeError& e) {
    body["old"] = "";
    body["old_error"] = e.type + ": " + cut(e.text, 120);
  }
  st.db.execute("INSERT INTO probes(url, status, purpose, body) VALUES(?,?,?,?)",
                {start, 1, "tls", sql::Blob{dumps(body)}});
}

void probe_http(Store& st, const std::string& start, double rps) {
  if (start.rfind("https://", 0) != 0) return;
  const std::string url = "http://" + start.substr(8);
  polite(rps);
  try {
    http::Response r =
        site_get(url, {.timeout = static_cast<double>(fetch_timeout()), .follow_redirects = false});
    std::string location = r.headers.get("Location").value_or("");
    std::string type = r.headers.get("Content-Type").value_or("");
    type = ascii_lower(strip(type.substr(0, type.find(';'))));
    std::string body = r.body.substr(0, 256 * KiB);
    st.db.execute("INSERT INTO probes VALUES(?,?,?,?,?,?)",
                  {url, r.status, location.empty() ? "" : http::resolve_location(url, location),
                   kHttpPurpose, type, sql::Blob{body}});
  } catch (const http::RequestError& e) {
    st.db.execute("INSERT INTO probes(url, status, purpose) VALUES(?,?,?)",
                  {url, 0, kHttpPurpose + ", failed: " + e.kind()});
  }
}

}  // namespace zelto::crawl
