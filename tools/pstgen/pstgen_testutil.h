// What pstgen's tests share: a scratch folder, the programs they run and the files they read.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace Morwick::pstgen::testing {

inline std::filesystem::path ScratchFolder(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() / ("tessaly_pstgen_" + name + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline std::string Quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// Runs a command line with its output kept in `log`; the exit status.
inline int RunCommand(const std::string& command, const std::filesystem::path& log) {
  const std::string line = command + " >" + Quoted(log) + " 2>&1";
  const int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool HaveProgram(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

#ifdef PSTGEN_PATH
// Runs `pstgen sample` into `dir`; the store's path.
inline std::filesystem::path WriteSample(const std::filesystem::path& dir, const std::string& name,
                                         const std::string& options = "") {
  const auto path = dir / name;
  EXPECT_EQ(RunCommand(std::string(PSTGEN_PATH) + " sample " + Quoted(path) + " " + options, dir / "pstgen.log"), 0)
      << ReadAll(dir / "pstgen.log");
  return path;
}
#endif

}  // namespace Morwick::pstgen::testing

namespace Morwick::pstgen::testing {

// UTF-8 of text in the Basic Multilingual Plane, which is all the sample's texts use.
inline std::string Utf8(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace Morwick::pstgen::testing
