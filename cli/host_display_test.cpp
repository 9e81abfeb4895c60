// The presenter and logger as the agent drives them: counts per kind, the failure reason, the
// status line and where the log goes in each display mode.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/host_display.h"

namespace brackwater {
namespace {

using Morwick::ContainerClass;

// The calls the agent makes for one folder of `items` items, as its driver and exporters do.
void RunFolder(RunDisplay& display, const std::u16string& name, int items, int folderNumber) {
  display.SetProgressMessage(u"\r\n\r\n\t\t\tQuerying Content.");
  // The negative value starts a folder, and the label sent right after it is kept even when the
  // status line is not due, so these two calls must stay in this order.
  display.SetCurrentProgressValue(-1.0);
  display.SetCurrentProgressLabel(u"Converting : " + name);
  // This call moves the display on to the next folder. Adding to u'0' makes a single digit, so
  // folderNumber must be 1 to 9; the fixed 3 matches ThreeFolders().
  display.SetOverAllFoldersLabel(u"Overall : Folders [ " + std::u16string(1, u'0' + folderNumber) + u" / 3 ]");
  display.WriteLog(u"Folder : Store\\" + name + u"\r\n");
  for (int i = 0; i < items; ++i) {
    display.SetProgressMessage(u"From : Ann\r\nDate : 3/3/2009\r\nSubject : Item");
    display.SetOverAllItemsLabel(u"Overall : Items [ ... ]");
    display.SetCurrentProgressValue(50.0);
    // The item is counted here, once per call and whatever the percentage. The value for the
    // current folder, sent just before, counts nothing.
    display.SetOverAllProgressValue(50.0);
  }
}

// Order matters: folder 1 / 3 is the first entry, and its type gives the kind of items that are
// told none. The folder pointer stays null, so Path() returns the text given here.
std::vector<SelectedFolder> ThreeFolders() {
  return {{u"Store\\Inbox", ContainerClass::Note}, {u"Store\\Contacts", ContainerClass::Contact},
          {u"Store\\Tasks", ContainerClass::Task}};
}

// The total of 12 does not bound or fill the counts. They follow the items sent, 5 + 2 + 0 = 7,
// and are kept although quiet mode shows nothing.
TEST(HostDisplay, CountsItemsByTheKindOfTheFolderTheyCameFrom) {
  std::ostringstream status;
  RunDisplay display(DisplayMode::kQuiet, status, nullptr, ThreeFolders(), 12, nullptr);
  RunFolder(display, u"Inbox", 5, 1);
  RunFolder(display, u"Contacts", 2, 2);
  RunFolder(display, u"Tasks", 0, 3);
  display.Finish();
  EXPECT_EQ(display.ItemsDone(), 7u);
  EXPECT_EQ(display.ItemsOf(ItemKind::kMail), 5u);
  EXPECT_EQ(display.ItemsOf(ItemKind::kContact), 2u);
  EXPECT_EQ(display.ItemsOf(ItemKind::kEvent), 0u);
  EXPECT_EQ(status.str(), "");
  EXPECT_EQ(display.LastError(), "");
}

// A mail folder may hold contacts and events, which the library writes as such and tells
// before writing them: they count by that kind, the next item by its folder's again. Progress
// texts never decide a kind, whatever they say.
TEST(HostDisplay, CountsItemsToldAsContactsOrEventsByThatKind) {
  struct Item {
    std::optional<Morwick::ExportedItemKind> told;
    std::u16string message;
  };
  // Of these six items the second is told as a contact and the fourth as an event. The other four
  // count as mail, although three of their texts begin with the name of another kind.
  const std::vector<Item> items = {
      {std::nullopt, u"From : Ann\r\nSubject : a"},
      {Morwick::ExportedItemKind::kContact, u""},
      {std::nullopt, u"\r\n\t\t\t\tContact\r\nName : Ann"},
      {Morwick::ExportedItemKind::kEvent, u""},
      {std::nullopt, u"\t\t\tCalendar Event\r\nFrom : Ann\r\nSubject : Plan"},
      {std::nullopt, u"\t\t\tTask\r\nSubject : Rent"},
  };
  for (const DisplayMode mode : {DisplayMode::kQuiet, DisplayMode::kPlain, DisplayMode::kTerminal}) {
    std::ostringstream status;
    RunDisplay display(mode, status, nullptr, ThreeFolders(), 9, nullptr);
    display.SetOverAllFoldersLabel(u"Overall : Folders [ 1 / 3 ]");
    for (const Item& item : items) {
      // The kind has to be told before the progress value that counts the item, and it holds for
      // that item only.
      if (item.told) display.SetItemKind(*item.told);
      display.SetProgressMessage(item.message);
      display.SetOverAllProgressValue(50.0);
    }
    // A kind told for an item that was not written does not carry into the next folder.
    display.SetItemKind(Morwick::ExportedItemKind::kEvent);
    display.SetOverAllFoldersLabel(u"Overall : Folders [ 2 / 3 ]");
    display.SetOverAllProgressValue(50.0);
    display.SetOverAllFoldersLabel(u"Overall : Folders [ 3 / 3 ]");
    display.SetOverAllProgressValue(50.0);
    display.SetOverAllProgressValue(50.0);
    display.Finish();
    // Mail has the four untold items, contacts one told and one from folder 2, events the one
    // told, and tasks the two from folder 3: 4 + 2 + 1 + 2 = 9.
    EXPECT_EQ(display.ItemsOf(ItemKind::kMail), 4u);
    EXPECT_EQ(display.ItemsOf(ItemKind::kContact), 2u);
    EXPECT_EQ(display.ItemsOf(ItemKind::kEvent), 1u);
    EXPECT_EQ(display.ItemsOf(ItemKind::kTask), 2u);
    EXPECT_EQ(display.ItemsDone(), 9u);
  }
}

TEST(HostDisplay, KindsOfFoldersAndOfItemsWrittenAsAnotherKind) {
  const std::vector<std::pair<Morwick::ContainerClass, ItemKind>> folders = {
      {ContainerClass::Note, ItemKind::kMail},         {ContainerClass::Store, ItemKind::kMail},
      {ContainerClass::Contact, ItemKind::kContact},   {ContainerClass::Appointment, ItemKind::kEvent},
      {ContainerClass::Task, ItemKind::kTask},         {ContainerClass::Journal, ItemKind::kJournal},
      {ContainerClass::StickyNote, ItemKind::kNote},   {ContainerClass::None, ItemKind::kOther},
  };
  for (const auto& [type, kind] : folders) EXPECT_EQ(KindOf(type), kind) << static_cast<int>(type);
  EXPECT_EQ(KindOf(Morwick::ExportedItemKind::kContact), ItemKind::kContact);
  EXPECT_EQ(KindOf(Morwick::ExportedItemKind::kEvent), ItemKind::kEvent);
}

// Item texts cost the library a message and labels for every item: only a terminal whose
// status line is due to be drawn asks for them.
TEST(HostDisplay, AsksForItemTextsOnlyWhenTheTerminalLineIsDue) {
  for (const DisplayMode mode : {DisplayMode::kQuiet, DisplayMode::kPlain}) {
    std::ostringstream status;
    RunDisplay display(mode, status, &status, ThreeFolders(), 12, nullptr);
    EXPECT_FALSE(display.WantsItemText());
    RunFolder(display, u"Inbox", 3, 1);
    EXPECT_FALSE(display.WantsItemText());
  }
  std::ostringstream status;
  RunDisplay display(DisplayMode::kTerminal, status, &status, ThreeFolders(), 12, nullptr, 80);
  EXPECT_TRUE(display.WantsItemText());
  // This first label is drawn at once and starts the 100 ms wait, within which the next calls are
  // expected to fall.
  display.SetCurrentProgressLabel(u"Converting : Inbox [ 1 / 3 ] ");
  // Just drawn: the next items go by without texts, and what they send anyway is not drawn.
  EXPECT_FALSE(display.WantsItemText());
  display.SetProgressMessage(u"From : Ann\r\nSubject : Later");
  display.SetCurrentProgressLabel(u"Converting : Inbox [ 2 / 3 ] ");
  display.SetOverAllProgressValue(50.0);
  EXPECT_EQ(status.str().find("Later"), std::string::npos) << status.str();
  EXPECT_EQ(status.str().find("[ 2 / 3 ]"), std::string::npos) << status.str();
  // A folder's label is kept though the line is not due: the next drawing shows the folder.
  display.SetCurrentProgressValue(-1.0);
  display.SetCurrentProgressLabel(u"Converting : Contacts");
  // The log shares the terminal, so writing to it has the status line drawn again although it is
  // not due. That drawing shows the kept label and the one item counted above, hence 1/12.
  display.WriteLog(u"Folder : Store\\Contacts [1]\r\n");
  EXPECT_NE(status.str().find("1/12 items  Converting : Contacts"), std::string::npos) << status.str();
  // A log line without its end holds the terminal: no texts until it ends.
  RunDisplay held(DisplayMode::kTerminal, status, &status, ThreeFolders(), 12, nullptr, 80);
  // Log and status are the same stream, so this unfinished line makes LineHeldByLog() true, which
  // outweighs that nothing has been drawn yet.
  held.WriteLog(u"Conversion aborted due to following error : ");
  EXPECT_FALSE(held.WantsItemText());
}

TEST(HostDisplay, KeepsTheReasonOfTheLibrarysFailureMessages) {
  struct Case {
    std::vector<std::u16string> logged;
    std::string reason;
  };
  // The reason may follow the colon in the same call, or come in the next call when the line ends
  // at the colon; the advice sent after that must not replace it. A failure of several lines is
  // joined into one with spaces, and ordinary log lines leave the reason empty.
  const std::vector<Case> cases = {
      {{u"Folder : S\\Inbox [3]\r\n", u"Conversion aborted due to following error : Cant fetch Message Store Table."},
       "Cant fetch Message Store Table."},
      {{u"Conversion aborted due to following error :\r\n", u"Following folder path is too long: /o/a\\b",
        u"\r\nPlease choose a shorter output path or rearrange folder hierarchy in Outlook such that it is not very deep.\r\n"},
       "Following folder path is too long: /o/a\\b"},
      {{u"CONVERSION FAILED.\r\nPlease ensure that there is enough space available on the disk.\r\n\r\n"},
       "CONVERSION FAILED. Please ensure that there is enough space available on the disk."},
      {{u"Folder : S\\Inbox [3]\r\n", u"Converted Items Count : 3\r\n"}, ""},
  };
  for (const Case& c : cases) {
    std::ostringstream status;
    RunDisplay display(DisplayMode::kQuiet, status, nullptr, {}, 0, nullptr);
    for (const auto& text : c.logged) display.WriteLog(text);
    EXPECT_EQ(display.LastError(), c.reason);
  }
}

TEST(HostDisplay, PlainModeWritesTheLogWithUnixLineEndsAndFolderLinesWhenLoggingElsewhere) {
  std::ostringstream status;
  RunDisplay toStatus(DisplayMode::kPlain, status, &status, ThreeFolders(), 12, nullptr);
  RunFolder(toStatus, u"Inbox", 1, 1);
  // The log already names the folder on this stream, so plain mode adds no folder line of its own.
  EXPECT_EQ(status.str(), "Folder : Store\\Inbox\n");

  std::ostringstream status2;
  std::ostringstream log;
  RunDisplay toFile(DisplayMode::kPlain, status2, &log, ThreeFolders(), 12, nullptr);
  RunFolder(toFile, u"Inbox", 1, 1);
  RunFolder(toFile, u"Contacts", 1, 2);
  EXPECT_EQ(log.str(), "Folder : Store\\Inbox\nFolder : Store\\Contacts\n");
  // With the log going elsewhere, the status stream gets one numbered line for each folder
  // started, and the items add nothing to either stream.
  EXPECT_EQ(status2.str(),
            "brackwater: folder 1 of 3: Store\\Inbox\nbrackwater: folder 2 of 3: Store\\Contacts\n");
}

TEST(HostDisplay, TerminalModeClearsItsLineAroundLogTextAndAtTheEnd) {
  std::ostringstream status;
  RunDisplay display(DisplayMode::kTerminal, status, &status, ThreeFolders(), 12, nullptr, 60);
  RunFolder(display, u"Inbox", 1, 1);
  display.Finish();
  const std::string text = status.str();
  // The carriage return goes to the start of the line and ESC [ K erases to its end, so nothing of
  // a longer earlier line stays visible. The text after it is 58 characters, which fits 60 columns
  // uncut.
  EXPECT_NE(text.find("\r\x1b[K[--------------------]   0% 0/12 items  Converting : Inbox"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\x1b[KFolder : Store\\Inbox\n"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 4), "\r\x1b[K");
}

TEST(HostDisplay, StatusLineShowsBarCountsRateAndTimeLeftCutToTheWidth) {
  // Half of the 20 bar cells are filled. 50 items in 10 seconds make 5/s, and the 50 left take 10
  // seconds at that rate, shown as 0:10.
  ProgressSnapshot half{50, 100, 10.0, "Converting : Inbox [ 5 / 9 ]", "Subject : Hello"};
  EXPECT_EQ(StatusLine(half, 200),
            "[##########----------]  50% 50/100 items  5/s  0:10 left  Converting : Inbox [ 5 / 9 ]  Subject : Hello");
  // The cut leaves 39 characters for 40 columns, so the last column stays free.
  EXPECT_EQ(StatusLine(half, 40), "[##########----------]  50% 50/100 item");
  ProgressSnapshot start{0, 7, 0.1, "", ""};
  EXPECT_EQ(StatusLine(start, 80), "[--------------------]   0% 0/7 items");
  // A task folder's items stay in the total, so done can lag; more done than total stays full.
  ProgressSnapshot over{9, 7, 2.0, "", ""};
  EXPECT_EQ(StatusLine(over, 80), "[####################] 100% 9/7 items  4/s");
  // The 7200 items left take 7200 seconds at 1/s, which needs the form with hours.
  ProgressSnapshot slow{1, 7201, 1.0, "", ""};
  EXPECT_EQ(StatusLine(slow, 80), "[--------------------]   0% 1/7201 items  1/s  2:00:00 left");
  // A cut never splits a character.
  ProgressSnapshot wide{0, 1, 0, "\xe6\x97\xa5\xe6\x9c\xac", ""};
  EXPECT_EQ(StatusLine(wide, 41), "[--------------------]   0% 0/1 items  \xe6\x97\xa5");
}

TEST(HostDisplay, ItemLabelIsTheSubjectLineOrTheFirstLine) {
  // A subject line wins wherever it stands in the message, and the label comes back as UTF-8.
  // Without one, blank lines and leading tabs are skipped to reach the first text.
  EXPECT_EQ(ItemLabelOf(u"\r\n\r\nFrom : Ann\r\nDate : x\r\nSubject : Budget \u00e9"), "Subject : Budget \xc3\xa9");
  EXPECT_EQ(ItemLabelOf(u"From : Ann\r\nRecieved on : x"), "From : Ann");
  EXPECT_EQ(ItemLabelOf(u"\r\n\r\n\t\t\tQuerying Content."), "Querying Content.");
}

TEST(HostDisplay, AHostileFolderNameReachesNoTerminalOrLogRaw) {
  const std::u16string name = u"Evil\x1b]0;owned\x07\rFolder : fake\n";
  for (const DisplayMode mode : {DisplayMode::kTerminal, DisplayMode::kPlain}) {
    std::ostringstream status;
    std::ostringstream log;
    // The 200 columns keep the label from being cut before its control characters would be drawn.
    RunDisplay display(mode, status, &log, {{u"Store\\" + name, ContainerClass::Note}}, 1, nullptr, 200);
    display.SetCurrentProgressLabel(u"Converting : " + name);
    display.SetOverAllFoldersLabel(u"Overall : Folders [ 1 / 1 ]");
    display.WriteLog(u"Folder : Store\\" + name + u" [1]\r\n");
    display.SetProgressMessage(u"From : Ann\r\nSubject : \x1b[2J\x1b[H");
    display.SetOverAllProgressValue(100.0);
    display.Finish();
    // The searches name whole sequences, not the bare escape character, because the display's own
    // clearing of the line begins with one.
    for (const std::string& shown : {status.str(), log.str()}) {
      EXPECT_EQ(shown.find("\x1b]"), std::string::npos) << shown;
      EXPECT_EQ(shown.find('\x07'), std::string::npos) << shown;
      EXPECT_EQ(shown.find("\x1b[2J"), std::string::npos) << shown;
    }
    // The lone CR and lone LF inside the name are written out as \x0d and \x0a, so the name cannot
    // start a log line of its own. The CR LF pair that closes the text becomes the one real line
    // end.
    EXPECT_EQ(log.str(), "Folder : Store\\Evil\\x1b]0;owned\\x07\\x0dFolder : fake\\x0a [1]\n");
  }
}

TEST(HostDisplay, ALogTextWithoutItsLineEndIsEndedBeforeAnythingElseIsWritten) {
  std::ostringstream status;
  RunDisplay display(DisplayMode::kTerminal, status, &status, ThreeFolders(), 12, nullptr, 60);
  display.WriteLog(u"Conversion aborted due to following error : disk full");
  // The unfinished log line still holds the terminal, so this label draws nothing. Finish() then
  // adds the missing line end, and no clearing sequence is written because no status line was
  // shown.
  display.SetCurrentProgressLabel(u"Converting : Inbox");
  display.Finish();
  EXPECT_EQ(status.str(), "Conversion aborted due to following error : disk full\n");
}

}  // namespace
}  // namespace brackwater
