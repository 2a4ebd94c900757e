// The tees in front of standard output and standard error.
//
// A tee passes every write on to the stream it replaced first, unchanged
// and flushed at once, then cuts the same text into lines for the run log.
// A carriage return is not a line end here ("a\r\n" reaches the log as
// "a\r", which the log strips); text after the last line feed waits in
// part_ until its line is complete.
//
// stdio's stdout and stderr become unbuffered cookie streams over the tees,
// and the C++ standard streams are pointed at whatever stdout and stderr
// are, so printf, fputs and std::cout all feed the log. Output that child
// processes write straight to the file descriptors bypasses it.
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <memory>
#include <streambuf>
#include <vector>

#include "runlog.h"

namespace zelto::runlog {

Tee::Tee(RunLog* log, std::FILE* real, bool err) : log_(log), real_(real), err_(err) {}

std::size_t Tee::write(std::string_view text) {
  std::size_t count = text.size();
  if (real_) {
    std::size_t put = std::fwrite(text.data(), 1, text.size(), real_);
    if (std::fflush(real_) == 0 && !std::ferror(real_)) {
      count = put;
    } else {
      std::clearerr(real_);
    }
  }
  part_.append(text);
  std::size_t at = 0;
  while (true) {
    std::size_t end = part_.find('\n', at);
    if (end == std::string::npos) break;
    log_->line(std::string_view(part_).substr(at, end - at), err_);
    at = end + 1;
  }
  part_.erase(0, at);
  return count;
}

void Tee::flush() {
  if (!real_) return;
  if (std::fflush(real_) != 0) std::clearerr(real_);
}

namespace {

// An exception cannot cross the C library's stream code, so a failure of
// the run log reaches the writer as a failed write instead.
ssize_t tee_write(void* cookie, const char* data, size_t size) {
  try {
    static_cast<Tee*>(cookie)->write(std::string_view(data, size));
  } catch (...) {
    errno = EIO;
    return -1;
  }
  return static_cast<ssize_t>(size);
}

int tee_close(void*) {
  return 0;
}

std::FILE* open_tee_stream(Tee* tee) {
  cookie_io_functions_t io{};
  io.write = tee_write;
  io.close = tee_close;
  std::FILE* f = fopencookie(tee, "w", io);
  if (f) std::setvbuf(f, nullptr, _IONBF, 0);
  return f;
}

// A stream buffer that writes to whatever ::stdout or ::stderr is at the
// time of the write, so std::cout follows the tee that start() installs.
class StdioBuf : public std::streambuf {
 public:
  explicit StdioBuf(bool err) : err_(err) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    char ch = traits_type::to_char_type(c);
    return std::fwrite(&ch, 1, 1, file()) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    return static_cast<std::streamsize>(std::fwrite(s, 1, static_cast<std::size_t>(n), file()));
  }
  int sync() override { return std::fflush(file()) == 0 ? 0 : -1; }

 private:
  std::FILE* file() const { return err_ ? ::stderr : ::stdout; }
  bool err_;
};

// The tees behind the cookie streams, never destroyed: the streams stay
// installed until the process ends. Holding them here also keeps them
// visible to leak checkers, which do not look inside a cookie stream.
std::vector<std::unique_ptr<Tee>>& tees() {
  static auto* all = new std::vector<std::unique_ptr<Tee>>;
  return *all;
}

void follow_stdio_with_iostreams() {
  static bool done = false;
  if (done) return;
  done = true;
  // Never destroyed: the standard streams are flushed after static
  // destructors have run.
  static auto* out = new StdioBuf(false);
  static auto* err = new StdioBuf(true);
  std::cout.flush();
  std::cerr.flush();
  std::clog.flush();
  std::cout.rdbuf(out);
  std::cerr.rdbuf(err);
  std::clog.rdbuf(err);
}

}  // namespace

// Puts tees in front of the process's standard streams. The tees and their
// streams live until the process ends; a second call wraps the first.
void install_tees(RunLog* log) {
  std::fflush(stdout);
  std::fflush(stderr);
  Tee* out = tees().emplace_back(std::make_unique<Tee>(log, stdout, false)).get();
  Tee* err = tees().emplace_back(std::make_unique<Tee>(log, stderr, true)).get();
  std::FILE* out_stream = open_tee_stream(out);
  std::FILE* err_stream = open_tee_stream(err);
  if (out_stream) stdout = out_stream;
  if (err_stream) stderr = err_stream;
  follow_stdio_with_iostreams();
}

}  // namespace zelto::runlog
