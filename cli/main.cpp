#include <signal.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <iostream>

#include "cli/host_run.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(true);
  // Past a file-size limit a write must fail, as on a full disk, so that the export can cut the
  // file back to its last whole message; the default action would end the process mid-message.
  ::signal(SIGXFSZ, SIG_IGN);
#if defined(__GLIBC__)
  // A fixed threshold for mapped blocks: glibc otherwise raises it to the largest block freed,
  // and the lists a folder thread makes once for a folder of a million messages then stay in
  // that thread's arena for the rest of the run (eight threads on a 10M store: 140 MiB resident
  // instead of 75).
  ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
  return brackwater::RunBrackwater(argc, argv, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
