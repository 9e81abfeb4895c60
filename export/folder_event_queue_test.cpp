#include "export/folder_event_queue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace Morwick::detail {
namespace {

using Kind = FolderEventQueue::Kind;

std::u16string TextOf(int i) { return u"event " + std::u16string(static_cast<std::size_t>(i % 7 + 1), u'x'); }

// The ways a folder's events reach the replay: whatever moved them into the file, and however
// the replay started before, during or after the telling.
struct Mode {
  const char* name;
  std::size_t memoryLimit;
  bool replayFirst;
};
constexpr Mode kModes[] = {
    {"all in memory, replayed after", 1 << 20, false},
    {"into the file, replayed after", 256, false},
    {"tiny memory, replayed while told", 256, true},
    {"all in memory, replayed while told", 1 << 20, true},
};

// Everything `tell` told `queue`, as the replay handed it on.
std::vector<FolderEventQueue::Event> TellAndReplay(FolderEventQueue& queue, const Mode& mode,
                                                   const std::function<void()>& tell) {
  std::vector<FolderEventQueue::Event> seen;
  const auto told = [&] {
    tell();
    queue.Finish();
  };
  const auto replay = [&] { queue.Replay([&seen](const FolderEventQueue::Event& event) { seen.push_back(event); }); };
  if (mode.replayFirst) {
    std::thread teller(told);
    replay();
    teller.join();
  } else {
    told();
    replay();
  }
  return seen;
}

// What a folder tells, in the order it told it, in every way it may reach the replay.
TEST(FolderEventQueue, ReplaysEveryEventInOrderThroughMemoryAndFile) {
  constexpr int kEvents = 5000;
  for (const Mode& c : kModes) {
    FolderEventQueue queue(std::filesystem::temp_directory_path(), c.memoryLimit);
    const std::vector<FolderEventQueue::Event> seen = TellAndReplay(queue, c, [&queue] {
      for (int i = 0; i < kEvents; ++i) {
        switch (i % 4) {
          case 0: queue.WriteLog(TextOf(i)); break;
          case 1: queue.WriteReport(TextOf(i)); break;
          case 2: queue.ItemWritten(); break;
          case 3: queue.SetCurrentProgressValue(i); break;
        }
      }
    });
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kEvents)) << c.name;
    for (int i = 0; i < kEvents; ++i) {
      const FolderEventQueue::Event& event = seen[static_cast<std::size_t>(i)];
      const Kind expected[] = {Kind::kLog, Kind::kReport, Kind::kItemWritten, Kind::kCurrentValue};
      ASSERT_EQ(event.kind, expected[i % 4]) << c.name << " at " << i;
      if (i % 4 < 2) {
        EXPECT_EQ(event.text, TextOf(i)) << c.name << " at " << i;
      } else if (i % 4 == 3) {
        EXPECT_EQ(event.value, i) << c.name << " at " << i;
      }
    }
    if (!c.replayFirst) {
      EXPECT_EQ(queue.Spilled(), c.memoryLimit < 1024) << c.name;
    }
  }
}

// Items written one after another are kept as a count: they must still come out one by one, in
// their place between the other events, also where a run ends the folder while the rest went
// into the file.
TEST(FolderEventQueue, RunsOfItemsReplayAsManyItemsInTheirPlace) {
  // Runs of one, of some, and of more than wake a waiting replay, the longest last.
  const int runs[] = {1, 2, 0, 7, 1, 1500, 3, 1, 0, 5000};
  std::vector<Kind> told;
  for (int run : runs) {
    told.push_back(Kind::kLog);
    told.insert(told.end(), static_cast<std::size_t>(run), Kind::kItemWritten);
  }
  for (const Mode& c : kModes) {
    FolderEventQueue queue(std::filesystem::temp_directory_path(), c.memoryLimit);
    const std::vector<FolderEventQueue::Event> seen = TellAndReplay(queue, c, [&] {
      for (std::size_t i = 0; i < told.size(); ++i)
        if (told[i] == Kind::kLog) queue.WriteLog(TextOf(static_cast<int>(i)));
        else queue.ItemWritten();
    });
    ASSERT_EQ(seen.size(), told.size()) << c.name;
    for (std::size_t i = 0; i < told.size(); ++i) {
      ASSERT_EQ(seen[i].kind, told[i]) << c.name << " at " << i;
      if (told[i] == Kind::kLog) {
        EXPECT_EQ(seen[i].text, TextOf(static_cast<int>(i))) << c.name << " at " << i;
      }
    }
  }
}

// A producer far ahead of a replay that has begun waits for it instead of growing without end.
TEST(FolderEventQueue, AReplayedFolderWaitsForTheReplayInsteadOfGrowing) {
  FolderEventQueue queue(std::filesystem::temp_directory_path(), 1024);
  std::size_t taken = 0;
  std::thread teller([&queue] {
    for (int i = 0; i < 20000; ++i) queue.WriteLog(u"a line of the log");
    queue.Finish();
  });
  queue.Replay([&taken](const FolderEventQueue::Event&) { ++taken; });
  teller.join();
  EXPECT_EQ(taken, 20000u);
}

}  // namespace
}  // namespace Morwick::detail
