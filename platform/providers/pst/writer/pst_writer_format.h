// The kinds of file the writer lays down: a personal store (PST) or the cache file Outlook keeps
// of an Exchange mailbox (OST), with the 512-byte pages of [MS-PST] or the 4 KiB pages Outlook
// 2013 and later use, whose data blocks may be DEFLATE-compressed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Morwick::platform::pst {

enum class PageSize : std::uint8_t { k512, k4096 };

struct StoreFormat {
  bool ost = false;  // "SO" in the header, and a cache file's folders
  PageSize pages = PageSize::k512;
  // Data blocks stored compressed where that is smaller; only 4 KiB-page files can say so.
  bool compress = false;
};

// Where the two page sizes lay things out differently.
struct PageLayout {
  std::uint16_t version;          // wVer
  std::size_t page;               // every page: B-tree and map pages
  std::size_t pageData;           // bytes before the page trailer, which its CRC covers
  std::size_t btEntries;          // bytes of a B-tree page's entries
  bool wideCounts;                // a B-tree page counts its entries in two bytes, not one
  bool inflatedSizes;             // block index entries and block trailers give the inflated size
  std::size_t blockAlign;         // blocks start and end on this
  std::size_t blockTrailer;
  std::size_t maxBlock;           // a block with its trailer
  std::uint64_t firstAMap;        // the first allocation map; header and reserved pages before it
  std::size_t amapUnit;           // bytes one bit of an allocation map stands for
  std::size_t pmapInterval;       // allocation maps per page map; 0 when the file has none
  unsigned hidBlockShift;         // where a heap id keeps the index of its heap block
  std::size_t bbtEntry, nbtEntry, branchEntry;
};

inline constexpr PageLayout kLayout512{23, 512, 496, 488, false, false, 64, 16, 8192, 0x4400, 64, 8, 16, 24, 32, 24};
// Facts of the 4 KiB variant as published for Outlook 2013 OSTs and as libpff and readpst read it.
inline constexpr PageLayout kLayout4096{36, 4096, 4072, 4056, true, true, 512, 24, 65536, 0x22000, 512, 0, 19, 24, 32, 24};

constexpr const PageLayout& LayoutOf(PageSize pages) { return pages == PageSize::k4096 ? kLayout4096 : kLayout512; }

}  // namespace Morwick::platform::pst
