// The cache files pstgen writes, of both page sizes and with compressed blocks, read back by
// the store reader: through the provider's MAPI objects, folder by folder against pypff's
// counts, and value by value against libpff.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "platform/providers/pst/pst_libpff_compare_testutil.h"
#include "platform/providers/pst/pst_node_database.h"
#include "platform/providers/pst/pst_store_walk_testutil.h"
#include "platform/testing/skip_or_fail_testutil.h"
#include "tools/pstgen/pstgen_testutil.h"

namespace tessaly::pstgen::testing {
namespace {

using platform::pst::NodeDatabase;
using platform::pst::OpenVerdict;

constexpr const char* kPython = "/usr/bin/python3";

struct Kind {
  const char* name;
  const char* options;
  bool largePages;
  bool compressed;
};

constexpr Kind kKinds[] = {
    {"cache.ost", "--ost", false, false},
    {"cache-4k.ost", "--ost --page-size 4096", true, false},
    {"cache-4k-compressed.ost", "--ost --page-size 4096 --compress", true, true},
};

bool HavePypff() { return RunCommand(std::string(kPython) + " -c 'import pypff'", "/dev/null") == 0; }

// Messages per folder path below the root ("/Root - Mailbox/IPM_SUBTREE/Inbox"), as pypff
// counts them.
std::map<std::string, std::size_t> PypffCounts(const std::filesystem::path& store, const std::filesystem::path& dir) {
  const auto script = dir / "count.py";
  std::ofstream(script) << "import sys, pypff\n"
                           "f = pypff.file()\n"
                           "f.open(sys.argv[1])\n"
                           "def walk(folder, path):\n"
                           "    for i in range(folder.number_of_sub_folders):\n"
                           "        sub = folder.get_sub_folder(i)\n"
                           "        p = path + '/' + (sub.name or '')\n"
                           "        print('%s\\t%d' % (p, sub.number_of_sub_messages))\n"
                           "        walk(sub, p)\n"
                           "walk(f.get_root_folder(), '')\n";
  std::map<std::string, std::size_t> counts;
  const auto out = dir / "pypff.txt";
  if (RunCommand(std::string(kPython) + " " + Quoted(script) + " " + Quoted(store), out) != 0) {
    ADD_FAILURE() << "pypff cannot read " << store << ": " << ReadAll(out);
    return counts;
  }
  std::istringstream lines(ReadAll(out));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t tab = line.rfind('\t');
    if (tab != std::string::npos) counts[line.substr(0, tab)] = std::stoul(line.substr(tab + 1));
  }
  return counts;
}

class PstgenOstRead : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = ScratchFolder("ost_read"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path Write(const Kind& kind) {
    const auto path = dir_ / kind.name;
    EXPECT_EQ(RunCommand(std::string(PSTGEN_PATH) + " sample " + Quoted(path) + " " + kind.options, dir_ / "pstgen.log"),
              0)
        << ReadAll(dir_ / "pstgen.log");
    return path;
  }
  std::filesystem::path dir_;
};

TEST_F(PstgenOstRead, EachKindOpensAsWritten) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    std::shared_ptr<const NodeDatabase> db;
    ASSERT_EQ(NodeDatabase::Open(Write(kind), db), OpenVerdict::kOk);
    EXPECT_EQ(db->GetHeader().HasLargePages(), kind.largePages);
    EXPECT_EQ(db->DamagedPages(), 0u);
    std::size_t compressed = 0, large = 0;
    for (const auto& block : db->Blocks()) {
      compressed += block.Compressed();
      large += block.cbInflated > 8192 - 16;
    }
    EXPECT_EQ(compressed > 0, kind.compressed) << compressed << " compressed blocks";
    if (kind.largePages) {
      EXPECT_GT(large, 0u) << "no block past what a 512-byte-page file allows";
    }
  }
}

// Every folder and message the store holds, in all three kinds alike and as pypff sees them.
TEST_F(PstgenOstRead, EveryFolderAndMessageReadsAsPypffCountsThem) {
  if (!HavePypff()) TESSALY_SKIP_OR_FAIL() << "python3-pypff is not installed";
  std::map<std::string, std::size_t> first;
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const auto store = Write(kind);
    const platform::pst::StoreWalk walk = platform::pst::WalkStore(store);
    ASSERT_GT(walk.opened, 1u);
    EXPECT_GT(walk.attachmentBytes, 0u);
    EXPECT_EQ(walk.messagesByFolder, PypffCounts(store, dir_));
    std::size_t messages = 0;
    for (const auto& [path, n] : walk.messagesByFolder) messages += n;
    EXPECT_GT(messages, 10u);
    if (first.empty()) first = walk.messagesByFolder;
    else EXPECT_EQ(walk.messagesByFolder, first) << "differs from " << kKinds[0].name;
  }
}

#ifdef TESSALY_HAVE_LIBPFF
// Bodies, attachments, recipients and every other value, as libpff reads them.
TEST_F(PstgenOstRead, EveryValueMatchesLibpff) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const platform::pst::LibpffTally tally = platform::pst::CompareStoreWithLibpff(Write(kind));
    EXPECT_GT(tally.compared, 200u);
    EXPECT_EQ(tally.mismatches, 0u);
    EXPECT_EQ(tally.libpffUnreadable, 0u);
  }
}
#endif

}  // namespace
}  // namespace tessaly::pstgen::testing
