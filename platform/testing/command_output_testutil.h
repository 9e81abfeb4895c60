#pragma once
// Running an outside program from a test and keeping what it prints: the readers that check our
// output are programs of their own.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace Morwick::testing {

struct CommandOutput {
  std::string output;
  int status = -1;  // the exit status, or -1 when the program did not exit by itself
};

// The standard output of a shell command that takes no input.
inline CommandOutput RunCapturingOutput(const std::string& command) {
  CommandOutput result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer;
  std::size_t read = 0;
  while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), read);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace Morwick::testing
