// Where the passwords of protected files come from: one line of a file, or the terminal.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace brackwater {

// Asks on the terminal without echo; nullopt when there is no terminal to ask on. The bool
// says whether the user gave an answer (false: end of input or an interrupted read).
using TerminalAsk = std::function<std::optional<bool>(const std::string& prompt, std::string& answer)>;

enum class PasswordFailure { kNone, kWrong, kNotGiven, kNoTerminal };

class PasswordSource {
 public:
  // A password from a file is tried once; a wrong one is not asked again.
  static PasswordSource FromLine(std::string password);
  static PasswordSource FromTerminal(TerminalAsk ask);
  PasswordSource(PasswordSource&&) = default;
  PasswordSource& operator=(PasswordSource&&) = default;
  ~PasswordSource();

  // The provider's question for the store at `storePath`; false cancels.
  bool Answer(const std::u16string& storePath, int attempt, std::u16string& password);
  // Why the last question of the current file ended without a right password.
  PasswordFailure LastFailure() const { return _failure; }
  // True once the provider asked for the current file: a logon that fails after answers were
  // given failed on the password, whatever the provider then says.
  bool Asked() const { return _asks > 0; }
  void StartFile() {
    _failure = PasswordFailure::kNone;
    _asks = 0;
  }

  // Wipes the password once every input is open: no store asks again in this run, and a
  // question that still came would find no answer.
  void Forget();

  // How often the terminal asks before the file counts as having a wrong password.
  static constexpr int kTerminalAttempts = 3;

 private:
  PasswordSource() = default;

  std::optional<std::string> _line;
  TerminalAsk _ask;
  PasswordFailure _failure = PasswordFailure::kNone;
  // Questions for the current file, counted here: a provider may start its count again when
  // the logon asks after the configuration did.
  int _asks = 0;
};

// The first line of the file, without its line end; nullopt with `error` set when unreadable.
std::optional<std::string> ReadPasswordFile(const std::string& path, std::string& error);

// The failure as the one-line reason a user reads.
std::string PasswordFailureText(PasswordFailure failure);

// Overwrites the text's whole buffer before it is freed, so no copy of a password lingers in
// the heap: also what a short text moved away left behind in it.
void Wipe(std::string& text);
void Wipe(std::u16string& text);

// Puts the password into a pipe of its own and wipes the text: a process forked afterwards
// inherits no copy of it, and only the one that reads the pipe gets it. The pipe's read end,
// or -1 (the text kept) when no pipe could be had.
int SealInPipe(std::string& password);
// The password from a pipe SealInPipe made, which is closed; nullopt when it cannot be read.
std::optional<std::string> TakeFromPipe(int fd);

}  // namespace brackwater
