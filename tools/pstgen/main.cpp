// pstgen: writes the bundled sample store, or stores of any size for benchmarks.
//
//   pstgen sample OUT [--password TEXT] [--permute] [FORMAT]
//   pstgen scale OUT --messages N [--attachment-kb K] [--folder-size F] [--body-bytes B] [--appointment-every A] [--nesting L] [--permute] [FORMAT]
//
// FORMAT: --ost writes a cache file laid out as Outlook keeps an Exchange mailbox; with it,
// --page-size 4096 gives the 4 KiB pages of Outlook 2013 and later, and --compress (with 4 KiB
// pages) stores data blocks compressed where that is smaller.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/providers/pst/writer/pst_writer.h"
#include "tools/pstgen/pstgen_sample.h"
#include "tools/pstgen/pstgen_scale.h"

namespace {

using namespace Morwick;
using platform::pst::PageSize;
using platform::pst::StoreFormat;

int Usage(const char* why = nullptr) {
  if (why != nullptr) std::fprintf(stderr, "pstgen: %s\n", why);
  std::fprintf(stderr,
               "usage: pstgen sample OUT [--password TEXT] [--permute] [FORMAT]\n"
               "       pstgen scale OUT --messages N [--attachment-kb K] [--folder-size F] [--body-bytes B] [--appointment-every A] [--nesting L] [--permute] [FORMAT]\n"
               "FORMAT: [--ost [--page-size 512|4096] [--compress]]\n");
  return 2;
}

bool ParseCount(const char* text, std::uint64_t& out) {
  char* end = nullptr;
  out = std::strtoull(text, &end, 10);
  return end != text && *end == '\0';
}

// Takes the format option at argv[i], moving i past its value; false when argv[i] is none.
bool TakeFormatOption(int argc, char** argv, int& i, StoreFormat& format, bool& bad) {
  if (std::strcmp(argv[i], "--ost") == 0) {
    format.ost = true;
  } else if (std::strcmp(argv[i], "--compress") == 0) {
    format.compress = true;
  } else if (std::strcmp(argv[i], "--page-size") == 0) {
    std::uint64_t size = 0;
    bad = i + 1 >= argc || !ParseCount(argv[++i], size) || (size != 512 && size != 4096);
    format.pages = size == 4096 ? PageSize::k4096 : PageSize::k512;
  } else {
    return false;
  }
  return true;
}

// Why the format cannot be written; null when it can.
const char* FormatProblem(const StoreFormat& format) {
  if (format.pages == PageSize::k4096 && !format.ost) return "--page-size 4096 is for cache files: add --ost";
  if (format.compress && format.pages != PageSize::k4096) return "--compress needs --ost --page-size 4096";
  return nullptr;
}

int Sample(const char* path, int argc, char** argv) {
  platform::pst::PstWriterOptions options;
  options.displayName = u"Tessaly sample";
  for (int i = 0; i < argc; ++i) {
    bool bad = false;
    if (TakeFormatOption(argc, argv, i, options.format, bad)) {
      if (bad) return Usage("--page-size takes 512 or 4096");
    } else if (std::strcmp(argv[i], "--permute") == 0) {
      options.crypt = platform::pst::CryptMethod::kPermute;
    } else if (std::strcmp(argv[i], "--password") == 0 && i + 1 < argc) {
      const std::string text = argv[++i];
      options.password.assign(text.begin(), text.end());
    } else {
      return Usage();
    }
  }
  if (const char* problem = FormatProblem(options.format)) return Usage(problem);
  if (options.format.ost && !options.password.empty()) return Usage("a cache file (--ost) takes no --password");
  // Outlook leaves the store of a cache file unnamed.
  if (options.format.ost) options.displayName.clear();
  platform::pst::PstWriter writer(path, std::move(options));
  pstgen::WriteSampleMail(writer);
  pstgen::WriteSampleContacts(writer);
  pstgen::WriteSampleCalendar(writer);
  pstgen::WriteSampleTasks(writer);
  pstgen::WriteSampleJournal(writer);
  pstgen::WriteSampleNotes(writer);
  writer.Finish();
  std::printf("wrote %s (%llu bytes)\n", path, static_cast<unsigned long long>(writer.BytesWritten()));
  return 0;
}

int Scale(const char* path, int argc, char** argv) {
  pstgen::ScaleOptions options;
  for (int i = 0; i < argc; ++i) {
    bool bad = false;
    if (TakeFormatOption(argc, argv, i, options.format, bad)) {
      if (bad) return Usage("--page-size takes 512 or 4096");
      continue;
    }
    if (std::strcmp(argv[i], "--permute") == 0) {
      options.crypt = platform::pst::CryptMethod::kPermute;
      continue;
    }
    std::uint64_t value = 0;
    if (i + 1 >= argc || !ParseCount(argv[i + 1], value)) return Usage();
    const char* name = argv[i++];
    if (std::strcmp(name, "--messages") == 0) options.messages = value;
    else if (std::strcmp(name, "--attachment-kb") == 0) options.attachmentKiB = value;
    else if (std::strcmp(name, "--folder-size") == 0 && value > 0) options.folderSize = value;
    else if (std::strcmp(name, "--body-bytes") == 0) options.bodyBytes = value;
    else if (std::strcmp(name, "--appointment-every") == 0) options.appointmentEvery = value;
    else if (std::strcmp(name, "--nesting") == 0) options.nesting = value;
    else return Usage();
  }
  if (const char* problem = FormatProblem(options.format)) return Usage(problem);
  const auto start = std::chrono::steady_clock::now();
  pstgen::WriteScaleStore(path, options);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("wrote %s: %llu messages in %.2f s\n", path, static_cast<unsigned long long>(options.messages), seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  try {
    if (std::strcmp(argv[1], "sample") == 0) return Sample(argv[2], argc - 3, argv + 3);
    if (std::strcmp(argv[1], "scale") == 0) return Scale(argv[2], argc - 3, argv + 3);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pstgen: %s\n", e.what());
    return 1;
  }
  return Usage();
}
