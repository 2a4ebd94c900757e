// Reading a product feed. XML is parsed without network access and without
// substituting entities, so an external entity in a feed reads as nothing;
// a feed is read to at most 200 MB, through at most five redirects.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "core/csv.h"
#include "core/endpoints.h"
#include "core/text.h"
#include "core/xml_read.h"
#include "feed.h"
#include "sources/client/source_store.h"

namespace zelto::feed {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view SOURCE = "feed";
constexpr std::string_view NO_ADDRESS =
    "not connected: needs your product feed address (--feed; the app has no place to enter it "
    "yet)";
constexpr double WAIT_SECONDS = 60;  // per connect and per wait for data
// The six fields of every stored product, in order.
constexpr std::string_view FIELDS[] = {"id",         "title",        "price",
                                       "sale_price", "availability", "link"};

// A feed that could not be read; the text is the kind of failure.
struct Unread {
  // Shown in brackets in the source_feed setting, as in "HTTPError 404".
  std::string kind;
};

std::string read_local(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw Unread{"FileError"};
  std::string bytes;
  char buf[1 << 16];
  // The last, partly filled block makes read() fail, yet gcount() still holds its bytes. A file of
  // 70000 bytes gives 65536, then 4464 from a failed read, then 0, which ends the loop.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    bytes.append(buf, static_cast<std::size_t>(in.gcount()));
    // Checked after each block, so memory use stays within one block of the limit; a file of
    // exactly MAX_FEED bytes is accepted.
    if (bytes.size() > MAX_FEED) throw Unread{"TooLarge"};
  }
  // The loop also ends on a device error; only bad() tells that apart from the normal end of the
  // file.
  if (in.bad()) throw Unread{"FileError"};
  return bytes;
}

std::string fetch(const std::string& url) {
  // Without a colon the whole text is taken as the scheme, so a mistyped path such as "shop.csv"
  // is refused here and no request is sent.
  std::string scheme = ascii_lower(url.substr(0, url.find(':')));
  if (scheme != "http" && scheme != "https") throw Unread{"not a file or an address"};
  http::ClientOptions o;
  o.ca_file = ca_file();
  o.max_redirects = MAX_REDIRECTS;
  http::CurlClient client(o);
  http::Request q;
  q.url = url;
  q.max_redirects = MAX_REDIRECTS;
  q.max_body = MAX_FEED;
  q.idle_timeout = WAIT_SECONDS;
  try {
    http::Response a = client.send(q);
    // Unread is not a RequestError, so it passes the catch below and keeps its status text.
    if (a.status >= 400) throw Unread{"HTTPError " + std::to_string(a.status)};
    return std::move(a.body);
  } catch (const http::RequestError& e) {
    throw Unread{e.kind()};
  }
}

// libxml2 keeps a declared namespace prefix apart from the name, so <g:price> and <price> both
// read as "price".
std::string local_name(const xmlNode* n) {
  return n->name ? reinterpret_cast<const char*>(n->name) : "";
}

// The element's own text: its text before its first child element, trimmed.
std::string own_text(const xmlNode* n) {
  std::string out;
  for (const xmlNode* c = n->children; c; c = c->next) {
    // Text after a child element is left out: "10 <b>USD</b> net" gives "10".
    if (c->type == XML_ELEMENT_NODE) break;
    if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content) {
      out += reinterpret_cast<const char*>(c->content);
    }
  }
  return strip(out);
}

// Walks the siblings in a loop and the children by recursion, in document order. It goes on into a
// product's own children too, so an item nested in another is also handed over.
void visit(const xmlNode* n, const std::function<void(const xmlNode*)>& product) {
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    std::string name = local_name(n);
    if (name == "item" || name == "entry") product(n);
    visit(n->children, product);
  }
}

std::size_t read_xml(sql::Db& db, const std::string& bytes) {
  xmlDocPtr doc =
      read_xml_tree(bytes, "feed.xml", XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) {
    throw Error(
        "The product feed is not well-formed XML, so no product was read from it; check "
        "the feed in a browser or ask the shop's platform for a new export.");
  }
  std::size_t n = 0;
  visit(xmlDocGetRootElement(doc), [&](const xmlNode* item) {
    Json fields = Json::object();
    for (const xmlNode* c = item->children; c; c = c->next) {
      // When two children share a local name, the later one replaces the earlier.
      if (c->type == XML_ELEMENT_NODE) fields[local_name(c)] = own_text(c);
    }
    std::string link = fields.value("link", "");
    // The link is the row's key, so a product without one is neither stored nor counted; this
    // return leaves only the callback, and the walk goes on.
    if (link.empty()) return;
    Json data = Json::object();
    for (auto f : FIELDS) data[std::string(f)] = fields.value(std::string(f), "");
    sources::put(db, SOURCE, "item", link, data);
    ++n;
  });
  xmlFreeDoc(doc);
  return n;
}

std::size_t read_delimited(sql::Db& db, const std::string& bytes) {
  std::string text = repair_utf8(bytes);
  // A byte order mark left in place would become part of the first column's name, and that column
  // would no longer be found.
  if (text.starts_with("\xef\xbb\xbf")) text.erase(0, 3);
  auto lines = splitlines(text);
  if (lines.empty()) {
    throw Error("The product feed is empty, so no product was read from it; check the export.");
  }
  // Only the header line decides: a single tab there makes the whole feed tab-separated, even when
  // its titles contain commas.
  char delimiter = lines[0].find('\t') != std::string::npos ? '\t' : ',';
  auto records = csv_parse(text, delimiter);
  std::map<std::string, std::size_t> column;
  // Column names must match FIELDS exactly, case included; of two columns with the same name the
  // last one counts.
  for (std::size_t i = 0; i < records[0].size(); ++i) column[records[0][i]] = i;
  auto link_at = column.find("link");
  std::size_t n = 0;
  for (std::size_t r = 1; r < records.size(); ++r) {
    const auto& rec = records[r];
    // With no "link" column every row is skipped, and the result is 0 products without an error.
    if (rec.empty() || link_at == column.end() || link_at->second >= rec.size() ||
        rec[link_at->second].empty()) {
      continue;
    }
    Json data = Json::object();
    for (auto f : FIELDS) {
      auto c = column.find(std::string(f));
      // A column the feed lacks gives "", while a row too short to reach an existing column gives
      // null. With the header "id,link,price", the row "7,/a" stores price as null and sale_price
      // as "".
      data[std::string(f)] = c == column.end()        ? Json("")
                             : c->second < rec.size() ? Json(rec[c->second])
                                                      : Json(nullptr);
    }
    sources::put(db, SOURCE, "item", rec[link_at->second], data);
    ++n;
  }
  return n;
}

// Empty bytes give false and so go to read_delimited, which has the error for an empty feed.
bool starts_with_markup(const std::string& bytes) {
  std::size_t i = bytes.find_first_not_of(" \t\n\v\f\r");
  return i != std::string::npos && bytes[i] == '<';
}

}  // namespace

std::size_t read_products(sql::Db& db, const std::string& bytes) {
  return starts_with_markup(bytes) ? read_xml(db, bytes) : read_delimited(db, bytes);
}

void feed(sql::Db& db, const std::string&, const Options& a, const sources::Calls& calls) {
  std::string address = a.get("feed");
  // A given --feed wins over the replay folder.
  if (address.empty() && calls.recorded && !calls.recorded->empty()) {
    address = (*calls.recorded / "feed.xml").string();
  }
  if (address.empty()) {
    sources::setting(db, "source_feed", NO_ADDRESS);
    return;
  }
  std::error_code ec;
  // The error_code form returns false instead of throwing when the text cannot be checked as a
  // path, and fetch then decides whether it is a web address.
  bool local = fs::exists(address, ec);
  std::string bytes;
  try {
    bytes = local ? read_local(address) : fetch(address);
  } catch (const Unread& u) {
    sources::setting(db, "source_feed",
                     "the read failed: the feed could not be read (" + u.kind + ")");
    return;
  }
  // The old rows go only after the new bytes have arrived, so a failed read leaves the previous
  // products in place. An Error from read_products is not caught here and reaches the caller.
  db.execute("DELETE FROM source_rows WHERE source='feed'");
  std::size_t n = read_products(db, bytes);
  // A local feed is named without its folders: "exports/shop.csv" with 12 rows put gives
  // "shop.csv: 12 products".
  std::string name = local ? fs::path(address).filename().string() : address;
  sources::setting(db, "source_feed", name + ": " + std::to_string(n) + " products");
}

}  // namespace zelto::feed
