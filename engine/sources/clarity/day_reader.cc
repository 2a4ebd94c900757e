// The day file stream reader on nlohmann's SAX events.
#include "day_reader.h"
#include "core/json_parse.h"

#include <fstream>
#include <vector>

namespace zelto::clarity {

namespace {

class Reader : public nlohmann::json_sax<Json> {
 public:
  explicit Reader(const DayEntryWithHead& on_entry) : on_entry_(on_entry) {}
  Json head = Json::object();
  bool object_root = false;

  bool null() override { return put(nullptr); }
  bool boolean(bool v) override { return put(v); }
  bool number_integer(number_integer_t v) override { return put(v); }
  bool number_unsigned(number_unsigned_t v) override { return put(v); }
  bool number_float(number_float_t v, const string_t&) override { return put(v); }
  bool string(string_t& v) override { return put(std::move(v)); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(Json::object()); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& k) override {
    if (depth_ == 1) {
      top_key_ = k;
    } else if (depth_ == 2 && in_map_ && stack_.empty()) {
      entry_key_ = k;
    } else {
      key_ = k;
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool open(Json v) {
    if (depth_ >= kJsonMaxDepth) return false;  // a day file nested past the bound does not read
    if (depth_ == 0) {
      object_root = v.is_object();
      ++depth_;
      return object_root;
    }
    if (depth_ == 1 && v.is_object() && (top_key_ == "pages" || top_key_ == "devices")) {
      in_map_ = true;
    } else {
      put(std::move(v));
      stack_.push_back(last_);
    }
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    if (depth_ == 1 && in_map_ && stack_.empty()) {
      in_map_ = false;
    } else if (!stack_.empty()) {
      stack_.pop_back();
      if (stack_.empty() && in_map_)
        on_entry_(head, top_key_, std::move(entry_key_), std::move(entry_));
    }
    return true;
  }
  // Places a value where the stream stands; remembers where it went.
  bool put(Json v) {
    if (depth_ == 1) {
      last_ = &head[top_key_];
      *last_ = std::move(v);
    } else if (stack_.empty() && in_map_) {
      entry_ = std::move(v);
      last_ = &entry_;
      if (!entry_.is_structured())
        on_entry_(head, top_key_, std::move(entry_key_), std::move(entry_));
    } else if (!stack_.empty()) {
      Json& parent = *stack_.back();
      if (parent.is_array()) {
        parent.push_back(std::move(v));
        last_ = &parent.back();
      } else {
        last_ = &parent[key_];
        *last_ = std::move(v);
      }
    }
    return true;
  }

  const DayEntryWithHead& on_entry_;
  int depth_ = 0;
  bool in_map_ = false;
  std::string top_key_, entry_key_, key_;
  Json entry_;
  Json* last_ = nullptr;
  std::vector<Json*> stack_;
};

}  // namespace

std::optional<Json> read_day_with_head(const std::filesystem::path& file,
                                       const DayEntryWithHead& on_entry) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  Reader r(on_entry);
  bool ok = false;
  try {
    ok = Json::sax_parse(in, &r);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!ok || !r.object_root) return std::nullopt;
  return r.head;
}

std::optional<Json> read_day(const std::filesystem::path& file, const DayEntry& on_entry) {
  return read_day_with_head(file, [&](const Json&, const std::string& map, std::string&& k,
                                      Json&& v) { on_entry(map, std::move(k), std::move(v)); });
}

}  // namespace zelto::clarity
