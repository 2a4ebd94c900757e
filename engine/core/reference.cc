#include "core/reference.h"

#include "core/text.h"

namespace zelto {

namespace {

bool is_scheme(std::string_view s) {
  if (s.empty()) return false;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!alpha(s[0])) return false;
  for (char c : s) {
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// RFC 3986 section 5.2.3.
std::string merge(const Reference& base, std::string_view ref_path) {
  if (base.authority && base.path.empty()) return "/" + std::string(ref_path);
  std::size_t slash = base.path.rfind('/');
  if (slash == std::string::npos) return std::string(ref_path);
  return base.path.substr(0, slash + 1) + std::string(ref_path);
}

// RFC 3986 section 5.3.
std::string recompose(const Reference& r) {
  std::string out;
  if (r.scheme) out += *r.scheme + ":";
  if (r.authority) out += "//" + *r.authority;
  out += r.path;
  if (r.query) out += "?" + *r.query;
  if (r.fragment) out += "#" + *r.fragment;
  return out;
}

}  // namespace

Reference split_reference(std::string_view text) {
  Reference r;
  std::size_t end = text.find_first_of(":/?#");
  if (end != std::string_view::npos && text[end] == ':' && is_scheme(text.substr(0, end))) {
    r.scheme = std::string(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  if (text.starts_with("//")) {
    text.remove_prefix(2);
    std::size_t stop = text.find_first_of("/?#");
    if (stop == std::string_view::npos) stop = text.size();
    r.authority = std::string(text.substr(0, stop));
    text.remove_prefix(stop);
  }
  std::size_t hash = text.find('#');
  if (hash != std::string_view::npos) {
    r.fragment = std::string(text.substr(hash + 1));
    text = text.substr(0, hash);
  }
  std::size_t question = text.find('?');
  if (question != std::string_view::npos) {
    r.query = std::string(text.substr(question + 1));
    text = text.substr(0, question);
  }
  r.path = std::string(text);
  return r;
}

std::string resolve_reference(std::string_view ref, std::string_view base) {
  if (base.empty()) return std::string(ref);
  Reference r = split_reference(ref);
  if (r.scheme) return std::string(ref);
  Reference b = split_reference(base), t;
  t.scheme = b.scheme;
  t.fragment = r.fragment;
  if (r.authority) {
    t.authority = r.authority;
    t.path = remove_dot_segments(r.path);
    t.query = r.query;
    return recompose(t);
  }
  t.authority = b.authority;
  if (r.path.empty()) {
    t.path = b.path;
    t.query = r.query ? r.query : b.query;
  } else {
    t.path = remove_dot_segments(r.path.starts_with("/") ? r.path : merge(b, r.path));
    t.query = r.query;
  }
  return recompose(t);
}

std::string scheme_of(std::string_view address) {
  Reference r = split_reference(address);
  return r.scheme ? ascii_lower(*r.scheme) : "";
}

std::string remove_dot_segments(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  auto drop_last = [&out] {
    std::size_t slash = out.rfind('/');
    out.resize(slash == std::string::npos ? 0 : slash);
  };
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.remove_prefix(3);
    } else if (in.starts_with("./")) {
      in.remove_prefix(2);
    } else if (in.starts_with("/./")) {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../")) {
      in.remove_prefix(3);
      drop_last();
    } else if (in == "/..") {
      in = "/";
      drop_last();
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      std::size_t end = in.find('/', in[0] == '/' ? 1 : 0);
      if (end == std::string_view::npos) end = in.size();
      out.append(in.substr(0, end));
      in.remove_prefix(end);
    }
  }
  return out.empty() ? "/" : out;
}

}  // namespace zelto
