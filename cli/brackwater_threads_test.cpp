// One store exported on several threads writes what one thread writes: the same tree, log,
// report, output and exit status, also when the run is cancelled or a folder fails half way.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/brackwater_jobs_testutil.h"
#include "cli/child_process_testutil.h"
#include "export/parallel_folders.h"
#include "platform/testing/skip_or_fail_testutil.h"

namespace brackwater {
namespace {

namespace fs = std::filesystem;
using testing::ChildRun;
using testing::ReadFile;
using testing::RunChild;
using testing::Quoted;
using testing::Shell;
using testing::TreeDifference;
using testing::TreeOf;
using testing::WithoutRunIds;

// The summary's closing line tells the time the run took.
std::string WithoutTimes(const std::string& err) {
  std::string out;
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    end = end == std::string::npos ? err.size() : end + 1;
    const std::string line = err.substr(start, end - start);
    out += line.find(" in ") != std::string::npos && line.find(" s") != std::string::npos ? "(time)\n" : line;
    start = end;
  }
  return out;
}

struct Outcome {
  ChildRun run;
  testing::Tree tree;
  std::string log;
  std::string report;
};

class BrackwaterThreads : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef PSTGEN_PATH
    GTEST_SKIP() << "pstgen is not built";
#else
    // The stores here are small: their folders would otherwise stay on the run's thread.
    ::setenv(Morwick::detail::kMinimumWorkerItemsVariable, "0", 1);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    _dir = fs::path(::testing::TempDir()) / ("brackwater_threads_" + std::string(info->name()));
    fs::remove_all(_dir);
    fs::create_directories(_dir);
#endif
  }
  void TearDown() override {
    if (!_dir.empty()) fs::remove_all(_dir);
  }

  std::string Generated(const std::string& arguments, const std::string& name) const {
    const fs::path store = _dir / name;
    EXPECT_EQ(Shell(Quoted(PSTGEN_PATH) + " " + arguments + " " + Quoted(store.string()) + " >/dev/null"), 0);
    return store.string();
  }
  // Many folders of many small mails, every one of them its own worker's.
  std::string ManyFolders(int messages = 600, int folderSize = 40) const {
    const fs::path store = _dir / ("many-" + std::to_string(messages) + ".pst");
    EXPECT_EQ(Shell(Quoted(PSTGEN_PATH) + " scale " + Quoted(store.string()) + " --messages " +
                    std::to_string(messages) + " --folder-size " + std::to_string(folderSize) +
                    " --body-bytes 200 >/dev/null"),
              0);
    return store.string();
  }

  // Each run writes into the same folder, so that the paths in the log and report agree.
  Outcome Export(const std::string& store, const std::string& jobs, const std::vector<std::string>& layout,
                 rlim_t fileSizeLimit = 0,
                 const std::function<void(pid_t, const std::string&)>& watch = nullptr) const {
    const fs::path out = _dir / "out";
    fs::remove_all(out);
    std::vector<std::string> args = {"export", store, "-o", (out / "tree").string(), "--jobs", jobs,
                                     "--log", (out / "log").string(), "--report", (out / "report").string()};
    args.insert(args.end(), layout.begin(), layout.end());
    Outcome outcome;
    outcome.run = RunChild(args, watch, fileSizeLimit);
    outcome.run.err = WithoutTimes(outcome.run.err);
    if (fs::exists(out / "tree")) outcome.tree = TreeOf(out / "tree");
    outcome.log = ReadFile(out / "log");
    outcome.report = WithoutRunIds(ReadFile(out / "report"));
    // Kept for a look when a test fails; the next run needs the folder.
    fs::rename(out, _dir / ("run-" + std::to_string(++_runs)));
    return outcome;
  }

  static void ExpectSame(const Outcome& serial, const Outcome& parallel, const std::string& what) {
    EXPECT_EQ(serial.run.status, parallel.run.status) << what;
    EXPECT_EQ(serial.run.out, parallel.run.out) << what;
    EXPECT_EQ(serial.run.err, parallel.run.err) << what;
    EXPECT_EQ(TreeDifference(serial.tree, parallel.tree), "") << what;
    EXPECT_EQ(serial.log, parallel.log) << what;
    EXPECT_EQ(serial.report, parallel.report) << what;
  }

  fs::path _dir;
  mutable int _runs = 0;
};

TEST_F(BrackwaterThreads, EveryLayoutOnFourThreadsWritesWhatOneThreadWrites) {
  const std::string many = ManyFolders();
  const std::string generated = Generated("sample", "sample.pst");
  const std::string sample = std::string(TESSALY_TESTDATA_DIR) + "/pst/outlook-mixed.pst";
  const bool haveSample = fs::exists(sample);
  struct Case {
    const char* name;
    const std::string& store;
    std::vector<std::string> layout;
  };
  const Case cases[] = {
      {"many folders, mbox", many, {}},
      {"many folders, eml", many, {"--format", "eml"}},
      {"many folders, split read", many, {"--split-read"}},
      {"many folders, eml split read", many, {"--format", "eml", "--split-read"}},
      {"many folders, small mbox files", many, {"--max-mbox-mb", "1"}},
      {"many folders, flat", many, {"--flat"}},
      {"pstgen sample, mbox", generated, {}},
      {"pstgen sample, eml", generated, {"--format", "eml"}},
      {"pstgen sample, merged", generated, {"--merge-contacts", "--merge-events"}},
      {"sample store, mbox", sample, {}},
      {"sample store, eml split read", sample, {"--format", "eml", "--split-read"}},
  };
  for (const Case& c : cases) {
    if (&c.store == &sample && !haveSample) continue;
    const Outcome serial = Export(c.store, "1", c.layout);
    const Outcome parallel = Export(c.store, "4", c.layout);
    EXPECT_FALSE(serial.tree.empty()) << c.name;
    ExpectSame(serial, parallel, c.name);
  }
  if (!haveSample) TESSALY_SKIP_OR_FAIL() << "no sample store " << sample;
}

// A file that cannot grow past the limit fails the folder that writes past it; the folders
// after it, written ahead on other threads, are taken back as if they had never begun.
TEST_F(BrackwaterThreads, AFolderThatFailsOnAWorkerEndsTheRunAsOnOneThread) {
  const std::string store = ManyFolders();
  const std::vector<std::vector<std::string>> layouts = {{}, {"--split-read"}};
  for (const auto& layout : layouts) {
    const Outcome serial = Export(store, "1", layout, 20000);
    const Outcome parallel = Export(store, "4", layout, 20000);
    EXPECT_NE(serial.run.status, 0);
    EXPECT_NE(serial.report.find("Conversion failed."), std::string::npos) << serial.report;
    ExpectSame(serial, parallel, layout.empty() ? "one file a folder" : layout[0]);
  }
}

// Cancelled part way, a run on several threads leaves whole files of the folders it reached
// and says in the report what it wrote, as a run on one thread does.
TEST_F(BrackwaterThreads, ACancelledRunKeepsWholeFilesAndTellsWhatItWrote) {
  // Folders large enough that the run is still writing when the signal comes: a small store is
  // written whole by the workers before the third folder's line reaches the terminal.
  const std::string store = ManyFolders(16000, 1000);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    bool sent = false;
    const Outcome cancelled =
        Export(store, "4", {"--max-mbox-mb", "1"}, 0, [&sent, signal](pid_t child, const std::string& err) {
          if (!sent && err.find("folder 3 of") != std::string::npos) {
            ::kill(child, signal);
            sent = true;
          }
        });
    ASSERT_TRUE(sent) << signal;
    EXPECT_EQ(cancelled.run.status, 128 + signal) << cancelled.run.err;
    EXPECT_NE(cancelled.report.find("Operation cancelled."), std::string::npos) << cancelled.report;
    std::size_t mails = 0;
    std::size_t files = 0;
    for (const auto& [path, texts] : cancelled.tree)
      for (const std::string& text : texts) {
        if (path.size() < 5 || path.compare(path.size() - 5, 5, ".mbox") != 0 || text.empty()) continue;
        ++files;
        // Every mail whole: the file is a run of "From " blocks, each ended by an empty line.
        EXPECT_EQ(text.rfind("From ", 0), 0u) << path;
        EXPECT_EQ(text.substr(text.size() - 2), "\n\n") << path;
        for (std::size_t at = text.find("\nFrom - "); at != std::string::npos; at = text.find("\nFrom - ", at + 1)) ++mails;
        ++mails;
      }
    EXPECT_GT(files, 0u) << signal;
    // What the report counts is on disk, no more: folders written ahead were taken back.
    EXPECT_NE(cancelled.report.find("Total number of items converted : " + std::to_string(mails)), std::string::npos)
        << signal << cancelled.report;
  }
}

// Calendar events in mail folders number on across the folders, in their subjects and the
// references written beside them: under one frozen clock the runs agree to the byte.
TEST_F(BrackwaterThreads, CalendarEventsInMailFoldersNumberOnAsOnOneThread) {
  if (Shell("command -v faketime >/dev/null") != 0) TESSALY_SKIP_OR_FAIL() << "faketime is not installed";
  const fs::path store = _dir / "meetings.pst";
  ASSERT_EQ(Shell(Quoted(PSTGEN_PATH) + " scale " + Quoted(store.string()) +
                  " --messages 400 --folder-size 40 --body-bytes 200 --appointment-every 70 >/dev/null"),
            0);
  const auto frozen = [&](const std::string& jobs, const std::string& format) {
    const fs::path out = _dir / "out";
    fs::remove_all(out);
    // The clock's library comes before a sanitizer's runtime, which then has to be told so.
    const int status = Shell("ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" "
                             "faketime -f '2024-03-05 12:34:56' " + Quoted(BRACKWATER_PATH) + " export " +
                             Quoted(store.string()) + " -o " + Quoted((out / "tree").string()) + " --format " + format +
                             " --jobs " + jobs + " --log " + Quoted((out / "log").string()) + " -q");
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(out))
      if (entry.is_regular_file()) files[fs::relative(entry.path(), out).string()] = ReadFile(entry.path());
    fs::rename(out, _dir / ("run-" + std::to_string(++_runs)));
    return std::make_pair(status, files);
  };
  for (const std::string format : {"mbox", "eml"}) {
    const auto serial = frozen("1", format);
    const auto parallel = frozen("4", format);
    EXPECT_EQ(serial.first, 0) << format;
    EXPECT_EQ(serial.first, parallel.first) << format;
    ASSERT_TRUE(serial.second.contains("log")) << format;
    EXPECT_NE(serial.second.at("log").find("Calendar events in this mail folder"), std::string::npos) << format;
    EXPECT_TRUE(serial.second == parallel.second) << format;
    for (const auto& [path, text] : serial.second) {
      const auto other = parallel.second.find(path);
      EXPECT_TRUE(other != parallel.second.end() && other->second == text) << format << ": " << path;
    }
  }
}

}  // namespace
}  // namespace brackwater

namespace brackwater {
namespace {

// The library tells which items of a mail folder it wrote as events; the host counts them so
// whether or not it shows anything, whatever the number of threads.
TEST_F(BrackwaterThreads, EventsInMailFoldersCountAsEventsQuietOrNot) {
  const std::string store = (_dir / "events.pst").string();
  ASSERT_EQ(Shell(Quoted(PSTGEN_PATH) + " scale " + Quoted(store) +
                  " --messages 200 --folder-size 50 --appointment-every 10 >/dev/null"),
            0);
  struct Case {
    const char* jobs;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {"1", {"-q"}}, {"4", {"-q"}}, {"1", {}}, {"4", {}}, {"4", {"-q", "--format", "eml"}}, {"1", {"--format", "eml"}},
  };
  for (const Case& c : cases) {
    const fs::path out = _dir / ("out-" + std::to_string(++_runs));
    std::vector<std::string> args = {"export", store, "-o", (out / "tree").string(), "--jobs", c.jobs,
                                     "--summary-json", (out / "summary.json").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ChildRun run = RunChild(args);
    std::string what = std::string("--jobs ") + c.jobs;
    for (const std::string& option : c.options) what += " " + option;
    EXPECT_EQ(run.status, 0) << what << run.err;
    EXPECT_NE(ReadFile(out / "summary.json").find(R"("totals": {"mails": 180, "contacts": 0, "events": 20,)"),
              std::string::npos)
        << what << ReadFile(out / "summary.json");
  }
}

}  // namespace
}  // namespace brackwater
