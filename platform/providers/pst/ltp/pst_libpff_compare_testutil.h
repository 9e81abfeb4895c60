// Our property and table contexts against libpff's reading of the same store: every folder,
// message, recipient, attachment and embedded message libpff finds, value by value. libpff
// serves as a checker only; where it is known to misread (multi-valued values, cleared table
// cells) its answer is counted, not taken as the truth.
#pragma once

#include <cstddef>
#include <filesystem>

namespace Morwick::platform::pst {

struct LibpffTally {
  std::size_t compared = 0;
  std::size_t libpffEmptyMultiValues = 0;
  std::size_t mismatches = 0;
  std::size_t libpffClearedCells = 0;
  std::size_t embedded = 0;
  std::size_t libpffUnreadable = 0;
};

#ifdef TESSALY_HAVE_LIBPFF
// Compares the whole store, reporting each difference as a test failure.
LibpffTally CompareStoreWithLibpff(const std::filesystem::path& path);
#endif

}  // namespace Morwick::platform::pst
