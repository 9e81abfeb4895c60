#include "writers/mime/mime_testutil.h"

#include <sstream>

#include "encoding/utf8_text.h"
#include "writers/mime/mime_mail_writer.h"

#ifdef TESSALY_HAVE_GMIME
#include <gmime/gmime.h>
#endif

namespace Morwick::mime_test {

std::string Utf8(std::u16string_view text) { return Utf8FromUtf16(text); }

Written WriteWithWriter(IMessage* message, bool mboxFormat, const char16_t* subjectPrefix) {
  std::ostringstream out;
  MIMEMailWriter writer(mboxFormat, mboxFormat);
  Written written;
  written.hr = writer.WriteMessage(out, message, subjectPrefix);
  written.text = out.str();
  return written;
}

std::string Shape(const MimePart& part) {
  std::string shape = part.mimeType;
  if (!part.children.empty()) {
    shape += "[";
    for (std::size_t i = 0; i < part.children.size(); ++i) shape += (i ? "," : "") + Shape(part.children[i]);
    shape += "]";
  }
  if (!part.embedded.empty()) shape += "{" + Shape(part.embedded.front().body) + "}";
  return shape;
}

#ifdef TESSALY_HAVE_GMIME
namespace {

void InitGMime() {
  static const bool initialised = [] {
    g_mime_init();
    return true;
  }();
  (void)initialised;
}

std::string Text(const char* text) { return text == nullptr ? std::string() : std::string(text); }

std::string Owned(char* text) {
  std::string copy = Text(text);
  g_free(text);
  return copy;
}

std::vector<Mailbox> Mailboxes(InternetAddressList* list) {
  std::vector<Mailbox> boxes;
  if (list == nullptr) return boxes;
  for (int i = 0; i < internet_address_list_length(list); ++i) {
    InternetAddress* address = internet_address_list_get_address(list, i);
    Mailbox box;
    box.name = Text(internet_address_get_name(address));
    if (INTERNET_ADDRESS_IS_MAILBOX(address))
      box.address = Text(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
    boxes.push_back(box);
  }
  return boxes;
}

std::string DecodedContent(GMimePart* part) {
  GMimeDataWrapper* wrapper = g_mime_part_get_content(part);
  if (wrapper == nullptr) return {};
  GMimeStream* stream = g_mime_stream_mem_new();
  g_mime_data_wrapper_write_to_stream(wrapper, stream);
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
  std::string content(reinterpret_cast<const char*>(bytes->data), bytes->len);
  g_object_unref(stream);
  return content;
}

ParsedMessage ReadMessage(GMimeMessage* message);

MimePart ReadPart(GMimeObject* object) {
  MimePart part;
  GMimeContentType* type = g_mime_object_get_content_type(object);
  part.mimeType = Owned(g_mime_content_type_get_mime_type(type));
  part.charset = Text(g_mime_content_type_get_parameter(type, "charset"));
  part.name = Text(g_mime_content_type_get_parameter(type, "name"));
  if (GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object)) {
    part.disposition = Text(g_mime_content_disposition_get_disposition(disposition));
    part.fileName = Text(g_mime_content_disposition_get_parameter(disposition, "filename"));
  }
  part.contentId = Text(g_mime_object_get_content_id(object));
  if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i)
      part.children.push_back(ReadPart(g_mime_multipart_get_part(multipart, i)));
  } else if (GMIME_IS_MESSAGE_PART(object)) {
    if (GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object)))
      part.embedded.push_back(ReadMessage(inner));
  } else if (GMIME_IS_PART(object)) {
    part.contentLocation = Text(g_mime_part_get_content_location(GMIME_PART(object)));
    part.content = DecodedContent(GMIME_PART(object));
  }
  return part;
}

ParsedMessage ReadMessage(GMimeMessage* message) {
  ParsedMessage parsed;
  parsed.subject = Text(g_mime_message_get_subject(message));
  parsed.from = Mailboxes(g_mime_message_get_from(message));
  parsed.sender = Mailboxes(g_mime_message_get_sender(message));
  parsed.to = Mailboxes(g_mime_message_get_to(message));
  parsed.cc = Mailboxes(g_mime_message_get_cc(message));
  parsed.bcc = Mailboxes(g_mime_message_get_bcc(message));
  parsed.replyTo = Mailboxes(g_mime_message_get_reply_to(message));
  parsed.messageId = Text(g_mime_message_get_message_id(message));
  parsed.dateHeader = Text(g_mime_object_get_header(GMIME_OBJECT(message), "Date"));
  parsed.mimeVersion = Text(g_mime_object_get_header(GMIME_OBJECT(message), "MIME-Version"));
  if (GMimeObject* body = g_mime_message_get_mime_part(message)) parsed.body = ReadPart(body);
  return parsed;
}

GMimeParser* NewParser(std::string_view bytes, GMimeFormat format) {
  InitGMime();
  GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  g_object_unref(stream);
  g_mime_parser_set_format(parser, format);
  return parser;
}

}  // namespace

bool HaveGMime() { return true; }

std::optional<ParsedMessage> GMimeParseMessage(std::string_view bytes) {
  GMimeParser* parser = NewParser(bytes, GMIME_FORMAT_MESSAGE);
  GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
  g_object_unref(parser);
  if (message == nullptr) return std::nullopt;
  ParsedMessage parsed = ReadMessage(message);
  g_object_unref(message);
  return parsed;
}

std::optional<std::vector<ParsedMessage>> GMimeParseMbox(std::string_view bytes) {
  GMimeParser* parser = NewParser(bytes, GMIME_FORMAT_MBOX);
  std::vector<ParsedMessage> messages;
  while (!g_mime_parser_eos(parser)) {
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    if (message == nullptr) break;
    messages.push_back(ReadMessage(message));
    g_object_unref(message);
  }
  g_object_unref(parser);
  return messages;
}

#else

bool HaveGMime() { return false; }
std::optional<ParsedMessage> GMimeParseMessage(std::string_view) { return std::nullopt; }
std::optional<std::vector<ParsedMessage>> GMimeParseMbox(std::string_view) { return std::nullopt; }

#endif

}  // namespace Morwick::mime_test
