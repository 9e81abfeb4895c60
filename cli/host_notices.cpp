#include "cli/host_notices.h"

#include "cli/host_text.h"
#include "platform/win32/win32_hooks.h"

namespace brackwater {
namespace {

namespace tp = Morwick::platform;

std::ostream* gErr = nullptr;

void ToStream(std::ostream& err) {
  tp::SetMessageBoxCallback([&err](const std::u16string& text, const std::u16string& caption, UINT) {
    err << "brackwater: " << Printable(Utf8FromUtf16(caption)) << ": " << Printable(Utf8FromUtf16(text)) << '\n';
    return 1;  // IDOK
  });
  tp::SetNoticeCallback([&err](const std::u16string& text) { err << "brackwater: " << Printable(Utf8FromUtf16(text)) << '\n'; });
}

}  // namespace

void RouteLibraryNotices(std::ostream& err) {
  gErr = &err;
  ToStream(err);
}

void StopLibraryNotices() {
  gErr = nullptr;
  tp::SetMessageBoxCallback(nullptr);
  tp::SetNoticeCallback(nullptr);
}

ExportNotices::ExportNotices(Morwick::ILogger& logger) {
  // The log takes the library's own line ends.
  tp::SetMessageBoxCallback([&logger](const std::u16string& text, const std::u16string& caption, UINT) {
    logger.WriteLog(caption + u": " + text + u"\r\n");
    return 1;  // IDOK
  });
  tp::SetNoticeCallback([&logger](const std::u16string& text) { logger.WriteLog(text + u"\r\n"); });
}

ExportNotices::~ExportNotices() {
  if (gErr != nullptr) {
    ToStream(*gErr);
  } else {
    tp::SetMessageBoxCallback(nullptr);
    tp::SetNoticeCallback(nullptr);
  }
}

}  // namespace brackwater
