// A store whose messages have a damaged part (their attachment table, one attachment, the data of
// one attachment or OLE object, their recipient table): every mail is still written whole with what can be
// read, strict readers find no fault in it, and the log, the report and the exit status say what
// is missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cli/child_process_testutil.h"
#include "cli/output_files_testutil.h"
#include "export/parallel_folders.h"
#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/messaging/pst_store_context.h"
#include "platform/providers/pst/ndb/pst_block.h"
#include "platform/providers/pst/ndb/pst_bytes.h"
#include "platform/providers/pst/ndb/pst_node_database.h"
#include "platform/providers/pst/writer/pst_writer.h"
#include "platform/testing/skip_or_fail_testutil.h"
#include "writers/mime/mime_strict_testutil.h"
#include "writers/mime/mime_testutil.h"

namespace brackwater {
namespace {

namespace fs = std::filesystem;
namespace pst = Morwick::platform::pst;
using Morwick::platform::Bytes;
using testing::ChildRun;
using testing::Holds;
using testing::ReadAll;
using testing::RunChild;

constexpr int kExitLosses = 3;
constexpr ULONG kLongPathTag = PROP_TAG(PT_UNICODE, 0x370D);  // PR_ATTACH_LONG_PATHNAME_W
constexpr std::uint32_t kNidTypeAttachment = 0x05;
// Past what the reader loads whole with the attachment: its data is read as a stream.
constexpr std::uint64_t kLargeAttachment = 200000;
// Loaded whole with the attachment, yet too large for its heap: its data is a block of its own.
constexpr std::size_t kMidAttachment = 6000;

// What is damaged in a message, and so what its mail is written without.
enum class Damage { kNone, kAttachmentTable, kSecondAttachment, kAttachmentData, kMidAttachmentData, kRecipientTable };

// How the second attachment is attached: the file itself, an OLE object holding the file as its
// storage, or only the path of the file.
enum class Method { kByValue, kOle, kReference };

struct MessageCase {
  const char* subject;
  Damage damage;
  std::vector<std::string> attachmentsLeft;  // the file names its mail still holds
  std::string logged;                        // what the log says of it, "" for nothing
  Method second = Method::kByValue;
};

const std::vector<MessageCase>& Cases() {
  static const std::vector<MessageCase> cases = {
      {"sound", Damage::kNone, {"a1.txt", "a2.txt", "a3.txt"}, ""},
      {"table", Damage::kAttachmentTable, {}, "Converted without 1 attachment that could not be read"},
      {"second", Damage::kSecondAttachment, {"a1.txt", "a3.txt"}, "Converted without 1 attachment that could not be read"},
      // The data that could be read is kept: the part is there, the attachment is still lost.
      {"data", Damage::kAttachmentData, {"a1.txt", "a2.txt", "a3.txt"},
       "Converted without 1 attachment that could not be read"},
      // Data read with the attachment: its part keeps the name and none of the data.
      {"mid", Damage::kMidAttachmentData, {"a1.txt", "a2.txt", "a3.txt"},
       "Converted without 1 attachment that could not be read"},
      {"recipients", Damage::kRecipientTable, {"a1.txt", "a2.txt", "a3.txt"},
       "Converted without its recipients, which could not be read"},
      {"ole", Damage::kNone, {"a1.txt", "a2.txt", "a3.txt"}, "", Method::kOle},
      // The object's storage is a block of its own below the attachment.
      {"ole lost", Damage::kMidAttachmentData, {"a1.txt", "a2.txt", "a3.txt"},
       "Converted without 1 attachment that could not be read", Method::kOle},
      // The store never held the file: its part names where it was, and nothing is lost.
      {"reference", Damage::kNone, {"a1.txt", "a2.txt", "a3.txt"}, "", Method::kReference},
  };
  return cases;
}

enum class Size { kSmall, kMid, kLarge };

pst::AttachmentSpec TextAttachment(const std::string& name, Size size, Method method = Method::kByValue) {
  pst::AttachmentSpec a;
  const std::u16string wide(name.begin(), name.end());
  a.props.Set(PR_ATTACH_FILENAME_W, wide);
  a.props.Set(PR_ATTACH_LONG_FILENAME_W, wide);
  if (method == Method::kOle) {
    a.props.Set(PR_ATTACH_METHOD, std::int32_t{ATTACH_OLE});
    auto storage = std::make_shared<pst::LargeValue>();
    storage->size = name.size();
    storage->read = [name](std::uint64_t offset, std::span<std::uint8_t> out) {
      std::copy_n(name.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    };
    a.storage = storage;
    return a;
  }
  if (method == Method::kReference) {
    a.props.Set(PR_ATTACH_METHOD, std::int32_t{ATTACH_BY_REFERENCE});
    a.props.Set(kLongPathTag, u"C:\\Files\\" + wide);
    return a;
  }
  a.props.Set(PR_ATTACH_METHOD, std::int32_t{ATTACH_BY_VALUE});
  if (size == Size::kLarge) {
    auto data = std::make_shared<pst::LargeValue>();
    data->size = kLargeAttachment;
    data->read = [](std::uint64_t offset, std::span<std::uint8_t> out) {
      for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>('a' + (offset + i) % 26);
    };
    a.data = data;
  } else if (size == Size::kMid) {
    a.props.Set(PR_ATTACH_DATA_BIN, Bytes(kMidAttachment, 'm'));
  } else {
    a.props.Set(PR_ATTACH_DATA_BIN, Bytes(name.begin(), name.end()));
  }
  return a;
}

Morwick::platform::PropertyBag Recipient(const std::u16string& name, const std::u16string& address) {
  Morwick::platform::PropertyBag r;
  r.Set(PR_DISPLAY_NAME_W, name);
  r.Set(PR_EMAIL_ADDRESS_W, address);
  r.Set(PR_ADDRTYPE_W, std::u16string(u"SMTP"));
  r.Set(PR_RECIPIENT_TYPE, std::int32_t{1});  // To
  return r;
}

// The message nids of the store's one mail folder, in the order the cases were added.
std::vector<std::uint32_t> WriteStore(const fs::path& path) {
  pst::PstWriter writer(path, pst::PstWriterOptions{});
  const pst::FolderId inbox = writer.AddFolder(writer.IpmSubtree(), u"Inbox", u"IPF.Note");
  for (const MessageCase& c : Cases()) {
    pst::MessageSpec mail;
    mail.props.Set(PR_MESSAGE_CLASS_W, std::u16string(u"IPM.Note"));
    const std::string subject = c.subject;
    mail.props.Set(PR_SUBJECT_W, std::u16string(subject.begin(), subject.end()));
    mail.props.Set(PR_SENDER_NAME_W, std::u16string(u"Ann"));
    mail.props.Set(PR_BODY_W, std::u16string(u"The body.\r\n"));
    mail.props.Set(PR_MESSAGE_FLAGS, std::int32_t{MSGFLAG_READ | MSGFLAG_HASATTACH});
    mail.recipients.push_back(Recipient(u"Bob", u"bob@example.org"));
    mail.recipients.push_back(Recipient(u"Cy", u"cy@example.org"));
    for (const char* name : {"a1.txt", "a2.txt", "a3.txt"}) {
      Size size = Size::kSmall;
      if (name[1] == '2' && c.damage == Damage::kAttachmentData) size = Size::kLarge;
      if (name[1] == '2' && c.damage == Damage::kMidAttachmentData) size = Size::kMid;
      mail.attachments.push_back(TextAttachment(name, size, name[1] == '2' ? c.second : Method::kByValue));
    }
    writer.AddMessage(inbox, mail);
  }
  // A second mail folder, so that a run with folder threads sends both folders to workers.
  const pst::FolderId sent = writer.AddFolder(writer.IpmSubtree(), u"Sent", u"IPF.Note");
  pst::MessageSpec other;
  other.props.Set(PR_MESSAGE_CLASS_W, std::u16string(u"IPM.Note"));
  other.props.Set(PR_SUBJECT_W, std::u16string(u"elsewhere"));
  other.props.Set(PR_BODY_W, std::u16string(u"Another body.\r\n"));
  writer.AddMessage(sent, other);
  writer.Finish();
  std::shared_ptr<const pst::NodeDatabase> db;
  if (pst::NodeDatabase::Open(path, db) != pst::OpenVerdict::kOk) return {};
  std::vector<std::uint32_t> nids;
  for (std::uint32_t nid : db->ChildrenOf(inbox))
    if ((nid & 0x1F) == pst::kNidMessage) nids.push_back(nid);
  std::sort(nids.begin(), nids.end());
  return nids;
}

// The block of the message's subnodes that `damage` names; none when there is no such block.
std::optional<pst::BlockEntry> DamagedBlock(const pst::NodeDatabase& db, std::uint32_t message, Damage damage) {
  if (damage == Damage::kNone) return std::nullopt;
  const auto node = db.FindNode(message);
  if (!node || node->bidSub == 0) return std::nullopt;
  const std::vector<pst::SubnodeEntry> subnodes = db.SubnodeTree(node->bidSub);
  std::vector<pst::SubnodeEntry> attachments;
  for (const pst::SubnodeEntry& entry : subnodes)
    if ((entry.nid & 0x1F) == kNidTypeAttachment) attachments.push_back(entry);
  std::sort(attachments.begin(), attachments.end(), [](const auto& a, const auto& b) { return a.nid < b.nid; });
  const auto blockOf = [&](std::uint64_t bid) -> std::optional<pst::BlockEntry> {
    if (const auto block = db.FindBlock(bid)) return *block;
    return std::nullopt;
  };
  const auto find = [&](std::uint32_t nid) -> std::optional<pst::BlockEntry> {
    for (const pst::SubnodeEntry& entry : subnodes)
      if (entry.nid == nid) return blockOf(entry.bidData);
    return std::nullopt;
  };
  switch (damage) {
    case Damage::kAttachmentTable: return find(pst::kAttachmentTableNid);
    case Damage::kRecipientTable: return find(pst::kRecipientTableNid);
    case Damage::kSecondAttachment:
      if (attachments.size() != 3) return std::nullopt;
      return blockOf(attachments[1].bidData);
    case Damage::kAttachmentData: {
      // A block in the middle of the second attachment's data, kept in a subnode of its own.
      if (attachments.size() != 3 || attachments[1].bidSub == 0) return std::nullopt;
      for (const pst::SubnodeEntry& entry : db.SubnodeTree(attachments[1].bidSub)) {
        if (!pst::IsInternalBid(entry.bidData)) continue;
        const auto blocks = db.DataTree(entry.bidData);
        if (blocks.size() >= 3) return blockOf(blocks[blocks.size() / 2].bid);
      }
      return std::nullopt;
    }
    case Damage::kMidAttachmentData:
      // The second attachment's data, a block of its own below the attachment.
      if (attachments.size() != 3 || attachments[1].bidSub == 0) return std::nullopt;
      for (const pst::SubnodeEntry& entry : db.SubnodeTree(attachments[1].bidSub))
        if (!pst::IsInternalBid(entry.bidData)) return blockOf(entry.bidData);
      return std::nullopt;
    case Damage::kNone: break;
  }
  return std::nullopt;
}

// A copy of the store with every damaged block zeroed: no longer a block at all.
bool WriteDamagedCopy(const fs::path& whole, const std::vector<std::uint32_t>& nids, const fs::path& copy) {
  std::string bytes = ReadAll(whole);
  std::shared_ptr<const pst::NodeDatabase> db;
  if (pst::NodeDatabase::Open(whole, db) != pst::OpenVerdict::kOk || nids.size() != Cases().size()) return false;
  std::vector<std::uint64_t> damaged;
  for (std::size_t i = 0; i < nids.size(); ++i) {
    if (Cases()[i].damage == Damage::kNone) continue;
    const auto block = DamagedBlock(*db, nids[i], Cases()[i].damage);
    if (!block) return false;
    // The trailer too: a block whose checksum alone fails is read as it is.
    const std::size_t span = pst::BlockSpan(*block, db->GetHeader());
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(block->ib), span, '\0');
    damaged.push_back(block->bid);
  }
  std::ofstream(copy, std::ios::binary | std::ios::trunc) << bytes;
  std::shared_ptr<const pst::NodeDatabase> copied;
  if (pst::NodeDatabase::Open(copy, copied) != pst::OpenVerdict::kOk) return false;
  for (const std::uint64_t bid : damaged) {
    try {
      bool checksumFailed = false;
      copied->SalvageBlock(bid, checksumFailed);
      return false;
    } catch (const pst::CorruptData&) {
    }
  }
  return true;
}

class BrackwaterDamagedParts : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = fs::path(::testing::TempDir()) / ("brackwater_damaged_parts_" + std::to_string(::getpid()));
    fs::remove_all(_dir);
    fs::create_directories(_dir);
    _nids = WriteStore(_dir / "whole.pst");
    ASSERT_EQ(_nids.size(), Cases().size());
    ASSERT_TRUE(WriteDamagedCopy(_dir / "whole.pst", _nids, _dir / "damaged.pst")) << "a block to damage is missing";
  }
  void TearDown() override { fs::remove_all(_dir); }
  fs::path _dir;
  std::vector<std::uint32_t> _nids;
};

std::string Subject(const Morwick::mime_test::StrictMessage& m) { return m.subject; }

// On the run's thread and on folder threads alike: a worker's losses reach the folder's count.
TEST_F(BrackwaterDamagedParts, EveryMailIsWrittenAndWhatIsMissingIsCountedAndSaid) {
  // The store is small: its folders would otherwise stay on the run's thread.
  ::setenv(Morwick::detail::kMinimumWorkerItemsVariable, "0", 1);
  struct RunCase {
    const char* format;
    const char* jobs;
  };
  for (const RunCase& r : {RunCase{"mbox", "1"}, RunCase{"eml", "1"}, RunCase{"mbox", "4"}, RunCase{"eml", "4"}}) {
    const std::string name = std::string(r.format) + "-jobs" + r.jobs;
    SCOPED_TRACE(name);
    const fs::path out = _dir / ("out-" + name);
    const fs::path log = _dir / ("log-" + name + ".txt");
    const fs::path report = _dir / ("report-" + name + ".txt");
    const ChildRun run = RunChild({"export", (_dir / "damaged.pst").string(), "--format", r.format, "--jobs", r.jobs,
                                   "-o", out.string(), "--log", log.string(), "--report", report.string()});
    EXPECT_EQ(run.status, kExitLosses) << run.err;
    const std::string logText = ReadAll(log);
    const std::string reportText = ReadAll(report);
    std::size_t lost = 0;
    for (const MessageCase& c : Cases()) {
      SCOPED_TRACE(c.subject);
      const std::string tail = std::string(" : From : Ann Subject : ") + c.subject + "\n";
      if (c.logged.empty()) {
        EXPECT_FALSE(Holds(logText, tail)) << logText;
        continue;
      }
      ++lost;
      EXPECT_TRUE(Holds(logText, c.logged + tail)) << logText;
      EXPECT_TRUE(Holds(reportText, std::string("\r\nSubject : ") + c.subject + "\r\n" + c.logged + ".")) << reportText;
    }
    EXPECT_TRUE(Holds(logText, "Items of Personal Folders\\Inbox that could not be read : " + std::to_string(lost) + "\n"))
        << logText;
    EXPECT_TRUE(Holds(reportText, "\r\nConversion completed, but " + std::to_string(lost) + " items could not be read."))
        << reportText;

    if (!Morwick::mime_test::HaveStrictReader()) {
      TESSALY_SKIP_OR_FAIL() << "Debian's python3 is not installed";
      continue;
    }
    const auto read = Morwick::mime_test::StrictReadMailFilesBelow(out.string());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->messages, Cases().size() + 1);
    for (const std::string& defect : read->defects) ADD_FAILURE() << defect;
  }
  ::unsetenv(Morwick::detail::kMinimumWorkerItemsVariable);
}

// The mails as a reader finds them: each with the attachments that could be read, and the one
// without its recipients with the rest of its header.
TEST_F(BrackwaterDamagedParts, TheMailsHoldWhatCouldBeRead) {
  if (!Morwick::mime_test::HaveStrictReader()) TESSALY_SKIP_OR_FAIL() << "Debian's python3 is not installed";
  const fs::path out = _dir / "out";
  const ChildRun run = RunChild({"export", (_dir / "damaged.pst").string(), "-o", out.string()});
  ASSERT_EQ(run.status, kExitLosses) << run.err;
  const fs::path mbox = out / "damaged.pst" / "Personal Folders" / "Inbox" / "Inbox.mbox";
  const std::string bytes = ReadAll(mbox);
  const auto messages = Morwick::mime_test::StrictReadMbox(bytes);
  ASSERT_TRUE(messages);
  ASSERT_EQ(messages->size(), Cases().size());
  for (const MessageCase& c : Cases()) {
    SCOPED_TRACE(c.subject);
    const auto found = std::find_if(messages->begin(), messages->end(),
                                    [&](const auto& m) { return Subject(m) == c.subject; });
    ASSERT_NE(found, messages->end());
    EXPECT_TRUE(found->defects.empty());
    std::vector<std::string> names;
    bool body = false;
    for (const auto& part : found->parts) {
      // An external body's path is its name; the file it names is the part inside.
      if (part.leaf && !part.fileName.empty()) {
        names.push_back(part.fileName);
        if (c.damage == Damage::kAttachmentData && part.fileName == "a2.txt")
          EXPECT_LT(part.data.size(), kLargeAttachment) << "the damaged data is not cut short";
        else if ((c.damage == Damage::kMidAttachmentData || c.second == Method::kReference) &&
                 part.fileName == "a2.txt")
          EXPECT_EQ(part.data, "");
        else
          EXPECT_EQ(part.data, part.fileName);
      }
      if (part.contentType == "text/plain" && part.data.find("The body.") != std::string::npos) body = true;
    }
    EXPECT_EQ(names, c.attachmentsLeft);
    EXPECT_TRUE(body) << "the body is missing";
    const bool external = std::any_of(found->parts.begin(), found->parts.end(),
                                      [](const auto& part) { return part.contentType == "message/external-body"; });
    EXPECT_EQ(external, c.second == Method::kReference);
  }
  if (::Morwick::testing::ReaderPresent(Morwick::mime_test::HaveGMime(), "GMime")) {
    const auto parsed = Morwick::mime_test::GMimeParseMbox(bytes);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->size(), Cases().size());
    for (const auto& mail : *parsed) {
      SCOPED_TRACE(mail.subject);
      EXPECT_EQ(mail.to.size(), mail.subject == "recipients" ? 0u : 2u);
      EXPECT_EQ(mail.from.size(), 1u);
    }
  }
}

// Without damage nothing is said to be missing, and the run ends as a whole one.
TEST_F(BrackwaterDamagedParts, TheSoundStoreLosesNothing) {
  const fs::path log = _dir / "log.txt";
  const ChildRun run = RunChild({"export", (_dir / "whole.pst").string(), "-o", (_dir / "out").string(), "--log",
                                 log.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(Holds(ReadAll(log), "could not be read")) << ReadAll(log);
}

}  // namespace
}  // namespace brackwater
