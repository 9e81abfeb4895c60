// Reading back what the mail writer wrote the way a strict reader does: Python's email package
// with policy.default and its mailbox module (Debian's /usr/bin/python3), counting the defects
// of every part and of every header. The lenient reader beside it is GMime (mime_testutil.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Morwick::mime_test {

// One MIME entity in the order of a depth-first walk.
struct StrictPart {
  std::string path;         // "1", "1.2", "1.2.1", ...
  int depth = 0;            // message/rfc822 parts above it
  std::string contentType;  // lower case
  std::string disposition;  // "" when there is none
  std::string fileName;     // UTF-8
  bool leaf = false;        // neither multipart nor message
  std::string data;         // the decoded content of a leaf
};

struct StrictMessage {
  std::string subject, from, date;
  // "<part path>: <defect class>", with " in <header>" for a header's defect.
  std::vector<std::string> defects;
  std::vector<StrictPart> parts;
};

// A text to read: an mbox file or one message.
struct StrictInput {
  bool mbox = false;
  std::string bytes;
};

bool HaveStrictReader();
// The messages of each input, in order; none when the reader is missing or gave up.
std::optional<std::vector<std::vector<StrictMessage>>> StrictRead(const std::vector<StrictInput>& inputs);
std::optional<std::vector<StrictMessage>> StrictReadMbox(std::string_view bytes);
std::optional<StrictMessage> StrictReadMessage(std::string_view bytes);

// Every .mbox and .eml file below `root` read at once: the defects found, each named by its
// file and message, and how many messages were read. None when the reader gave up.
struct StrictTreeResult {
  std::vector<std::string> defects;
  std::size_t files = 0;
  std::size_t messages = 0;
};
std::optional<StrictTreeResult> StrictReadMailFilesBelow(const std::string& root);

// The shape of a message as a reader sees it: "multipart/mixed[multipart/alternative[
// text/plain],message/rfc822{multipart/mixed[...]}]".
std::string StrictShape(const StrictMessage& message);

}  // namespace Morwick::mime_test
