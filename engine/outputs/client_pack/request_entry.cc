// The engine host's "report pack": the run folder, the request's input and
// the data folder in, the answer or the failure's sentence out.
#include "client_pack.h"
#include "core/c_text.h"
#include "core/errors.h"
#include "core/json_parse.h"

extern "C" char* zelto_client_pack_request(const char* run, const char* input, const char* data,
                                           int* status) {
  using namespace zelto;
  try {
    std::string text = input ? input : "";
    Json in = Json::object();
    if (text.find_first_not_of(" \t\r\n") != std::string::npos) {
      in = try_parse_json(text);
      if (in.is_discarded()) {
        throw Error("The client pack's input is not JSON; send the parts and \"to\" as a map.");
      }
    }
    Json answer = client_pack::make(run ? run : "", in, data ? data : "");
    *status = 0;
    return malloc_copy(dumps(answer));
  } catch (const NotYetError& e) {
    *status = NotYetError::kExitStatus;
    return malloc_copy(e.what());
  } catch (const std::exception& e) {
    *status = 1;
    return malloc_copy(e.what());
  } catch (...) {
    *status = 1;
    return malloc_copy("The client pack could not be made for an unknown reason.");
  }
}
