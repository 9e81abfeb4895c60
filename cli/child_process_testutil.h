// Runs the built brackwater as a child in a session of its own, so that it has no controlling
// terminal, and gives back its exit status and what it printed.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace brackwater::testing {

struct ChildRun {
  // The exit status, or 128 + the signal that ended the child.
  int status = -1;
  std::string out;
  std::string err;
};

// `watch` sees the child's standard error as it grows and may signal the child. A
// `fileSizeLimit` above 0 is the largest file the child may write, as a full disk would allow.
inline ChildRun RunChild(const std::vector<std::string>& args,
                         const std::function<void(pid_t child, const std::string& errSoFar)>& watch = nullptr,
                         rlim_t fileSizeLimit = 0) {
  int outPipe[2];
  int errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    if (fileSizeLimit > 0) {
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(outPipe[1], STDOUT_FILENO);
    ::dup2(errPipe[1], STDERR_FILENO);
    std::vector<char*> argv;
    std::string program = BRACKWATER_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  ChildRun run;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        continue;
      }
      (i == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(n));
      if (i == 1 && watch) watch(child, run.err);
    }
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// One step of a terminal session: wait until the output holds `expect`, then type `send`.
struct TerminalStep {
  std::string expect;
  std::string send;
};

struct TerminalRun {
  int status = -1;
  std::string screen;  // everything the terminal showed, prompts and echo included
  bool echoOnAtEnd = false;
};

// Runs brackwater on a terminal of its own and plays `steps` on it.
inline TerminalRun RunOnTerminal(const std::vector<std::string>& args, const std::vector<TerminalStep>& steps) {
  int master = -1;
  const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (child < 0) return {};
  if (child == 0) {
    std::vector<char*> argv;
    std::string program = BRACKWATER_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  TerminalRun run;
  std::size_t step = 0;
  std::size_t seenUpTo = 0;
  for (;;) {
    pollfd fd = {master, POLLIN, 0};
    if (::poll(&fd, 1, 10000) <= 0) {
      // Stuck waiting for an answer it will never get: fail rather than hang.
      ::kill(child, SIGKILL);
      break;
    }
    char buffer[4096];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the child has closed the terminal
    run.screen.append(buffer, static_cast<std::size_t>(n));
    while (step < steps.size()) {
      const std::size_t at = run.screen.find(steps[step].expect, seenUpTo);
      if (at == std::string::npos) break;
      seenUpTo = at + steps[step].expect.size();
      [[maybe_unused]] const ssize_t written = ::write(master, steps[step].send.data(), steps[step].send.size());
      ++step;
    }
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  struct termios mode;
  run.echoOnAtEnd = ::tcgetattr(master, &mode) == 0 && (mode.c_lflag & ECHO) != 0;
  ::close(master);
  return run;
}

}  // namespace brackwater::testing
