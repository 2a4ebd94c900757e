// The pack command line's --upload (outputs/pack binds it by name): the
// sealed blob stored on the share service, then its link.
#include <cstdlib>

#include "mirror.h"
#include "outputs/pack/pack.h"

namespace zelto::mirror {

namespace {

// A failed upload ends here, after blob.bin and before any key file: the
// key of that blob is kept nowhere.
std::string send_pack(const std::string& base, const std::optional<std::string>& typed,
                      const std::string& bid, std::string blob, const std::string& key,
                      const std::filesystem::path& out) {
  ::setenv("ZELTO_MIRROR", base.c_str(), 1);
  std::optional<Route> over;
  if (typed) over = Route{"direct", mirror::base() + "/blob/", *typed};
  try {
    put(bid, blob, 600, over ? &*over : nullptr);
  } catch (const Failure& e) {
    throw Error(std::string(e.what()) + " The sealed blob is in " + (out / "blob.bin").string() +
                ", but its key was not kept; pack again to try once more.");
  }
  return link("v", bid, key);
}

const pack::Upload UPLOAD{&send_pack};

}  // namespace

}  // namespace zelto::mirror

extern "C" const zelto::pack::Upload* zelto_mirror_upload() {
  return &zelto::mirror::UPLOAD;
}
