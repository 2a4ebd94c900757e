#include "answer.h"

#include <zlib.h>

#include "core/errors.h"

namespace zelto::testkit {

Answer Answer::with_status(int status, std::optional<std::string> body) {
  Answer a;
  a.status = status;
  a.body = std::move(body);
  return a;
}

Answer Answer::html(std::string body, int status) {
  Answer a;
  a.status = status;
  a.body = std::move(body);
  a.content_type = "text/html; charset=utf-8";
  return a;
}

Answer Answer::redirect(std::string location, int status) {
  Answer a;
  a.status = status;
  a.location = std::move(location);
  a.body = "";
  return a;
}

Answer Answer::dropped(Drop how, double delay) {
  Answer a;
  a.drop = how;
  a.delay = delay;
  return a;
}

Answer& Answer::header(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

std::string gzip_compress(std::string_view data) {
  z_stream zs{};
  // 15 window bits + 16: write a gzip header and trailer instead of zlib's.
  if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw Error("The gzip compressor could not be started; zlib may be out of memory.");
  std::string out(deflateBound(&zs, data.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw Error("The body could not be gzip-compressed.");
  return out;
}

}  // namespace zelto::testkit
