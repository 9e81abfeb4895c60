// brackwater run twice into the same output folder, in each layout: the second run writes all
// its items again into files of its own and leaves every file of the first run as it was. And
// every mail file a run writes, calendar references included, read by a strict reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "cli/child_process_testutil.h"
#include "platform/testing/skip_or_fail_testutil.h"
#include "writers/mime/mime_strict_testutil.h"

namespace brackwater {
namespace {

namespace fs = std::filesystem;
using testing::ChildRun;
using testing::RunChild;

std::string Sample(const std::string& name, const char* kind = "pst") {
  return std::string(TESSALY_TESTDATA_DIR) + "/" + kind + "/" + name;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file below the folder with its bytes, by path relative to it.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = ReadAll(entry.path());
  return files;
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

// The items a set of files holds: messages of mbox files, EML files, cards and events.
struct Items {
  std::size_t mails = 0, emlFiles = 0, cards = 0, events = 0;
  bool operator==(const Items&) const = default;
};

void PrintTo(const Items& items, std::ostream* os) {
  *os << items.mails << " mbox messages, " << items.emlFiles << " eml files, " << items.cards << " cards, "
      << items.events << " events";
}

Items ItemsOf(const std::map<std::string, std::string>& files) {
  Items items;
  for (const auto& [name, bytes] : files) {
    if (fs::path(name).filename().string().rfind("._", 0) == 0) continue;
    if (name.ends_with(".mbox")) items.mails += Occurrences("\n" + bytes, "\nFrom - ");
    if (name.ends_with(".eml")) ++items.emlFiles;
    items.cards += Occurrences(bytes, "BEGIN:VCARD");
    items.events += Occurrences(bytes, "BEGIN:VEVENT");
  }
  return items;
}

struct Layout {
  const char* name;
  std::vector<std::string> options;
  std::string input = Sample("outlook-mixed.pst");
};

void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.name; }

const Layout kLayouts[] = {
    {"MboxTree", {}},
    {"EmlTree", {"--format", "eml"}},
    {"FlatMbox", {"--flat"}},
    {"FlatEml", {"--flat", "--format", "eml"}},
    {"FlatMerged", {"--flat", "--merge-contacts", "--merge-events"}},
    {"FlatSplitRead", {"--flat", "--split-read"}},
    // The package's contacts make no directory; the calendar that follows must still get a
    // store directory of its own.
    {"EntourageContactsAndCalendar",
     {"--entourage", "--folder", "Outlook\\Contacts", "--folder", "Outlook\\Calendar"}},
    {"Entourage", {"--entourage"}},
    {"CacheFileTree", {}, Sample("exchange-cache-small.ost", "ost")},
    {"CacheFileFlatEml", {"--flat", "--format", "eml"}, Sample("exchange-cache-small.ost", "ost")},
};

class BrackwaterRerun : public ::testing::TestWithParam<Layout> {
 protected:
  void SetUp() override {
    if (!fs::exists(GetParam().input)) TESSALY_SKIP_OR_FAIL() << "no sample " << GetParam().input;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    _out = fs::path(::testing::TempDir()) / ("brackwater_rerun_" + name);
    fs::remove_all(_out);
  }
  void TearDown() override {
    if (!_out.empty()) fs::remove_all(_out);
  }
  ChildRun Export() {
    std::vector<std::string> args = {"export", "-q", GetParam().input, "-o", _out.string()};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    return RunChild(args);
  }
  fs::path _out;
};

TEST_P(BrackwaterRerun, SecondRunLeavesTheFirstRunsFilesAsTheyWere) {
  const ChildRun first = Export();
  ASSERT_EQ(first.status, 0) << first.err;
  const std::map<std::string, std::string> before = Snapshot(_out);
  const Items firstItems = ItemsOf(before);
  EXPECT_GT(firstItems.mails + firstItems.emlFiles + firstItems.cards + firstItems.events, 0u);

  const ChildRun second = Export();
  ASSERT_EQ(second.status, 0) << second.err;
  const std::map<std::string, std::string> after = Snapshot(_out);
  std::map<std::string, std::string> added;
  for (const auto& [name, bytes] : after) {
    const auto old = before.find(name);
    if (old == before.end()) {
      added.emplace(name, bytes);
    } else {
      EXPECT_TRUE(old->second == bytes) << name << " was changed by the second run";
    }
  }
  for (const auto& [name, bytes] : before) EXPECT_TRUE(after.count(name) == 1) << name << " is gone";
  EXPECT_EQ(ItemsOf(added), firstItems);
}

INSTANTIATE_TEST_SUITE_P(Layouts, BrackwaterRerun, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// What the exporters write, calendar references and stored headers of received mail
// included, as a strict reader sees it.
TEST(BrackwaterMailFiles, HaveNoDefectForAStrictReader) {
  if (!Morwick::mime_test::HaveStrictReader()) TESSALY_SKIP_OR_FAIL() << "Debian's python3 is not installed";
  if (!fs::exists(Sample("outlook-mixed.pst"))) TESSALY_SKIP_OR_FAIL() << "no sample store files";
  const fs::path out = fs::path(::testing::TempDir()) / "brackwater_strict_mail_files";
  fs::remove_all(out);
  const std::vector<std::string> samples = {Sample("outlook-mixed.pst"), Sample("mixed-contacts-calendar.pst"),
                                            Sample("single-mail.pst"), Sample("embedded-messages.pst"),
                                            Sample("exchange-cache-small.ost", "ost")};
  for (const char* format : {"mbox", "eml"}) {
    std::vector<std::string> args = {"export", "-q", "--format", format, "-o", (out / format).string()};
    args.insert(args.end(), samples.begin(), samples.end());
    const ChildRun run = RunChild(args);
    ASSERT_EQ(run.status, 0) << run.err;
    // The library says nothing on its host's standard output.
    EXPECT_EQ(run.out, "");
  }
  const auto read = Morwick::mime_test::StrictReadMailFilesBelow(out.string());
  ASSERT_TRUE(read);
  EXPECT_GE(read->messages, 2u * 50u);
  for (const std::string& defect : read->defects) ADD_FAILURE() << defect;
  fs::remove_all(out);
}

}  // namespace
}  // namespace brackwater
