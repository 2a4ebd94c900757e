// A report file mapped read-only, so its text is read in place rather than
// copied, and the pages already read can be let go of: a file of hundreds of
// megabytes then costs no more memory than the cells made from it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelto::dataimport {

class MappedFile {
 public:
  // Throws ReportError naming `name` when the file cannot be opened.
  MappedFile(const std::string& path, const std::string& name);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::string_view bytes() const { return {data_, size_}; }
  // The pages wholly before `offset` leave memory; read again, they come
  // back from the file.
  void release(std::size_t offset) const;

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace zelto::dataimport
