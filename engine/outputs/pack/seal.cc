// The locked bundle: AES-256-GCM (NIST SP 800-38D) with a 96-bit nonce and a
// 128-bit tag, through OpenSSL. Layout: nonce (12) | ciphertext | tag (16),
// no header; the format shows only in the tag under which the seal opens.
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include "core/digest.h"
#include "core/gzip.h"
#include "pack.h"

namespace zelto::pack {

namespace {

// Encrypts a gzipped bundle under a fresh random key and opens such bundles again. lock draws the
// key and nonce, seals with FORMAT as the authenticated text and puts the nonce in front of the
// result; the key is handed back beside the blob and is not part of it. unlock runs attempt under
// FORMAT, then under LEGACY_FORMAT, and throws UnlockError when neither yields a bundle. blob_id
// and key_text turn a bundle's name and its key into plain ASCII text.
constexpr std::size_t KEY_BYTES = 32;
constexpr std::size_t NONCE_BYTES = 12;
constexpr std::size_t TAG_BYTES = 16;

using Ctx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The context is owned from the moment it exists, so every throw or early return in seal and open
// frees it.
Ctx new_ctx() {
  Ctx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx) throw Error("The cipher could not be set up.");
  return ctx;
}

std::string random_bytes(std::size_t n) {
  std::string out(n, '\0');
  // RAND_bytes answers 1 only on success. Without this check a failure could hand on the zeros
  // that out was filled with as a key or nonce.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1) {
    throw Error("The system's secure random source did not answer.");
  }
  return out;
}

const unsigned char* u(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// The GCM seal of plain under key and nonce with aad: ciphertext + tag.
std::string seal(std::string_view key, std::string_view nonce, std::string_view aad,
                 std::string_view plain) {
  Ctx ctx = new_ctx();
  // GCM ciphertext is as long as its plaintext, so 100 bytes of plain need 116 here: 100 for the
  // ciphertext and 16 for the tag.
  std::string out(plain.size() + TAG_BYTES, '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  int n = 0, total = 0;
  // The order matters: the cipher is chosen first, then the nonce length, and only then are key
  // and nonce loaded. The update with a null output buffer feeds aad, which is authenticated but
  // not written out, and it must come before any plaintext.
  bool ok = EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NONCE_BYTES, nullptr) == 1 &&
            EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, u(key), u(nonce)) == 1 &&
            EVP_EncryptUpdate(ctx.get(), nullptr, &n, u(aad), static_cast<int>(aad.size())) == 1;
  // EVP lengths are int: feed the plaintext in slices.
  std::size_t done = 0;
  while (ok && done < plain.size()) {
    std::size_t step = std::min<std::size_t>(plain.size() - done, 1 << 30);
    ok = EVP_EncryptUpdate(ctx.get(), o + total, &n, u(plain.substr(done)),
                           static_cast<int>(step)) == 1;
    total += n;
    done += step;
  }
  // In GCM the final step writes no bytes, so total still stands at the end of the ciphertext and
  // the tag lands right behind it. The tag can be fetched only after this step.
  ok = ok && EVP_EncryptFinal_ex(ctx.get(), o + total, &n) == 1;
  total += n;
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TAG_BYTES, o + total) == 1;
  if (!ok) throw Error("The cipher refused to seal the bundle.");
  return out;
}

// Opens a seal; nullopt when the tag does not match.
std::optional<std::string> open(std::string_view key, std::string_view nonce, std::string_view aad,
                                std::string_view sealed) {
  // OpenSSL gets bare pointers and reads 32 key bytes and 12 nonce bytes whatever the views hold,
  // so wrong lengths are turned away first. The check on sealed also keeps the subtraction below
  // from wrapping.
  if (key.size() != KEY_BYTES || nonce.size() != NONCE_BYTES || sealed.size() < TAG_BYTES) {
    return std::nullopt;
  }
  std::string_view body = sealed.substr(0, sealed.size() - TAG_BYTES);
  // A copy, because the control call that sets the tag takes a non-const pointer.
  std::string tag(sealed.substr(body.size()));
  Ctx ctx = new_ctx();
  std::string out(body.size(), '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  int n = 0;
  std::size_t total = 0;
  bool ok = EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NONCE_BYTES, nullptr) == 1 &&
            EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, u(key), u(nonce)) == 1 &&
            EVP_DecryptUpdate(ctx.get(), nullptr, &n, u(aad), static_cast<int>(aad.size())) == 1;
  std::size_t done = 0;
  while (ok && done < body.size()) {
    // A body of 1.5 GiB goes through in two steps, 1 GiB and then 0.5 GiB.
    std::size_t step = std::min<std::size_t>(body.size() - done, 1 << 30);
    ok = EVP_DecryptUpdate(ctx.get(), o + total, &n, u(body.substr(done)),
                           static_cast<int>(step)) == 1;
    total += static_cast<std::size_t>(n);
    done += step;
  }
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TAG_BYTES, tag.data()) == 1;
  // The tag is checked here, before any of the plaintext is used.
  ok = ok && EVP_DecryptFinal_ex(ctx.get(), o + total, &n) == 1;
  if (!ok) return std::nullopt;
  return out;
}

// One attempt of unlock: open under aad, then inflate within cap.
std::optional<std::string> attempt(std::string_view key, std::string_view blob,
                                   std::string_view aad, std::size_t cap) {
  // The shortest possible blob is 28 bytes, a nonce and a tag around an empty ciphertext.
  if (blob.size() < NONCE_BYTES + TAG_BYTES) return std::nullopt;
  auto plain = open(key, blob.substr(0, NONCE_BYTES), aad, blob.substr(NONCE_BYTES));
  if (!plain) return std::nullopt;
  try {
    Gunzipped g = gunzip(*plain, {.cap = cap, .every_member = false});
    // Output that was cut at cap counts as a failure, so a caller never receives part of a bundle.
    if (g.cut) return std::nullopt;
    return std::move(g.data);
  } catch (const GzipError&) {
    return std::nullopt;
  }
}

}  // namespace

Sealed lock(std::string_view gz) {
  Sealed s;
  // Each call makes its own key, which keeps a nonce from being used twice under one key; GCM
  // loses its protection when that happens.
  s.key = random_bytes(KEY_BYTES);
  std::string nonce = random_bytes(NONCE_BYTES);
  s.blob = nonce + seal(s.key, nonce, FORMAT, gz);
  return s;
}

std::string unlock(std::string_view key, std::string_view blob, std::size_t cap) {
  if (auto out = attempt(key, blob, FORMAT, cap)) return std::move(*out);
  if (auto out = attempt(key, blob, LEGACY_FORMAT, cap)) return std::move(*out);
  throw UnlockError(
      "The bundle does not open with this key: the key or the bundle is not the one that was "
      "sealed together, or the bundle is damaged or larger than a bundle can be.");
}

std::string blob_id(std::string_view account, std::string_view crawl_id) {
  std::string joined;
  joined.append(account).append(":").append(crawl_id);
  // Keeps 20 hex digits, which is 80 bits of the digest. The same account and crawl_id give the
  // same id each time.
  return sha256_hex(joined).substr(0, 20);
}

std::string key_text(std::string_view key) {
  // Standard base64 from OpenSSL, then the URL-safe alphabet (RFC 4648, 5).
  std::string out(4 * ((key.size() + 2) / 3) + 1, '\0');
  // EVP_EncodeBlock also writes a closing zero byte, hence the + 1 above. A 32-byte key needs 4 *
  // 11 + 1 = 45 bytes; the call returns 44, and dropping the one '=' leaves 43 characters.
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), u(key),
                          static_cast<int>(key.size()));
  out.resize(static_cast<std::size_t>(n));
  while (!out.empty() && out.back() == '=') out.pop_back();
  for (char& c : out) c = c == '+' ? '-' : c == '/' ? '_' : c;
  return out;
}

}  // namespace zelto::pack
