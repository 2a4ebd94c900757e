// The workbook's zip archive and its XML parts: members inflated as streams
// within the limits, and a pull parser over them that takes no network and
// refuses a document type declaration.
#pragma once

#include <libxml/xmlreader.h>
#include <zip.h>

#include <memory>
#include <optional>
#include <string>

#include "core/tag_attributes.h"
#include "core/zip_member.h"

#include "workbook_reader.h"

namespace zelto::sheets {

// Inflated bytes of all parts, counted against the limits.
class Budget {
 public:
  Budget(std::string shown, std::uint64_t packed, const ReadLimits& limits)
      : shown_(std::move(shown)), packed_(packed), limits_(limits) {}
  bool allows(std::uint64_t more) const;
  // The same, and the member's own inflated bytes within the ratio to the
  // packed bytes read so far.
  bool allows(std::uint64_t more, const ZipMember& member) const;
  void spend(std::uint64_t more) { used_ += more; }
  [[noreturn]] void refuse() const;

 private:
  std::string shown_;
  std::uint64_t packed_;
  ReadLimits limits_;
  std::uint64_t used_ = 0;
};

class Archive {
 public:
  Archive(const std::string& path, std::optional<std::string> bytes, const std::string& shown,
          const ReadLimits& limits);
  ~Archive();
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  bool has(const std::string& name) const;
  std::unique_ptr<ZipMember> open(const std::string& name);
  // A whole member, inflated within the limits.
  std::string read(const std::string& name);
  Budget& budget() { return budget_; }
  const std::string& shown() const { return shown_; }

 private:
  std::string bytes_;  // the archive itself when opened from memory
  std::string shown_;
  zip_t* zip_ = nullptr;
  Budget budget_;
};

// A pull parser over one part, streamed from the archive.
class Part {
 public:
  Part(Archive& archive, const std::string& name);
  ~Part();
  Part(const Part&) = delete;
  Part& operator=(const Part&) = delete;

  // The next node; false at the end. Throws WorkbookError for a damaged part.
  bool next();
  int type() const { return xmlTextReaderNodeType(reader_); }
  bool is_start(const char* local) const;
  bool is_end(const char* local) const;
  bool empty_element() const { return xmlTextReaderIsEmptyElement(reader_) == 1; }
  int depth() const { return xmlTextReaderDepth(reader_); }
  std::string local_name() const;
  std::optional<std::string> attribute(const char* name) const;
  // The attribute in the given namespace, by local name.
  std::optional<std::string> attribute_ns(const char* local, const char* ns) const;
  std::string value() const;
  // The text inside the current element, up to its end.
  std::string text_inside();

 private:
  static int pull(void* self, char* buffer, int length);
  bool has_local_name(const char* local) const;
  Archive& archive_;
  std::string name_;
  std::unique_ptr<ZipMember> file_;
  xmlTextReaderPtr reader_ = nullptr;
  bool over_budget_ = false;
  std::string damaged_;  // why the member could not be read, when it could not
  // What the parser is handed: the part with every crowded tag cut down
  // (core/tag_attributes.h), as it is inflated.
  BoundedStream bound_{Markup::xml};
  std::string inflated_;  // the piece last inflated
  std::string ready_;     // cut, not yet handed over: from ready_at_ on
  std::size_t ready_at_ = 0;
  bool ended_ = false;
};

}  // namespace zelto::sheets
