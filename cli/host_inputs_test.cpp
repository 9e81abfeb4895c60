// Opening inputs, choosing folders and answering password questions, over memory stores
// registered under a path, so the real PST-session flow runs in process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/host_inputs.h"
#include "cli/host_password.h"
#include "cli/host_selection.h"
#include "mapi/mapi_init.h"
#include "platform/mapi/host_callbacks.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/providers/memory/memory_registration.h"
#include "platform/providers/memory/memory_store.h"

namespace brackwater {
namespace {

namespace memory = Morwick::platform::memory;

// Runs each test with MAPI initialized and without a password callback left over from the one
// before. The helpers put memory stores under a path and open them with the host's own
// OpenInput().
class HostInputs : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Morwick::MAPIInit::Initialize(nullptr)); }
  void TearDown() override {
    // The callback refers to a PasswordSource local to the test body, which is gone by now, so it
    // must be removed here and not reach the next test.
    Morwick::platform::SetPasswordCallback(nullptr);
    Morwick::MAPIInit::Uninitialize();
  }

  // Routes the provider's questions to `source`, as the host does.
  static void Answer(PasswordSource& source) {
    // The source is captured by reference, so it must outlive each logon made while this callback
    // is set.
    Morwick::platform::SetPasswordCallback([&source](const std::u16string& path, int attempt, std::u16string& password) {
      return source.Answer(path, attempt, password);
    });
  }

  // The store opened as the host opens a file at `path`; the test fails when it does not open.
  static std::optional<OpenedInput> OpenAt(const std::string& path, std::shared_ptr<memory::Store> store) {
    // Widening byte by byte gives the right UTF-16 for ASCII paths only. The registration ends
    // when this function returns, while the opened input lives on in the test.
    memory::ScopedPathStore registration(std::u16string(path.begin(), path.end()), std::move(store));
    PasswordSource passwords = PasswordSource::FromLine("");
    InputFailure failure;
    std::optional<OpenedInput> input = OpenInput(path, passwords, failure);
    // A fatal assertion cannot be used in a function that returns a value, so callers check the
    // result again before reading it.
    EXPECT_TRUE(input) << failure.reason;
    return input;
  }

  // Five folders: a root without messages, Inbox with two, and Inbox\Work, Inbox2 and Contacts
  // with one each. Inbox2 begins with the name Inbox without lying below it, which catches
  // selection by bare prefix.
  static std::shared_ptr<memory::Store> MailStore(const std::u16string& name) {
    auto store = memory::Store::Create(name);
    auto& inbox = store->Root().AddFolder(u"Inbox", u"IPF.Note");
    inbox.AddMessage().Set(PR_SUBJECT_W, u"one");
    inbox.AddMessage().Set(PR_SUBJECT_W, u"two");
    inbox.AddFolder(u"Work", u"IPF.Note").AddMessage();
    store->Root().AddFolder(u"Inbox2", u"IPF.Note").AddMessage();
    store->Root().AddFolder(u"Contacts", u"IPF.Contact").AddMessage();
    return store;
  }
};

std::vector<std::u16string> PathsOf(const std::vector<Morwick::MAPIFolder*>& folders) {
  std::vector<std::u16string> paths;
  for (const auto* folder : folders) paths.push_back(folder->FullFolderPath());
  return paths;
}

TEST_F(HostInputs, OpensTheTreeInOrderAndSelectsByPathAndBelow) {
  memory::ScopedPathStore a(u"/in/a.pst", MailStore(u"Alpha"));
  auto busyRoot = MailStore(u"Beta");
  busyRoot->Root().AddMessage();
  memory::ScopedPathStore b(u"/in/b.pst", busyRoot);
  PasswordSource passwords = PasswordSource::FromLine("unused");
  std::vector<OpenedInput> inputs;
  for (const char* path : {"/in/a.pst", "/in/b.pst"}) {
    InputFailure failure;
    auto input = OpenInput(path, passwords, failure);
    ASSERT_TRUE(input) << failure.reason;
    // Moving an input moves the owning pointers, not the folders themselves, so the raw folder
    // pointers in its trees stay valid, also when the vector grows.
    inputs.push_back(std::move(*input));
  }
  ASSERT_EQ(inputs[0].stores.size(), 1u);
  const auto& folders = inputs[0].stores[0].folders;
  ASSERT_EQ(folders.size(), 5u);
  // The order is Alpha, Inbox, Work, Inbox2, Contacts: a folder's children come before its next
  // sibling. The root has depth 0, which puts Work at 2.
  EXPECT_EQ(folders[2].folder->FullFolderPath(), u"Alpha\\Inbox\\Work");
  EXPECT_EQ(folders[2].depth, 2);

  struct Case {
    std::vector<std::u16string> paths;
    std::vector<std::u16string> selected;
    std::vector<std::u16string> unmatched;
  };
  // No paths select from every store. Naming the empty root takes what lies below it and does not
  // count as unmatched. The last case shows that matching is exact: another letter case or a
  // closing backslash finds nothing, and such paths come back in the order given.
  const std::vector<Case> cases = {
      // An empty root stays out; a root holding items comes first of its store.
      {{},
       {u"Alpha\\Inbox", u"Alpha\\Inbox\\Work", u"Alpha\\Inbox2", u"Alpha\\Contacts", u"Beta", u"Beta\\Inbox",
        u"Beta\\Inbox\\Work", u"Beta\\Inbox2", u"Beta\\Contacts"},
       {}},
      // "Inbox" takes its subfolder but not its sibling "Inbox2".
      {{u"Alpha\\Inbox"}, {u"Alpha\\Inbox", u"Alpha\\Inbox\\Work"}, {}},
      // Tree order, whatever order the paths came in; a path given twice selects once.
      {{u"Beta\\Contacts", u"Alpha\\Inbox\\Work", u"Beta\\Contacts"}, {u"Alpha\\Inbox\\Work", u"Beta\\Contacts"}, {}},
      {{u"Alpha"}, {u"Alpha\\Inbox", u"Alpha\\Inbox\\Work", u"Alpha\\Inbox2", u"Alpha\\Contacts"}, {}},
      {{u"Alpha\\inbox", u"Alpha\\Inbox\\"}, {}, {u"Alpha\\inbox", u"Alpha\\Inbox\\"}},
  };
  for (const Case& c : cases) {
    const FolderSelection selection = SelectFolders(inputs, c.paths);
    EXPECT_EQ(PathsOf(selection.folders), c.selected);
    EXPECT_EQ(selection.unmatched, c.unmatched);
  }
}

TEST_F(HostInputs, HierarchyThatLeadsBackToAnAncestorIsWalkedOnce) {
  auto store = memory::Store::Create(u"Looped");
  auto& top = store->Root().AddFolder(u"Top", u"IPF.Note");
  auto& inner = top.AddFolder(u"Inner", u"IPF.Note");
  inner.AddMessage();
  // A damaged row of Inner's hierarchy table names Top.
  inner.AddFolder(u"Damaged", u"IPF.Note").Set(PR_ENTRYID, top.EntryId());
  const auto input = OpenAt("/in/looped.pst", store);
  ASSERT_TRUE(input);
  const StoreTree& tree = input->stores.at(0);
  std::vector<std::u16string> paths;
  for (const TreeFolder& node : tree.folders) paths.push_back(node.folder->FullFolderPath());
  EXPECT_EQ(paths, (std::vector<std::u16string>{u"Looped", u"Looped\\Top", u"Looped\\Top\\Inner"}));
  ASSERT_EQ(tree.repeated.size(), 1u);
  // The path joins the parent that listed the folder, Inner, with the name of the folder that was
  // opened, Top, and not the name "Damaged" given to the row.
  EXPECT_EQ(tree.repeated[0].Path(), u"Looped\\Top\\Inner\\Top");
}

TEST_F(HostInputs, HierarchyRowsThatOpenNoFolderAreCountedForTheirParent) {
  auto store = memory::Store::Create(u"Damaged");
  auto& top = store->Root().AddFolder(u"Top", u"IPF.Note");
  top.AddFolder(u"Fine", u"IPF.Note");
  // These three bytes lead to no folder, so the hierarchy table lists the row but nothing can be
  // opened from it. Its sibling Fine must still be walked.
  top.AddFolder(u"Gone", u"IPF.Note").Set(PR_ENTRYID, Morwick::platform::Bytes{1, 2, 3});
  const auto input = OpenAt("/in/damaged.pst", store);
  ASSERT_TRUE(input);
  const StoreTree& tree = input->stores.at(0);
  EXPECT_EQ(tree.folders.size(), 3u);
  ASSERT_EQ(tree.unreadSubfolders.size(), 1u);
  EXPECT_EQ(tree.unreadSubfolders[0].first->FullFolderPath(), u"Damaged\\Top");
  EXPECT_EQ(tree.unreadSubfolders[0].second, 1u);
}

// Nesting as deep as a damaged file may claim: the walk keeps its own stack, so depth costs no
// call frames, and folders are named through their parents, so it costs no memory beyond a
// folder's own.
TEST_F(HostInputs, DeeplyNestedFoldersAreWalkedInOrder) {
  constexpr int kDepth = 20000;
  auto store = memory::Store::Create(u"S");
  memory::Folder* folder = &store->Root();
  // Each pass goes one level down, so the last folder lies 20000 below the root and the walk
  // yields 20001 with the root. They share the name d, which must not make them count as repeated:
  // entry ids decide that.
  for (int i = 0; i < kDepth; ++i) folder = &folder->AddFolder(u"d", u"IPF.Note");
  folder->AddMessage();
  const auto input = OpenAt("/in/deep.pst", store);
  ASSERT_TRUE(input);
  const auto& folders = input->stores.at(0).folders;
  ASSERT_EQ(folders.size(), static_cast<std::size_t>(kDepth) + 1);
  EXPECT_EQ(folders.back().depth, kDepth);
  EXPECT_EQ(folders.back().folder->ContentCount, 1);
  std::u16string deepest = u"S";
  for (int i = 0; i < kDepth; ++i) deepest += u"\\d";
  // Only this one path is built, 1 + 2 * 20000 = 40001 characters. Building one for each folder
  // would take 20001 squared, about 400 million.
  EXPECT_EQ(folders.back().folder->FullFolderPath(), deepest);
  EXPECT_EQ(input->stores.at(0).repeated.size(), 0u);
}

TEST_F(HostInputs, ProtectedStoreWithRightWrongAndMissingPasswords) {
  auto store = MailStore(u"Locked");
  // The accented letter is one UTF-16 unit here and two UTF-8 bytes in the sources below, so the
  // right password opens the store only when it is converted.
  store->SetPassword(u"s\u00e9same");
  memory::ScopedPathStore registration(u"/in/locked.pst", store);

  struct Case {
    const char* name;
    std::function<PasswordSource()> source;
    std::optional<std::string> failure;  // nullopt: opens
  };
  std::deque<std::string> typed;
  // The result has three meanings: true for an answer, false for the end of input, and no value
  // when there is no terminal to ask on.
  const TerminalAsk typist = [&typed](const std::string&, std::string& answer) -> std::optional<bool> {
    if (typed.empty()) return false;
    answer = typed.front();
    typed.pop_front();
    return true;
  };
  // The terminal cases fill the queue when their source is made, so each starts with its own
  // answers. In the last one the right password comes fourth, and three wrong answers must end the
  // asking before it is reached.
  const std::vector<Case> cases = {
      {"file, right", [] { return PasswordSource::FromLine("s\xc3\xa9same"); }, std::nullopt},
      {"file, wrong", [] { return PasswordSource::FromLine("sesame"); }, "wrong password"},
      {"no terminal", [] { return PasswordSource::FromTerminal([](const std::string&, std::string&) {
         return std::optional<bool>(); }); },
       "password needed, but no terminal to ask on; use --password-file"},
      {"terminal, end of input", [&] { typed = {}; return PasswordSource::FromTerminal(typist); },
       "password needed, but none was given"},
      {"terminal, right at the second try", [&] { typed = {"x", "s\xc3\xa9same"}; return PasswordSource::FromTerminal(typist); },
       std::nullopt},
      {"terminal, wrong three times", [&] { typed = {"a", "b", "c", "s\xc3\xa9same"}; return PasswordSource::FromTerminal(typist); },
       "wrong password"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PasswordSource source = c.source();
    Answer(source);
    InputFailure failure;
    const auto input = OpenInput("/in/locked.pst", source, failure);
    if (!c.failure) {
      ASSERT_TRUE(input) << failure.reason;
      EXPECT_EQ(input->stores.at(0).folders.size(), 5u);
    } else {
      EXPECT_FALSE(input);
      EXPECT_EQ(failure.path, "/in/locked.pst");
      // The path belongs to a memory store, yet the reason is about the password and not a missing
      // file: once the source has been asked, OpenInput() takes its failure and does not call
      // DiagnoseFile().
      EXPECT_EQ(failure.reason, *c.failure);
    }
  }
}

TEST_F(HostInputs, NameThatIsNotUtf8IsRefusedBeforeAnythingIsOpened) {
  PasswordSource passwords = PasswordSource::FromLine("");
  InputFailure failure;
  // The byte E9 would begin a three-byte UTF-8 character, but a dot follows. The name therefore
  // changes on its way to UTF-16 and back, and OpenInput() returns before it makes a session.
  EXPECT_FALSE(OpenInput("/in/caf\xe9.pst", passwords, failure));
  EXPECT_EQ(failure.path, "/in/caf\xe9.pst");
  EXPECT_EQ(failure.reason, "its name is not UTF-8 text, which this program needs; rename the file");
}

TEST_F(HostInputs, TerminalPromptNamesTheFileAndSaysWhenTheLastAnswerWasWrong) {
  std::vector<std::string> prompts;
  PasswordSource source = PasswordSource::FromTerminal([&](const std::string& prompt, std::string& answer) {
    prompts.push_back(prompt);
    answer = "nope";
    return std::optional<bool>(true);
  });
  std::u16string password;
  EXPECT_TRUE(source.Answer(u"/home/me/old archive.pst", 1, password));
  EXPECT_EQ(password, u"nope");
  EXPECT_TRUE(source.Answer(u"/home/me/old archive.pst", 2, password));
  // Past the last allowed attempt the question is refused without a prompt, which is why only two
  // prompts are recorded.
  EXPECT_FALSE(source.Answer(u"/home/me/old archive.pst", PasswordSource::kTerminalAttempts + 1, password));
  EXPECT_EQ(prompts, (std::vector<std::string>{"Password for old archive.pst: ",
                                               "Wrong password. Password for old archive.pst: "}));
  EXPECT_EQ(source.LastFailure(), PasswordFailure::kWrong);
}

TEST(HostFiles, DiagnosesWhyAFileDoesNotOpen) {
  const std::string dir = ::testing::TempDir() + "/brackwater_diagnose";
  std::filesystem::create_directories(dir);
  const auto write = [&](const std::string& name, const std::string& bytes) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is diagnosed.
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    return dir + "/" + name;
  };
  struct Case {
    std::string path;
    std::string reason;
  };
  // The headers contain zero bytes, so their literals state the length, 12: enough for the version
  // at offset 10, too short for the encoding byte. There \x25\0 reads as 37 and is refused, \x24\0
  // as 36 and accepted. Padding up to 0x201, or to 0x1CD for version 14, puts the last byte where
  // UnreadableKind() looks: 0x10 is above 2 and is named, while 1 and 2 pass.
  const std::vector<Case> cases = {
      {dir + "/absent.pst", "no such file"},
      {dir, "is a folder, not a PST or OST file"},
      {write("text.pst", "From - Mon Jan  1 00:00:00 2001\n"), "not a PST or OST file"},
      {write("short.pst", "!BDN"), "not a PST or OST file"},
      {write("pab.pst", std::string("!BDN\0\0\0\0AB\x17\0", 12)), "not a PST or OST file"},
      {write("damaged.pst", std::string("!BDN\0\0\0\0SM\x17\0", 12)),
       "cannot be opened; the file may be damaged or of a format version this program does not read (why)"},
      {write("damaged.ost", std::string("!BDN\0\0\0\0SO\x24\0", 12)),
       "cannot be opened; the file may be damaged or of a format version this program does not read (why)"},
      {write("protected.ost", std::string("!BDN\0\0\0\0SO\x25\0", 12)),
       "an OST of a kind this version cannot read: wVer 37"},
      {write("recovered.pst", std::string("!BDN\0\0\0\0SM\x15\0", 12)),
       "a PST of a kind this version cannot read: wVer 21"},
      {write("windows-key.ost", std::string("!BDN\0\0\0\0SO\x24\0", 12) + std::string(0x201 - 12, '\0') + "\x10"),
       "an OST of a kind this version cannot read: bCryptMethod 0x10"},
      {write("permuted.pst", std::string("!BDN\0\0\0\0SM\x17\0", 12) + std::string(0x201 - 12, '\0') + "\x01"),
       "cannot be opened; the file may be damaged or of a format version this program does not read (why)"},
      {write("ansi-cyclic.pst", std::string("!BDN\0\0\0\0SM\x0E\0", 12) + std::string(0x1CD - 12, '\0') + "\x02"),
       "cannot be opened; the file may be damaged or of a format version this program does not read (why)"},
  };
  for (const Case& c : cases) EXPECT_EQ(DiagnoseFile(c.path, "why"), c.reason) << c.path;
}

TEST(HostPasswords, AForgottenPasswordAnswersNoMoreQuestions) {
  int asked = 0;
  std::vector<PasswordSource> sources;
  sources.push_back(PasswordSource::FromLine("secret"));
  sources.push_back(PasswordSource::FromTerminal([&asked](const std::string&, std::string& answer) {
    ++asked;
    answer = "typed";
    return std::optional<bool>(true);
  }));
  for (PasswordSource& source : sources) {
    std::u16string password;
    source.StartFile();
    EXPECT_TRUE(source.Answer(u"/in/a.pst", 1, password));
    source.Forget();
    // Starting the next file must not bring the password back, nor have the terminal asked again.
    source.StartFile();
    password.clear();
    EXPECT_FALSE(source.Answer(u"/in/b.pst", 1, password));
    EXPECT_EQ(password, u"");
  }
  EXPECT_EQ(asked, 1);
}

// The bytes a wiped text kept: none of the password may be left in its buffer, also where a
// short text moved away left them behind.
bool HoldsNothing(const std::string& text) {
  const char* bytes = text.data();
  return std::all_of(bytes, bytes + text.capacity(), [](char c) { return c == '\0'; });
}

TEST(HostPasswords, WipingLeavesNoByteOfThePassword) {
  struct Case {
    const char* name;
    std::string text;
  };
  // Strings commonly keep a short text inside the object and a long one on the heap, so a move can
  // leave the bytes of the short one behind in its source.
  const Case cases[] = {{"short", "s\xc3\xa9same"}, {"long", std::string(200, 'p')}, {"empty", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string held = c.text;
    Wipe(held);
    EXPECT_TRUE(held.empty());
    EXPECT_TRUE(HoldsNothing(held));
    std::string left = c.text;
    const std::string taken = std::move(left);
    Wipe(left);
    EXPECT_TRUE(HoldsNothing(left));
    // Wiping the source must not reach the text its new owner took over.
    EXPECT_EQ(taken, c.text);
  }
}

// The form a password waits in for a worker: out of memory, and whole when read back once.
TEST(HostPasswords, APasswordSealedInAPipeComesBackWholeOnceAndLeavesNoCopy) {
  for (const std::string& text : {std::string("s\xc3\xa9same"), std::string(1000, 'x'), std::string()}) {
    std::string password = text;
    const int fd = SealInPipe(password);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(password.empty());
    EXPECT_TRUE(HoldsNothing(password));
    // For the empty text the result holds an empty string and is not an empty optional, so an
    // empty password still counts as one.
    EXPECT_EQ(TakeFromPipe(fd), std::optional<std::string>(text));
    // The pipe is closed once read.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
  }
  // Longer than a pipe holds unread: kept in memory rather than left to block.
  std::string huge(PIPE_BUF, 'h');
  // A text of exactly PIPE_BUF bytes is already refused, and the refusal must leave it unwiped
  // because no other copy was made.
  EXPECT_EQ(SealInPipe(huge), -1);
  EXPECT_EQ(huge, std::string(PIPE_BUF, 'h'));
}

TEST(HostFiles, PasswordFileGivesItsFirstLineWithoutTheLineEnd) {
  const std::string dir = ::testing::TempDir();
  struct Case {
    std::string content;
    std::string password;
  };
  // Either form of line end is dropped and later lines are ignored, but blanks belong to the
  // password. An empty file gives an empty password, unlike a missing file, which gives no value
  // and an error text.
  const std::vector<Case> cases = {
      {"secret\n", "secret"}, {"secret\r\nsecond\n", "secret"}, {"no line end", "no line end"},
      {" spaced out \n", " spaced out "}, {"", ""}};
  for (const Case& c : cases) {
    const std::string path = dir + "/brackwater_password";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
    std::string error;
    EXPECT_EQ(ReadPasswordFile(path, error), c.password);
  }
  std::string error;
  EXPECT_FALSE(ReadPasswordFile(dir + "/brackwater_no_such_password", error));
  EXPECT_EQ(error, "No such file or directory");
}

}  // namespace
}  // namespace brackwater
