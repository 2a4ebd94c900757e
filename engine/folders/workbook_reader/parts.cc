/*
 * Opens the workbook's zip archive and feeds its members to libxml2 piece by piece while counting
 * every inflated byte. Archive owns the zip handle and one Budget, which all parts share, so a
 * part that is read twice is counted twice. Part pulls bytes through a callback from the member,
 * through the budget check and the tag cutter, into the parser, and next() turns whatever went
 * wrong on the way into an exception. An Archive must outlive the parts and members opened from
 * it.
 */
#include "parts.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <limits>

#include "core/files.h"
#include "core/inflate_limits.h"

namespace zelto::sheets {

namespace {

// XML_PARSE_HUGE lifts libxml2's own size limits, so the budget is what bounds a large part.
// XML_PARSE_NOCDATA delivers CDATA sections as ordinary text nodes.
constexpr int kParseOptions =
    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE | XML_PARSE_NOCDATA;

// How much of a part is inflated at a time.
constexpr std::size_t kPiece = 1 << 16;

// Copies a string that libxml2 allocated for the caller and frees the original; a null pointer
// gives "".
std::string owned(xmlChar* text) {
  std::string out = text ? reinterpret_cast<const char*>(text) : "";
  xmlFree(text);
  return out;
}

}  // namespace

// Tests the total as it would be after `more` bytes without recording them; the caller calls
// spend() once the answer is yes.
bool Budget::allows(std::uint64_t more) const {
  return inflate_within({limits_.max_bytes, limits_.ratio_floor, limits_.max_ratio}, used_ + more,
                        packed_);
}

// The byte limit is set to the largest number for the second test, so only the ratio counts there:
// one highly packed member is refused even when the archive as a whole is still within its ratio.
bool Budget::allows(std::uint64_t more, const ZipMember& member) const {
  return allows(more) && inflate_within({std::numeric_limits<std::uint64_t>::max(),
                                         limits_.ratio_floor, limits_.max_ratio},
                                        member.inflated(), member.packed());
}

void Budget::refuse() const {
  throw WorkbookError(shown_ + " unpacks to more than " + size_words(limits_.max_bytes) +
                      ", or to more than " + std::to_string(limits_.max_ratio) +
                      " times its packed size past " + size_words(limits_.ratio_floor) +
                      ", which is over Zelto's limit for a workbook: export a smaller table "
                      "(fewer columns or pages) or save it as CSV.");
}

Archive::Archive(const std::string& path, std::optional<std::string> bytes,
                 const std::string& shown, const ReadLimits& limits)
    : shown_(shown), budget_(shown, 0, limits) {
  int err = 0;
  if (bytes) {
    bytes_ = std::move(*bytes);
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It reads straight from bytes_, which therefore
    // must stay unchanged while the archive is open.
    zip_source_t* source = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
    if (source) {
      zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
      // libzip takes over the source only when the open succeeds; after a failure it is still ours
      // to free.
      if (!zip_) zip_source_free(source);
    }
    zip_error_fini(&error);
    budget_ = Budget(shown, bytes_.size(), limits);
  } else {
    zip_ = zip_open(path.c_str(), ZIP_RDONLY, &err);
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    // The packed size is the whole file, the base for the ratio over all parts. A size that cannot
    // be read counts as 0.
    budget_ = Budget(shown, ec ? 0 : size, limits);
  }
  if (!zip_) {
    throw WorkbookError(shown +
                        " cannot be opened as an Excel workbook (.xlsx): it is not a "
                        "zip archive or it is damaged; save it again from the "
                        "spreadsheet program, or export it as CSV.");
  }
}

Archive::~Archive() {
  // Closes the archive without writing anything back. It runs before bytes_ is destroyed, which
  // the zip source still points into.
  if (zip_) zip_discard(zip_);
}

bool Archive::has(const std::string& name) const {
  return zip_name_locate(zip_, name.c_str(), 0) >= 0;
}

std::unique_ptr<ZipMember> Archive::open(const std::string& name) {
  // The size the archive declares for the part is held to the limits
  // before a byte is inflated; the bytes inflated are counted as they come
  // against the packed bytes read so far, and never pass the size declared.
  zip_int64_t index = zip_name_locate(zip_, name.c_str(), 0);
  std::unique_ptr<ZipMember> file;
  try {
    if (index >= 0) file = std::make_unique<ZipMember>(zip_, static_cast<zip_uint64_t>(index));
  } catch (const ZipMemberError& e) {
    throw WorkbookError(shown_ + ": the part " + name + " " + e.what() +
                        "; save the workbook again from the spreadsheet program.");
  }
  if (!file) {
    throw WorkbookError(shown_ + " lacks the part " + name +
                        " or it cannot be read; the workbook is damaged: save it again "
                        "from the spreadsheet program.");
  }
  // The declared size is only tested here, not spent; the bytes are spent as they are really
  // inflated, so nothing is counted twice.
  if (!budget_.allows(file->declared())) budget_.refuse();
  return file;
}

std::string Archive::read(const std::string& name) {
  std::unique_ptr<ZipMember> file = open(name);
  std::string out;
  std::array<char, 1 << 16> chunk{};
  try {
    while (std::size_t got = file->read(chunk.data(), chunk.size())) {
      // The check comes before the append, so a chunk over the limit never joins the result.
      if (!budget_.allows(got, *file)) budget_.refuse();
      budget_.spend(got);
      out.append(chunk.data(), got);
    }
  } catch (const ZipMemberError& e) {
    throw WorkbookError(shown_ + ": the part " + name + " " + e.what() +
                        "; save the workbook again from the spreadsheet program.");
  }
  return out;
}

Part::Part(Archive& archive, const std::string& name) : archive_(archive), name_(name) {
  file_ = archive.open(name);
  // The parser gets `this` as its callback context, so the object must not move while the parser
  // lives. No close callback is needed because file_ owns the member.
  reader_ = xmlReaderForIO(&Part::pull, nullptr, this, nullptr, nullptr, kParseOptions);
  if (!reader_) throw Error("The XML parser could not start.");
}

Part::~Part() {
  if (reader_) xmlFreeTextReader(reader_);
}

int Part::pull(void* self, char* buffer, int length) {
  auto* part = static_cast<Part*>(self);
  // Returning 0 would tell the parser that the input has ended, so the loop goes on when a piece
  // was inflated but the cutter has released nothing yet.
  while (part->ready_at_ == part->ready_.size()) {
    part->ready_.clear();
    part->ready_at_ = 0;
    if (part->ended_) return 0;
    part->inflated_.resize(kPiece);
    std::size_t got = 0;
    try {
      got = part->file_->read(part->inflated_.data(), kPiece);
    } catch (const ZipMemberError& e) {
      // An exception must not travel through libxml2's C frames, so the reason is stored, -1 stops
      // the parser, and next() throws afterwards.
      part->damaged_ = e.what();
      return -1;
    }
    if (!part->archive_.budget().allows(got, *part->file_)) {
      part->over_budget_ = true;
      return -1;
    }
    part->archive_.budget().spend(got);
    if (got == 0) {
      // The cutter may still hold back bytes at the end of the part. They go into ready_ and are
      // handed over first; the following call finds ended_ set and returns 0.
      part->bound_.finish(part->ready_);
      part->ended_ = true;
    } else {
      part->bound_.push(std::string_view(part->inflated_).substr(0, got), part->ready_);
    }
  }
  // Hands over no more than the parser asked for; ready_at_ remembers where the next call goes on.
  const std::size_t n =
      std::min(part->ready_.size() - part->ready_at_, static_cast<std::size_t>(length));
  std::memcpy(buffer, part->ready_.data() + part->ready_at_, n);
  part->ready_at_ += n;
  return static_cast<int>(n);
}

bool Part::next() {
  int rc = xmlTextReaderRead(reader_);
  // The stored causes are tested before the parser's own result, since a failed pull also makes rc
  // negative and would otherwise be reported as malformed XML.
  if (over_budget_) archive_.budget().refuse();
  if (!damaged_.empty()) {
    throw WorkbookError(archive_.shown() + ": the part " + name_ + " " + damaged_ +
                        "; save the workbook again from the spreadsheet program.");
  }
  if (rc < 0) {
    throw WorkbookError(archive_.shown() + ": the part " + name_ +
                        " is not well-formed XML; save the workbook again from the "
                        "spreadsheet program.");
  }
  // Refused as soon as the node appears, before the caller sees any content that could use
  // entities declared in it.
  if (rc == 1 && type() == XML_READER_TYPE_DOCUMENT_TYPE) {
    throw WorkbookError(archive_.shown() + ": the part " + name_ +
                        " declares a document type, which workbooks never do; Zelto does "
                        "not read it. Save the workbook again from the spreadsheet program.");
  }
  return rc == 1;
}

// Compared in place: the rows of a large sheet ask this of every node.
bool Part::is_start(const char* local) const {
  return type() == XML_READER_TYPE_ELEMENT && has_local_name(local);
}

bool Part::is_end(const char* local) const {
  return type() == XML_READER_TYPE_END_ELEMENT && has_local_name(local);
}

bool Part::has_local_name(const char* local) const {
  const xmlChar* name = xmlTextReaderConstLocalName(reader_);
  return name && std::strcmp(reinterpret_cast<const char*>(name), local) == 0;
}

std::string Part::local_name() const {
  const xmlChar* name = xmlTextReaderConstLocalName(reader_);
  return name ? reinterpret_cast<const char*>(name) : "";
}

std::optional<std::string> Part::attribute(const char* name) const {
  xmlChar* value = xmlTextReaderGetAttribute(reader_, BAD_CAST name);
  // Null means that the attribute is absent; one that is present but empty comes back as "".
  if (!value) return std::nullopt;
  return owned(value);
}

std::optional<std::string> Part::attribute_ns(const char* local, const char* ns) const {
  xmlChar* value = xmlTextReaderGetAttributeNs(reader_, BAD_CAST local, BAD_CAST ns);
  if (!value) return std::nullopt;
  return owned(value);
}

std::string Part::value() const {
  const xmlChar* text = xmlTextReaderConstValue(reader_);
  return text ? reinterpret_cast<const char*>(text) : "";
}

std::string Part::text_inside() {
  std::string out;
  if (empty_element()) return out;
  // An end tag has the same depth as its start tag, so this depth finds the matching end even when
  // elements of the same name are nested. Text of nested elements is included, and the parser is
  // left on the end tag.
  int start = depth();
  while (next()) {
    int t = type();
    if (t == XML_READER_TYPE_END_ELEMENT && depth() == start) break;
    if (t == XML_READER_TYPE_TEXT || t == XML_READER_TYPE_SIGNIFICANT_WHITESPACE ||
        t == XML_READER_TYPE_WHITESPACE || t == XML_READER_TYPE_CDATA) {
      out += value();
    }
  }
  return out;
}

}  // namespace zelto::sheets
