#pragma once
// Reading table rows straight from the pages of a damaged file, for the tables whose b-tree
// SQLite can no longer walk.  The file is read as hostile: every offset, length and page number
// is checked before it is used, and a page or cell that does not add up is passed over.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vlx::db::detail {

// One value as a record stores it.
struct PageValue {
  enum class Kind { Null, Int, Real, Text, Blob };
  Kind kind = Kind::Null;
  std::int64_t i = 0;
  double r = 0;
  std::string bytes;  // text (in the file's encoding) or blob
};

struct PageRow {
  std::int64_t rowid = 0;
  std::vector<PageValue> values;
};

class PageFile {
 public:
  // pageSize 0: the one in the file's header.  Pages are counted from the file's size.
  explicit PageFile(const std::string& path, std::int64_t pageSize = 0);
  ~PageFile();
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  bool usable() const { return fd_ >= 0 && pageCount_ > 0; }
  std::uint32_t pageCount() const { return pageCount_; }
  // 1 UTF-8, 2 UTF-16le, 3 UTF-16be.
  int encoding() const { return encoding_; }

  // Marks in `seen` every page of the b-tree at root (interior and leaf, tables and indexes) and
  // appends its table leaf pages to `leaves`; a damaged page ends that branch only.
  void WalkTree(std::uint32_t root, std::vector<bool>& seen, std::vector<std::uint32_t>* leaves) const;
  // Marks the pages of the freelist, whose old contents are deleted records.
  void MarkFreePages(std::vector<bool>& seen) const;
  // True when the page is a table leaf page; its cells that parse completely go to rows.
  bool LeafRows(std::uint32_t page, std::vector<PageRow>& rows) const;

 private:
  bool Read(std::uint32_t page, std::vector<unsigned char>& buf) const;
  bool Payload(const std::vector<unsigned char>& page, std::size_t at, std::uint64_t size,
               std::string& out) const;

  int fd_ = -1;
  std::uint32_t pageSize_ = 0, usableSize_ = 0, pageCount_ = 0;
  std::uint32_t firstTrunk_ = 0;
  int encoding_ = 1;
};

// Decodes a record (header of serial types, then the values); nullopt when it does not add up.
std::optional<std::vector<PageValue>> DecodeRecord(const std::string& payload);

}  // namespace vlx::db::detail
