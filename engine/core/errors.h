// Error types shared by every engine module. Messages are full English
// sentences that say what happened and what to do; callers print them as is.
#pragma once

#include <stdexcept>
#include <string>

namespace zelto {

// Base of every error the project throws on purpose.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bad text given to a reader (JSON, options, dates…).
class ParseError : public Error {
 public:
  using Error::Error;
};

// A regular expression that does not compile.
class PatternError : public Error {
 public:
  using Error::Error;
};

// A command line that cannot be understood. `usage` holds the usage text;
// the program prints usage and message on stderr and exits with status 2.
class UsageError : public Error {
 public:
  UsageError(const std::string& message, std::string usage)
      : Error(message), usage_(std::move(usage)) {}
  const std::string& usage() const { return usage_; }
  static constexpr int kExitStatus = 2;

 private:
  std::string usage_;
};

// A file that cannot be read, written, renamed or locked.
class FileError : public Error {
 public:
  using Error::Error;
};

// A name from outside that is not one safe path component.
class UnsafeNameError : public Error {
 public:
  using Error::Error;
};

// A capability this engine does not have yet. what() is the one line
// "Not available yet: <what> comes with <capability>."; hosts exit with
// status 3 so callers can tell it from a failure.
class NotYetError : public Error {
 public:
  NotYetError(const std::string& what, const std::string& comes_with)
      : Error("Not available yet: " + what + " comes with " + comes_with + ".") {}
  static constexpr int kExitStatus = 3;
};

}  // namespace zelto
