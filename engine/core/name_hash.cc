/*
 * Turns a name into a 64-bit SipHash value under a random key shared by the whole process. The
 * first thread to need the key draws it, and each thread builds its own OpenSSL context from it on
 * its first hash. Equal names therefore hash alike on all threads of a process. If an OpenSSL step
 * fails, a std::runtime_error is thrown and no value is returned.
 */
#include "core/name_hash.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace zelto {

namespace {

constexpr std::size_t kKeyBytes = 16;
constexpr std::size_t kHashBytes = 8;

using Key = std::array<unsigned char, kKeyBytes>;

[[noreturn]] void fail(const char* what) {
  throw std::runtime_error(std::string("The name index could not ") + what +
                           ": OpenSSL's SipHash is not available. Check that the OpenSSL "
                           "library this program was built with is installed whole.");
}

// Drawn once, at the first hash of the process.
const Key& process_key() {
  // Initialising a local static is thread-safe, so threads that start together get the same key.
  // If the draw throws, the next call tries again.
  static const Key key = [] {
    Key k{};
    if (RAND_bytes(k.data(), static_cast<int>(k.size())) != 1) fail("draw its key");
    return k;
  }();
  return key;
}

struct MacFree {
  void operator()(EVP_MAC* m) const { EVP_MAC_free(m); }
  void operator()(EVP_MAC_CTX* c) const { EVP_MAC_CTX_free(c); }
};

// One keyed context a thread (a context is not shared between threads);
// each hash starts it again with the key it already holds.
EVP_MAC_CTX* thread_context() {
  thread_local std::unique_ptr<EVP_MAC_CTX, MacFree> ctx = [] {
    std::unique_ptr<EVP_MAC, MacFree> mac(EVP_MAC_fetch(nullptr, "SIPHASH", nullptr));
    if (!mac) fail("start");
    // The context keeps its own reference to the algorithm, so mac may be freed when this lambda
    // ends.
    std::unique_ptr<EVP_MAC_CTX, MacFree> made(EVP_MAC_CTX_new(mac.get()));
    if (!made) fail("start");
    // OpenSSL's SipHash gives 16 bytes unless told otherwise. params points at this variable, so
    // it has to outlive the EVP_MAC_init call.
    std::size_t size = kHashBytes;
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_size_t(OSSL_MAC_PARAM_SIZE, &size),
                                 OSSL_PARAM_construct_end()};
    const Key& key = process_key();
    if (EVP_MAC_init(made.get(), key.data(), key.size(), params) != 1) fail("start");
    return made;
  }();
  return ctx.get();
}

}  // namespace

std::size_t NameHash::operator()(std::string_view name) const {
  EVP_MAC_CTX* ctx = thread_context();
  unsigned char out[kHashBytes];
  std::size_t written = 0;
  if (EVP_MAC_init(ctx, nullptr, 0, nullptr) != 1 ||
      EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(name.data()), name.size()) != 1 ||
      EVP_MAC_final(ctx, out, &written, sizeof out) != 1 || written != sizeof out)
    fail("hash a name");
  std::uint64_t value = 0;
  // The bytes are taken in the machine's own order, which is enough for a value used within one
  // process.
  std::memcpy(&value, out, sizeof value);
  return static_cast<std::size_t>(value);
}

}  // namespace zelto
