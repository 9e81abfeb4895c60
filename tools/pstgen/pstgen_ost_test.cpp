// pstgen's cache files (--ost) as libpff and readpst read them: the layout of an Exchange
// cache file, and below its mailbox IPM_SUBTREE the same folders and items as in the PST
// sample, in both page sizes, with and without compressed and obfuscated blocks.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/providers/pst/writer/pst_writer_libpff_testutil.h"
#include "platform/testing/skip_or_fail_testutil.h"
#include "tools/pstgen/pstgen_testutil.h"

namespace Morwick::pstgen::testing {
namespace {

#ifdef TESSALY_HAVE_LIBPFF
using platform::pst::LibpffCounts;
using platform::pst::LibpffFolder;
using platform::pst::LibpffMessage;
using platform::pst::LibpffStoreEntry;
using platform::pst::LibpffTree;
#endif

struct OstVariant {
  const char* name;
  const char* options;
  std::uint16_t version;  // the header's wVer
  // libpff 20180714 undoes the obfuscation of a compressed block that is one of several
  // holding a value only over the block's stored size, and so garbles the sample's large
  // attachment in that variant; readpst reads it whole, and the bytes are checked there.
  bool libpffReadsLargeValues = true;
};

void PrintTo(const OstVariant& v, std::ostream* os) { *os << v.name; }

const OstVariant kVariants[] = {
    {"Pages512", "--ost", 23},
    {"Pages512Permuted", "--ost --permute", 23},
    {"Pages4096", "--ost --page-size 4096", 36},
    {"Pages4096Compressed", "--ost --page-size 4096 --compress", 36},
    {"Pages4096CompressedPermuted", "--ost --page-size 4096 --compress --permute", 36, false},
};

const std::vector<std::string> kPstTop = {"Top of Personal Folders"};
const std::vector<std::string> kMailboxTop = {"Root - Mailbox", "IPM_SUBTREE"};

// Lines of readpst's output that differ from run to run and store to store: its MIME
// boundaries, and the ids and stamps of the events it writes.
std::string Normalized(const std::string& text) {
  std::istringstream in(text);
  std::string out, line;
  while (std::getline(in, line)) {
    if (line.rfind("UID:", 0) == 0 || line.rfind("DTSTAMP:", 0) == 0) line = line.substr(0, line.find(':') + 1);
    for (std::size_t at = line.find("iamunique-"); at != std::string::npos; at = line.find("iamunique-", at + 1)) {
      const std::size_t digits = at + 10;
      std::size_t end = digits;
      while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
      line.erase(digits, end - digits);
    }
    out += line + "\n";
  }
  return out;
}

// The first line where `got` and `expected` part, with both versions; empty when they are equal.
std::string FirstDifference(const std::string& got, const std::string& expected) {
  std::istringstream a(got), b(expected);
  std::string x, y;
  for (int line = 1;; ++line) {
    const bool moreA = static_cast<bool>(std::getline(a, x)), moreB = static_cast<bool>(std::getline(b, y));
    if (!moreA && !moreB) return {};
    if (moreA != moreB || x != y)
      return "line " + std::to_string(line) + ": got \"" + (moreA ? x : "<end>") + "\", expected \"" + (moreB ? y : "<end>") + "\"";
  }
}

// What `readpst -r` writes for the store: each file by its path below the one top folder
// readpst makes, normalized; `top` gets that folder's name. readpst runs as one process
// (-j 0): the folders its forked children export at once now and then come out with the
// bytes of another read (1 run in 30 under load, PST or OST alike), which no reader of the
// output could tell from a fault of ours.
std::map<std::string, std::string> ReadpstExport(const std::filesystem::path& store, const std::filesystem::path& out,
                                                 std::string& top) {
  std::map<std::string, std::string> files;
  std::filesystem::create_directories(out);
  const auto log = out.string() + ".log";
  EXPECT_EQ(RunCommand("readpst -j 0 -q -r -D -o " + Quoted(out) + " " + Quoted(store), log), 0) << ReadAll(log);
  std::vector<std::filesystem::path> tops;
  for (const auto& e : std::filesystem::directory_iterator(out)) tops.push_back(e.path());
  if (tops.size() != 1) {
    ADD_FAILURE() << "readpst wrote " << tops.size() << " top folders for " << store;
    return files;
  }
  top = tops.front().filename().string();
  for (const auto& e : std::filesystem::recursive_directory_iterator(tops.front()))
    if (e.is_regular_file()) files[std::filesystem::relative(e.path(), tops.front()).string()] = Normalized(ReadAll(e.path()));
  return files;
}

class OstSample : public ::testing::TestWithParam<OstVariant> {
 protected:
  static void SetUpTestSuite() {
    dir_ = ScratchFolder("ost");
    pst_ = WriteSample(dir_, "sample.pst");
    for (const OstVariant& v : kVariants) WriteSample(dir_, std::string(v.name) + ".ost", v.options);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
  static std::filesystem::path Ost() { return dir_ / (std::string(GetParam().name) + ".ost"); }

  static std::filesystem::path dir_, pst_;
};
std::filesystem::path OstSample::dir_, OstSample::pst_;

TEST_P(OstSample, HeaderNamesACacheFileOfItsPageSize) {
  const std::string header = ReadAll(Ost()).substr(0, 12);
  ASSERT_EQ(header.size(), 12u);
  EXPECT_EQ(header.substr(0, 4), "!BDN");
  EXPECT_EQ(header.substr(8, 2), "SO");
  EXPECT_EQ(static_cast<unsigned char>(header[10]) | (static_cast<unsigned char>(header[11]) << 8), GetParam().version);
}

TEST_P(OstSample, ReadpstExportsTheSameMailContactsAndEventsAsFromThePst) {
  if (!HaveProgram("readpst")) TESSALY_SKIP_OR_FAIL() << "readpst (pst-utils) is not installed";
  std::string pstTop, ostTop;
  const auto expected = ReadpstExport(pst_, dir_ / "readpst-pst", pstTop);
  const auto got = ReadpstExport(Ost(), dir_ / (std::string("readpst-") + GetParam().name), ostTop);
  ASSERT_TRUE(expected.count("Inbox/mbox")) << "readpst found no Inbox in the PST sample";
  // An unnamed store's folder is named after the file, as readpst does for Outlook's OSTs.
  EXPECT_EQ(ostTop, Ost().filename().string());
  std::vector<std::string> expectedFiles, gotFiles;
  for (const auto& [path, text] : expected) expectedFiles.push_back(path);
  for (const auto& [path, text] : got) gotFiles.push_back(path);
  ASSERT_EQ(gotFiles, expectedFiles);
  for (const auto& [path, text] : expected) EXPECT_EQ(FirstDifference(got.at(path), text), "") << path << " differs from the PST's";
}

#ifdef TESSALY_HAVE_LIBPFF
TEST_P(OstSample, LibpffFindsThePstSamplesItemsBelowTheMailboxSubtree) {
  const auto expected = LibpffTree(pst_, kPstTop);
  const auto got = LibpffTree(Ost(), kMailboxTop);
  ASSERT_TRUE(expected.count("Inbox") && expected.at("Inbox").messages.size() == 3) << "libpff misreads the PST sample";
  ASSERT_EQ(got.size(), expected.size());
  for (const auto& [path, folder] : expected) {
    ASSERT_TRUE(got.count(path)) << path;
    const LibpffFolder& g = got.at(path);
    EXPECT_EQ(g.subfolders, folder.subfolders) << path;
    ASSERT_EQ(g.messages.size(), folder.messages.size()) << path;
    for (std::size_t i = 0; i < folder.messages.size(); ++i) {
      const LibpffMessage& want = folder.messages[i];
      const LibpffMessage& have = g.messages[i];
      EXPECT_EQ(have.subject, want.subject) << path;
      EXPECT_EQ(have.body, want.body) << path << ": " << want.subject;
      ASSERT_EQ(have.attachments.size(), want.attachments.size()) << path << ": " << want.subject;
      for (std::size_t a = 0; a < want.attachments.size(); ++a) {
        if (GetParam().libpffReadsLargeValues) {
          EXPECT_TRUE(have.attachments[a] == want.attachments[a]) << path << ": " << want.subject << ", attachment " << a;
        } else {
          EXPECT_EQ(have.attachments[a].size(), want.attachments[a].size()) << path << ": " << want.subject;
        }
      }
    }
  }
}

TEST_P(OstSample, LibpffSeesTheFoldersAndStoreOfACacheFile) {
  std::vector<std::string> top;
  for (const auto& [path, folder] : LibpffTree(Ost(), {}))
    if (!path.empty() && path.find('/') == std::string::npos) top.push_back(path);
  EXPECT_EQ(top, (std::vector<std::string>{"Root - Mailbox", "Root - Public"}));
  const auto publicFolders = LibpffTree(Ost(), {"Root - Public"});
  ASSERT_EQ(publicFolders.size(), 3u);
  for (const char* name : {"IPM_SUBTREE", "NON_IPM_SUBTREE"}) {
    ASSERT_TRUE(publicFolders.count(name)) << name;
    EXPECT_EQ(publicFolders.at(name).subfolders, 0) << name;
    EXPECT_TRUE(publicFolders.at(name).messages.empty()) << name;
  }
  EXPECT_EQ(LibpffStoreEntry(Ost(), 0x67FF), std::string(4, '\xFF'));  // PR_PST_PASSWORD
  EXPECT_EQ(LibpffStoreEntry(Ost(), 0x3001), std::string());            // PR_DISPLAY_NAME, empty
  EXPECT_EQ(LibpffStoreEntry(Ost(), 0x35E0), std::nullopt);             // PR_IPM_SUBTREE_ENTRYID
}
#else
TEST(OstSample, LibpffChecks) { TESSALY_SKIP_OR_FAIL() << "libpff-dev is not installed"; }
#endif

INSTANTIATE_TEST_SUITE_P(Formats, OstSample, ::testing::ValuesIn(kVariants),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OstSampleCompressed, TakesLessRoomThanTheSameFileUncompressed) {
  const auto dir = ScratchFolder("ost_compressed");
  const auto plain = std::filesystem::file_size(WriteSample(dir, "plain.ost", "--ost --page-size 4096"));
  const auto packed = std::filesystem::file_size(WriteSample(dir, "packed.ost", "--ost --page-size 4096 --compress"));
  EXPECT_LT(packed, plain * 8 / 10);
  std::filesystem::remove_all(dir);
}

// A scale store of many messages per folder: tables of rows over several blocks, read back
// folder by folder.
class OstScale : public ::testing::TestWithParam<OstVariant> {};

TEST_P(OstScale, ReadersFindTheAskedMessagesFoldersAndAttachments) {
  const auto dir = ScratchFolder(std::string("ost_scale_") + GetParam().name);
  const auto store = dir / "scale.ost";
  ASSERT_EQ(RunCommand(std::string(PSTGEN_PATH) + " scale " + Quoted(store) +
                           " --messages 2500 --folder-size 1000 --attachment-kb 3 --body-bytes 300 " + GetParam().options,
                       dir / "pstgen.log"),
            0)
      << ReadAll(dir / "pstgen.log");
  const std::map<std::string, int> perFolder = {{"Inbox", 1000}, {"Inbox/Part 1", 1000}, {"Inbox/Part 2", 500}};
#ifdef TESSALY_HAVE_LIBPFF
  const auto counts = LibpffCounts(store, kMailboxTop);
  for (const auto& [path, n] : perFolder) {
    EXPECT_EQ(counts.count(path) ? counts.at(path) : -1, n) << path;
    EXPECT_EQ(counts.count(path + "#attachments") ? counts.at(path + "#attachments") : -1, n) << path;
  }
  EXPECT_EQ(counts.count("Inbox/Part 3"), 0u);
#endif
  const bool haveReadpst = HaveProgram("readpst");
  if (haveReadpst) {
    std::string top;
    const auto files = ReadpstExport(store, dir / "readpst", top);
    for (const auto& [path, n] : perFolder) {
      const std::string mbox = files.count(path + "/mbox") ? "\n" + files.at(path + "/mbox") : "";
      std::size_t messages = 0;
      for (std::size_t at = mbox.find("\nFrom "); at != std::string::npos; at = mbox.find("\nFrom ", at + 1)) ++messages;
      EXPECT_EQ(messages, static_cast<std::size_t>(n)) << path;
    }
  }
  std::filesystem::remove_all(dir);
  if (!haveReadpst) TESSALY_SKIP_OR_FAIL() << "readpst (pst-utils) is not installed";
}

const OstVariant kScaleVariants[] = {kVariants[0], kVariants[2], kVariants[3]};
INSTANTIATE_TEST_SUITE_P(Formats, OstScale, ::testing::ValuesIn(kScaleVariants),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PstgenOst, RefusesAFormatNoOutlookWrites) {
  const auto dir = ScratchFolder("ost_usage");
  struct Case {
    const char* command;
    const char* says;
  };
  const Case cases[] = {
      {"sample x.ost --compress", "--compress needs --ost --page-size 4096"},
      {"sample x.ost --ost --compress", "--compress needs --ost --page-size 4096"},
      {"sample x.ost --page-size 4096", "add --ost"},
      {"sample x.ost --ost --page-size 1024", "--page-size takes 512 or 4096"},
      {"sample x.ost --ost --page-size", "--page-size takes 512 or 4096"},
      {"sample x.ost --ost --password secret", "takes no --password"},
      {"scale x.ost --messages 10 --ost --compress", "--compress needs --ost --page-size 4096"},
  };
  for (const Case& c : cases) {
    const auto log = dir / "log";
    EXPECT_EQ(RunCommand("cd " + Quoted(dir) + " && " + PSTGEN_PATH + " " + c.command, log), 2) << c.command;
    EXPECT_NE(ReadAll(log).find(c.says), std::string::npos) << c.command << ": " << ReadAll(log);
    EXPECT_FALSE(std::filesystem::exists(dir / "x.ost")) << c.command;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace Morwick::pstgen::testing
