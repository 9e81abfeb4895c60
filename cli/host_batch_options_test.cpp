// The batch options on the command line, and which runs go to worker processes.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/host_batch_options.h"
#include "cli/host_command_line.h"
#include "cli/host_exit_codes.h"

namespace brackwater {
namespace {

// Takes the arguments by value because it puts the program name in front. That insertion must come
// before the pointers are collected, since it may move the strings they point into. Standard
// output text is dropped; error text is handed back only when `err` is given.
ParsedCommandLine Parse(std::vector<std::string> args, std::string* err = nullptr) {
  args.insert(args.begin(), "brackwater");
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::ostringstream out;
  std::ostringstream errText;
  ParsedCommandLine parsed = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), out, errText);
  if (err != nullptr) *err = errText.str();
  return parsed;
}

TEST(BatchOptions, ReachTheirFields) {
  const ParsedCommandLine parsed =
      Parse({"export", "a.pst", "-o", "out", "-j", "3", "--resume", "--summary-json", "s.json", "--shard", "2/5"});
  ASSERT_TRUE(parsed.options);
  EXPECT_EQ(parsed.options->jobs, 3u);
  EXPECT_TRUE(parsed.options->resume);
  EXPECT_EQ(parsed.options->summaryJson, "s.json");
  EXPECT_EQ(parsed.options->shardIndex, 2u);
  EXPECT_EQ(parsed.options->shardCount, 5u);
  const ParsedCommandLine plain = Parse({"export", "a.pst", "-o", "out"});
  ASSERT_TRUE(plain.options);
  // Without --jobs the field stays empty rather than holding a number, which is how RequestedJobs
  // knows to ask for the processor count.
  EXPECT_FALSE(plain.options->jobs);
  EXPECT_EQ(plain.options->shardCount, 0u);
}

TEST(BatchOptions, BadValuesAndLayoutsThatShareFilesAreUsageErrors) {
  struct Case {
    std::vector<std::string> options;
    std::string said;
  };
  // Each case holds a fragment that the error text must contain, not the whole message. "5/4" has
  // the right form but K above N, while "2" lacks the slash, so the two reach different messages.
  for (const Case& c : std::vector<Case>{
           {{"--jobs", "0"}, "--jobs"},
           {{"--jobs", "many"}, "--jobs"},
           {{"--shard", "5/4"}, "--shard: K must be from 1 to N"},
           {{"--shard", "2"}, "--shard: must be K/N"},
           {{"--resume", "--flat"}, "--resume needs every file in its own folder; --flat puts all files into the same ones"},
           {{"--summary-json", "s.json", "--entourage"}, "--summary-json needs every file in its own folder; --entourage"},
       }) {
    SCOPED_TRACE(c.options[0]);
    std::vector<std::string> args = {"export", "a.pst", "b.pst", "-o", "out"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::string err;
    const ParsedCommandLine parsed = Parse(args, &err);
    EXPECT_FALSE(parsed.options);
    EXPECT_EQ(parsed.exitCode, kExitUsage);
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
  }
  // More jobs than one with a shared layout is no usage error: parsing succeeds and prints a
  // notice. It takes two inputs and no -q to appear, and comparing the whole text also shows that
  // nothing else was printed.
  std::string err;
  ASSERT_TRUE(Parse({"export", "a.pst", "b.pst", "-o", "out", "--flat", "--jobs", "4"}, &err).options);
  EXPECT_EQ(err, "brackwater: --flat puts all files into the same files, so they are exported one after another\n");
}

TEST(BatchOptions, WorkersOnlyWhenMoreThanOneRunsAtOnceOrAStateIsKept) {
  struct Case {
    std::vector<std::string> args;
    bool workers;
  };
  // The first case holds on a machine with any number of processors, since a single input caps the
  // count at 1. Two inputs with --jobs 2 give min(2, 2) = 2 and so workers, but --entourage turns
  // the same line down before any counting, and so does a command other than export.
  for (const Case& c : std::vector<Case>{
           {{"export", "a.pst", "-o", "o"}, false},
           {{"export", "a.pst", "b.pst", "-o", "o", "--jobs", "1"}, false},
           {{"export", "a.pst", "b.pst", "-o", "o", "--jobs", "2"}, true},
           {{"export", "a.pst", "-o", "o", "--jobs", "8"}, false},
           {{"export", "a.pst", "-o", "o", "--jobs", "1", "--resume"}, true},
           {{"export", "a.pst", "-o", "o", "--summary-json", "s"}, true},
           {{"export", "a.pst", "b.pst", "-o", "o", "--jobs", "2", "--entourage"}, false},
           {{"list", "a.pst", "b.pst"}, false},
       }) {
    const ParsedCommandLine parsed = Parse(c.args);
    ASSERT_TRUE(parsed.options);
    EXPECT_EQ(UsesWorkers(*parsed.options), c.workers) << ::testing::PrintToString(c.args);
  }
  const ParsedCommandLine cores = Parse({"export", "a.pst", "-o", "o"});
  // The default depends on the machine that runs the test, so only its lower bound can be checked.
  EXPECT_GE(RequestedJobs(*cores.options), 1u);
}

}  // namespace
}  // namespace brackwater
