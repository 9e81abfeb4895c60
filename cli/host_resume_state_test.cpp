// The state file: any path survives a line of its own, a line that is not ours is refused, and
// a saved state reads back whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/host_resume_state.h"

namespace brackwater {
namespace {

namespace fs = std::filesystem;

TEST(StateField, AnyTextRoundTripsOnOneLineWithoutTabs) {
  // The explicit lengths matter: "nul\0byte" is 3 + 1 + 4 = 8 bytes, and without the 8 the string
  // would end at the zero byte and the case would test plain "nul".
  const std::vector<std::string> texts = {"plain.pst",         "/share/with space/a b.pst", "tab\there",
                                          "line\nbreak\r\n",   "back\\slash\\t literal",      std::string("\x01\x1f\x7f", 3),
                                          "caf\xc3\xa9.pst",   "",                            std::string("nul\0byte", 8)};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const std::string escaped = EscapeStateField(text);
    EXPECT_EQ(escaped.find_first_of("\t\n\r"), std::string::npos) << escaped;
    // An optional without a value is unequal to any string, so a refused escape fails here as well
    // as a wrong one.
    EXPECT_EQ(UnescapeStateField(escaped), text);
  }
  // A round trip would also pass with some other spelling of the escapes; this pins the one that
  // goes into the file.
  EXPECT_EQ(EscapeStateField("a\tb\\c\n"), "a\\tb\\\\c\\n");
}

TEST(StateField, BrokenEscapesAreRefused) {
  // In order: a backslash with nothing after it, an unknown letter, a hex escape cut to one digit,
  // one without hex digits, and a tab that should have been escaped.
  for (const char* text : {"end\\", "\\q", "\\x1", "\\xzz", "raw\ttab"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(UnescapeStateField(text));
  }
}

TEST(StateLine, EachStateRoundTrips) {
  // The counts are filled by position: 5 mails, 4 contacts, 3 events, 2 skipped, 1 lost; tasks,
  // journal and notes stay 0.
  StateEntry done{"/in/a\tb.pst", {123, 1700000000123456789}, InputState::kDone, {5, 4, 3, 2, 1}, "a\tb.pst (1)", {}, {}};
  StateEntry failed{"/in/c.pst", {7, -5}, InputState::kFailed, {}, {}, {}, "c.pst: wrong password\nsecond line"};
  StateEntry started{"/in/d.pst", {0, 0}, InputState::kStarted, {}, {}, {}, {}};
  // A started entry whose folder is on the move carries counts, folder and node; the plain started
  // entry above has none of them.
  StateEntry moving{"/in/e.pst", {9, 9}, InputState::kStarted, {1, 0, 0, 0, 0}, "e.pst", "2049:1234", {}};
  for (const StateEntry& entry : {done, failed, started, moving}) {
    const std::string line = FormatStateLine(entry);
    SCOPED_TRACE(line);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const std::optional<StateEntry> back = ParseStateLine(line);
    // Stops the test here, since the lines below read through `back`.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->path, entry.path);
    EXPECT_EQ(back->file, entry.file);
    EXPECT_EQ(back->state, entry.state);
    EXPECT_EQ(back->folder, entry.folder);
    EXPECT_EQ(back->node, entry.node);
    EXPECT_EQ(back->reason, entry.reason);
    EXPECT_EQ(back->counts.mails, entry.counts.mails);
    EXPECT_EQ(back->counts.lost, entry.counts.lost);
  }
  // Fixes the order of fields: path, size, time, state, folder, then the eight counts as declared
  // in ItemCounts, so 5 4 3 2 1 is followed by three zeros.
  EXPECT_EQ(FormatStateLine(done), "/in/a\\tb.pst\t123\t1700000000123456789\tdone\ta\\tb.pst (1)\t5\t4\t3\t2\t1\t0\t0\t0");
}

TEST(StateLine, LinesThatAreNotOursAreRefused) {
  // Among the cases: no state, an unknown state, a size that is no number, an empty path, too few
  // counts, a failure without a reason, and a started line with a folder but no node.
  for (const char* line : {"", "/a.pst\t1\t2", "/a.pst\t1\t2\tfinished", "/a.pst\tx\t2\tstarted",
                           "\t1\t2\tstarted", "/a.pst\t1\t2\tdone\tfolder\t1\t2\t3", "/a.pst\t1\t2\tfailed",
                           "/a.pst\t1\t2\tdone\tfolder\t1\t2\t3\t4\tfive", "/a.pst\t1\t2\tstarted\tfolder"}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(ParseStateLine(line));
  }
}

class StateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    _dir = fs::path(::testing::TempDir()) / ("state_file_" + std::string(info->name()));
    // A run that ended before TearDown can leave files behind, and one test counts what the folder
    // holds.
    fs::remove_all(_dir);
    fs::create_directories(_dir);
  }
  void TearDown() override { fs::remove_all(_dir); }
  std::string Path() const { return (_dir / ".brackwater-state").string(); }
  // The stream is a temporary, closed at the end of the statement, so the text is on file before
  // the caller reads it.
  void Write(const std::string& text) const { std::ofstream(Path(), std::ios::binary) << text; }

 private:
  fs::path _dir;
};

TEST_F(StateFile, SavedStateReadsBackAndLeavesNoTemporaryFile) {
  std::string error;
  std::optional<ResumeState> state = ResumeState::Load(Path(), error);
  ASSERT_TRUE(state) << error;
  EXPECT_TRUE(state->Entries().empty());
  state->Set({"/in/a.pst", {1, 2}, InputState::kStarted, {}, {}, {}, {}});
  state->Set({"/in/b\nc.pst", {3, 4}, InputState::kFailed, {}, {}, {}, "cancelled"});
  // Same path as the first Set, so it replaces that entry and two remain, not three.
  state->Set({"/in/a.pst", {1, 2}, InputState::kDone, {1, 0, 0, 0, 0}, "a.pst", {}, {}});
  ASSERT_TRUE(state->Save(error)) << error;
  // Just the state file may be there; a temporary file left by Save would make it 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(Path()).parent_path()), fs::directory_iterator()), 1);

  std::optional<ResumeState> back = ResumeState::Load(Path(), error);
  ASSERT_TRUE(back) << error;
  ASSERT_EQ(back->Entries().size(), 2u);
  EXPECT_EQ(back->Find("/in/a.pst")->state, InputState::kDone);
  EXPECT_EQ(back->Find("/in/b\nc.pst")->reason, "cancelled");
  EXPECT_EQ(back->Find("/in/none.pst"), nullptr);
}

TEST_F(StateFile, AFileThatIsNotOursIsRefusedWithTheLine) {
  struct Case {
    std::string text;
    std::string error;
  };
  for (const Case& c : std::vector<Case>{{"some notes\n", "not a brackwater state file"},
                                         {"brackwater-state 1\n/a.pst\t1\t2\tstarted\nnonsense\n", "line 3 is not a state line"}}) {
    Write(c.text);
    std::string error;
    EXPECT_FALSE(ResumeState::Load(Path(), error));
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(StateFile, IdentityIsSizeAndModificationTime) {
  Write("one");
  const std::optional<FileIdentity> first = IdentityOf(Path());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size, 3u);
  Write("three");
  // The size goes from 3 to 5 bytes, so the identities differ even if both writes get the same
  // time stamp.
  EXPECT_NE(IdentityOf(Path()), first);
  EXPECT_FALSE(IdentityOf(Path() + ".missing"));
}

}  // namespace
}  // namespace brackwater
