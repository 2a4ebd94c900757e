// Sealing and naming blobs: AES-256-GCM through OpenSSL's EVP interface with
// a 96-bit nonce and a 128-bit tag, base64url key texts, SHA-256 blob ids.
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <memory>

#include "core/digest.h"
#include "outputs/pack/pack.h"
#include "share_links.h"

namespace zelto::link {

namespace {

constexpr std::size_t SLICE = 1 << 30;  // EVP lengths are int
constexpr std::size_t READ_BLOCK = 4 << 20;

const unsigned char* u(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

EVP_CIPHER_CTX* ctx_of(void* p) {
  return static_cast<EVP_CIPHER_CTX*>(p);
}

bool key_fits(std::string_view key) {
  return key.size() == 16 || key.size() == 24 || key.size() == 32;
}

// Expects a key that passed key_fits(): any size other than 16 or 24 gets the 256-bit cipher,
// which reads 32 bytes.
const EVP_CIPHER* cipher_for(std::string_view key) {
  return key.size() == 16   ? EVP_aes_128_gcm()
         : key.size() == 24 ? EVP_aes_192_gcm()
                            : EVP_aes_256_gcm();
}

}  // namespace

std::string secure_random(std::size_t n) {
  std::string out(n, '\0');
  // Only 1 means success. Throwing on anything else keeps the zero-filled buffer from being used
  // as a key or nonce.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1)
    throw Failure("The system's secure random source did not answer, so nothing was sealed.");
  return out;
}

SealStream::SealStream(std::string_view key, std::string_view tag, const Random& random)
    : ctx_(EVP_CIPHER_CTX_new()) {
  if (!ctx_) throw Failure("The cipher could not be set up.");
  if (!key_fits(key)) {
    // A constructor that throws does not run the destructor, so the context is freed by hand
    // before the throw.
    EVP_CIPHER_CTX_free(ctx_of(ctx_));
    throw Failure("A key of " + std::to_string(key.size()) +
                  " bytes does not fit AES: it takes 16, 24 or 32.");
  }
  // Each stream draws its own nonce. GCM loses its protection when one key seals two messages
  // under the same nonce, so a stream serves one message only.
  nonce_ = random(NONCE_BYTES);
  EVP_CIPHER_CTX* c = ctx_of(ctx_);
  int n = 0;
  // The order matters: the cipher is chosen before the nonce length is set, and the length before
  // key and nonce are loaded. The size test comes first because OpenSSL reads 12 bytes whatever
  // the source returned. With a null output, EVP_EncryptUpdate takes the tag as associated data,
  // authenticated but not written out.
  bool ok =
      nonce_.size() == NONCE_BYTES &&
      EVP_EncryptInit_ex(c, cipher_for(key), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_SET_IVLEN, NONCE_BYTES, nullptr) == 1 &&
      EVP_EncryptInit_ex(c, nullptr, nullptr, u(key), u(nonce_)) == 1 &&
      (tag.empty() || EVP_EncryptUpdate(c, nullptr, &n, u(tag), static_cast<int>(tag.size())) == 1);
  if (!ok) {
    EVP_CIPHER_CTX_free(c);
    throw Failure("The cipher refused to start sealing.");
  }
}

SealStream::~SealStream() {
  EVP_CIPHER_CTX_free(ctx_of(ctx_));
}

void SealStream::update(std::string_view plain, std::string& out) {
  std::size_t done = 0;
  while (done < plain.size()) {
    std::size_t step = std::min(plain.size() - done, SLICE);
    std::size_t at = out.size();
    out.resize(at + step);
    int n = 0;
    if (EVP_EncryptUpdate(ctx_of(ctx_), reinterpret_cast<unsigned char*>(out.data() + at), &n,
                          u(plain.substr(done)), static_cast<int>(step)) != 1)
      throw Failure("The cipher refused to seal.");
    out.resize(at + static_cast<std::size_t>(n));
    done += step;
  }
}

// Call once, after the last update(): the tag covers everything fed before it and can be fetched
// only after the final step. GCM holds back no bytes, so `rest` receives nothing.
std::string SealStream::finish() {
  unsigned char rest[32];
  int n = 0;
  std::string tag(TAG_BYTES, '\0');
  if (EVP_EncryptFinal_ex(ctx_of(ctx_), rest, &n) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx_of(ctx_), EVP_CTRL_GCM_GET_TAG, TAG_BYTES, tag.data()) != 1)
    throw Failure("The cipher refused to finish the seal.");
  return tag;
}

// The blob is 28 bytes longer than the data: 5 bytes become 12 + 5 + 16 = 33.
std::string lock(std::string_view key, std::string_view data, std::string_view tag,
                 const Random& random) {
  SealStream s(key, tag, random);
  std::string out;
  out.reserve(NONCE_BYTES + data.size() + TAG_BYTES);
  out += s.nonce();
  s.update(data, out);
  out += s.finish();
  return out;
}

std::optional<std::string> open(std::string_view key, std::string_view blob, std::string_view tag) {
  // Keeps the subtractions below from wrapping around. A blob of exactly 28 bytes is valid and
  // opens to empty text.
  if (!key_fits(key) || blob.size() < NONCE_BYTES + TAG_BYTES) return std::nullopt;
  std::string_view nonce = blob.substr(0, NONCE_BYTES);
  std::string_view body = blob.substr(NONCE_BYTES, blob.size() - NONCE_BYTES - TAG_BYTES);
  std::string mac(blob.substr(blob.size() - TAG_BYTES));
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> c(EVP_CIPHER_CTX_new(),
                                                                    &EVP_CIPHER_CTX_free);
  if (!c) return std::nullopt;
  std::string out(body.size(), '\0');
  int n = 0;
  bool ok = EVP_DecryptInit_ex(c.get(), cipher_for(key), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_IVLEN, NONCE_BYTES, nullptr) == 1 &&
            EVP_DecryptInit_ex(c.get(), nullptr, nullptr, u(key), u(nonce)) == 1 &&
            (tag.empty() ||
             EVP_DecryptUpdate(c.get(), nullptr, &n, u(tag), static_cast<int>(tag.size())) == 1);
  std::size_t done = 0;
  while (ok && done < body.size()) {
    std::size_t step = std::min(body.size() - done, SLICE);
    ok = EVP_DecryptUpdate(c.get(), reinterpret_cast<unsigned char*>(out.data() + done), &n,
                           u(body.substr(done)), static_cast<int>(step)) == 1;
    done += step;
  }
  ok = ok && EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_TAG, TAG_BYTES, mac.data()) == 1;
  unsigned char rest[32];
  // Until this step compares the stored tag with the computed one, `out` holds unproven plaintext,
  // so it must not be returned or used earlier.
  ok = ok && EVP_DecryptFinal_ex(c.get(), rest, &n) == 1;
  if (!ok) return std::nullopt;
  return out;
}

// The same URL-safe text as the run pack's key.
std::string key_text(std::string_view key) {
  return pack::key_text(key);
}

std::string key_bytes(std::string_view text) {
  std::string b64(text);
  for (char& c : b64) {
    // EVP_DecodeBlock would accept these two characters, so they are refused here: a key text uses
    // the URL-safe alphabet only.
    if (c == '+' || c == '/') throw Failure("This link's key text is damaged: it cannot be read.");
    c = c == '-' ? '+' : c == '_' ? '/' : c;
  }
  while (b64.size() % 4 != 0) b64 += '=';
  std::string out(b64.size() / 4 * 3 + 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), u(b64),
                          static_cast<int>(b64.size()));
  if (n < 0) throw Failure("This link's key text is damaged: it cannot be read.");
  // EVP_DecodeBlock counts padding as decoded zero bytes. A 32-byte key is 43 characters: one "="
  // makes 44, which decode to 33 bytes, and cutting one leaves 32.
  std::size_t pad = 0;
  for (std::size_t i = b64.size(); i > 0 && b64[i - 1] == '='; --i) ++pad;
  out.resize(static_cast<std::size_t>(n) - std::min<std::size_t>(pad, n));
  if (!key_fits(out))
    throw Failure("This link's key text reads as " + std::to_string(out.size()) +
                  " bytes, which AES does not take.");
  return out;
}

// The name depends only on the link id and part name, so it can be worked out again without being
// stored.
std::string blob_id(std::string_view link_id, std::string_view part) {
  std::string text =
      std::string(ACCOUNT) + ":link:" + std::string(link_id) + ":" + std::string(part);
  return sha256_hex(text).substr(0, 20);
}

// Pieces are numbered from 0. With a piece size of 50, a 100-byte file seals to 128 bytes, handed
// over as 50, 50 and 28. The callback receives a buffer that is reused, so it must finish with it
// or copy it before returning. If reading fails midway, earlier pieces have already been handed
// over.
std::uint64_t seal_file_in_pieces(const std::filesystem::path& file, std::string_view key,
                                  std::uint64_t piece_size,
                                  const std::function<void(std::string&, int)>& piece,
                                  const Random& random) {
  if (piece_size < 1) throw Failure("The piece size of a shared file must be at least 1 byte.");
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Failure("The file " + file.string() + " could not be opened to share it.");
  std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { ::close(*f); });
  SealStream s(key, FILE_TAG, random);
  std::string out;
  std::error_code ec;
  std::uint64_t whole = std::filesystem::file_size(file, ec);
  // Only a memory hint: when the size cannot be read, sealing still goes on, and a small file does
  // not reserve a whole piece.
  out.reserve(static_cast<std::size_t>(
      std::min<std::uint64_t>(piece_size, (ec ? 0 : whole) + NONCE_BYTES + TAG_BYTES)));
  std::string block(READ_BLOCK, '\0');
  std::uint64_t sealed = 0;
  int n = 0;
  // Feeds bytes of the sealed stream, handing over every full piece.
  auto emit = [&](std::string_view bytes) {
    while (!bytes.empty()) {
      // Never 0, since a full buffer is handed over and cleared at once and piece_size is at least
      // 1; so each turn makes progress.
      std::size_t room = static_cast<std::size_t>(piece_size - out.size());
      out.append(bytes.substr(0, room));
      bytes.remove_prefix(std::min(room, bytes.size()));
      if (out.size() == piece_size) {
        sealed += out.size();
        piece(out, n++);
        out.clear();
      }
    }
  };
  emit(s.nonce());
  std::string cipher;
  cipher.reserve(READ_BLOCK);
  for (;;) {
    ssize_t got = ::read(fd, block.data(), block.size());
    if (got < 0) {
      // A signal interrupted the read before any data arrived, so it is simply tried again.
      if (errno == EINTR) continue;
      throw Failure("The file " + file.string() + " could not be read to share it.");
    }
    if (got == 0) break;
    cipher.clear();
    s.update(std::string_view(block.data(), static_cast<std::size_t>(got)), cipher);
    emit(cipher);
  }
  // The tag may straddle two pieces. With 80 bytes of data and pieces of 50, it starts at byte 92:
  // 8 bytes end the second piece and 8 form the third.
  emit(s.finish());
  // When the sealed length is an exact multiple of the piece size, nothing is left and no empty
  // piece is sent. An empty file still yields its nonce and tag.
  if (!out.empty()) {
    sealed += out.size();
    piece(out, n++);
  }
  return sealed;
}

}  // namespace zelto::link
