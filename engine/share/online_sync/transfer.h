// What the crawl upload and download share: the part writer, the member
// list of a crawl folder, and the texts of their requests and lines.
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/numbers.h"

namespace zelto::online {

// The output stream of the upload archive: cut into parts of PART bytes,
// each handed over as soon as it is complete (with its offset in the whole
// stream), every byte fed to one SHA-256. The first failure of a hand-over
// is kept and nothing is handed over after it: the archive library calls
// `write` from C, where no exception may pass, so its caller takes the
// failure back with `rethrow` once the library has returned.
class Parts {
 public:
  using Handover = std::function<void(std::string_view chunk, std::uint64_t at)>;
  explicit Parts(Handover send);
  ~Parts();
  Parts(const Parts&) = delete;
  Parts& operator=(const Parts&) = delete;

  std::size_t write(std::string_view b);
  // Hands over the remainder, if any.
  void flush_last();
  std::uint64_t sent() const { return sent_; }
  std::string hexdigest() const;
  // Write from the archive library's callback: a failure is kept, and -1
  // tells the library to stop.
  long write_from_c(std::string_view b) noexcept;
  // Throws the kept failure, if any.
  void rethrow() const;

 private:
  Handover send_;
  std::exception_ptr failed_;
  std::string buf_;
  std::uint64_t sent_ = 0;
  EVP_MD_CTX* sha_;
};

// The files of a crawl folder in archive order: a folder's own files by
// name, then its subfolders by name; names ending ".tmp" or starting "."
// and symbolic links left out.
std::vector<std::filesystem::path> members(const std::filesystem::path& root);
// The pax archive of those files, written into the part writer.
void write_archive(const std::filesystem::path& root,
                   const std::vector<std::filesystem::path>& files, Parts& parts);
// A value percent-encoded for a query ("a:b" -> "a%3Ab").
std::string query_value(std::string_view v);

}  // namespace zelto::online
