// The readers of fields out of the services' answers over any JSON: the
// members DataForSEO's sections read (texts, lists, flags, the items of a
// result list, the host of a cited address) and the error members every
// source reads through the client (the error code, its words, whether it
// is tried again); none may throw on a value of an unexpected type.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/json.h"
#include "sources/client/client.h"
#include "sources/dataforseo/run_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace dfs = zelto::dataforseo;
  namespace src = zelto::sources;
  zelto::Json answer;
  try {
    answer = zelto::loads(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const zelto::Error&) {
    return 0;
  }
  for (const char* key : {"items", "url", "status_code", "tasks", "result", "error"}) {
    (void)dfs::text_at(answer, key);
    (void)dfs::true_at(answer, key);
    for (const zelto::Json& task : dfs::list_at(answer, key)) {
      for (const zelto::Json* item : dfs::result_items(dfs::list_at(task, "result"))) {
        (void)dfs::site_host(dfs::text_at(*item, "url"));
        (void)dfs::text_at(*item, "type");
      }
    }
  }
  for (const zelto::Json* item : dfs::result_items(answer)) (void)dfs::text_at(*item, "url");
  const zelto::Json code = src::error_code(answer);
  (void)src::in_retry(code);
  if (answer.is_object() && answer.contains("error")) {
    (void)src::failure_said(answer["error"]);
    (void)src::passes_by_itself(answer["error"]);
  }
  return 0;
}
