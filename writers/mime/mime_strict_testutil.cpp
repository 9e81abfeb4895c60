/*
 * Runs a Python script over mail texts and turns its printed lines into messages, parts and
 * defects that tests can compare. StrictRead is the core: it writes each input to a scratch
 * directory, starts the script once for all of them and parses the output, while the other readers
 * wrap it for one mbox text, one message or a directory tree. The script prints a line per file,
 * message, part or defect, with fields separated by tabs; the bytes of leaf parts come through
 * files in the scratch directory, which must therefore outlive the parsing. Any failure on the way
 * gives an empty optional rather than a partial result.
 */
#include "writers/mime/mime_strict_testutil.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace Morwick::mime_test {
namespace {

namespace fs = std::filesystem;

// Debian's own interpreter: its email and mailbox modules are the ones the users' tools run.
constexpr const char* kPython = "/usr/bin/python3";

std::string ScriptPath() { return std::string(TESSALY_SOURCE_DIR) + "/writers/mime/testdata/read_mails.py"; }

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Output and exit status of a command that takes no input.
std::pair<std::string, int> Run(const std::string& command) {
  std::string output;
  // popen hands the command to the shell, which is why paths are quoted and redirections work.
  // Only standard output is captured.
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {output, -1};
  std::array<char, 65536> buffer;
  std::size_t read = 0;
  while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), read);
  const int status = pclose(pipe);
  // A command that did not exit by itself, for example one killed by a signal, gives -1, so it
  // cannot pass for exit status 0.
  return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

fs::path ScratchDirectory() {
  static std::atomic<int> counter{0};
  // The process id keeps parallel test processes apart, the counter the calls within one process.
  const fs::path dir = fs::temp_directory_path() /
                       ("tessaly_strict_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
  // An earlier process with the same id may have left a directory behind; its files must not mix
  // with the new ones.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string FromHex(const std::string& hex) {
  // A lone "-" stands for empty text. Otherwise two digits make one byte: "4a6f" becomes "Jo".
  if (hex == "-") return {};
  std::string text;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) text.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return text;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  // getline yields no field after a trailing tab, so a line ending in an empty field would come
  // out one short; the "-" for empty values keeps the counts that Parse checks.
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The reader's lines into messages; false on a line it should not have printed.
bool Parse(const std::string& output, const fs::path& dataDir, std::vector<std::vector<StrictMessage>>& files) {
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> f = Fields(line);
    if (f.empty()) continue;
    // Starts the next input file; the lines that follow belong to it until the next F. A file
    // without messages thus still has its entry.
    if (f[0] == "F") {
      files.emplace_back();
      continue;
    }
    if (files.empty() || f.size() < 2) return false;
    std::vector<StrictMessage>& messages = files.back();
    const std::size_t index = std::stoul(f[1]);
    // Messages must arrive in order: the first of a file has index 0, and a gap or a repeat is
    // refused. Parts and defects may only name a message already seen.
    if (f[0] == "M" && f.size() == 5 && index == messages.size()) {
      messages.push_back({FromHex(f[2]), FromHex(f[3]), FromHex(f[4]), {}, {}});
    } else if (f[0] == "P" && f.size() == 8 && index < messages.size()) {
      // The last field names the file with the part's bytes, or is "-" for a part that is no leaf.
      // Such a part keeps empty data.
      StrictPart part{f[2], std::stoi(f[3]), f[4], f[5] == "-" ? "" : f[5], FromHex(f[6]), f[7] != "-", {}};
      if (part.leaf) part.data = ReadAll(dataDir / f[7]);
      messages[index].parts.push_back(std::move(part));
    } else if (f[0] == "D" && f.size() == 5 && index < messages.size()) {
      messages[index].defects.push_back(f[2] + ": " + f[3] + (f[4] == "-" ? "" : " in " + f[4]));
    } else {
      return false;
    }
  }
  return true;
}

// The parts lie in document order, each before its children. The index is shared by all levels of
// the recursion: every call consumes its own part and everything below it.
void AppendShape(const std::vector<StrictPart>& parts, std::size_t& at, std::string& out) {
  const StrictPart& part = parts[at++];
  out += part.contentType;
  // The closing dot keeps siblings apart: "1.10" starts with "1.1" but not with "1.1.".
  const std::string prefix = part.path + ".";
  const bool message = part.contentType == "message/rfc822";
  bool first = true;
  // Takes direct children only, with no further dot after the prefix. Below part 1, "1.2" is taken
  // here and "1.2.1" is consumed by the call for "1.2".
  while (at < parts.size() && parts[at].path.rfind(prefix, 0) == 0 &&
         parts[at].path.find('.', prefix.size()) == std::string::npos) {
    // The bracket opens with the first child, so a part without children is printed as its bare
    // type.
    out += first ? (message ? "{" : "[") : ",";
    first = false;
    AppendShape(parts, at, out);
  }
  if (!first) out += message ? "}" : "]";
}

}  // namespace

bool HaveStrictReader() {
  // Static, so the interpreter is started for this check only once per process.
  static const bool have =
      Run(std::string(kPython) + " -c 'import email.policy, mailbox' 2>/dev/null").second == 0 &&
      fs::exists(ScriptPath());
  return have;
}

std::optional<std::vector<std::vector<StrictMessage>>> StrictRead(const std::vector<StrictInput>& inputs) {
  if (!HaveStrictReader()) return std::nullopt;
  const fs::path dir = ScratchDirectory();
  const fs::path dataDir = dir / "data";
  fs::create_directories(dataDir);
  std::string command = std::string(kPython) + " " + Quoted(ScriptPath()) + " " + Quoted(dataDir.string());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    // Named by position, so inputs cannot overwrite each other; the order of the arguments is the
    // order of the results.
    const fs::path file = dir / (std::to_string(i) + (inputs[i].mbox ? ".mbox" : ".eml"));
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the script starts.
    std::ofstream(file, std::ios::binary) << inputs[i].bytes;
    command += std::string(" ") + (inputs[i].mbox ? "mbox:" : "eml:") + Quoted(file.string());
  }
  const auto [output, status] = Run(command);
  std::vector<std::vector<StrictMessage>> files;
  // The output is parsed only after a clean exit, and there must be one entry per input, because
  // callers index the result by input position.
  const bool parsed = status == 0 && Parse(output, dataDir, files) && files.size() == inputs.size();
  // Only now, as Parse has read the leaf parts from the data directory below it.
  fs::remove_all(dir);
  if (!parsed) return std::nullopt;
  return files;
}

std::optional<std::vector<StrictMessage>> StrictReadMbox(std::string_view bytes) {
  auto files = StrictRead({{true, std::string(bytes)}});
  if (!files) return std::nullopt;
  // One input went in, so there is exactly one entry to take.
  return std::move(files->front());
}

std::optional<StrictMessage> StrictReadMessage(std::string_view bytes) {
  auto files = StrictRead({{false, std::string(bytes)}});
  // A text in which the reader finds no message, or more than one, counts as not read.
  if (!files || files->front().size() != 1) return std::nullopt;
  return std::move(files->front().front());
}

std::optional<StrictTreeResult> StrictReadMailFilesBelow(const std::string& root) {
  std::vector<std::string> names;
  std::vector<StrictInput> inputs;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".mbox" && extension != ".eml")) continue;
    // An Entourage companion is no mail.
    if (entry.path().filename().string().rfind("._", 0) == 0) continue;
    // Names and inputs grow together, so that a defect found in input i can be reported under the
    // name of its file.
    names.push_back(fs::relative(entry.path(), root).string());
    inputs.push_back({extension == ".mbox", ReadAll(entry.path())});
  }
  const auto read = StrictRead(inputs);
  if (!read) return std::nullopt;
  StrictTreeResult result;
  result.files = names.size();
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (std::size_t m = 0; m < (*read)[i].size(); ++m)
      for (const std::string& defect : (*read)[i][m].defects)
        result.defects.push_back(names[i] + " #" + std::to_string(m) + " " + defect);
    result.messages += (*read)[i].size();
  }
  return result;
}

std::string StrictShape(const StrictMessage& message) {
  std::string shape;
  std::size_t at = 0;
  // The first part is the root, so one call covers the whole message; a message without parts
  // gives an empty shape.
  if (!message.parts.empty()) AppendShape(message.parts, at, shape);
  return shape;
}

}  // namespace Morwick::mime_test
