// Every export option reaches its field of the agent's settings; bad lines end with status 2.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/host_command_line.h"
#include "cli/host_exit_codes.h"
#include "cli/host_settings.h"

namespace brackwater {
namespace {

using Morwick::ExportPackingType;
using Morwick::ExportSettings;
using Morwick::MailFormatType;

ParsedCommandLine Parse(std::vector<std::string> args, std::string* err = nullptr, std::string* out = nullptr) {
  args.insert(args.begin(), "brackwater");
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::ostringstream outText;
  std::ostringstream errText;
  ParsedCommandLine parsed = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), outText, errText);
  if (err != nullptr) *err = errText.str();
  if (out != nullptr) *out = outText.str();
  return parsed;
}

ExportSettings SettingsOf(std::vector<std::string> options) {
  std::vector<std::string> args = {"export", "a.pst", "-o", "out"};
  args.insert(args.end(), options.begin(), options.end());
  const ParsedCommandLine parsed = Parse(args);
  EXPECT_TRUE(parsed.options);
  if (!parsed.options) return {};
  return MakeExportSettings(*parsed.options, u"/abs/out", {});
}

TEST(HostCommandLine, DefaultsAreThoseOfAPlainExport) {
  const ExportSettings settings = SettingsOf({});
  EXPECT_EQ(settings.OutputFolderPath, u"/abs/out");
  EXPECT_EQ(settings.MailFormat, MailFormatType::kExportFormatMBOX);
  EXPECT_EQ(settings.ExportPacking, ExportPackingType::kSeparateAssets);
  EXPECT_TRUE(settings.PreserveFolderHierarchy);
  EXPECT_FALSE(settings.ReadUnreadSeparated);
  EXPECT_EQ(settings.MaxMBOXSizeInMB, 0);
  EXPECT_FALSE(settings.MergeContacts);
  EXPECT_FALSE(settings.MergeCalendarEvents);
  EXPECT_FALSE(settings.WriteBEContacts);
  // Cards in UTF-8 unless asked otherwise: that is what vCard readers expect.
  EXPECT_TRUE(settings.ForceUnicodeInVCF);
  EXPECT_EQ(settings.CompromisedFileName, u"Untitled");
  ASSERT_TRUE(settings.ExportItems);
}

TEST(HostCommandLine, EachOptionReachesItsSetting) {
  struct Case {
    std::vector<std::string> options;
    std::function<bool(const ExportSettings&)> holds;
  };
  const std::vector<Case> cases = {
      {{"--format", "eml"}, [](auto& s) { return s.MailFormat == MailFormatType::kExportFormatEML; }},
      {{"--format", "mbox"}, [](auto& s) { return s.MailFormat == MailFormatType::kExportFormatMBOX; }},
      {{"--entourage"}, [](auto& s) { return s.ExportPacking == ExportPackingType::kMSEntourageArchive; }},
      {{"--flat"}, [](auto& s) { return !s.PreserveFolderHierarchy; }},
      {{"--split-read"}, [](auto& s) { return s.ReadUnreadSeparated; }},
      {{"--max-mbox-mb", "250"}, [](auto& s) { return s.MaxMBOXSizeInMB == 250; }},
      {{"--max-mbox-mb", "2047"}, [](auto& s) { return s.MaxMBOXSizeInMB == 2047; }},
      {{"--merge-contacts"}, [](auto& s) { return s.MergeContacts && !s.MergeCalendarEvents; }},
      {{"--merge-events"}, [](auto& s) { return s.MergeCalendarEvents && !s.MergeContacts; }},
      {{"--utf16-vcards"}, [](auto& s) { return s.WriteBEContacts; }},
      {{"--utf8-vcards"}, [](auto& s) { return s.ForceUnicodeInVCF && !s.WriteBEContacts; }},
      {{"--codepage-vcards"}, [](auto& s) { return !s.ForceUnicodeInVCF && !s.WriteBEContacts; }},
      {{"--fallback-name", "Sans titre \xc3\xa9t\xc3\xa9"}, [](auto& s) { return s.CompromisedFileName == u"Sans titre \u00e9t\u00e9"; }},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.holds(SettingsOf(c.options))) << c.options[0];
}

TEST(HostCommandLine, HostOptionsOutsideTheSettings) {
  const ParsedCommandLine parsed =
      Parse({"export", "a.pst", "b.ost", "--output", "out", "--report", "r.txt", "--log", "l.txt", "--folder",
             "S\\Inbox", "--folder", "S\\Sent Items", "--codepage", "932", "--password-file", "pw", "-q"});
  ASSERT_TRUE(parsed.options);
  const HostOptions& o = *parsed.options;
  EXPECT_EQ(o.command, Command::kExport);
  EXPECT_EQ(o.inputs, (std::vector<std::string>{"a.pst", "b.ost"}));
  EXPECT_EQ(o.outputDir, "out");
  EXPECT_EQ(o.reportPath, "r.txt");
  EXPECT_EQ(o.logPath, "l.txt");
  EXPECT_EQ(o.folders, (std::vector<std::string>{"S\\Inbox", "S\\Sent Items"}));
  EXPECT_EQ(o.codePage, 932u);
  EXPECT_EQ(o.passwordFile, "pw");
  EXPECT_TRUE(o.quiet);
  const std::optional<std::u16string> report = ReportPathOf(o);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->front(), u'/');
  EXPECT_EQ(report->substr(report->size() - 6), u"/r.txt");
  EXPECT_FALSE(ReportPathOf(HostOptions{}));

  const ParsedCommandLine list = Parse({"list", "a.pst", "--password-file", "pw"});
  ASSERT_TRUE(list.options);
  EXPECT_EQ(list.options->command, Command::kList);
}

TEST(HostCommandLine, OutputFolderIsAbsoluteWithoutTrailingSeparator) {
  EXPECT_EQ(AbsoluteFolder("/tmp/x/"), u"/tmp/x");
  EXPECT_EQ(AbsoluteFolder("/tmp/./x/../y"), u"/tmp/y");
  EXPECT_EQ(AbsoluteFolder("/"), u"/");
  EXPECT_EQ(AbsoluteFolder("rel").front(), u'/');
}

TEST(HostCommandLine, BadLinesGiveUsageStatusAndAReason) {
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const std::vector<Case> cases = {
      {{}, "A subcommand is required"},
      {{"convert", "a.pst"}, "unknown command \"convert\""},
      {{"export", "a.pst"}, "--output is required"},
      {{"export", "-o", "out"}, "FILE is required"},
      {{"list"}, "FILE is required"},
      {{"export", "a.pst", "-o", "out", "--format", "maildir"}, "maildir"},
      {{"export", "a.pst", "-o", "out", "--max-mbox-mb", "-1"}, "--max-mbox-mb"},
      {{"export", "a.pst", "-o", "out", "--max-mbox-mb", "99999999999"}, "--max-mbox-mb"},
      {{"export", "a.pst", "-o", "out", "--max-mbox-mb", "2048"}, "--max-mbox-mb"},
      {{"export", "a.pst", "-o", "out", "--fallback-name", "../evil"}, "path separator"},
      {{"export", "a.pst", "-o", "out", "--fallback-name", ".."}, "must not be . or .."},
      {{"export", "a.pst", "-o", "out", "--fallback-name", ""}, "must not be empty"},
      {{"export", "a.pst", "-o", "out", "--utf16-vcards", "--utf8-vcards"}, "excludes"},
      {{"export", "a.pst", "-o", "out", "--codepage-vcards", "--utf8-vcards"}, "excludes"},
      {{"export", "a.pst", "-o", "out", "--entourage", "--format", "eml"}, "Entourage archive holds mail in the MBOX"},
      {{"export", "a.pst", "-o", "out", "--codepage", "12345"}, "not one this program can read"},
      {{"export", "a.pst", "-o", "out", "--codepage", "cp1252"}, "Windows code page number"},
      {{"export", "a.pst", "-o", "out", "--frobnicate"}, "--frobnicate"},
  };
  for (const Case& c : cases) {
    std::string err;
    const ParsedCommandLine parsed = Parse(c.args, &err);
    EXPECT_FALSE(parsed.options);
    EXPECT_EQ(parsed.exitCode, kExitUsage) << err;
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
  }
}

TEST(HostCommandLine, HelpAndVersionEndTheRunWithSuccess) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"export", "--help"}, {"list", "--help"}, {"--version"}}) {
    std::string out;
    const ParsedCommandLine parsed = Parse(args, nullptr, &out);
    EXPECT_FALSE(parsed.options);
    EXPECT_EQ(parsed.exitCode, kExitCompleted);
    EXPECT_FALSE(out.empty()) << args[0];
  }
  std::string out;
  Parse({"export", "--help"}, nullptr, &out);
  for (const char* option : {"--format", "--entourage", "--flat", "--split-read", "--max-mbox-mb", "--merge-contacts",
                             "--merge-events", "--utf16-vcards", "--utf8-vcards", "--fallback-name", "--report",
                             "--folder", "--log", "--codepage", "--password-file", "--quiet", "--skip-tasks"})
    EXPECT_NE(out.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace brackwater
