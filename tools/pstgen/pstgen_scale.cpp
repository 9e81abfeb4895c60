/*
 * Writes a store of any chosen size filled with generated messages, for measuring behaviour under
 * load. WriteScaleStore opens the writer, nests the folders and then runs through the message
 * numbers, starting a new folder or an appointment at set intervals. The number determines the
 * subject, dates, body and attachment of each message, so the same options give the same contents
 * again.
 */
#include "tools/pstgen/pstgen_scale.h"

#include <memory>
#include <string>

#include "platform/providers/pst/writer/pst_writer.h"
#include "tools/pstgen/pstgen_props.h"
#include "tools/pstgen/pstgen_sample.h"

namespace Morwick::pstgen {
namespace {

using platform::pst::AttachmentSpec;
using platform::pst::LargeValue;
using platform::pst::MessageSpec;

// Widens each char by itself, which is right only for ASCII; the callers pass decimal numbers.
std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Text that varies from message to message, so that no layer can get away with caching.
std::u16string Body(std::uint64_t n, std::uint64_t bytes) {
  std::u16string body;
  const std::u16string line = u"Message " + Ascii(std::to_string(n)) + u": the quick brown fox jumps over the lazy dog.\r\n";
  while (body.size() * 2 < bytes) body += line;
  // The loop adds whole lines and overshoots, so the text is cut to the size asked for. The size
  // is in bytes of UTF-16: 101 bytes give 50 characters, and 0 gives an empty body.
  body.resize(static_cast<std::size_t>(bytes / 2));
  return body;
}

// Only the size and a generator are kept, so a large attachment takes no memory of its own. The
// seed is captured by value because the reader is called after this function has returned.
std::shared_ptr<const LargeValue> AttachmentBytes(std::uint64_t size, std::uint64_t seed) {
  auto v = std::make_shared<LargeValue>();
  v->size = size;
  v->read = [seed](std::uint64_t offset, std::span<std::uint8_t> out) {
    // The state starts from the offset and the seed, so repeating a read gives the same bytes
    // without anything being remembered between calls.
    std::uint64_t x = (offset + 1) * 0x9E3779B97F4A7C15ull ^ seed;
    for (auto& b : out) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      b = static_cast<std::uint8_t>(x);
    }
  };
  return v;
}

MessageSpec ScaleMessage(std::uint64_t n, const ScaleOptions& options) {
  MessageSpec m;
  // Taking the day modulo 28 keeps it valid in every month. Message 30 is dated 3 January, 6:30.
  const FILETIME when = FileTimeOf(2020, 1, 1 + static_cast<int>(n % 28), static_cast<int>(n % 24), static_cast<int>(n % 60));
  m.props.Set(PR_MESSAGE_CLASS_W, std::u16string(u"IPM.Note"));
  m.props.Set(PR_SUBJECT_W, u"Scale message " + Ascii(std::to_string(n)));
  m.props.Set(PR_SENDER_NAME_W, std::u16string(u"Load Generator"));
  m.props.Set(kSenderEmail, std::u16string(u"load@example.org"));
  m.props.Set(kSenderAddrType, std::u16string(u"SMTP"));
  m.props.Set(kDisplayTo, std::u16string(u"Benchmark"));
  m.props.Set(PR_CLIENT_SUBMIT_TIME, when);
  m.props.Set(PR_MESSAGE_DELIVERY_TIME, when);
  m.props.Set(PR_MESSAGE_FLAGS, kMsgFlagRead);
  m.props.Set(PR_BODY_W, Body(n, options.bodyBytes));
  PropertyBag to;
  to.Set(PR_DISPLAY_NAME_W, std::u16string(u"Benchmark"));
  to.Set(PR_EMAIL_ADDRESS_W, std::u16string(u"bench@example.org"));
  to.Set(PR_ADDRTYPE_W, std::u16string(u"SMTP"));
  to.Set(PR_RECIPIENT_TYPE, std::int32_t{1});
  m.recipients.push_back(std::move(to));
  if (options.attachmentKiB > 0) {
    AttachmentSpec a;
    a.props.Set(PR_ATTACH_METHOD, kAttachByValue);
    a.props.Set(PR_ATTACH_FILENAME_W, u"data-" + Ascii(std::to_string(n)) + u".bin");
    a.props.Set(PR_ATTACH_MIME_TAG_W, std::u16string(u"application/octet-stream"));
    a.data = AttachmentBytes(options.attachmentKiB * 1024, n);
    m.attachments.push_back(std::move(a));
  }
  return m;
}

}  // namespace

void WriteScaleStore(const std::filesystem::path& path, const ScaleOptions& options) {
  platform::pst::PstWriterOptions storeOptions;
  storeOptions.format = options.format;
  storeOptions.crypt = options.crypt;
  // Outlook leaves the store of a cache file unnamed.
  storeOptions.displayName = options.format.ost ? u"" : u"Scale store";
  platform::pst::PstWriter writer(path, storeOptions);
  platform::pst::FolderId parent = writer.IpmSubtree();
  // Each pass goes one level deeper; with a nesting of 0 the Inbox sits directly below the root of
  // the mail folders.
  for (std::uint64_t level = 0; level < options.nesting; ++level) parent = writer.AddFolder(parent, u"d", u"IPF.Note");
  const auto top = writer.AddFolder(parent, u"Inbox", u"IPF.Note");
  platform::pst::FolderId folder = top;
  for (std::uint64_t n = 0; n < options.messages; ++n) {
    // The first messages go to the Inbox itself, hence the test for n > 0. With a folder size of
    // 100, message 100 opens "Part 1" below the Inbox. The size must not be 0, since it is a
    // divisor.
    if (n % options.folderSize == 0 && n > 0) {
      writer.CloseFolder(folder);
      folder = writer.AddFolder(top, u"Part " + Ascii(std::to_string(n / options.folderSize)), u"IPF.Note");
    }
    // Picks the last message of each group: with 10 these are 9, 19, 29 and so on, and 0 turns
    // appointments off before the division.
    if (options.appointmentEvery > 0 && n % options.appointmentEvery == options.appointmentEvery - 1) {
      const FILETIME start = FileTimeOf(2020, 2, 1 + static_cast<int>(n % 28), 9, 0);
      const FILETIME end = FileTimeOf(2020, 2, 1 + static_cast<int>(n % 28), 10, 0);
      writer.AddMessage(folder, Appointment(writer, u"Scale meeting " + Ascii(std::to_string(n)), u"Room 1", start, end,
                                            false, -1));
    } else {
      writer.AddMessage(folder, ScaleMessage(n, options));
    }
  }
  // Has to follow the last message. The folder still in use here gets no CloseFolder call of its
  // own.
  writer.Finish();
}

}  // namespace Morwick::pstgen
