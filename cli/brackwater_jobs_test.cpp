// Batch runs of the built program on many copies of the sample stores: worker processes give
// the tree of one process, a killed run resumes without doing anything twice, shards run by
// GNU parallel add up to one run, and the summary and state files carry any path.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/brackwater_jobs_testutil.h"
#include "cli/child_process_testutil.h"
#include "cli/host_exit_codes.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/writer/pst_writer.h"
#include "platform/testing/skip_or_fail_testutil.h"

namespace brackwater {
namespace {

namespace fs = std::filesystem;
using testing::ChildRun;
using testing::ReadFile;
using testing::Quoted;
using testing::RunChild;
using testing::Shell;
using testing::TreeDifference;
using testing::TreeOf;

// Every round of Copies links each of these once, so 8 rounds give at least 32 inputs. Some tests
// name stores from this list directly, such as the numbered folder of outlook-mixed.pst.
const std::vector<std::string> kStores = {"outlook-mixed.pst", "single-mail.pst", "mixed-contacts-calendar.pst",
                                          "embedded-messages.pst"};

std::string Sample(const std::string& name) { return std::string(TESSALY_TESTDATA_DIR) + "/pst/" + name; }

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Steps on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Takes `a` by value, so a test can keep one argument list and run it again with other options
// added.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Gives each test a scratch folder and the list of stores to link to. Copies makes the inputs,
// OneProcessTree the tree that a batch run is measured against, and StateLines and HasWorkFolders
// look at what a run leaves in its output folder.
class BrackwaterJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& store : kStores)
      if (!fs::exists(Sample(store))) TESSALY_SKIP_OR_FAIL() << "no sample store " << store;
    // The test's name keeps apart the tests of one process, which share its process id.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps apart the runs of several checkouts on one machine.
    _dir = fs::path(::testing::TempDir()) / ("brackwater_jobs_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
    // Process ids come round again. A folder left under the same name would keep its links and its
    // "one-process" tree, and Copies and OneProcessTree would both take these as already made.
    fs::remove_all(_dir);
    fs::create_directories(_dir);
    for (const std::string& store : kStores) _stores.push_back(Sample(store));
#ifdef PSTGEN_PATH
    // pstgen's sample holds every kind of item the writers know.
    const fs::path generated = _dir / "tessaly-sample.pst";
    // A failure here ends SetUp, and gtest then does not run the test's body.
    ASSERT_EQ(Shell(Quoted(PSTGEN_PATH) + " sample " + Quoted(generated.string()) + " >/dev/null"), 0);
    _stores.push_back(generated.string());
#endif
  }
  void TearDown() override {
    // The name is empty when SetUp ended before it chose a folder; there is nothing to remove
    // then.
    if (!_dir.empty()) fs::remove_all(_dir);
  }
  fs::path Dir(const std::string& name) const { return _dir / name; }

  // `copies` links to each sample store, every round in a folder of its own, so that inputs of
  // the same file name get numbered folders; with `distinct` every link has a name of its own.
  std::vector<std::string> Copies(int rounds, bool distinct = false) const {
    // The order is round by round, with the stores in the same order in each. Numbered output
    // folders depend on it: the outlook-mixed.pst of round 0 gets the plain name, that of round 7
    // gets " (7)".
    std::vector<std::string> inputs;
    for (int round = 0; round < rounds; ++round) {
      // The space in the folder's name means that each input path has to survive as one argument.
      const fs::path folder = _dir / "in" / ("round " + std::to_string(round));
      fs::create_directories(folder);
      for (const std::string& store : _stores) {
        const std::string name = fs::path(store).filename().string();
        // Round 3 links single-mail.pst under that very name, or as 3-single-mail.pst with
        // `distinct`.
        const fs::path link = folder / ((distinct ? std::to_string(round) + "-" : "") + name);
        // Creating a link that is already there would throw, so a second call in one test reuses
        // the first call's links.
        if (!fs::exists(link)) fs::create_symlink(store, link);
        inputs.push_back(link.string());
      }
    }
    return inputs;
  }

  // The tree a single process writes for `inputs`.
  testing::Tree OneProcessTree(const std::vector<std::string>& inputs) const {
    // The folder is also the cache: a second call in the same test returns the first tree,
    // whatever inputs it is given. A test must therefore ask for one set of inputs only.
    const fs::path out = Dir("one-process");
    if (!fs::exists(out)) {
      // An EXPECT, since gtest's ASSERT macros need a function that returns void. A failed run
      // still yields a tree, and the comparison after it fails as well.
      const ChildRun run = RunChild(Concat({"export", "-q", "--jobs", "1", "-o", out.string()}, inputs));
      EXPECT_EQ(run.status, 0) << run.err;
    }
    return TreeOf(out);
  }

  // The state file's lines after its header.
  static std::vector<std::string> StateLines(const fs::path& file) {
    // Each line is one input's record with tabs between its fields: the path, its state, then what
    // belongs to that state, such as the output folder's name.
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(file));
    std::string line;
    // The first line is the header and is read only to be dropped; an empty text gives no lines at
    // all.
    std::getline(in, line);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }

  // Looks only at the top level of `out`. The state and lock files begin with the same prefix, so
  // the check for a directory is what tells a leftover work folder from them.
  static bool HasWorkFolders(const fs::path& out) {
    for (const auto& entry : fs::directory_iterator(out))
      if (entry.is_directory() && entry.path().filename().string().rfind(".brackwater-", 0) == 0) return true;
    return false;
  }

 private:
  // Empty until SetUp has chosen it, which TearDown relies on.
  fs::path _dir;
  // The targets of the links that Copies makes. A relative path would be resolved from the link's
  // own folder, so these must hold from anywhere.
  std::vector<std::string> _stores;
};

TEST_F(BrackwaterJobs, EightWorkersWriteTheTreeReportAndLogOfOneProcess) {
  const std::vector<std::string> inputs = Copies(8);
  ASSERT_GE(inputs.size(), 32u);
  const fs::path one = Dir("one");
  const fs::path eight = Dir("eight");
  // Report and log lie beside the output folder, as "one.report" next to "one", so that they are
  // no part of the trees compared below.
  const auto runWith = [&](const char* jobs, const fs::path& out) {
    return RunChild(Concat({"export", "--jobs", jobs, "-o", out.string(), "--report", out.string() + ".report",
                            "--log", out.string() + ".log"},
                           inputs));
  };
  const ChildRun single = runWith("1", one);
  const ChildRun workers = runWith("8", eight);
  ASSERT_EQ(single.status, 0) << single.err;
  ASSERT_EQ(workers.status, 0) << workers.err;

  const auto treeOne = TreeOf(one);
  const auto treeEight = TreeOf(eight);
  // Compared with == inside EXPECT_TRUE, so that a failure prints where the trees differ and not
  // both trees in full.
  EXPECT_TRUE(treeOne == treeEight) << TreeDifference(treeOne, treeEight);
  EXPECT_TRUE(treeOne.count("outlook-mixed.pst (7)/")) << "same-named inputs get numbered folders in input order";
  for (const char* suffix : {".report", ".log"}) {
    SCOPED_TRACE(suffix);
    // Two runs differ by right in their run ids and in the path of their output folder. Both are
    // evened out first, so any difference left is a real one.
    const std::string a = testing::Replaced(testing::WithoutRunIds(ReadFile(one.string() + suffix)), one.string(), "OUT");
    const std::string b = testing::Replaced(testing::WithoutRunIds(ReadFile(eight.string() + suffix)), eight.string(), "OUT");
    EXPECT_EQ(a, b);
    // Equal texts could both lack a file; one heading for each input rules that out.
    EXPECT_EQ(Count(a, "Converting content from PST File"), inputs.size());
  }
  // The workers' counts must be added up into one total, not written as one total per worker.
  EXPECT_EQ(Count(ReadFile(eight.string() + ".report"), "Total number of items converted : "), 1u);
  // Keeps the summary from "exported" up to the next " in ", because what follows may differ from
  // run to run. The output folder is put back at the end and evened out by the caller.
  const auto summaryLine = [](const std::string& err, const fs::path& out) {
    const std::size_t at = err.find("brackwater: exported ");
    return at == std::string::npos ? std::string() : err.substr(at, err.find(" in ", at + 1) - at) + " " + out.string();
  };
  EXPECT_EQ(testing::Replaced(summaryLine(single.err, one), one.string(), "OUT"),
            testing::Replaced(summaryLine(workers.err, eight), eight.string(), "OUT"));
  const std::string count = std::to_string(inputs.size());
  EXPECT_TRUE(Holds(workers.err, "brackwater: file " + count + " of " + count + ": ")) << workers.err;
  EXPECT_FALSE(HasWorkFolders(eight));
}

TEST_F(BrackwaterJobs, AKilledRunResumedEndsWithEveryInputDoneOnce) {
  const std::vector<std::string> inputs = Copies(8);
  const std::string of = " of " + std::to_string(inputs.size()) + ": ";
  const fs::path out = Dir("out");
  bool killed = false;
  const ChildRun first =
      RunChild(Concat({"export", "--jobs", "4", "-o", out.string(), "--log", Dir("log").string()}, inputs),
               [&](pid_t child, const std::string& err) {
                 // Mid-way: some files done, and more being exported.
                 if (killed || !Holds(err, "brackwater: file 12" + of)) return;
                 std::size_t done = 0;
                 // Reads the state file while the child is still writing it; each line that holds
                 // the done state adds one.
                 for (const std::string& line : StateLines(out / ".brackwater-state")) done += Holds(line, "\tdone\t");
                 // Leaves `killed` false, so that a later call of this function can try again.
                 if (done < 2) return;
                 ::kill(child, SIGKILL);
                 // Keeps later calls from sending the signal again.
                 killed = true;
               });
  // A run that ended before the signal would prove nothing about resuming.
  ASSERT_TRUE(killed) << first.err;
  // SIGKILL is 9, so the status is 137, in the way a shell reports a child ended by a signal.
  ASSERT_EQ(first.status, 128 + SIGKILL);
  // Counted afresh after the run's death, since workers may have finished more files after the
  // callback counted. This is the number the resumed run must skip.
  std::size_t doneBefore = 0;
  for (const std::string& line : StateLines(out / ".brackwater-state")) doneBefore += Holds(line, "\tdone\t") ? 1 : 0;
  EXPECT_GE(doneBefore, 2u);
  // Some input must be left over, or the resumed run would have nothing to do.
  EXPECT_LT(doneBefore, inputs.size());

  const ChildRun resumed = RunChild(
      Concat({"export", "--resume", "--jobs", "4", "-o", out.string(), "--summary-json", Dir("s.json").string()}, inputs));
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_TRUE(Holds(resumed.err, "brackwater: skipped " + std::to_string(doneBefore) + " files that an earlier run exported whole"))
      << resumed.err;
  const std::vector<std::string> lines = StateLines(out / ".brackwater-state");
  // One record for each input: a second line for an input that was begun, killed and done again
  // would show here.
  ASSERT_EQ(lines.size(), inputs.size());
  std::set<std::string> paths;
  for (const std::string& line : lines) {
    EXPECT_TRUE(Holds(line, "\tdone\t")) << line;
    // The path is the field before the first tab. The inputs lie in different round folders, so as
    // many different paths as inputs means that none is recorded twice.
    paths.insert(line.substr(0, line.find('\t')));
  }
  EXPECT_EQ(paths.size(), inputs.size());
  // Nothing written twice, nothing half: the very tree of one uninterrupted process.
  const auto tree = TreeOf(out);
  const auto expected = OneProcessTree(inputs);
  EXPECT_TRUE(tree == expected) << TreeDifference(tree, expected);
  EXPECT_FALSE(HasWorkFolders(out));
  const std::string summary = ReadFile(Dir("s.json"));
  EXPECT_EQ(Count(summary, "\"state\": \"done before\""), doneBefore);
  // The closing quote in the pattern keeps "done before" out of this count, so the two counts add
  // up to the number of inputs.
  EXPECT_EQ(Count(summary, "\"state\": \"done\""), inputs.size() - doneBefore);
}

TEST_F(BrackwaterJobs, CtrlCLetsEveryWorkerFinishAndResumeDoesTheRest) {
  const std::vector<std::string> inputs = Copies(8);
  // With 32 inputs or more, the sixth comes early enough to leave work for the resumed run.
  const std::string sixth = "brackwater: file 6 of " + std::to_string(inputs.size()) + ": ";
  const fs::path out = Dir("out");
  const fs::path report = Dir("report.txt");
  bool sent = false;
  const ChildRun first = RunChild(
      Concat({"export", "--jobs", "4", "-o", out.string(), "--log", Dir("log").string(), "--report", report.string()}, inputs),
      [&sent, &sixth](pid_t child, const std::string& err) {
        // The signal goes out once, however often the text is found again.
        if (!sent && Holds(err, sixth)) {
          ::kill(child, SIGINT);
          sent = true;
        }
      });
  ASSERT_TRUE(sent) << first.err;
  // 128 + 2, the usual status for SIGINT. Unlike after SIGKILL, the program still writes its
  // closing message and its report.
  EXPECT_EQ(first.status, 130) << first.err;
  EXPECT_TRUE(Holds(first.err, "brackwater: export cancelled after ")) << first.err;
  EXPECT_FALSE(Holds(first.err, "brackwater: exported ")) << first.err;
  const std::string text = ReadFile(report);
  EXPECT_TRUE(Holds(text, "\r\nOperation cancelled.\r\nTotal number of items converted : ")) << text.substr(0, 400);
  // The report ends with its closing rule of 100 dashes, so it was finished and not cut off.
  EXPECT_EQ(text.substr(text.size() - 100), std::string(100, '-'));
  EXPECT_FALSE(HasWorkFolders(out));
  // No input may stay in the started state that a killed run can leave: each one recorded is
  // either done or cancelled.
  for (const std::string& line : StateLines(out / ".brackwater-state"))
    EXPECT_TRUE(Holds(line, "\tdone\t") || Holds(line, "\tfailed\tcancelled")) << line;

  // Runs without --jobs, so resuming must not depend on the number of workers the first run had.
  const ChildRun resumed = RunChild(Concat({"export", "-q", "--resume", "-o", out.string()}, inputs));
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  const auto tree = TreeOf(out);
  const auto expected = OneProcessTree(inputs);
  EXPECT_TRUE(tree == expected) << TreeDifference(tree, expected);
}

TEST_F(BrackwaterJobs, FourShardsThroughGnuParallelAddUpToOneRun) {
  if (Shell("command -v parallel >/dev/null") != 0) TESSALY_SKIP_OR_FAIL() << "GNU parallel is not installed";
  // The shards are separate processes that share one output folder. Names of their own keep the
  // inputs from needing numbered folders, whose numbers would depend on which shard came first.
  const std::vector<std::string> inputs = Copies(5, true);
  const fs::path shared = Dir("shared");
  // GNU parallel puts the shard's number in place of each {}, so shard 2 gets "--shard 2/4" and
  // writes shard2.json. With --quote the paths pass through its own shell unchanged, and --halt
  // never lets the other shards go on when one fails.
  std::string line = "parallel --will-cite --quote --halt never -j4 " + Quoted(BRACKWATER_PATH) +
                     " export -q --shard {}/4 --summary-json " + Quoted(Dir("shard").string()) + "{}.json -o " +
                     Quoted(shared.string());
  // Each shard gets the whole list and picks its own part of it.
  for (const std::string& input : inputs) line += " " + Quoted(input);
  ASSERT_EQ(Shell(line + " ::: 1 2 3 4"), 0);

  const auto tree = TreeOf(shared);
  const auto expected = OneProcessTree(inputs);
  EXPECT_TRUE(tree == expected) << TreeDifference(tree, expected);
  // Every input in exactly one shard: no folder was made twice, so none got a number.
  std::size_t listed = 0;
  for (int shard = 1; shard <= 4; ++shard) {
    const std::string summary = ReadFile(Dir("shard" + std::to_string(shard) + ".json"));
    EXPECT_TRUE(Holds(summary, "\"shard\": \"" + std::to_string(shard) + "/4\"")) << summary;
    listed += Count(summary, "\"state\": \"done\"");
    // Each shard keeps its own state file, such as .brackwater-state-2-of-4, with a record for
    // exactly the inputs its summary calls done.
    EXPECT_EQ(StateLines(shared / (".brackwater-state-" + std::to_string(shard) + "-of-4")).size(),
              Count(summary, "\"state\": \"done\""));
  }
  EXPECT_EQ(listed, inputs.size());
  for (const auto& [path, text] : tree) EXPECT_FALSE(Holds(path, " (1)")) << path;
}

// The state file and the summary carry paths with quotes, tabs, line breaks and non-ASCII text.
TEST_F(BrackwaterJobs, SummaryAndStateCarryAnyPathAndTellEachFailure) {
  // A link gives a sound store this name, so any failure comes from the path and not from the
  // content.
  const fs::path odd = Dir("in") / "we\"ird\tname \xc3\xa9\n1.pst";
  fs::create_directories(odd.parent_path());
  fs::create_symlink(Sample("single-mail.pst"), odd);
  // Has the right extension but not the content, so it must fail when it is opened, not by its
  // name.
  const fs::path notStore = Dir("in") / "notes.pst";
  std::ofstream(notStore) << "not a store\n";
  // Never created: this input fails because it does not exist.
  const std::string missing = Dir("in/gone.pst").string();
  const fs::path out = Dir("out");
  const std::vector<std::string> args = {"export",   "-q", "-o", out.string(), odd.string(), notStore.string(), missing,
                                         "--summary-json", Dir("s.json").string()};
  const ChildRun run = RunChild(Concat(args, {"--jobs", "2"}));
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(Holds(run.err, "brackwater: " + missing + ": no such file\n")) << run.err;

  // Python's own JSON parser must accept the summary. Printing with repr puts a path with a tab or
  // a line break on one line, as \t and \n, and an absent output folder as None.
  const char* check = R"(
import json, sys
summary = json.load(open(sys.argv[1], encoding="utf-8"))
print(summary["result"], summary["exit_status"], summary["totals"]["mails"])
for entry in summary["inputs"]:
    print(repr(entry["path"]), entry["state"], entry["mails"], entry["lost"], repr(entry["output_folder"]), entry["errors"])
)";
  std::ofstream(Dir("check.py")) << check;
  // Reads the summary anew at each call, since both runs write to the same s.json.
  const auto parsed = [&] {
    Shell("/usr/bin/python3 " + Quoted(Dir("check.py").string()) + " " + Quoted(Dir("s.json").string()) + " > " +
          Quoted(Dir("parsed.txt").string()));
    return ReadFile(Dir("parsed.txt"));
  };
  const std::string first = parsed();
  // The path as repr shows it: in single quotes because it holds a double quote, with tab and line
  // break escaped and the é left as it is.
  const std::string oddRepr = "'" + testing::Replaced(testing::Replaced(odd.string(), "\t", "\\t"), "\n", "\\n") + "'";
  // The result, the exit status and the mails in total: the two bad inputs fail the run, yet the
  // one mail of the sound store is exported.
  EXPECT_TRUE(Holds(first, "failed 1 1\n")) << first;
  EXPECT_TRUE(Holds(first, oddRepr + " done 1 0 '" + out.string() + "/we\"ird\tname \xc3\xa9\n1.pst'") ||
              Holds(first, oddRepr + " done 1 0 ")) << first;
  EXPECT_TRUE(Holds(first, " failed 0 0 None ['" + notStore.string() + ": not a PST or OST file']")) << first;
  EXPECT_TRUE(Holds(first, " failed 0 0 None ['" + missing + ": no such file']")) << first;

  // The odd path comes back from the state file whole: --resume knows it is done.
  const ChildRun again = RunChild(Concat(args, {"--resume"}));
  // The two bad inputs are tried again and fail again, so the status stays 1 though the sound one
  // is skipped.
  EXPECT_EQ(again.status, 1) << again.err;
  const std::string second = parsed();
  EXPECT_TRUE(Holds(second, oddRepr + " done before 1 0 ")) << second;
  // The leading space leaves out the first printed line, which begins with "failed", so this
  // counts inputs only.
  EXPECT_EQ(Count(second, " failed "), 2u) << second;
}

TEST_F(BrackwaterJobs, AFolderBeingMovedInWhenTheRunDiedCountsByItsNode) {
  const std::vector<std::string> inputs = {Sample("single-mail.pst"), Sample("outlook-mixed.pst")};
  const fs::path out = Dir("out");
  ASSERT_EQ(RunChild(Concat({"export", "-q", "--resume", "-o", out.string()}, inputs)).status, 0);
  const fs::path state = out / ".brackwater-state";
  const std::vector<std::string> lines = StateLines(state);
  ASSERT_EQ(lines.size(), 2u);
  // Rewrite the first input's line as a run killed between its rename and its record leaves it.
  const auto movedLine = [&](const std::string& node) {
    // Works on a copy of the line first read, so the second call starts from the done record and
    // not from what the first call wrote.
    std::string line = lines[0];
    // "PATH, done, single-mail.pst" becomes "PATH, started, single-mail.pst, NODE", where the node
    // is device:inode as in 2049:1234. The second input's record is written back unchanged.
    line.replace(line.find("\tdone\tsingle-mail.pst"), std::string("\tdone\tsingle-mail.pst").size(),
                 "\tstarted\tsingle-mail.pst\t" + node);
    std::ofstream(state, std::ios::trunc) << "brackwater-state 1\n" << line << "\n" << lines[1] << "\n";
  };
  struct stat info {};
  ASSERT_EQ(::stat((out / "single-mail.pst").c_str(), &info), 0);
  // A rename keeps a folder's inode. When the folder under the final name has the recorded node,
  // the move did take place and the input is whole.
  movedLine(std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino));
  ChildRun run = RunChild(Concat({"export", "--resume", "-o", out.string()}, inputs));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Holds(run.err, "brackwater: skipped 2 files that an earlier run exported whole")) << run.err;
  // Another folder's node: the move never happened, so the input is done again, in a fresh folder.
  movedLine(std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino + 1000000));
  // Only outlook-mixed.pst still counts as done.
  run = RunChild(Concat({"export", "--resume", "-o", out.string()}, inputs));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Holds(run.err, "brackwater: skipped 1 file that an earlier run exported whole")) << run.err;
  // The folder already there is not taken for this input's output and keeps its name; the new
  // export goes beside it with a number.
  EXPECT_TRUE(fs::exists(out / "single-mail.pst (1)" / "Personal folders"));
}

TEST_F(BrackwaterJobs, APasswordAskedOnceOnTheTerminalReachesTheWorker) {
  const std::string locked = Sample("password-protected.pst");
  const std::string prompt = "Password for password-protected.pst: ";
  // The sample's own password is unknown; this text has the same CRC-32, which is all Outlook checks.
  const testing::TerminalRun run = testing::RunOnTerminal(
      {"export", "--jobs", "2", locked, Sample("single-mail.pst"), "-o", Dir("out").string()}, {{prompt, "tessiOyC6G\n"}});
  EXPECT_EQ(run.status, 0) << run.screen;
  // Asked by the run once, and not again by the worker that opens the store.
  EXPECT_EQ(Count(run.screen, prompt), 1u) << run.screen;
  EXPECT_TRUE(Holds(run.screen, "from 2 files into ")) << run.screen;
  EXPECT_TRUE(fs::exists(Dir("out") / "password-protected.pst"));
}

TEST_F(BrackwaterJobs, OneOutputFolderTakesOneRunAtATime) {
  const fs::path out = Dir("out");
  fs::create_directories(out);
  // The test itself plays the other run by holding the lock file. The output folder is new, so the
  // file has to be created here.
  const int lock = ::open((out / ".brackwater-state.lock").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  const ChildRun run = RunChild({"export", "--jobs", "2", Sample("single-mail.pst"), Sample("outlook-mixed.pst"), "-o", out.string()});
  ::close(lock);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Holds(run.err, ": another brackwater run is exporting into this folder; wait for it to end\n")) << run.err;
  // A shard has a state file of its own, so shards share an output folder.
  EXPECT_EQ(RunChild({"export", "-q", "--shard", "1/1", "--resume", Sample("single-mail.pst"), "-o", out.string()}).status, 0);
}

// A message nested deeper than the mail writer's limit is written without what lies below it:
// an item lost, which a batch run counts in its summary, its report and its exit status as one
// process does, whichever of its files holds it.
TEST_F(BrackwaterJobs, AMessageLeftOutOfAWrittenMailIsCountedLostByTheBatch) {
  namespace pst = Morwick::platform::pst;
  const fs::path deep = Dir("deep-embedded.pst");
  {
    pst::PstWriter writer(deep, {});
    const auto inbox = writer.AddFolder(writer.IpmSubtree(), u"Inbox", u"IPF.Note");
    auto level = std::make_shared<pst::MessageSpec>();
    // Builds from the inside out: each round fills the current message, then wraps it as the
    // attachment of a new one. "Level A" is the innermost, letters start over after Z, and after
    // 40 rounds `level` is the outermost, with 40 messages nested below it.
    for (int i = 0; i < 40; ++i) {
      level->props.Set(PR_MESSAGE_CLASS_W, std::u16string(u"IPM.Note"));
      level->props.Set(PR_SUBJECT_W, std::u16string(u"Level ") + static_cast<char16_t>(u'A' + i % 26));
      auto outer = std::make_shared<pst::MessageSpec>();
      pst::AttachmentSpec attached;
      attached.props.Set(PR_ATTACH_METHOD, std::int32_t{5});
      attached.embedded = level;
      outer->attachments.push_back(attached);
      level = outer;
    }
    // The loop gives a message its class only in the round after it was made, so the last one made
    // still lacks it.
    level->props.Set(PR_MESSAGE_CLASS_W, std::u16string(u"IPM.Note"));
    writer.AddMessage(inbox, *level);
    writer.Finish();
  }
  // Both orders are run, so the loss must be kept whether a sound file comes after it or before
  // it.
  for (const bool deepFirst : {true, false}) {
    SCOPED_TRACE(deepFirst ? "the store with the loss first" : "the store with the loss last");
    // Folders of their own, so the second run finds neither the state file nor the output of the
    // first.
    const fs::path out = Dir(deepFirst ? "out-first" : "out-last");
    const fs::path report = Dir(deepFirst ? "report-first.txt" : "report-last.txt");
    std::vector<std::string> inputs = {deep.string(), Sample("single-mail.pst")};
    if (!deepFirst) std::swap(inputs[0], inputs[1]);
    const ChildRun run = RunChild(Concat({"export", "--jobs", "2", "-o", out.string(), "--report", report.string()}, inputs));
    EXPECT_EQ(run.status, kExitLosses) << run.err;
    EXPECT_TRUE(Holds(run.err, "1 item could not be read")) << run.err;
    EXPECT_TRUE(Holds(ReadFile(report), "\r\nConversion completed, but 1 item could not be read.\r\n")) << ReadFile(report);
  }
}

}  // namespace
}  // namespace brackwater
