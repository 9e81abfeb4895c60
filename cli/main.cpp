#include <signal.h>
#include <unistd.h>

#include <iostream>

#include "cli/host_run.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(true);
  // Past a file-size limit a write must fail, as on a full disk, so that the export can cut the
  // file back to its last whole message; the default action would end the process mid-message.
  ::signal(SIGXFSZ, SIG_IGN);
  return brackwater::RunBrackwater(argc, argv, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
