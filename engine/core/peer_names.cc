#include "core/peer_names.h"

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <memory>

#include "core/http.h"
#include "core/text.h"

namespace zelto::http {

namespace {

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using List = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// The PEM text of the server's own certificate (the first of the chain).
std::string leaf_pem(CURL* c) {
  curl_certinfo* info = nullptr;
  if (curl_easy_getinfo(c, CURLINFO_CERTINFO, &info) != CURLE_OK || !info ||
      info->num_of_certs < 1) {
    return "";
  }
  for (curl_slist* s = info->certinfo[0]; s; s = s->next) {
    std::string_view entry = s->data;
    if (entry.starts_with("Cert:")) return std::string(entry.substr(5));
  }
  return "";
}

}  // namespace

std::vector<std::string> certificate_dns_names(const std::string& pem) {
  std::vector<std::string> out;
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), int(pem.size())),
                                                BIO_free);
  if (!bio) return out;
  std::unique_ptr<X509, decltype(&X509_free)> cert(
      PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), X509_free);
  if (!cert) return out;
  auto* names = static_cast<GENERAL_NAMES*>(
      X509_get_ext_d2i(cert.get(), NID_subject_alt_name, nullptr, nullptr));
  if (!names) return out;
  for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i) {
    const GENERAL_NAME* n = sk_GENERAL_NAME_value(names, i);
    if (n->type != GEN_DNS) continue;
    const ASN1_STRING* s = n->d.dNSName;
    std::string name(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                     static_cast<std::size_t>(ASN1_STRING_length(s)));
    if (name.find('\0') == std::string::npos && !name.empty()) out.push_back(ascii_lower(name));
  }
  GENERAL_NAMES_free(names);
  return out;
}

std::vector<std::string> peer_certificate_names(const std::string& host, int port,
                                                const PeerNamesOptions& options) {
  Easy easy(curl_easy_init(), curl_easy_cleanup);
  if (!easy) throw RequestError("ConnectError", "The TLS client could not be set up.");
  CURL* c = easy.get();
  std::string url = "https://" + host + ":" + std::to_string(port) + "/";
  List resolve(nullptr, curl_slist_free_all);
  for (const auto& entry : options.resolve) {
    resolve.reset(curl_slist_append(resolve.release(), entry.c_str()));
  }
  char error[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_RESOLVE, resolve.get());
  curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(c, CURLOPT_CERTINFO, 1L);
  // Only the names are read; nothing is sent over this connection.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout * 1000));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  CURLcode code = curl_easy_perform(c);
  if (code != CURLE_OK) {
    std::string why = error[0] ? error : curl_easy_strerror(code);
    throw RequestError("ConnectError", "The TLS handshake with " + host + " failed: " + why + ".");
  }
  return certificate_dns_names(leaf_pem(c));
}

}  // namespace zelto::http
