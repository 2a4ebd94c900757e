#include "core/video_list.h"

#include <string>

namespace zelto {

namespace {

constexpr const char* LISTS[] = {"videos", "coming"};
constexpr const char* ADDRESSES[] = {"src", "poster"};

bool web_address(const Json& value) {
  if (!value.is_string()) return false;
  const std::string& url = value.get_ref<const std::string&>();
  return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
}

}  // namespace

Json videos_told(const Json& list) {
  Json out{{"videos", Json::array()}, {"coming", Json::array()}};
  for (const char* key : LISTS) {
    if (list.is_object() && list.contains(key) && list[key].is_array()) out[key] = list[key];
  }
  for (auto& v : out["videos"]) {
    if (!v.is_object()) continue;
    for (const char* key : ADDRESSES)
      if (v.contains(key) && !web_address(v[key])) v.erase(key);
  }
  return out;
}

}  // namespace zelto
