// The items of one output file collected in a large buffer and handed to the file in few large
// writes, at item ends, instead of several writes an item. A write error still belongs to the
// item it happened in: an item end writes out at once when the file might not hold what is
// collected (near its size limit or the file system's free space), so that the item that does
// not fit is the one that fails, and what the file holds ends with whole items.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace Morwick::detail {

class ItemOutput final : public std::ostream {
 public:
  ItemOutput();
  ItemOutput(const ItemOutput&) = delete;
  ItemOutput& operator=(const ItemOutput&) = delete;
  ~ItemOutput() override;

  // Called before `file` is opened: a buffer of its own would only copy the bytes once more,
  // so that each write out is one write.
  static void Unbuffer(std::ofstream& file);
  // Makes the stream a buffer in front of `file`, opened on `path` (in its native form), from
  // the file's write position on.
  void Attach(std::ofstream& file, std::string_view path);
  // The same for a file just made, which is empty: asking its position would cost a system
  // call a file.
  void AttachNew(std::ofstream& file, std::string_view path);
  // Writes out what is held and lets the file go; false when that failed.
  bool Detach();

  // The file offset the next byte goes to.
  std::uint64_t Position() const;
  // One item is whole; false when the file failed, now or with an earlier write out.
  bool EndItem();
  // Where the file should end after a failed write: the end of the last whole item it holds.
  // `fileSize` is what it holds now.
  std::uint64_t WholeEnd(std::uint64_t fileSize) const;

 private:
  class Buffer final : public std::streambuf {
   public:
    void Attach(std::ofstream& file, std::string_view path, std::uint64_t position);
    bool Detach();
    std::uint64_t Position() const;
    bool EndItem();
    std::uint64_t WholeEnd(std::uint64_t fileSize) const;

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;
    int sync() override;

   private:
    std::size_t Held() const { return static_cast<std::size_t>(pptr() - pbase()); }
    bool WriteOut();
    void RefreshBudget();

    std::ofstream* _file = nullptr;
    // Kept as a string whose room serves file after file: a path object would be copied anew.
    std::string _path;
    std::unique_ptr<char[]> _data;
    // File offset of the first byte held.
    std::uint64_t _base = 0;
    // Offset of the last item end, and of the last one known to be in the file.
    std::uint64_t _itemEnd = 0;
    std::uint64_t _writtenEnd = 0;
    // Up to this offset the file surely takes what is held.
    std::uint64_t _budgetEnd = 0;
    bool _failed = false;
  };

  Buffer _buffer;
};

}  // namespace Morwick::detail
