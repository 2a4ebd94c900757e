/*
 * Maps a regular file read-only and closes its descriptor before the constructor ends, since a
 * mapping outlives it, leaving the destructor only the mapping to undo.
 */
#include "mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/files.h"
#include "dataimport.h"

namespace zelto::dataimport {

MappedFile::MappedFile(const std::string& path, const std::string& name) {
  int fd = -1;
  try {
    fd = open_regular_file(path);
  } catch (const FileError&) {
    throw ReportError(name +
                      " is not a regular file (it is a folder, a FIFO, a socket or a "
                      "device), so Zelto does not read it; choose the report file itself.");
  }
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    // The error text is taken before close, which may overwrite errno.
    std::string why = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    throw ReportError(name + " cannot be opened (" + why +
                      "); check that the file is there and "
                      "readable, then choose it again.");
  }
  size_ = static_cast<std::size_t>(st.st_size);
  // mmap refuses a length of zero, so an empty file keeps a null data_, which the destructor and
  // release both skip.
  if (size_ > 0) {
    void* at = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (at == MAP_FAILED) {
      std::string why = std::strerror(errno);
      ::close(fd);
      throw ReportError(name + " cannot be read (" + why + "); choose it again.");
    }
    data_ = static_cast<const char*>(at);
    ::madvise(at, size_, MADV_SEQUENTIAL);
  }
  ::close(fd);
}

MappedFile::~MappedFile() {
  if (data_) ::munmap(const_cast<char*>(data_), size_);
}

void MappedFile::release(std::size_t offset) const {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // Rounded down so the page holding the offset stays: with 4096-byte pages, 10000 releases the
  // first 8192 bytes.
  std::size_t whole = offset / page * page;
  if (data_ && whole > 0) ::madvise(const_cast<char*>(data_), whole, MADV_DONTNEED);
}

}  // namespace zelto::dataimport
