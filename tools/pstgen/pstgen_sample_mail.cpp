/*
 * Fills the mail folders of the sample with messages that each use a different part of the store:
 * HTML with an inline image, file attachments, a nested message, RTF as the only body, and a plain
 * reply. Mail lays down the properties they share, and the builders add bodies, recipients and
 * attachments to the spec it returns. WriteSampleMail creates the folders first, as their ids are
 * needed to add messages. The displayed recipient names and the recipient rows are set separately
 * and have to be kept in step by hand.
 */
#include <memory>

#include "tools/pstgen/pstgen_props.h"
#include "tools/pstgen/pstgen_sample.h"

namespace Morwick::pstgen {
namespace {

using platform::Bytes;
using platform::pst::AttachmentSpec;
using platform::pst::MessageSpec;
using platform::pst::PstWriter;

// A 1x1 PNG: the smallest image every mail program shows.
const Bytes kPixelPng = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
                         0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4,
                         0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0,
                         0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
                         0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Sender and represented sender are the same person, and one time serves as both submission and
// delivery. The message starts out as read and of normal importance; a builder that wants
// something else sets the property afterwards.
MessageSpec Mail(const std::u16string& subject, const std::u16string& fromName, const std::u16string& fromAddress,
                 const std::u16string& to, FILETIME when) {
  MessageSpec m;
  m.props.Set(PR_MESSAGE_CLASS_W, std::u16string(u"IPM.Note"));
  m.props.Set(PR_SUBJECT_W, subject);
  m.props.Set(PR_SENDER_NAME_W, fromName);
  m.props.Set(kSenderEmail, fromAddress);
  m.props.Set(kSenderAddrType, std::u16string(u"SMTP"));
  m.props.Set(kSentRepresentingName, fromName);
  m.props.Set(kSentRepresentingEmail, fromAddress);
  m.props.Set(kDisplayTo, to);
  m.props.Set(PR_CLIENT_SUBMIT_TIME, when);
  m.props.Set(PR_MESSAGE_DELIVERY_TIME, when);
  m.props.Set(PR_MESSAGE_FLAGS, kMsgFlagRead);
  m.props.Set(kImportance, std::int32_t{1});
  return m;
}

// The type is the MAPI recipient type, 1 for To and 2 for Cc. The address is stored under two
// tags, which have to change together.
PropertyBag Recipient(const std::u16string& name, const std::u16string& address, std::int32_t type) {
  PropertyBag r;
  r.Set(PR_DISPLAY_NAME_W, name);
  r.Set(PR_EMAIL_ADDRESS_W, address);
  r.Set(PR_ADDRTYPE_W, std::u16string(u"SMTP"));
  r.Set(kSmtpAddress, address);
  r.Set(PR_RECIPIENT_TYPE, type);
  return r;
}

AttachmentSpec FileAttachment(const std::u16string& name, const std::u16string& mime, Bytes data) {
  AttachmentSpec a;
  a.props.Set(PR_ATTACH_METHOD, kAttachByValue);
  a.props.Set(PR_ATTACH_FILENAME_W, name);
  a.props.Set(PR_ATTACH_LONG_FILENAME_W, name);
  a.props.Set(PR_ATTACH_MIME_TAG_W, mime);
  a.props.Set(PR_ATTACH_DATA_BIN, std::move(data));
  return a;
}

MessageSpec HtmlWithInlineImage() {
  MessageSpec m = Mail(u"Grüße aus Köln — Übersicht für 2024", u"Jörg Müller", u"joerg.mueller@example.de",
                       u"Ana Ibáñez", FileTimeOf(2024, 3, 4, 9, 30));
  m.props.Set(PR_BODY_W, std::u16string(u"Hallo Ana,\r\n\r\nanbei die Übersicht.\r\n\r\nJörg\r\n"));
  // The bytes are UTF-8 and have to agree with code page 65001 set below. The literal is split
  // before "bersicht" because a hex escape runs on as long as hex digits follow, and would take in
  // the b and the e.
  m.props.Set(PR_HTML, BytesOf("<html><head><meta charset=\"utf-8\"></head><body><p>Hallo Ana,</p>"
                               "<p>anbei die \xC3\x9C" "bersicht: <img src=\"cid:pixel@sample\" alt=\"Logo\"></p>"
                               "<p>J\xC3\xB6rg</p></body></html>"));
  m.props.Set(PR_INTERNET_CPID, std::int32_t{65001});
  m.props.Set(kInternetMessageId, std::u16string(u"<sample-0001@example.de>"));
  // Message-ID repeats the value of kInternetMessageId and has to change with it. The tab
  // continues the Received line, names outside ASCII are given as encoded words, and the empty
  // line ends the header block.
  m.props.Set(PR_TRANSPORT_MESSAGE_HEADERS_W,
              std::u16string(u"Received: from mail.example.de (mail.example.de [192.0.2.10])\r\n"
                             u"\tby mx.example.org with ESMTPS; Mon, 4 Mar 2024 09:30:12 +0100\r\n"
                             u"Message-ID: <sample-0001@example.de>\r\n"
                             u"From: =?utf-8?q?J=C3=B6rg_M=C3=BCller?= <joerg.mueller@example.de>\r\n"
                             u"To: =?utf-8?q?Ana_Ib=C3=A1=C3=B1ez?= <ana@example.org>\r\n"
                             u"Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe_aus_K=C3=B6ln?=\r\n"
                             u"MIME-Version: 1.0\r\n\r\n"));
  m.recipients.push_back(Recipient(u"Ana Ibáñez", u"ana@example.org", 1));
  AttachmentSpec image = FileAttachment(u"logo.png", u"image/png", kPixelPng);
  // Has to equal the cid: reference in the HTML, without its prefix, or the image is not found.
  image.props.Set(kAttachContentId, std::u16string(u"pixel@sample"));
  image.props.Set(kAttachFlags, std::int32_t{4});
  image.props.Set(kAttachHidden, true);
  m.attachments.push_back(std::move(image));
  return m;
}

MessageSpec WithAttachments() {
  MessageSpec m = Mail(u"Quarterly report (attachments)", u"Li Wei 李伟", u"li.wei@example.cn",
                       u"Team; Ana Ibáñez", FileTimeOf(2024, 4, 1, 14, 5));
  m.props.Set(PR_BODY_W, std::u16string(u"Please find the report and the figures attached.\r\n"));
  m.props.Set(kDisplayCc, std::u16string(u"Søren Kierkegaard"));
  m.recipients.push_back(Recipient(u"Team", u"team@example.org", 1));
  m.recipients.push_back(Recipient(u"Ana Ibáñez", u"ana@example.org", 1));
  m.recipients.push_back(Recipient(u"Søren Kierkegaard", u"soren@example.dk", 2));
  std::string csv = "quarter;revenue;costs\r\n";
  // Gives rows from Q1;1000;700 to Q4;4000;2800.
  for (int q = 1; q <= 4; ++q) csv += "Q" + std::to_string(q) + ";" + std::to_string(1000 * q) + ";" + std::to_string(700 * q) + "\r\n";
  m.attachments.push_back(FileAttachment(u"figures.csv", u"text/csv", BytesOf(csv)));
  // Large enough to be kept outside the heap, in a data tree of several blocks.
  std::string report;
  // The size ends the loop, not the line number. It is tested before each line, so the text
  // reaches 204800 bytes and runs over by less than one line.
  for (int i = 0; report.size() < 200 * 1024; ++i) report += "Line " + std::to_string(i) + " of the quarterly report.\n";
  m.attachments.push_back(FileAttachment(u"Bericht Q1 — Übersicht.txt", u"text/plain", BytesOf(report)));
  return m;
}

MessageSpec WithEmbeddedMessage() {
  MessageSpec m = Mail(u"Fwd: Travel plans", u"Ana Ibáñez", u"ana@example.org", u"Jörg Müller",
                       FileTimeOf(2024, 5, 20, 8, 0));
  m.props.Set(PR_BODY_W, std::u16string(u"See the message below.\r\n"));
  m.recipients.push_back(Recipient(u"Jörg Müller", u"joerg.mueller@example.de", 1));
  // The inner message is a full spec with its own recipient and file, so the sample holds an
  // attachment inside an attachment.
  auto inner = std::make_shared<MessageSpec>(Mail(u"Travel plans", u"Олег Петров", u"oleg@example.ru", u"Ana Ibáñez",
                                                  FileTimeOf(2024, 5, 19, 17, 45)));
  inner->props.Set(PR_BODY_W, std::u16string(u"Привет! The train leaves at 7:10.\r\n"));
  inner->recipients.push_back(Recipient(u"Ana Ibáñez", u"ana@example.org", 1));
  inner->attachments.push_back(FileAttachment(u"ticket.txt", u"text/plain", BytesOf("Seat 42, coach 7\n")));
  AttachmentSpec a;
  a.props.Set(PR_ATTACH_METHOD, kAttachEmbedded);
  a.props.Set(PR_DISPLAY_NAME_W, std::u16string(u"Travel plans"));
  // The message goes here instead of into the data property, to match the attach method set above.
  // The attachment shares ownership of the inner spec.
  a.embedded = inner;
  m.attachments.push_back(std::move(a));
  return m;
}

// The uncompressed form of a compressed RTF stream: its header, then the RTF text as is.
Bytes UncompressedRtf(const std::string& rtf) {
  Bytes out;
  auto put32 = [&](std::uint32_t v) {
    // Lowest byte first, whatever the machine's own order, so 0x414C454D comes out as M, E, L, A.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  // Counts everything after itself: the three header fields that follow, 12 bytes, and the text.
  // For 100 bytes of RTF the header holds 112 and 100, and the result is 116 bytes long.
  put32(static_cast<std::uint32_t>(rtf.size() + 12));
  put32(static_cast<std::uint32_t>(rtf.size()));
  put32(0x414C454D);  // "MELA": not compressed
  put32(0);
  out.insert(out.end(), rtf.begin(), rtf.end());
  return out;
}

MessageSpec RtfOnly() {
  MessageSpec m = Mail(u"Formatted note (RTF only)", u"Jörg Müller", u"joerg.mueller@example.de", u"Ana Ibáñez",
                       FileTimeOf(2024, 6, 11, 11, 15));
  // No plain or HTML body is set, so the text has to be drawn from the RTF. Letters outside ASCII
  // are escapes in code page 1252, such as \'fc for ü. Of the two spaces after \b0 the first ends
  // the control word and the second is text.
  m.props.Set(PR_RTF_COMPRESSED, UncompressedRtf("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Calibri;}}"
                                                 "\\f0\\fs22 Hallo Ana,\\par \\b wichtig:\\b0  die Sitzung ist "
                                                 "am Dienstag.\\par Gr\\'fc\\'dfe, J\\'f6rg\\par }"));
  m.props.Set(kRtfInSync, true);
  // Set after Mail has given the read flag, since this is the one message here meant to be unread.
  m.props.Set(PR_MESSAGE_FLAGS, std::int32_t{0});
  m.recipients.push_back(Recipient(u"Ana Ibáñez", u"ana@example.org", 1));
  return m;
}

}  // namespace

void WriteSampleMail(PstWriter& writer) {
  const auto inbox = writer.AddFolder(writer.IpmSubtree(), u"Inbox", u"IPF.Note");
  const auto sent = writer.AddFolder(writer.IpmSubtree(), u"Sent Items", u"IPF.Note");
  // Lies inside the inbox and not beside it, so the inbox has to be created first.
  const auto archive = writer.AddFolder(inbox, u"Archiv 2024 — Köln", u"IPF.Note");
  writer.AddMessage(inbox, HtmlWithInlineImage());
  writer.AddMessage(inbox, WithAttachments());
  writer.AddMessage(inbox, RtfOnly());
  writer.AddMessage(archive, WithEmbeddedMessage());
  MessageSpec reply = Mail(u"Re: Grüße aus Köln", u"Ana Ibáñez", u"ana@example.org", u"Jörg Müller",
                           FileTimeOf(2024, 3, 4, 12, 0));
  reply.props.Set(PR_BODY_W, std::u16string(u"Danke, Jörg!\r\n\r\n> anbei die Übersicht.\r\n"));
  reply.recipients.push_back(Recipient(u"Jörg Müller", u"joerg.mueller@example.de", 1));
  writer.AddMessage(sent, reply);
}

}  // namespace Morwick::pstgen
