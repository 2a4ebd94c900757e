// One exported entry of an engine module, loaded by name from the engine
// folder (for example zelto_crawl_job in libzelto_crawl.so).
#pragma once

#include <string>

namespace zelto::bridge {

// `label` names the module in messages ("crawler module"), `what` the entry
// ("crawl job entry"). Throws Error with a sentence when the library cannot
// be loaded or lacks the entry.
void* module_entry(const std::string& library, const char* symbol, const std::string& label,
                   const std::string& what);

// Takes the answer a module's entry made with malloc: its text for status 0;
// for status 3 (NotYetError::kExitStatus) throws its not-yet sentence again
// as NotYetError, so the request keeps the not-yet status; otherwise throws
// Error with the sentence it holds. `label` names the module ("crawler
// module") when it gave no text at all.
std::string take_entry_answer(char* text, int status, const std::string& label);

// A module's "Not available yet: <what> comes with <capability>." sentence
// thrown again as NotYetError.
[[noreturn]] void not_yet_again(const std::string& said);

template <typename Fn>
Fn module_entry_as(const std::string& library, const char* symbol, const std::string& label,
                   const std::string& what) {
  return reinterpret_cast<Fn>(module_entry(library, symbol, label, what));
}

}  // namespace zelto::bridge
