#include "zip_member.h"

namespace zelto {

ZipMember::ZipMember(zip_t* archive, zip_uint64_t index) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive, index, 0, &st) != 0) {
    throw ZipMemberError(ZipMemberError::Why::damaged,
                         std::string("is damaged (") + zip_strerror(archive) + ")");
  }
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
    throw ZipMemberError(ZipMemberError::Why::password, "is protected by a password");
  }
  declared_ = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
  comp_size_ = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
  has_crc_ = (st.valid & ZIP_STAT_CRC) != 0;
  want_crc_ = st.crc;
  std::uint16_t method = (st.valid & ZIP_STAT_COMP_METHOD) ? st.comp_method : ZIP_CM_STORE;
  if (method == ZIP_CM_STORE || method == ZIP_CM_DEFLATE) {
    mode_ = method == ZIP_CM_STORE ? Mode::stored : Mode::deflated;
    file_ = zip_fopen_index(archive, index, ZIP_FL_COMPRESSED);
  } else {
    file_ = zip_fopen_index(archive, index, 0);
  }
  if (!file_) {
    int code = zip_error_code_zip(zip_get_error(archive));
    if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP) {
      throw ZipMemberError(ZipMemberError::Why::password, "is protected by a password");
    }
    damaged(zip_strerror(archive));
  }
  if (mode_ == Mode::deflated) {
    if (inflateInit2(&z_, -15) != Z_OK) {
      zip_fclose(file_);
      throw Error("zlib could not start inflating.");
    }
    z_open_ = true;
  }
}

ZipMember::~ZipMember() {
  if (z_open_) inflateEnd(&z_);
  if (file_) zip_fclose(file_);
}

void ZipMember::damaged(const std::string& why) const {
  throw ZipMemberError(ZipMemberError::Why::damaged, "is damaged (" + why + ")");
}

std::size_t ZipMember::inflate_some(char* into, std::size_t size) {
  if (mode_ == Mode::library) {
    zip_int64_t got = zip_fread(file_, into, size);
    if (got < 0) damaged(zip_file_strerror(file_));
    packed_ = comp_size_;
    return static_cast<std::size_t>(got);
  }
  if (mode_ == Mode::stored) {
    zip_int64_t got = zip_fread(file_, into, size);
    if (got < 0) damaged(zip_file_strerror(file_));
    packed_ += static_cast<std::uint64_t>(got);
    return static_cast<std::size_t>(got);
  }
  if (ended_) return 0;
  z_.next_out = reinterpret_cast<Bytef*>(into);
  z_.avail_out = static_cast<uInt>(size);
  while (z_.avail_out == size) {
    if (z_.avail_in == 0) {
      zip_int64_t got = zip_fread(file_, in_.data(), in_.size());
      if (got < 0) damaged(zip_file_strerror(file_));
      if (got == 0) damaged("its compressed data ends too soon");
      packed_ += static_cast<std::uint64_t>(got);
      z_.next_in = in_.data();
      z_.avail_in = static_cast<uInt>(got);
    }
    int rc = inflate(&z_, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) {
      ended_ = true;
      break;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) damaged(z_.msg ? z_.msg : "its data is damaged");
  }
  return size - z_.avail_out;
}

std::size_t ZipMember::read(char* into, std::size_t size) {
  std::size_t got = inflate_some(into, size);
  inflated_ += got;
  if (inflated_ > declared_) {
    throw ZipMemberError(ZipMemberError::Why::lies,
                         "holds more than the " + std::to_string(declared_) +
                             " bytes the archive declares for it, so the archive is damaged "
                             "or made to mislead");
  }
  if (mode_ != Mode::library && has_crc_) {
    crc_ = static_cast<std::uint32_t>(
        crc32(crc_, reinterpret_cast<const Bytef*>(into), static_cast<uInt>(got)));
    // Checked as soon as the last declared byte is handed out: a caller
    // that stops at the declared size never asks for the end.
    const bool whole = inflated_ == declared_;
    if ((got == 0 || whole) && (crc_ != want_crc_ || !whole)) {
      damaged("its check sum or its size does not match what the archive declares");
    }
  }
  return got;
}

}  // namespace zelto
