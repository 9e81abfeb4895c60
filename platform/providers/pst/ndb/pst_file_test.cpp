#include "platform/providers/pst/ndb/pst_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace Morwick::platform::pst {
namespace {

constexpr std::size_t kChunk = PstFile::kChunkBytes;

std::uint8_t ByteAt(std::uint64_t offset) { return static_cast<std::uint8_t>((offset * 2654435761u) >> 13); }

class PstFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() /
            ("tessaly-pst-file-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin");
    std::vector<char> bytes(kSize);
    for (std::size_t i = 0; i < kSize; ++i) bytes[i] = static_cast<char>(ByteAt(i));
    std::ofstream(path_, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  void TearDown() override { std::filesystem::remove(path_); }

  static void ExpectFileBytes(const ByteVector& got, std::uint64_t offset) {
    for (std::size_t i = 0; i < got.size(); ++i)
      ASSERT_EQ(got[i], ByteAt(offset + i)) << "byte " << i << " of a read at " << offset;
  }

  // Two chunks and a bit: reads cross from one chunk into the next and end at the file's end.
  static constexpr std::size_t kSize = 2 * kChunk + 5000;
  std::filesystem::path path_;
};

// A walk that goes forward, steps back, jumps and reads across the chunks' edges gets the file's
// own bytes every time, whatever was kept before.
TEST_F(PstFileTest, EveryReadGetsTheFilesBytesWhateverWasKept) {
  struct Case {
    std::uint64_t offset;
    std::size_t size;
  };
  const Case cases[] = {
      {0, 512},                        // the header
      {512, 8192},                     // the next block, in the same chunk
      {100, 64},                       // back, still inside
      {kChunk - 100, 200},             // across a chunk's end
      {kChunk - 5000, 64},             // back into the first chunk
      {kSize - 64, 64},                // the file's last bytes, in a chunk cut short
      {kSize - 6000, 2000},            // across into that last chunk
      {3, kChunk - 1},
      {1000, kChunk},                  // as large as a chunk, over two of them
      {kChunk - 1, kChunk + 1},        // larger: straight from the file
      {0, kSize},                      // the whole file
      {kSize, 0},                      // nothing, at the very end
      {kChunk + 77, 1},
  };
  auto file = PstFile::Open(path_);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Size(), kSize);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.offset << "+" << c.size);
    const ByteVector got = file->Read(c.offset, c.size);
    ASSERT_EQ(got.size(), c.size);
    ExpectFileBytes(got, c.offset);
    ByteVector into(c.size);
    file->ReadInto(c.offset, into);
    ExpectFileBytes(into, c.offset);
    ByteVector direct(c.size);
    file->ReadUncached(c.offset, direct);
    ExpectFileBytes(direct, c.offset);
  }
}

TEST_F(PstFileTest, AReadPastTheEndIsDamage) {
  auto file = PstFile::Open(path_);
  ASSERT_NE(file, nullptr);
  EXPECT_THROW(file->Read(kSize - 10, 11), CorruptData);
  EXPECT_THROW(file->Read(kSize + 1, 0), CorruptData);
  EXPECT_THROW(file->Read(UINT64_MAX, 2), CorruptData);
  ByteVector out(20);
  EXPECT_THROW(file->ReadInto(kSize - 10, out), CorruptData);
  EXPECT_THROW(file->ReadUncached(kSize - 10, out), CorruptData);
  EXPECT_THROW(file->ReadUncached(UINT64_MAX - 5, out), CorruptData);
  ExpectFileBytes(file->Read(kSize - 10, 10), kSize - 10);
}

// A store cut short by another program while it is read gives damage, not a crash; what is left
// of it still reads.
TEST_F(PstFileTest, AFileThatShrinksWhileReadIsDamage) {
  auto file = PstFile::Open(path_);
  ASSERT_NE(file, nullptr);
  ExpectFileBytes(file->Read(0, 512), 0);
  std::filesystem::resize_file(path_, kChunk / 2);
  ExpectFileBytes(file->Read(1000, 512), 1000);
  EXPECT_THROW(file->Read(kChunk + 100, 512), CorruptData);
  EXPECT_THROW(file->Read(2 * kChunk, 10), CorruptData);
  EXPECT_THROW(file->Read(0, kSize), CorruptData);
  ByteVector page(512);
  EXPECT_THROW(file->ReadUncached(kChunk, page), CorruptData);
  EXPECT_THROW(file->ReadUncached(kChunk / 2 - 100, page), CorruptData);
  ExpectFileBytes(file->Read(kChunk / 2 - 512, 512), kChunk / 2 - 512);
  file->ReadUncached(kChunk / 2 - 512, page);
  ExpectFileBytes(page, kChunk / 2 - 512);
}

// Pages read past the chunks leave the kept ones alone: a walk of the trees all over the file
// does not make the blocks of the batch being read come from the file again. A chunk still
// kept shows in the bytes it was read with, from before the file was written to.
TEST_F(PstFileTest, ReadsPastTheChunksKeepTheChunksKept) {
  constexpr std::size_t kChunksInFile = PstFile::kChunks + 4;
  std::filesystem::resize_file(path_, kChunksInFile * kChunk);
  auto file = PstFile::Open(path_);
  ASSERT_NE(file, nullptr);
  ExpectFileBytes(file->Read(0, 512), 0);
  ByteVector page(512);
  for (std::size_t k = 1; k < kChunksInFile; ++k) file->ReadUncached(k * kChunk + 4096, page);
  {
    std::fstream out(path_, std::ios::binary | std::ios::in | std::ios::out);
    const std::vector<char> zeros(512, 0);
    out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  }
  ExpectFileBytes(file->Read(0, 512), 0);
  file->ReadUncached(0, page);
  EXPECT_EQ(page, ByteVector(512, 0));
  // Chunked reads of as many other chunks do evict it.
  for (std::size_t k = 1; k < kChunksInFile; ++k) file->Read(k * kChunk + 4096, 512);
  EXPECT_EQ(file->Read(0, 512), ByteVector(512, 0));
}

// The kept chunks are one set per file: threads reading the same file each get their own bytes.
TEST_F(PstFileTest, ThreadsSharingAFileGetTheirOwnBytes) {
  auto file = PstFile::Open(path_);
  ASSERT_NE(file, nullptr);
  std::vector<std::thread> threads;
  std::vector<int> faults(4, 0);
  for (std::size_t t = 0; t < faults.size(); ++t) {
    threads.emplace_back([&, t] {
      for (std::uint64_t i = 0; i < 300; ++i) {
        const std::uint64_t offset = (i * 7919 + t * kChunk / 2) % (kSize - 4096);
        const ByteVector got = file->Read(offset, 4096);
        for (std::size_t k = 0; k < got.size(); ++k) faults[t] += got[k] != ByteAt(offset + k);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (std::size_t t = 0; t < faults.size(); ++t) EXPECT_EQ(faults[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace Morwick::platform::pst
