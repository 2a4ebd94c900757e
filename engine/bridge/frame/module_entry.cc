/*
 * Loads an engine module's shared library, finds its entry point, and turns the text and status an
 * entry gives back into a string or an exception.
 */
#include "module_entry.h"

#include <dlfcn.h>

#include <cstdlib>
#include <memory>

#include "core/errors.h"
#include "engine_folders.h"

namespace zelto::bridge {

void* module_entry(const std::string& library, const char* symbol, const std::string& label,
                   const std::string& what) {
  std::filesystem::path file = app_dir() / library;
  // The handle is not closed after success, because the returned entry is valid only while the
  // library stays loaded.
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!handle) {
    const char* why = ::dlerror();
    throw Error("The " + label + " cannot be loaded from " + file.string() + " (" +
                (why ? why : "unknown reason") + "); reinstall Zelto.");
  }
  void* entry = ::dlsym(handle, symbol);
  if (!entry) {
    throw Error("The " + label + " at " + file.string() + " has no " + what +
                "; reinstall Zelto so the engine and its modules match.");
  }
  return entry;
}

// Takes the sentence apart for the two parts of NotYetError: "Not available yet: Export comes with
// the next release." gives "Export" and "the next release".
void not_yet_again(const std::string& said) {
  constexpr std::string_view HEAD = "Not available yet: ", WITH = " comes with ";
  std::string body = said.starts_with(HEAD) ? said.substr(HEAD.size()) : said;
  if (body.ends_with(".")) body.pop_back();
  auto at = body.find(WITH);
  if (at == std::string::npos) throw NotYetError(body, "a later version");
  throw NotYetError(body.substr(0, at), body.substr(at + WITH.size()));
}

std::string take_entry_answer(char* text, int status, const std::string& label) {
  // Takes over text, which must come from malloc or be null, and frees it on the throwing paths
  // too.
  std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
  std::string said = owned ? owned.get() : "The " + label + " gave no answer.";
  if (status == NotYetError::kExitStatus) not_yet_again(said);
  if (status != 0) throw Error(said);
  return said;
}

}  // namespace zelto::bridge
