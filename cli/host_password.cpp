#include "cli/host_password.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>

#include "cli/host_text.h"

namespace brackwater {
namespace {

std::string BaseName(const std::u16string& path) {
  std::string text = Utf8FromUtf16(path);
  const std::size_t slash = text.find_last_of('/');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

}  // namespace

namespace {

template <typename Text>
void WipeWhole(Text& text) {
  text.resize(text.capacity());
  // explicit_bzero, unlike a memset before the free, is never left out by the compiler.
  explicit_bzero(text.data(), text.size() * sizeof(typename Text::value_type));
  text.clear();
}

}  // namespace

void Wipe(std::string& text) { WipeWhole(text); }
void Wipe(std::u16string& text) { WipeWhole(text); }

int SealInPipe(std::string& password) {
  int ends[2];
  // A password longer than what a pipe holds unread stays in memory rather than block.
  if (password.size() >= PIPE_BUF || ::pipe2(ends, O_CLOEXEC) != 0) return -1;
  const bool written = ::write(ends[1], password.data(), password.size()) == static_cast<ssize_t>(password.size());
  ::close(ends[1]);
  if (!written) {
    ::close(ends[0]);
    return -1;
  }
  Wipe(password);
  return ends[0];
}

std::optional<std::string> TakeFromPipe(int fd) {
  std::string password;
  password.reserve(PIPE_BUF);
  char buffer[PIPE_BUF];
  bool failed = false;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      failed = got < 0;
      break;
    }
    password.append(buffer, static_cast<std::size_t>(got));
  }
  explicit_bzero(buffer, sizeof buffer);
  ::close(fd);
  if (!failed) return password;
  Wipe(password);
  return std::nullopt;
}

PasswordSource PasswordSource::FromLine(std::string password) {
  PasswordSource source;
  source._line = std::move(password);
  return source;
}

PasswordSource PasswordSource::FromTerminal(TerminalAsk ask) {
  PasswordSource source;
  source._ask = std::move(ask);
  return source;
}

PasswordSource::~PasswordSource() { Forget(); }

void PasswordSource::Forget() {
  if (_line) Wipe(*_line);
  _line.reset();
  _ask = nullptr;
}

bool PasswordSource::Answer(const std::u16string& storePath, int attempt, std::u16string& password) {
  attempt = std::max(attempt, ++_asks);
  if (_line) {
    // The provider asks again only after a wrong answer; the file holds no other.
    if (attempt > 1) {
      _failure = PasswordFailure::kWrong;
      return false;
    }
    password = Utf16FromUtf8(*_line);
    return true;
  }
  if (attempt > kTerminalAttempts) {
    _failure = PasswordFailure::kWrong;
    return false;
  }
  std::string prompt = attempt > 1 ? "Wrong password. " : "";
  prompt += "Password for " + BaseName(storePath) + ": ";
  std::string answer;
  const std::optional<bool> given = _ask ? _ask(prompt, answer) : std::nullopt;
  if (!given) {
    _failure = PasswordFailure::kNoTerminal;
    return false;
  }
  if (!*given || answer.empty()) {
    Wipe(answer);
    _failure = attempt > 1 ? PasswordFailure::kWrong : PasswordFailure::kNotGiven;
    return false;
  }
  password = Utf16FromUtf8(answer);
  Wipe(answer);
  return true;
}

std::optional<std::string> ReadPasswordFile(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::string line;
  std::getline(in, line);
  if (in.bad()) {
    Wipe(line);
    error = "read error";
    return std::nullopt;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string PasswordFailureText(PasswordFailure failure) {
  switch (failure) {
    case PasswordFailure::kWrong: return "wrong password";
    case PasswordFailure::kNotGiven: return "password needed, but none was given";
    case PasswordFailure::kNoTerminal: return "password needed, but no terminal to ask on; use --password-file";
    case PasswordFailure::kNone: break;
  }
  return "password prompt cancelled";
}

}  // namespace brackwater
