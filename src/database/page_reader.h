#pragma once
// Reading table rows straight from the pages of a damaged file, for the tables whose b-tree
// SQLite can no longer walk.  The file is read as hostile: every offset, length and page number
// is checked before it is used, and a page or cell that does not add up is passed over.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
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

// Every record of a table b-tree, read whole for a check.  Unlike PageFile, a page or cell that
// does not add up ends the reading (false) instead of being passed over, and the pages are read
// many at a time: a compacted file's tree lies in order on the disk.
class TreeReader {
 public:
  explicit TreeReader(const std::string& path);
  ~TreeReader();
  TreeReader(const TreeReader&) = delete;
  TreeReader& operator=(const TreeReader&) = delete;

  // Readable as SQLite would read it: a UTF-8 file in rollback mode (in WAL mode the latest
  // records may be in another file).
  bool usable() const { return fd_ >= 0 && pageCount_ > 0 && utf8_ && !wal_; }
  // Calls each(rowid, payload, size) for every cell of the table b-tree at root, in key order;
  // false when a page of the tree cannot be read or does not add up, or when each returns false.
  template <typename Each>
  bool ForEachRecord(std::uint32_t root, Each&& each);

 private:
  const unsigned char* Page(std::uint32_t page);
  // The whole payload of a cell whose local part is at `at` on the page being read.
  const unsigned char* Payload(const unsigned char* page, std::size_t at, std::uint64_t size);
  bool Leaf(const unsigned char* page, std::size_t h, std::int64_t& lastKey, bool& anyKey,
            bool (*call)(void*, std::int64_t, const unsigned char*, std::size_t), void* each);
  bool Walk(std::uint32_t root, bool (*call)(void*, std::int64_t, const unsigned char*, std::size_t), void* each);

  int fd_ = -1;
  std::uint32_t pageSize_ = 0, usableSize_ = 0, pageCount_ = 0;
  bool utf8_ = false, wal_ = false;
  std::vector<unsigned char> chunk_, payload_;
  std::uint32_t chunkFirst_ = 0, chunkPages_ = 0;  // the pages in chunk_
  std::vector<bool> seen_;
};

template <typename Each>
bool TreeReader::ForEachRecord(std::uint32_t root, Each&& each) {
  using E = std::remove_reference_t<Each>;
  return Walk(root, [](void* e, std::int64_t rowid, const unsigned char* p, std::size_t n) {
    return static_cast<bool>((*static_cast<E*>(e))(rowid, p, n));
  }, &each);
}

// One value of a record as it lies in the payload: its serial type and bytes.
struct RecordField {
  std::uint64_t type = 0;
  const unsigned char* at = nullptr;
  std::size_t size = 0;
};

// The fields of a record in place; false when its header and body do not add up to its size.
bool RecordFields(const unsigned char* payload, std::size_t size, std::vector<RecordField>& fields);

// Decodes a record (header of serial types, then the values); nullopt when it does not add up.
std::optional<std::vector<PageValue>> DecodeRecord(const std::string& payload);

}  // namespace vlx::db::detail
