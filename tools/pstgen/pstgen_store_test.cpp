// pstgen's stores as other programs see them: the same bytes on every run, and the same
// folders and items in brackwater, libpff and readpst.
#include <gtest/gtest.h>

#include <cctype>
#include <map>

#include "platform/providers/pst/writer/pst_writer_libpff_testutil.h"
#include "platform/testing/skip_or_fail_testutil.h"
#include "tools/pstgen/pstgen_sample_series.h"
#include "tools/pstgen/pstgen_testutil.h"

namespace Morwick::pstgen::testing {
namespace {

#ifdef TESSALY_HAVE_LIBPFF
using platform::pst::LibpffCounts;
#endif

// What the sample holds: mail, contacts, the three single appointments and the series, four tasks, two journal entries and two notes.
constexpr int kSampleMails = 5;
constexpr int kSampleInboxMails = 3;
constexpr int kSampleContacts = 4;
constexpr int kSampleTasks = 4;
constexpr int kSingleAppointments = 3;
const int kSampleEvents = kSingleAppointments + static_cast<int>(SampleSeries().size());

TEST(PstgenSample, IsTheSameBytesOnEveryRun) {
  const auto dir = ScratchFolder("same");
  for (const std::string options : {"", "--permute", "--password secret"}) {
    const std::string first = ReadAll(WriteSample(dir, "a.pst", options));
    const std::string second = ReadAll(WriteSample(dir, "b.pst", options));
    ASSERT_GT(first.size(), 100000u) << options;
    EXPECT_TRUE(first == second) << "the sample differs between two runs with options '" << options << "'";
  }
  std::filesystem::remove_all(dir);
}

#ifdef BRACKWATER_PATH
TEST(PstgenSample, BrackwaterExportsEveryItem) {
  const auto dir = ScratchFolder("export");
  const auto store = WriteSample(dir, "sample.pst");
  ASSERT_EQ(RunCommand(std::string(BRACKWATER_PATH) + " export -o " + Quoted(dir / "out") + " " + Quoted(store),
                dir / "export.log"),
            0)
      << ReadAll(dir / "export.log");
  const std::string expected = "exported " + std::to_string(kSampleMails) + " mails, " +
                               std::to_string(kSampleContacts) + " contacts, " + std::to_string(kSampleEvents) +
                               " events, " + std::to_string(kSampleTasks) + " tasks, 2 journal entries, 2 notes from 1 file";
  EXPECT_NE(ReadAll(dir / "export.log").find(expected), std::string::npos) << ReadAll(dir / "export.log");
  std::filesystem::remove_all(dir);
}
#endif

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string LineAfter(const std::string& text, std::size_t at, const std::string& start) {
  const std::size_t from = text.find(start, at);
  if (from == std::string::npos) return {};
  return text.substr(from, text.find('\n', from) - from);
}

TEST(PstgenSample, ReadpstReadsEveryFolderAndEverySeriesCount) {
  if (!HaveProgram("readpst")) TESSALY_SKIP_OR_FAIL() << "readpst (pst-utils) is not installed";
  const auto dir = ScratchFolder("readpst");
  const auto store = WriteSample(dir, "sample.pst");
  std::filesystem::create_directories(dir / "out");
  ASSERT_EQ(RunCommand("readpst -j 0 -q -r -D -o " + Quoted(dir / "out") + " " + Quoted(store), dir / "readpst.log"), 0)
      << ReadAll(dir / "readpst.log");
  const auto top = dir / "out" / "Tessaly sample";
  EXPECT_EQ(Count("\n" + ReadAll(top / "Inbox" / "mbox"), "\nFrom \""), static_cast<std::size_t>(kSampleInboxMails));
  EXPECT_EQ(Count(ReadAll(top / "Contacts" / "contacts"), "BEGIN:VCARD"), static_cast<std::size_t>(kSampleContacts));
  const std::string calendar = ReadAll(top / "Calendar" / "calendar");
  EXPECT_EQ(Count(calendar, "BEGIN:VEVENT"), static_cast<std::size_t>(kSampleEvents));
  // readpst turns the blob's occurrence count into COUNT for every series that ends; it must
  // be the number of days the pattern gives up to the end. readpst reads the month-end pattern
  // as if it had two pattern values, not the one day that [MS-OXOCAL] gives it, and so takes
  // its count from the wrong place.
  for (const SeriesSpec& s : SampleSeries()) {
    if (s.end == SeriesEnd::kNever || s.pattern == SeriesPattern::kMonthEnd) continue;
    const std::string subject = Utf8(s.subject);
    const std::size_t item = calendar.find("SUMMARY:" + subject + "\n");
    ASSERT_NE(item, std::string::npos) << subject;
    const std::string rule = LineAfter(calendar, item, "RRULE:");
    const std::size_t expected = PatternDays(s, SIZE_MAX).size();
    const std::string count = "COUNT=" + std::to_string(expected);
    const std::size_t found = rule.find(count);
    EXPECT_TRUE(found != std::string::npos && !std::isdigit(static_cast<unsigned char>(rule[found + count.size()])))
        << subject << ": " << rule;
  }
  std::filesystem::remove_all(dir);
}

#ifdef TESSALY_HAVE_LIBPFF
TEST(PstgenSample, LibpffFindsEveryFolderAndItem) {
  const auto dir = ScratchFolder("libpff");
  const auto counts = LibpffCounts(WriteSample(dir, "sample.pst"));
  const std::string top = "Top of Personal Folders/";
  const std::map<std::string, int> expected = {
      {top + "Inbox", kSampleInboxMails}, {top + "Contacts", kSampleContacts}, {top + "Calendar", kSampleEvents}, {top + "Tasks", kSampleTasks}, {top + "Journal", 2}, {top + "Notes", 2}};
  for (const auto& [path, n] : expected) {
    ASSERT_TRUE(counts.count(path)) << path;
    EXPECT_EQ(counts.at(path), n) << path;
  }
  // Each series keeps its moved occurrence as an embedded message.
  EXPECT_EQ(counts.at(top + "Calendar#attachments"), static_cast<int>(SampleSeries().size()));
  std::filesystem::remove_all(dir);
}

// Plain and permuted, as Outlook writes most stores.
TEST(PstgenScale, WritesTheAskedMessagesFoldersAndAttachments) {
  for (const char* crypt : {"", " --permute"}) {
    SCOPED_TRACE(crypt);
    const auto dir = ScratchFolder("scale");
    const auto store = dir / "scale.pst";
    ASSERT_EQ(RunCommand(std::string(PSTGEN_PATH) + " scale " + Quoted(store) +
                      " --messages 2500 --folder-size 1000 --attachment-kb 3 --body-bytes 300" + crypt,
                  dir / "pstgen.log"),
              0)
        << ReadAll(dir / "pstgen.log");
    // The header's crypt method byte of a Unicode store: 1 for the permutation.
    EXPECT_EQ(ReadAll(store).at(0x201), *crypt != '\0' ? '\x01' : '\x00');
    const auto counts = LibpffCounts(store);
    const std::string inbox = "Top of Personal Folders/Inbox";
    EXPECT_EQ(counts.at(inbox), 1000);
    EXPECT_EQ(counts.at(inbox + "/Part 1"), 1000);
    EXPECT_EQ(counts.at(inbox + "/Part 2"), 500);
    EXPECT_EQ(counts.at(inbox + "/Part 2#attachments"), 500);
    EXPECT_EQ(counts.count(inbox + "/Part 3"), 0u);
#ifdef BRACKWATER_PATH
    ASSERT_EQ(RunCommand(std::string(BRACKWATER_PATH) + " export -o " + Quoted(dir / "out") + " " + Quoted(store),
                  dir / "export.log"),
              0);
    EXPECT_NE(ReadAll(dir / "export.log").find("exported 2500 mails"), std::string::npos) << ReadAll(dir / "export.log");
#endif
    std::filesystem::remove_all(dir);
  }
}
#endif

TEST(PstgenScale, RefusesACountThatIsNoNumber) {
  const auto dir = ScratchFolder("usage");
  EXPECT_EQ(RunCommand(std::string(PSTGEN_PATH) + " scale " + Quoted(dir / "x.pst") + " --messages ten", dir / "log"), 2);
  EXPECT_FALSE(std::filesystem::exists(dir / "x.pst"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace Morwick::pstgen::testing
