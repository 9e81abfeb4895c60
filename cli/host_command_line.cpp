#include "cli/host_command_line.h"

#include <CLI/CLI.hpp>

#include <string>

#include "cli/host_batch_options.h"
#include "cli/host_exit_codes.h"
#include "cli/host_version.h"
#include "platform/win32/win32_text.h"

namespace brackwater {
namespace {

// The fallback name becomes the base of file names inside the output folder; a separator or a
// dot name would put files elsewhere.
std::string CheckFallbackName(const std::string& name) {
  if (name.empty()) return "must not be empty";
  if (name == "." || name == "..") return "must not be . or ..";
  for (const char c : name) {
    if (c == '/' || c == '\\') return "must not hold a path separator";
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "must not hold control characters";
  }
  return {};
}

std::string CheckCodePage(const std::string& text) {
  std::uint32_t value = 0;
  if (!CLI::detail::lexical_cast(text, value) || value == 0 || value > 0xFFFF)
    return "must be a Windows code page number such as 1252 or 932";
  if (!IsValidCodePage(value)) return "code page " + text + " is not one this program can read";
  return {};
}

// The agent forms the limit in bytes as a signed 32-bit product.
constexpr std::int32_t kMaxMboxMb = 2047;

void AddExportOptions(CLI::App& exportCommand, HostOptions& options) {
  exportCommand.add_option("FILE", options.inputs, "PST or OST files to export")->required();
  exportCommand.add_option("-o,--output", options.outputDir, "Output folder, created if missing")->required()->type_name("DIR");
  exportCommand.add_option("--format", options.format, "Mail format: one .mbox file per folder, or one .eml file per message")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"mbox", "eml"}))
      ->default_str("mbox");
  exportCommand.add_flag("--entourage", options.entourage, "Lay the output out as a Microsoft Entourage archive");
  exportCommand.add_flag("--flat", options.flat, "Write every folder into the output folder itself, not its own tree");
  exportCommand.add_flag("--split-read", options.splitRead, "Keep read and unread mail apart");
  exportCommand.add_option("--max-mbox-mb", options.maxMboxMb, "Cut MBOX files into parts of at most N MiB (0: no limit)")
      ->type_name("N")
      ->check(CLI::Range(0, kMaxMboxMb))
      ->default_str("0");
  exportCommand.add_flag("--merge-contacts", options.mergeContacts, "One .vcf file per contact folder");
  exportCommand.add_flag("--merge-events", options.mergeEvents,
                         "One .ics file per calendar, task or journal folder");
  exportCommand.add_flag("--skip-tasks", options.skipTasks,
                         "Leave the items of task, journal and sticky-note folders unexported");
  // UTF-8 by default: vCard 3.0 has no charset parameter, and readers take every card for UTF-8.
  options.utf8Vcards = true;
  auto* utf16 = exportCommand.add_flag("--utf16-vcards", options.utf16Vcards, "Write vCards as UTF-16 big-endian text");
  auto* utf8 = exportCommand.add_flag("--utf8-vcards", options.utf8Vcards,
                                      "Write vCards in UTF-8 whatever the contact's code page (the default)");
  auto* codePage = exportCommand.add_flag_callback(
      "--codepage-vcards", [&options] { options.utf8Vcards = false; },
      "Write each vCard in its contact's own code page, named in charset parameters");
  utf16->excludes(utf8);
  codePage->excludes(utf8);
  codePage->excludes(utf16);
  exportCommand.add_option("--fallback-name", options.fallbackName, "File name for items whose subject makes no usable name")
      ->type_name("NAME")
      ->check(CLI::Validator(CheckFallbackName, ""))
      ->default_str("Untitled");
  exportCommand.add_option("--report", options.reportPath, "Write a conversion report to FILE")->type_name("FILE");
  exportCommand.add_option("--folder", options.folders,
                           "Export only this folder and those below it, by its full path as `list` shows it; repeatable")
      ->type_name("PATH");
  exportCommand.add_option("--log", options.logPath, "Write the conversion log to FILE instead of standard error")->type_name("FILE");
  exportCommand.add_option("--password-file", options.passwordFile, "Read the password of protected files from FILE's first line")
      ->type_name("FILE");
  exportCommand.add_flag("-q,--quiet", options.quiet, "Print nothing but errors");
}

void AddCommonOptions(CLI::App& command, HostOptions& options) {
  command.add_option("--codepage", options.codePage, "Code page of 8-bit text in old (ANSI) files that do not name their own")
      ->type_name("N")
      ->check(CLI::Validator(CheckCodePage, ""));
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  HostOptions options;
  CLI::App app{"brackwater: exports Outlook PST and OST files to MBOX or EML mail, vCard contacts and iCalendar events",
               "brackwater"};
  app.set_version_flag("--version", std::string(kVersionText));
  app.require_subcommand(1);

  CLI::App* list = app.add_subcommand("list", "Show the stores, folders and address books of each file");
  list->add_option("FILE", options.inputs, "PST or OST files to list")->required();
  list->add_option("--password-file", options.passwordFile, "Read the password of protected files from FILE's first line")
      ->type_name("FILE");
  AddCommonOptions(*list, options);

  CLI::App* exportCommand = app.add_subcommand("export", "Export every file into one output folder");
  AddExportOptions(*exportCommand, options);
  AddBatchOptions(*exportCommand, options);
  AddCommonOptions(*exportCommand, options);

  if (argc > 1 && argv[1][0] != '-' && std::string(argv[1]) != "list" && std::string(argv[1]) != "export") {
    err << "brackwater: unknown command \"" << argv[1] << "\"; the commands are list and export (see --help)\n";
    return {std::nullopt, kExitUsage};
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e, out, err);
    return {std::nullopt, code == 0 ? kExitCompleted : kExitUsage};
  }
  options.command = list->parsed() ? Command::kList : Command::kExport;
  if (options.entourage && options.format != "mbox") {
    err << "brackwater: an Entourage archive holds mail in the MBOX format only; leave out --format eml\n";
    return {std::nullopt, kExitUsage};
  }
  if (!CheckBatchOptions(options, err)) return {std::nullopt, kExitUsage};
  return {options, kExitCompleted};
}

}  // namespace brackwater
