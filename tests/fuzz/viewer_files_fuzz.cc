// The reader of the locked bundles a share link's viewer opens, over any
// bytes: the first byte picks the form (the bytes as a blob under a fixed
// key; the bytes sealed under a fresh key, so the inflater reads them; the
// bytes gzip-compressed and sealed, so the bundle opens and its text is
// read as the viewer reads a bundle's JSON). A blob opens whole within the
// cap, or is refused with the sentence of its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/json.h"
#include "outputs/pack/pack.h"

namespace {

namespace pack = zelto::pack;

constexpr std::size_t CAP = std::size_t(16) << 20;
const std::string KEY(32, '\x5a');

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    switch (data[0] % 3) {
      case 0:
        (void)pack::unlock(KEY, bytes, CAP);
        break;
      case 1: {
        const pack::Sealed s = pack::lock(bytes);
        const std::string opened = pack::unlock(s.key, s.blob, CAP);
        if (opened.size() > CAP) __builtin_trap();
        break;
      }
      default: {
        const pack::Sealed s = pack::lock(pack::gzip9(bytes));
        const std::string opened = pack::unlock(s.key, s.blob, CAP);
        if (opened != bytes) __builtin_trap();
        (void)zelto::loads(opened);
        break;
      }
    }
  } catch (const zelto::Error&) {
    // The sentence the user reads.
  }
  return 0;
}
