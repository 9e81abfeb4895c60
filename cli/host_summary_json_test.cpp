// --summary-json: strings are escaped so that a strict JSON reader gets every path and message
// back as it was, and the document has the fields the manual page promises.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/host_summary_json.h"
#include "platform/testing/skip_or_fail_testutil.h"

namespace brackwater {
namespace {

namespace fs = std::filesystem;

TEST(JsonString, EscapesWhatJsonAndJavaScriptForbid) {
  struct Case {
    std::string text;
    std::string json;
  };
  for (const Case& c : std::vector<Case>{
           {"plain", "\"plain\""},
           {"say \"hi\"", "\"say \\\"hi\\\"\""},
           {"C:\\Users\\a.pst", "\"C:\\\\Users\\\\a.pst\""},
           {"a\nb\r\tc", "\"a\\nb\\r\\tc\""},
           {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
           {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
           {"\xf0\x9f\x93\xa7 mail", "\"\xf0\x9f\x93\xa7 mail\""},  // a pair of surrogates stays one character
           {"\xe2\x80\xa8", "\"\\u2028\""},
           {"bad \xff byte", "\"bad \xef\xbf\xbd byte\""},
           {std::string("nul\0", 4), "\"nul\\u0000\""},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(JsonString(c.text), c.json);
  }
}

RunSummary OddSummary() {
  RunSummary summary;
  summary.outputFolder = "/out/\"quoted\"";
  summary.result = "failed";
  summary.exitStatus = 1;
  summary.seconds = 1.5;
  summary.shard = Shard{2, 4};
  InputSummary done;
  done.path = "/in/tab\tnew\nline \xc3\xa9.pst";
  done.state = "done";
  done.counts = {10, 2, 3, 4, 0};
  done.outputFolder = "/out/x.pst (1)";
  done.seconds = 0.25;
  done.peakMemoryKiB = 4096;
  InputSummary failed;
  failed.path = "/in/back\\slash.pst";
  failed.state = "failed";
  failed.counts = {1, 0, 0, 0, 6};
  failed.errors = {"export into /out failed: \"disk full\"", "second"};
  summary.inputs = {done, failed};
  return summary;
}

TEST(SummaryJson, AStrictReaderGetsEveryValueBack) {
  const char* python = "/usr/bin/python3";
  if (!fs::exists(python)) TESSALY_SKIP_OR_FAIL() << "Debian's python3 is not installed";
  const fs::path file = fs::path(::testing::TempDir()) / "summary_json_AStrictReader.json";
  std::ofstream(file, std::ios::binary) << SummaryJson(OddSummary());
  const std::string script =
      "import json,sys\n"
      "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
      "i=d['inputs']\n"
      "print(d['brackwater_summary'],repr(d['output_folder']),d['result'],d['exit_status'],d['shard'],d['totals'])\n"
      "print(repr(i[0]['path']),i[0]['state'],i[0]['mails'],i[0]['output_folder'],i[0]['peak_memory_kib'],i[0]['errors'])\n"
      "print(repr(i[1]['path']),i[1]['lost'],i[1]['output_folder'],i[1]['errors'])\n";
  const fs::path scriptFile = fs::path(::testing::TempDir()) / "summary_json_AStrictReader.py";
  std::ofstream(scriptFile) << script;
  FILE* pipe = ::popen((std::string(python) + " " + scriptFile.string() + " " + file.string()).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(out,
            "1 '/out/\"quoted\"' failed 1 2/4 {'mails': 11, 'contacts': 2, 'events': 3, 'tasks': 0, 'journal_entries': 0, 'notes': 0, "
            "'skipped': 4, 'lost': 6}\n"
            "'/in/tab\\tnew\\nline \xc3\xa9.pst' done 10 /out/x.pst (1) 4096 []\n"
            "'/in/back\\\\slash.pst' 6 None ['export into /out failed: \"disk full\"', 'second']\n");
  fs::remove(file);
  fs::remove(scriptFile);
}

}  // namespace
}  // namespace brackwater
