// The built program run as a user runs it, on the sample store files: what it writes for each
// option, its exit status for each failure, passwords and Ctrl-C.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/child_process_testutil.h"
#include "cli/output_files_testutil.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/writer/pst_writer.h"
#include "platform/testing/skip_or_fail_testutil.h"
#include "writers/mime/mime_testutil.h"

namespace brackwater {
namespace {

namespace fs = std::filesystem;
using testing::ChildRun;
using testing::RunChild;
using testing::Holds;
using testing::ReadAll;

// Outlook checks only a CRC-32 of a store's password. The sample's password is unknown; this
// text has the same CRC (0xE61EB50F), found by solving for its last four characters.
constexpr char kSamplePassword[] = "tessiOyC6G";

std::string Sample(const std::string& name) { return std::string(TESSALY_TESTDATA_DIR) + "/pst/" + name; }

// Paths below `root`, relative and sorted, of the files whose name ends with `suffix`.
std::vector<std::string> FilesEndingWith(const fs::path& root, const std::string& suffix) {
  std::vector<std::string> found;
  // The directory iterator would throw on a folder that does not exist. Returning an empty list
  // lets a test say "no such files" whether the folder is empty or was not made at all.
  if (!fs::exists(root)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    // The length is compared first, as the subtraction in the next line would wrap round for a
    // name shorter than the suffix.
    if (entry.is_regular_file() && name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      found.push_back(fs::relative(entry.path(), root).string());
  }
  // Directory order is unspecified. Sorting lets tests compare with a written list and take the
  // first element repeatably.
  std::sort(found.begin(), found.end());
  return found;
}

// Gives each test a scratch folder named after it, emptied before the test and removed after it.
// Tests build their paths with Dir, so nothing they write there outlasts them.
class Brackwater : public ::testing::Test {
 protected:
  void SetUp() override {
    // Checked before _dir is set, so that leaving here gives TearDown nothing to remove.
    if (!fs::exists(Sample("outlook-mixed.pst"))) TESSALY_SKIP_OR_FAIL() << "no sample store files";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    _dir = fs::path(::testing::TempDir()) / ("brackwater_" + std::string(info->name()));
    // A run that was killed leaves its folder behind; old output there would satisfy the checks
    // for files that exist.
    fs::remove_all(_dir);
    fs::create_directories(_dir);
  }
  void TearDown() override {
    // GoogleTest calls TearDown also when SetUp ended early, and then the path is still empty.
    if (!_dir.empty()) fs::remove_all(_dir);
  }
  fs::path Dir(const std::string& name) const { return _dir / name; }
  // Writes the password and a line break to one fixed file and returns its path. A second call in
  // the same test overwrites the first password, so the path stands for the latest one. The
  // temporary stream is closed at the end of its statement, before a child can read the file.
  std::string PasswordFile(const std::string& password) const {
    const fs::path path = _dir / "password.txt";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << password << "\n";
    return path.string();
  }

 private:
  fs::path _dir;
};

TEST_F(Brackwater, ExportsTheMailOfEveryFolderAsMboxThatGMimeReads) {
  const fs::path out = Dir("out");
  const ChildRun run = RunChild({"export", Sample("outlook-mixed.pst"), "-o", out.string()});
  // Without a successful run the file checks below would only repeat the same failure, so the test
  // ends here with the program's own message.
  ASSERT_EQ(run.status, 0) << run.err;
  const fs::path inbox = out / "outlook-mixed.pst" / "Outlook" / "Inbox" / "Inbox.mbox";
  const fs::path sent = out / "outlook-mixed.pst" / "Outlook" / "Sent Items" / "Sent Items.mbox";
  ASSERT_TRUE(fs::exists(inbox));
  ASSERT_TRUE(fs::exists(sent));
  if (::Morwick::testing::ReaderPresent(Morwick::mime_test::HaveGMime(), "GMime")) {
    // These 8 and the 6 below make up the 14 mails of the summary, so the other folders add no
    // mail.
    EXPECT_EQ(Morwick::mime_test::GMimeParseMbox(ReadAll(inbox)).value().size(), 8u);
    EXPECT_EQ(Morwick::mime_test::GMimeParseMbox(ReadAll(sent)).value().size(), 6u);
  }
  // Not a terminal: the library's log as plain lines, then the summary.
  EXPECT_TRUE(Holds(run.err, "Folder : Outlook\\Inbox [8]\n")) << run.err;
  // A carriage return would mean a progress line that rewrites itself, which belongs on a terminal
  // only.
  EXPECT_FALSE(Holds(run.err, "\r")) << run.err;
  EXPECT_TRUE(Holds(run.err, "brackwater: exported 14 mails, ")) << run.err;
  // The summary gives the output folder as an absolute, normalised path, so the expected text is
  // formed the same way.
  EXPECT_TRUE(Holds(run.err, " from 1 file into " + fs::absolute(out).lexically_normal().string() + " in ")) << run.err;
  EXPECT_EQ(run.out, "");
}

// The items `list` shows in a store's folders of one type, and the count the summary gives for
// the kind (0 when the summary names none).
int ListedItems(const std::string& listing, const std::string& type) {
  int total = 0;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    int count = 0;
    std::string kind;
    // A line counts when it starts with a number and its second word is the type: "          8
    // mail      Outlook\Inbox" gives 8 for "mail". Store paths and headings fail the number. An
    // address book line such as "          1  Contacts" does parse, but its capital letter keeps
    // it apart from the type "contacts".
    if (fields >> count >> kind && kind == type) total += count;
  }
  return total;
}

// Reads the number before a kind's name in the summary line, trying the singular and then the
// plural. It returns -1 when there is no summary at all, a value ListedItems cannot give, so a run
// without a summary does not pass for one that exported nothing.
int SummaryCount(const std::string& err, const std::string& one, const std::string& many) {
  const std::size_t line = err.rfind("brackwater: exported ");
  if (line == std::string::npos) return -1;
  const std::string summary = err.substr(line, err.find('\n', line) - line);
  for (const std::string& name : {one, many}) {
    // A name ends at " from" when its kind is the last one and at a comma otherwise. Matching that
    // end keeps "task" from being found inside "tasks".
    const std::size_t at = summary.find(" " + name + " from");
    const std::size_t inner = summary.find(" " + name + ",");
    const std::size_t found = at != std::string::npos ? at : inner;
    if (found == std::string::npos) continue;
    // From the space before the name, back to the space before the number: in "exported 14 mails,
    // 3 tasks from 1 file", "tasks" leads to the text "3".
    const std::size_t start = summary.rfind(' ', found - 1) + 1;
    return std::stoi(summary.substr(start, found - start));
  }
  return 0;
}

// Every sample store's tasks, journal entries and notes are exported, and counted as `list`
// shows their folders.
TEST_F(Brackwater, TheSummaryCountsTheTasksJournalEntriesAndNotesListShows) {
  std::vector<std::string> stores;
  for (const char* kind : {"pst", "ost"})
    for (const auto& entry : fs::directory_iterator(fs::path(TESSALY_TESTDATA_DIR) / kind))
      if (entry.path().extension() == ".pst" || entry.path().extension() == ".ost") stores.push_back(entry.path());
  // Sorted so that the stores run in the same order on any file system.
  std::sort(stores.begin(), stores.end());
  for (const std::string& store : stores) {
    SCOPED_TRACE(store);
    std::vector<std::string> password;
    // The protected store is known by its file name. For the others the list stays empty and adds
    // no arguments to either command.
    if (store.find("password-protected") != std::string::npos)
      password = {"--password-file", PasswordFile(kSamplePassword)};
    std::vector<std::string> list = {"list", store};
    list.insert(list.end(), password.begin(), password.end());
    const ChildRun listed = RunChild(list);
    // An ASSERT in the loop ends the whole test, so the stores after a failing one are not tried;
    // the trace names the one that failed.
    ASSERT_EQ(listed.status, 0) << listed.err;
    // The folder is named by the stem alone, without the extension, so a .pst and an .ost of the
    // same stem would share it.
    const fs::path out = Dir("out" + fs::path(store).stem().string());
    std::vector<std::string> exported = {"export", store, "-o", out.string()};
    exported.insert(exported.end(), password.begin(), password.end());
    const ChildRun run = RunChild(exported);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(SummaryCount(run.err, "task", "tasks"), ListedItems(listed.out, "tasks")) << run.err;
    EXPECT_EQ(SummaryCount(run.err, "journal entry", "journal entries"), ListedItems(listed.out, "journal")) << run.err;
    EXPECT_EQ(SummaryCount(run.err, "note", "notes"), ListedItems(listed.out, "notes")) << run.err;
    // Equal counts would not show a kind of item that both sides leave out, so the output must not
    // speak of anything left unexported either.
    EXPECT_FALSE(Holds(run.err, "not exported")) << run.err;
  }
}

TEST_F(Brackwater, EachOptionShowsInTheOutput) {
  const fs::path store = fs::path("outlook-mixed.pst") / "Outlook";
  // One run of export with extra options, and the check of what it left. REPORT and LOG among the
  // options are placeholders, which the loop below replaces with paths in the test's folder.
  struct Case {
    std::vector<std::string> options;
    std::function<void(const fs::path& out, const ChildRun& run)> check;
  };
  // The checks refer to the local `store` by reference; they run inside this test, while it still
  // exists.
  const std::vector<Case> cases = {
      {{"--format", "eml"},
       [&](const fs::path& out, const ChildRun&) {
         const auto eml = FilesEndingWith(out / store / "Inbox", ".eml");
         EXPECT_EQ(eml.size(), 8u);
         EXPECT_TRUE(FilesEndingWith(out, ".mbox").empty());
         // The count above is an EXPECT and does not stop the check, so the list may be empty here
         // and must be tested before its first element is taken.
         if (::Morwick::testing::ReaderPresent(Morwick::mime_test::HaveGMime(), "GMime") && !eml.empty()) {
           EXPECT_TRUE(Morwick::mime_test::GMimeParseMessage(ReadAll(out / store / "Inbox" / eml[0])));
         }
       }},
      {{"--flat"},
       [&](const fs::path& out, const ChildRun&) {
         // Flat output has neither a folder for the store nor one for each mail folder: Inbox and
         // its subfolder land side by side.
         EXPECT_TRUE(fs::exists(out / "Inbox.mbox"));
         EXPECT_TRUE(fs::exists(out / "SubInbox.mbox"));
         EXPECT_FALSE(fs::exists(out / "outlook-mixed.pst"));
       }},
      {{"--split-read"},
       [&](const fs::path& out, const ChildRun&) {
         // The folder's mail is divided over two folders below it, each with an mbox that has the
         // folder's name.
         EXPECT_TRUE(fs::exists(out / store / "Inbox" / "Read Mails" / "Read Mails.mbox"));
         EXPECT_TRUE(fs::exists(out / store / "Inbox" / "Unread Mails" / "Unread Mails.mbox"));
       }},
      {{"--entourage"},
       [&](const fs::path& out, const ChildRun&) {
         EXPECT_TRUE(fs::exists(out / "Archive.xml"));
         EXPECT_TRUE(fs::exists(out / "Contents" / "Info.plist"));
         // The usual tree is kept whole, but moves below "Mail".
         EXPECT_TRUE(fs::exists(out / "Mail" / store / "Inbox" / "Inbox.mbox"));
       }},
      {{"--folder", "Outlook\\Inbox"},
       [&](const fs::path& out, const ChildRun& run) {
         // Naming a folder takes in the folders below it, and the exact list shows that nothing
         // else was written.
         EXPECT_EQ(FilesEndingWith(out, ".mbox"),
                   (std::vector<std::string>{"outlook-mixed.pst/Outlook/Inbox/Inbox.mbox",
                                             "outlook-mixed.pst/Outlook/Inbox/SubInbox/SubInbox.mbox"}));
         // Inbox alone holds 8, so SubInbox adds none: a folder without mail still gets its file.
         EXPECT_TRUE(Holds(run.err, "exported 8 mails")) << run.err;
       }},
      {{"--folder", "Outlook\\Sent Items", "--folder", "Outlook\\Outbox"},
       [&](const fs::path& out, const ChildRun&) {
         // Repeated options add up. The list is in sorted order, not in the order of the options.
         EXPECT_EQ(FilesEndingWith(out, ".mbox"),
                   (std::vector<std::string>{"outlook-mixed.pst/Outlook/Outbox/Outbox.mbox",
                                             "outlook-mixed.pst/Outlook/Sent Items/Sent Items.mbox"}));
       }},
      {{"--report", "REPORT"},
       [&](const fs::path&, const ChildRun&) {
         const std::string report = ReadAll(Dir("report.txt"));
         EXPECT_TRUE(Holds(report, "Converting content from PST File.")) << report;
         // The report has CR LF line ends, unlike the log checked in the next case, which has LF.
         EXPECT_TRUE(Holds(report, "\r\nConversion completed successfully.\r\nTotal number of items converted : "))
             << report;
         EXPECT_TRUE(Holds(report, "Folder : Outlook\\Inbox [8]\r\n")) << report;
       }},
      {{"--log", "LOG"},
       [&](const fs::path&, const ChildRun& run) {
         const std::string log = ReadAll(Dir("log.txt"));
         EXPECT_TRUE(Holds(log, "Converting content from PST File : " + Sample("outlook-mixed.pst") + "\n")) << log;
         EXPECT_TRUE(Holds(log, "Folder : Outlook\\Inbox [8]\n")) << log;
         // With a log file the library's lines leave the error output, and plain progress lines
         // take their place there.
         EXPECT_FALSE(Holds(run.err, "Folder : ")) << run.err;
         EXPECT_TRUE(Holds(run.err, "brackwater: folder 2 of 15: Outlook\\Inbox\n")) << run.err;
       }},
      {{"-q"},
       [&](const fs::path& out, const ChildRun& run) {
         // Quiet means nothing at all on the error output, not even the summary; the next check
         // shows that the export still took place.
         EXPECT_EQ(run.err, "");
         EXPECT_TRUE(fs::exists(out / store / "Inbox" / "Inbox.mbox"));
       }},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.options[0]);
    // A folder for each case, since files left by one option would disturb the checks of another.
    const fs::path out = Dir("out" + std::to_string(i));
    std::vector<std::string> args = {"export", Sample("outlook-mixed.pst"), "-o", out.string()};
    for (const std::string& option : c.options)
      args.push_back(option == "REPORT" ? Dir("report.txt").string() : option == "LOG" ? Dir("log.txt").string() : option);
    const ChildRun run = RunChild(args);
    // An EXPECT, so that one failing option does not keep the others from being tried.
    EXPECT_EQ(run.status, 0) << run.err;
    c.check(out, run);
  }
}

// The items a run's summary line says it exported, of every kind.
std::uint64_t ExportedItems(const std::string& err) {
  // The separator after the name is part of the match, so the plural and singular forms are taken
  // whole. "exported 14 mails, 2 contacts from 1 file" gives 14 and 2, together 16; "1 file" is
  // not a kind and is passed over.
  static const std::regex counted("([0-9]+) (mails?|contacts?|events?|tasks?|journal entr(y|ies)|notes?)[,; ]");
  const std::size_t line = err.find("brackwater: exported ");
  // No summary counts as zero items.
  if (line == std::string::npos) return 0;
  const std::string summary = err.substr(line, err.find('\n', line) - line);
  std::uint64_t items = 0;
  for (auto it = std::sregex_iterator(summary.begin(), summary.end(), counted); it != std::sregex_iterator(); ++it)
    items += std::stoull((*it)[1].str());
  return items;
}

// A store cut short, as a copy interrupted on its way from a share leaves it: the run either
// refuses the file, or says what it could not read and ends with the status of losses, or it
// exported everything the whole file gives. It never ends as a success that lost items.
TEST_F(Brackwater, ACutCopyNeverEndsAsASuccessThatLostItems) {
  const std::vector<std::string> stores = {Sample("outlook-mixed.pst"),
                                           std::string(TESSALY_TESTDATA_DIR) + "/ost/exchange-cache-small.ost"};
  for (const std::string& store : stores) {
    SCOPED_TRACE(store);
    const ChildRun whole = RunChild({"export", store, "-o", Dir("whole").string()});
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::uint64_t all = ExportedItems(whole.err);
    // Guards the comparison below: if the summary were no longer recognised, both counts would be
    // 0 and the test would pass without having compared anything.
    ASSERT_GT(all, 0u) << whole.err;
    std::ifstream in(store, std::ios::binary);
    // The extra parentheses round the first argument keep this from being parsed as the
    // declaration of a function.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const int percent : {20, 30, 35, 40, 45, 60, 80, 95}) {
      SCOPED_TRACE(std::to_string(percent) + " %");
      const fs::path cut = Dir("cut" + std::to_string(percent) + fs::path(store).extension().string());
      // Multiplied before dividing, so no precision is lost: 1000 bytes at 35 % give 350. The
      // temporary stream closes at the end of the statement, so the child finds the cut file
      // complete.
      std::ofstream(cut, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() * percent / 100);
      // Both stores use the same output folders. That does no harm, as the counts come from the
      // summary and not from the files.
      const ChildRun run = RunChild({"export", cut.string(), "-o", Dir("out" + std::to_string(percent)).string()});
      // Success must mean the full count and status 3 must come with a message about what was not
      // read. Any other status has to be 1, so a crash fails the test too.
      if (run.status == 0) {
        EXPECT_EQ(ExportedItems(run.err), all) << run.err;
      } else if (run.status == 3) {
        EXPECT_TRUE(Holds(run.err, "could not be read")) << run.err;
      } else {
        EXPECT_EQ(run.status, 1) << run.err;
      }
    }
    // Removed so that the next store's full export starts from an empty folder.
    fs::remove_all(Dir("whole"));
  }
}

TEST_F(Brackwater, CodePageOptionReadsTheOldFilesText) {
  const std::string ansi = Sample("ansi-japanese-contact.pst");
  // Written as UTF-8 bytes, the encoding the listing is expected in, whatever code page the store
  // uses.
  const std::string japanese = "\xe9\x80\xa3\xe7\xb5\xa1\xe5\x85\x88 (Contact dedicated)";  // 連絡先
  const ChildRun right = RunChild({"list", "--codepage", "932", ansi});
  EXPECT_EQ(right.status, 0) << right.err;
  EXPECT_TRUE(Holds(right.out, "contacts97-2002\\" + japanese + "\n")) << right.out;
  // Naming the code page also silences the hint about old files that is checked further down.
  EXPECT_EQ(right.err, "");
  const ChildRun western = RunChild({"list", "--codepage", "1252", ansi});
  // A wrong code page is not an error the program can see: the run succeeds and the names merely
  // come out different.
  EXPECT_EQ(western.status, 0) << western.err;
  EXPECT_FALSE(Holds(western.out, japanese)) << western.out;
  // Without the option the user is told where to look; a Unicode file needs no hint.
  const ChildRun unsaid = RunChild({"list", ansi});
  EXPECT_EQ(unsaid.status, 0) << unsaid.err;
  // The whole error output is compared, so the hint must come once and alone.
  EXPECT_EQ(unsaid.err, "brackwater: " + ansi + ": an old (ANSI) file; if names or text look wrong, give its code page "
                        "with --codepage, for example 932 for Japanese or 1251 for Russian\n");
  EXPECT_EQ(RunChild({"list", Sample("unicode-japanese-contact.pst")}).err, "");
}

TEST_F(Brackwater, ContactAndCalendarOptionsShowInTheOutput) {
  const std::string mixed = Sample("mixed-contacts-calendar.pst");
  const fs::path folders = fs::path("mixed-contacts-calendar.pst") / "Personal folders";
  const fs::path plain = Dir("plain");
  // The plain export sets the numbers for the merging cases: 21 cards and 9 events, one file each,
  // which must turn up again as 21 and 9 entries in a single file.
  ASSERT_EQ(RunChild({"export", "-q", mixed, "-o", plain.string()}).status, 0);
  EXPECT_EQ(FilesEndingWith(plain / folders / "Contacts", ".vcf").size(), 21u);
  EXPECT_EQ(FilesEndingWith(plain / folders / "Calendar" / "Events", ".ics").size(), 9u);

  struct Case {
    std::vector<std::string> options;
    std::function<void(const fs::path& out)> check;
  };
  // The search goes on one character after each match, so overlapping matches would count. The
  // texts looked for cannot overlap themselves. Case matters: cards are searched in small letters,
  // events in capitals.
  const auto count = [](const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  const std::vector<Case> cases = {
      {{"--merge-contacts"},
       [&](const fs::path& out) {
         EXPECT_EQ(FilesEndingWith(out / folders / "Contacts", ".vcf"), (std::vector<std::string>{"Contacts.vcf"}));
         EXPECT_EQ(count(ReadAll(out / folders / "Contacts" / "Contacts.vcf"), "begin:vcard"), 21u);
       }},
      {{"--merge-events"},
       [&](const fs::path& out) {
         const fs::path merged = out / folders / "Calendar" / "Calendar_Events.ics";
         EXPECT_EQ(count(ReadAll(merged), "BEGIN:VEVENT"), 9u);
         // Merged events must replace the single files, not join them. A folder "Events" that was
         // not made passes as well, because FilesEndingWith gives an empty list for it.
         EXPECT_TRUE(FilesEndingWith(out / folders / "Calendar" / "Events", ".ics").empty());
       }},
      {{"--utf16-vcards"},
       [&](const fs::path& out) {
         const auto files = FilesEndingWith(out / folders / "Contacts", ".vcf");
         // ASSERT in a lambda leaves only the lambda, which is enough to protect the access to the
         // first element below.
         ASSERT_FALSE(files.empty());
         // The byte order mark FE FF for big-endian UTF-16, then "B" as the two bytes 00 42. The
         // length is given because the zero byte would otherwise end the literal.
         EXPECT_EQ(ReadAll(out / folders / "Contacts" / files[0]).substr(0, 4), std::string("\xfe\xff\0B", 4));
       }},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].options[0]);
    const fs::path out = Dir("out" + std::to_string(i));
    std::vector<std::string> args = {"export", "-q", mixed, "-o", out.string()};
    args.insert(args.end(), cases[i].options.begin(), cases[i].options.end());
    // The checks read files by name, so they are not run on the output of a failed export.
    ASSERT_EQ(RunChild(args).status, 0);
    cases[i].check(out);
  }

  // Cards are UTF-8 unless the contact's own code page is asked for: that is what readers take
  // every card for. --utf8-vcards says the default again.
  const std::string ansi = Sample("ansi-japanese-contact.pst");
  ASSERT_EQ(RunChild({"export", "-q", ansi, "-o", Dir("default").string()}).status, 0);
  ASSERT_EQ(RunChild({"export", "-q", "--utf8-vcards", ansi, "-o", Dir("utf8").string()}).status, 0);
  ASSERT_EQ(RunChild({"export", "-q", "--codepage-vcards", ansi, "-o", Dir("own").string()}).status, 0);
  // Exactly one card in each folder, so that element [0] below exists and is the contact meant.
  for (const char* dir : {"default", "utf8", "own"}) ASSERT_EQ(FilesEndingWith(Dir(dir), ".vcf").size(), 1u) << dir;
  EXPECT_TRUE(Holds(ReadAll(Dir("default") / FilesEndingWith(Dir("default"), ".vcf")[0]), "n;charset=utf-8:\xe3\x82\xa4"));
  EXPECT_TRUE(Holds(ReadAll(Dir("utf8") / FilesEndingWith(Dir("utf8"), ".vcf")[0]), "n;charset=utf-8:\xe3\x82\xa4"));  // イ
  // Only the label is checked here, not the bytes of the name: the contact's own code page is
  // announced as iso-2022-jp.
  EXPECT_TRUE(Holds(ReadAll(Dir("own") / FilesEndingWith(Dir("own"), ".vcf")[0]), "n;charset=iso-2022-jp:"));
}

TEST_F(Brackwater, MboxSizeLimitCutsFilesIntoPartsAndLosesNoMessage) {
  const std::string mixed = Sample("mixed-contacts-calendar.pst");
  const fs::path whole = Dir("whole");
  const fs::path cut = Dir("cut");
  // Flat, four copies of the store append to one "Sent Items.mbox" of about 1.4 MiB.
  ASSERT_EQ(RunChild({"export", "-q", "--flat", mixed, mixed, mixed, mixed, "-o", whole.string()}).status, 0);
  // The same inputs in the same order as the run above, so the limit is the only difference
  // between the two exports.
  ASSERT_EQ(RunChild({"export", "-q", "--flat", "--max-mbox-mb", "1", mixed, mixed, mixed, mixed, "-o", cut.string()}).status, 0);
  const auto sentParts = [](const fs::path& root) {
    std::vector<std::string> parts;
    // rfind from position 0 can match only at the start of the name, so this takes "Sent
    // Items.mbox" and "Sent Items_Part_0.mbox" but not a name with those words further in.
    for (const std::string& name : FilesEndingWith(root, ".mbox"))
      if (name.rfind("Sent Items", 0) == 0) parts.push_back(name);
    return parts;
  };
  EXPECT_EQ(sentParts(whole), (std::vector<std::string>{"Sent Items.mbox"}));
  const auto parts = sentParts(cut);
  // About 1.4 MiB does not fit into one file of 1 MB, so at least two parts are due.
  EXPECT_GT(parts.size(), 1u);
  EXPECT_TRUE(fs::exists(cut / "Sent Items_Part_0.mbox"));
  if (::Morwick::testing::ReaderPresent(Morwick::mime_test::HaveGMime(), "GMime")) {
    std::size_t messages = 0;
    // The messages of the parts are added up and must equal those of the uncut file. A message
    // lost or split at a boundary would change the sum.
    for (const std::string& part : parts) messages += Morwick::mime_test::GMimeParseMbox(ReadAll(cut / part)).value().size();
    EXPECT_EQ(messages, Morwick::mime_test::GMimeParseMbox(ReadAll(whole / "Sent Items.mbox")).value().size());
  }
}

TEST_F(Brackwater, AnOutputThatCannotBeWrittenFailsTheRunWithTheLibrarysReason) {
  // A file where the store's folder should be made.
  const fs::path out = Dir("out");
  fs::create_directories(out);
  // The export makes a folder named after the store, and a regular file of that name stops it,
  // while the output folder itself is fine.
  std::ofstream(out / "single-mail.pst") << "in the way";
  const ChildRun run = RunChild({"export", Sample("single-mail.pst"), "-o", out.string(), "--report",
                                 Dir("report.txt").string()});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(Holds(run.err, "Conversion aborted due to following error : ")) << run.err;
  // The library's text ends without a line break; the host's own line starts on a line of its own.
  EXPECT_TRUE(Holds(run.err, "\nbrackwater: export into " + out.string() + " failed: ")) << run.err;
  // A failed run must not also print the summary of a successful one.
  EXPECT_FALSE(Holds(run.err, "brackwater: exported ")) << run.err;
  // The report is closed even on failure, with a total of zero because the run stopped before any
  // item.
  EXPECT_TRUE(Holds(ReadAll(Dir("report.txt")), "Total number of items converted : 0\r\n"));
  EXPECT_TRUE(Holds(ReadAll(Dir("report.txt")), "\r\nConversion failed.\r\nConversion aborted due to following error : "));
  EXPECT_FALSE(Holds(ReadAll(Dir("report.txt")), "completed successfully"));
}

// MIME boundaries carry a number of the moment they were made; two runs differ only there.
std::string WithoutBoundaryNumbers(const std::string& text) {
  static const std::regex kNumbered("(_NEXTPART_[A-Z]+_)[0-9]+");
  return std::regex_replace(text, kNumbered, "$1");
}

// A disk that fills up mid-message, as a file-size limit makes it: the run fails, and what it
// leaves is whole messages only, each file a prefix of the full export ending where a message
// ends; an .eml that could not be written whole is not left behind.
TEST_F(Brackwater, AFullDiskLeavesOnlyWholeMessages) {
  // In bytes, and handed to the second run alone; the first, without a limit, provides the files
  // to compare with.
  constexpr rlim_t kLimit = 200000;
  for (const std::string format : {"mbox", "eml"}) {
    SCOPED_TRACE(format);
    const fs::path full = Dir("full-" + format);
    const fs::path cut = Dir("cut-" + format);
    const std::vector<std::string> common = {"export", "--format", format, Sample("outlook-mixed.pst")};
    // Both argument lists start as copies of `common`, so the two runs differ in nothing but the
    // output folder and the limit.
    std::vector<std::string> args = common;
    args.insert(args.end(), {"-o", full.string()});
    ASSERT_EQ(RunChild(args).status, 0);
    args = common;
    args.insert(args.end(), {"-o", cut.string()});
    const ChildRun run = RunChild(args, nullptr, kLimit);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Holds(run.err, "CONVERSION FAILED.")) << run.err;
    std::size_t files = 0;
    for (const std::string& name : FilesEndingWith(cut, "." + format)) {
      ++files;
      const std::string mine = WithoutBoundaryNumbers(ReadAll(cut / name));
      const std::string reference = WithoutBoundaryNumbers(ReadAll(full / name));
      // This must hold before the next check, since compare would clip the range of a shorter
      // reference. With both, the cut file is a prefix of the full one.
      ASSERT_LE(mine.size(), reference.size()) << name;
      EXPECT_EQ(reference.compare(0, mine.size(), mine), 0) << name;
      if (format == "eml") {
        // A prefix of equal length is the whole file.
        EXPECT_EQ(mine.size(), reference.size()) << name;
      } else if (mine.size() < reference.size()) {
        // In an mbox the next message starts with "From ". If the full file has that right where
        // the short one stops, the cut lies between two messages.
        EXPECT_EQ(reference.compare(mine.size(), 5, "From "), 0) << name << " cut at " << mine.size();
      }
    }
    // If the limited run had left no files, the loop would have checked nothing and the test would
    // pass.
    EXPECT_GT(files, 0u);
  }
}

TEST_F(Brackwater, AnUnwritableLogFailsTheRunBeforeTheOutputFolderIsMade) {
  // Neither level exists beforehand, so looking for "new" at the end shows that not even the
  // parent was created.
  const fs::path out = Dir("new") / "out";
  const ChildRun run =
      RunChild({"export", Sample("single-mail.pst"), "-o", out.string(), "--log", Dir("no such folder/log.txt").string()});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(Holds(run.err, ": cannot write the log file\n")) << run.err;
  EXPECT_FALSE(fs::exists(Dir("new"))) << run.err;
}

TEST_F(Brackwater, AllInputsGoIntoOneRunWithOneReport) {
  const fs::path out = Dir("out");
  const ChildRun run = RunChild({"export", Sample("outlook-mixed.pst"), Sample("single-mail.pst"), "-o", out.string(),
                                 "--report", Dir("report.txt").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  // 14 mails of the first store and 1 of the second.
  EXPECT_TRUE(Holds(run.err, "exported 15 mails, ")) << run.err;
  EXPECT_TRUE(Holds(run.err, " from 2 files into ")) << run.err;
  EXPECT_TRUE(fs::exists(out / "outlook-mixed.pst"));
  EXPECT_TRUE(fs::exists(out / "single-mail.pst"));
  // One report: a session header for each file, one closing block for the run.
  const std::string report = ReadAll(Dir("report.txt"));
  const auto count = [&report](const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = report.find(part); at != std::string::npos; at = report.find(part, at + 1)) ++n;
    return n;
  };
  // The header is counted with its full stop and line end; the log's form of this line has a colon
  // and the path there and would not match.
  EXPECT_EQ(count("Converting content from PST File.\r\n"), 2u) << report;
  EXPECT_EQ(count("Total number of items converted : "), 1u) << report;
  EXPECT_TRUE(Holds(report, "Folder : Outlook\\Inbox [8]\r\n")) << report;
  EXPECT_TRUE(Holds(report, "Folder : Personal folders\\Inbox [1]\r\n")) << report;
  EXPECT_TRUE(Holds(report, "\r\nConversion completed successfully.\r\nTotal number of items converted : ")) << report;
}

TEST_F(Brackwater, EveryFailureHasItsStatusAndOneLineNamingTheFile) {
  const fs::path text = Dir("notes.pst");
  std::ofstream(text) << "not a store\n";
  // A regular file serves three cases: as the output folder itself, and as the parent of a report
  // and of a log, neither of which can then be created.
  const fs::path blocker = Dir("blocker");
  std::ofstream(blocker) << "a file where the output folder should go";
  const std::string good = Sample("single-mail.pst");
  const std::string missing = Dir("missing.pst").string();
  // `line` is a piece the error output must hold. Where it ends in a line break the message has to
  // stop there; where it ends in a colon, a reason follows that the test leaves open. Status 1
  // stands for files that fail, 2 for a command line that cannot be carried out, which includes a
  // --folder the store does not have.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{"export", missing, "-o", Dir("o1").string()}, 1, "brackwater: " + missing + ": no such file\n"},
      {{"export", text.string(), "-o", Dir("o2").string()}, 1, "brackwater: " + text.string() + ": not a PST or OST file\n"},
      {{"list", Dir("").string()}, 1, ": is a folder, not a PST or OST file\n"},
      {{"export", good, "-o", blocker.string()}, 1, "brackwater: " + blocker.string() + ": cannot create the output folder: "},
      {{"export", good, "-o", Dir("o3").string(), "--report", (blocker / "r.txt").string()}, 1,
       "brackwater: export into " + Dir("o3").string() + " failed: "},
      {{"export", good, "-o", Dir("o4").string(), "--log", (blocker / "l.txt").string()}, 1,
       "brackwater: " + (blocker / "l.txt").string() + ": cannot write the log file\n"},
      {{"export", good, "-o", Dir("o5").string(), "--password-file", Dir("none.txt").string()}, 1,
       "brackwater: " + Dir("none.txt").string() + ": cannot read the password file: No such file or directory\n"},
      {{"export", good, "-o", Dir("o6").string(), "--folder", "Nowhere\\Inbox"}, 2, "brackwater: --folder Nowhere\\Inbox: no such folder"},
      {{"export", good}, 2, "--output is required"},
      {{"export", good, "-o", Dir("o7").string(), "--max-mbox-mb", "-5"}, 2, "--max-mbox-mb"},
      {{"frobnicate"}, 2, "unknown command"},
      {{}, 2, "A subcommand is required"},
  };
  for (const Case& c : cases) {
    // The last case has no arguments at all, so the program runs with its name alone.
    const ChildRun run = RunChild(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(Holds(run.err, c.line)) << "wanted: " << c.line << "\ngot: " << run.err;
  }
}

// An OST of Outlook's later kind with protected contents (wVer 37): one line, no output.
TEST_F(Brackwater, AStoreOfAKindNotReadIsRefusedAndNothingIsWritten) {
  std::string bytes = ReadAll(Sample("single-mail.pst"));
  // The four bytes replaced below end at offset 12; a shorter file would not have them all.
  ASSERT_GT(bytes.size(), 12u);
  // At offset 8 a store has its two-letter client mark and then the version, low byte first: "SO"
  // marks an OST, and 25 00 is 0x25, or 37. The length is given because of the zero byte.
  bytes.replace(8, 4, std::string("SO\x25\x00", 4));
  const fs::path file = Dir("protected.ost");
  std::ofstream(file, std::ios::binary) << bytes;
  const fs::path out = Dir("out");
  const ChildRun run = RunChild({"export", file.string(), "-o", out.string()});
  EXPECT_EQ(run.status, 1);
  // Compared as a whole, so a second line or a hint would fail the test.
  EXPECT_EQ(run.err, "brackwater: " + file.string() + ": an OST of a kind this version cannot read: wVer 37\n");
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(Brackwater, AFailedInputDoesNotStopTheOthersButFailsTheRun) {
  const fs::path out = Dir("out");
  const std::string missing = Dir("gone.pst").string();
  // The input that fails comes first, so the mail counted below proves that the run went on after
  // it.
  const ChildRun run = RunChild({"export", missing, Sample("single-mail.pst"), "-o", out.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Holds(run.err, "brackwater: " + missing + ": no such file\n")) << run.err;
  EXPECT_EQ(FilesEndingWith(out, ".mbox").empty(), false);
  // The summary is printed for what did succeed, although the status is 1.
  EXPECT_TRUE(Holds(run.err, "exported 1 mail, ")) << run.err;
}

TEST_F(Brackwater, ProtectedFileWithARightAWrongAndNoPassword) {
  const std::string locked = Sample("password-protected.pst");
  // One way of opening the protected store: the password handed over, the exit status and the text
  // expected on the error output.
  struct Case {
    std::string password;  // empty: no --password-file, and no terminal to ask on
    int status;
    std::string said;
  };
  const std::vector<Case> cases = {
      {kSamplePassword, 0, "exported 0 mails, "},
      {"sesame", 1, "brackwater: " + locked + ": wrong password\n"},
      {"", 1, "brackwater: " + locked + ": password needed, but no terminal to ask on; use --password-file\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"export", locked, "-o", Dir("out").string()};
    if (!c.password.empty()) {
      args.push_back("--password-file");
      args.push_back(PasswordFile(c.password));
    }
    const ChildRun run = RunChild(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(Holds(run.err, c.said)) << run.err;
    // The empty string is found in any text, so the case without a password looks for a control
    // byte that the messages do not use.
    EXPECT_FALSE(Holds(run.err + run.out, c.password.empty() ? "\x01" : c.password)) << "the password was printed";
  }
  // The password file is written again here, because the loop last left the wrong password in it.
  const ChildRun list = RunChild({"list", locked, "--password-file", PasswordFile(kSamplePassword)});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_TRUE(Holds(list.out, "        2  contacts  Personal Folders\\Contacts\n")) << list.out;
}

TEST_F(Brackwater, PasswordAskedOnTheTerminalWithoutEcho) {
  const std::string locked = Sample("password-protected.pst");
  const std::string prompt = "Password for password-protected.pst: ";
  // After a wrong try the prompt comes back on the same line as the complaint, so waiting for this
  // text tells a second question from the first.
  const std::string again = "Wrong password. " + prompt;
  // A dialogue with the terminal: each step pairs the text to wait for with the keys to send. The
  // byte 04 is Ctrl-D, the end of input, and 03 is Ctrl-C, which gives status 130, that is 128
  // plus SIGINT's number 2. A third wrong password ends the run.
  struct Case {
    const char* name;
    std::vector<testing::TerminalStep> steps;
    int status;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"right", {{prompt, std::string(kSamplePassword) + "\n"}}, 0, "Personal Folders\\Contacts"},
      {"right at the third try", {{prompt, "a\n"}, {again, "b\n"}, {again, std::string(kSamplePassword) + "\n"}}, 0,
       "Personal Folders\\Contacts"},
      {"wrong three times", {{prompt, "a\n"}, {again, "b\n"}, {again, "c\n"}}, 1, locked + ": wrong password"},
      {"end of input", {{prompt, "\x04"}}, 1, locked + ": password needed, but none was given"},
      {"Ctrl-C", {{prompt, "\x03"}}, 130, prompt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::TerminalRun run = testing::RunOnTerminal({"list", locked}, c.steps);
    EXPECT_EQ(run.status, c.status) << run.screen;
    EXPECT_TRUE(Holds(run.screen, c.said)) << run.screen;
    // Other output has no reason to hold the password, so finding it on the screen means that the
    // terminal echoed the keys.
    EXPECT_FALSE(Holds(run.screen, kSamplePassword)) << "echoed: " << run.screen;
    // Checked for every way out, Ctrl-C included: a run that left echo off would leave the user
    // typing blind in the shell.
    EXPECT_TRUE(run.echoOnAtEnd);
  }
}

// A closed terminal (SIGHUP) and a stop from a service manager (SIGTERM) end the run as Ctrl-C does.
TEST_F(Brackwater, EachStopSignalFinishesTheItemClosesTheReportAndExitsWith128PlusIt) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    // Each signal starts with an empty output folder, not with what the cancelled run before it
    // left.
    fs::remove_all(Dir("out"));
    // One process, as before --jobs: enough folders that the run is still going when the first folder line appears.
    std::vector<std::string> args = {"export", "--jobs", "1", "-o", Dir("out").string(), "--log", Dir("log.txt").string(),
                                     "--report", Dir("report.txt").string()};
    for (int i = 0; i < 150; ++i) args.push_back(Sample("mixed-contacts-calendar.pst"));
    bool sent = false;
    // The callback sees the error output so far and may be called many times with the same text in
    // it. `sent` keeps it to one signal, since a second would end the run at once, as the next
    // test shows.
    const ChildRun run = RunChild(args, [&sent, signal](pid_t child, const std::string& err) {
      if (!sent && err.find("brackwater: folder 30 of ") != std::string::npos) {
        ::kill(child, signal);
        sent = true;
      }
    });
    // If the folder line did not appear, no signal was sent and the status below would say nothing
    // about signals.
    ASSERT_TRUE(sent) << run.err;
    // SIGINT is 2, SIGTERM 15 and SIGHUP 1, so the statuses are 130, 143 and 129.
    EXPECT_EQ(run.status, 128 + signal) << run.err;
    EXPECT_TRUE(Holds(run.err, "brackwater: export cancelled after ")) << run.err;
    EXPECT_FALSE(Holds(run.err, "brackwater: exported ")) << run.err;
    const std::string report = ReadAll(Dir("report.txt"));
    EXPECT_TRUE(Holds(report, "\r\nOperation cancelled.\r\nTotal number of items converted : ")) << report.substr(0, 400);
    // The closing line of 100 dashes is the last thing in the report, so finding it at the very
    // end shows that the report was finished.
    EXPECT_EQ(report.substr(report.size() - 100), std::string(100, '-'));
  }
}

TEST_F(Brackwater, ASecondCtrlCEndsAtOnce) {
  // No report is asked for and only the status is checked, as a run that ends at once need not
  // close anything properly.
  std::vector<std::string> args = {"export", "--jobs", "1", "-o", Dir("out").string(), "--log", Dir("log.txt").string()};
  for (int i = 0; i < 150; ++i) args.push_back(Sample("mixed-contacts-calendar.pst"));
  bool sent = false;
  const ChildRun run = RunChild(args, [&sent](pid_t child, const std::string& err) {
    if (!sent && err.find("brackwater: folder 30 of ") != std::string::npos) {
      ::kill(child, SIGINT);
      ::kill(child, SIGINT);
      // Set after both signals, so the pair goes out in a single call and is not repeated.
      sent = true;
    }
  });
  // Status 130 has to come from the signals, which is certain only if they were sent.
  ASSERT_TRUE(sent) << run.err;
  EXPECT_EQ(run.status, 130) << run.err;
}

TEST_F(Brackwater, ListShowsStoresFoldersAndAddressBooks) {
  const ChildRun run = RunChild({"list", Sample("outlook-mixed.pst"), Sample("single-mail.pst")});
  ASSERT_EQ(run.status, 0) << run.err;
  // The column widths are part of what is checked: counts aligned to the right, types padded.
  // ListedItems reads the same lines by their words and does not depend on the spacing.
  for (const std::string& line :
       {Sample("outlook-mixed.pst") + "\n", std::string("  store: Outlook  (provider PST)\n"),
        std::string("          0  store     Outlook\n"), std::string("          8  mail      Outlook\\Inbox\n"),
        std::string("          1  calendar  Outlook\\Calendar\n"), std::string("          1  contacts  Outlook\\Contacts\n"),
        std::string("          0  tasks     Outlook\\Tasks\n"), std::string("    entries  container\n"),
        std::string("          1  Contacts\n"), Sample("single-mail.pst") + "\n"})
    EXPECT_TRUE(Holds(run.out, line)) << line << "\n" << run.out;
  EXPECT_EQ(run.err, "");
}

// A store whose folder name and subject carry terminal controls: on a terminal (the progress
// line and the log on it) and in the log file they show as escapes, and nothing of them moves
// the cursor, retitles the window or clears the screen.
TEST_F(Brackwater, AHostileFolderNameIsShownEscapedOnATerminalAndInTheLog) {
  const fs::path store = Dir("hostile.pst");
  // Holds a sequence that sets the window title, a bell, one that clears the screen, a carriage
  // return and a delete character, with letters between them that must come through unchanged.
  const std::u16string hostile = u"Evil\x1b]0;owned\x07\x1b[2J\rX\x7f";
  {
    // The inner block ends the writer's life after Finish, before the program opens the file.
    Morwick::platform::pst::PstWriter writer(store, {});
    const auto folder = writer.AddFolder(writer.IpmSubtree(), hostile, u"IPF.Note");
    Morwick::platform::pst::MessageSpec mail;
    mail.props.Set(PR_MESSAGE_CLASS_W, std::u16string(u"IPM.Note"));
    // The subject has a colour sequence that the folder name lacks, so finding that one raw would
    // point to the subject.
    mail.props.Set(PR_SUBJECT_W, std::u16string(u"Subject\x1b[31m red\x07"));
    writer.AddMessage(folder, mail);
    writer.Finish();
  }
  // An escape is a backslash, x and two small hex digits: the carriage return becomes \x0d. The
  // doubled backslashes are C++ spelling for one.
  const std::string escaped = "Evil\\x1b]0;owned\\x07\\x1b[2J\\x0dX\\x7f";
  for (const char* command : {"list", "export"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args = {command, store.string()};
    if (std::string(command) == "export") args.insert(args.end(), {"-o", Dir("out").string()});
    const testing::TerminalRun run = testing::RunOnTerminal(args, {});
    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_TRUE(Holds(run.screen, escaped)) << run.screen;
    // The carriage return is not in this list, because a terminal gets it with ordinary line ends
    // anyway.
    for (const std::string raw : {"\x1b]", "\x07", "\x1b[2J", "\x1b[31m", "\x7f"})
      EXPECT_FALSE(Holds(run.screen, raw)) << run.screen;
  }
  const ChildRun logged = RunChild({"export", store.string(), "-o", Dir("out2").string(), "--log", Dir("log.txt").string()});
  EXPECT_EQ(logged.status, 0) << logged.err;
  const std::string log = ReadAll(Dir("log.txt"));
  EXPECT_TRUE(Holds(log, "Folder : Personal Folders\\" + escaped + " [1]\n")) << log;
  EXPECT_TRUE(Holds(logged.err, escaped)) << logged.err;
  // Away from a terminal the test is stricter: no escape byte at all, whatever sequence it would
  // begin.
  for (const std::string& text : {log, logged.err}) EXPECT_FALSE(Holds(text, "\x1b")) << text;
}

// CR LF inside a folder name or a subject would pass for the end of a line of the log or the
// report: there it shows as an escape, and the log and the report keep their own line ends.
TEST_F(Brackwater, ALineEndInsideANameStaysInsideItsLogAndReportLines) {
  const fs::path store = Dir("line-ends.pst");
  {
    Morwick::platform::pst::PstWriter writer(store, {});
    const auto folder = writer.AddFolder(writer.IpmSubtree(), u"Two\r\nLines", u"IPF.Note");
    Morwick::platform::pst::MessageSpec mail;
    mail.props.Set(PR_MESSAGE_CLASS_W, std::u16string(u"IPM.Note"));
    // Has all three forms, CR LF, CR alone and LF alone, because each could end a line for some
    // reader.
    mail.props.Set(PR_SUBJECT_W, std::u16string(u"Hello\r\nWorld\rand\nmore"));
    writer.AddMessage(folder, mail);
    writer.Finish();
  }
  const ChildRun run = RunChild({"export", store.string(), "-o", Dir("out").string(), "--log", Dir("log.txt").string(),
                                 "--report", Dir("report.txt").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string log = ReadAll(Dir("log.txt"));
  const std::string report = ReadAll(Dir("report.txt"));
  // The line break in front shows that the entry begins a line, and the count at its end that the
  // name did not cut it short.
  EXPECT_TRUE(Holds(log, "\nFolder : Personal Folders\\Two\\x0d\\x0aLines [1]\n")) << log;
  EXPECT_TRUE(Holds(report, "\r\nFolder : Personal Folders\\Two\\x0d\\x0aLines [1]\r\n")) << report;
  EXPECT_TRUE(Holds(report, "\r\nSubject : Hello\\x0d\\x0aWorld\\x0dand\\x0amore\r\n")) << report;
  for (const std::string& text : {log, report}) {
    // These pieces would be in the files if a line end from a name had been written raw.
    for (const char* broken : {"\nLines", "\nWorld", "\nmore", "\rand"}) EXPECT_FALSE(Holds(text, broken)) << text;
  }
  // The log file has LF line ends, the report the library's CR LF: no other CR or LF is left.
  EXPECT_FALSE(Holds(log, "\r")) << log;
  // Visits each LF of the report and wants a CR before it. The test for position 0 comes first
  // because nothing precedes the first byte.
  for (std::size_t at = report.find('\n'); at != std::string::npos; at = report.find('\n', at + 1))
    EXPECT_TRUE(at > 0 && report[at - 1] == '\r') << report;
}

TEST_F(Brackwater, HelpAndVersion) {
  // The first list names its type because the loop deduces the element type from it; bare braces
  // alone give nothing to deduce from.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"export", "--help"}, {"list", "--help"}}) {
    const ChildRun run = RunChild(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(Holds(run.out, "Usage")) << run.out;
  }
  const ChildRun version = RunChild({"--version"});
  EXPECT_EQ(version.status, 0);
  // Finding the text at position 0 with rfind means that the output starts with it; the version
  // number after it is left open.
  EXPECT_EQ(version.out.rfind("brackwater ", 0), 0u) << version.out;
}

}  // namespace
}  // namespace brackwater
