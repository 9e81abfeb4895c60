#include "cli/host_password.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "cli/host_text.h"

namespace brackwater {
namespace {

std::string BaseName(const std::u16string& path) {
  std::string text = Utf8FromUtf16(path);
  const std::size_t slash = text.find_last_of('/');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

}  // namespace

void Wipe(std::string& text) {
  volatile char* p = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) p[i] = '\0';
  text.clear();
}

void Wipe(std::u16string& text) {
  volatile char16_t* p = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) p[i] = u'\0';
  text.clear();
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
