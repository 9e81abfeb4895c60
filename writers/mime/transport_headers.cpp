#include "writers/mime/transport_headers.h"

#include <vector>

#include "writers/mime/message_id.h"

namespace Morwick::mime_detail {
namespace {

// One header field: its first line and its continuation lines, without line ends.
struct Field {
  std::string_view name;
  std::vector<std::string_view> lines;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Header names compare without regard to case (RFC 5322).
bool NameIs(std::string_view name, std::string_view wanted) {
  if (name.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char a = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
    const char b = wanted[i] >= 'A' && wanted[i] <= 'Z' ? static_cast<char>(wanted[i] - 'A' + 'a') : wanted[i];
    if (a != b) return false;
  }
  return true;
}

bool StartsWithContent(std::string_view name) { return name.size() >= 8 && NameIs(name.substr(0, 8), "content-"); }

// Printable ASCII and tabs only: a NUL or another control byte is damage, and 8-bit bytes
// have no charset a reader could know.
bool IsCleanLine(std::string_view line) {
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 32 && c != '\t') || byte >= 127) return false;
  }
  return true;
}

// The field name before the colon: printable ASCII without blanks (RFC 5322 ftext).
std::string_view FieldName(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  const std::string_view name = line.substr(0, colon);
  for (const char c : name)
    if (c <= 32 || c >= 127) return {};
  return name;
}

// The next line before a "\n", with one "\r" taken off its end.
std::string_view NextLine(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The fields of the block; none when a line is no part of a header block.
std::optional<std::vector<Field>> ParseFields(std::string_view text) {
  std::vector<Field> fields;
  bool started = false;
  while (!text.empty()) {
    const std::string_view line = NextLine(text);
    if (line.empty()) {
      if (started) break;
      continue;
    }
    started = true;
    if (!IsCleanLine(line)) return std::nullopt;
    if (IsBlank(line.front())) {
      if (fields.empty()) return std::nullopt;
      // A line of blanks only folds nothing; strict readers take it for the block's end.
      if (line.find_first_not_of(" \t") != std::string_view::npos) fields.back().lines.push_back(line);
      continue;
    }
    const std::string_view name = FieldName(line);
    if (!name.empty()) {
      fields.push_back({name, {line}});
      continue;
    }
    // An mbox envelope line kept with the headers would start a new message in an mbox file.
    if (line.starts_with("From ") || line.starts_with(">From ")) continue;
    // Stored headers sometimes run on into the first MIME boundary of the original body.
    if (line.front() == '-') break;
    return std::nullopt;
  }
  return fields;
}

bool HasField(const std::vector<Field>& fields, std::string_view name) {
  for (const Field& field : fields)
    if (NameIs(field.name, name)) return true;
  return false;
}

// The field's value unfolded: its lines joined, as the id parsers read them.
std::string Unfolded(const Field& field) {
  std::string value(field.lines.front().substr(field.name.size() + 1));
  for (std::size_t i = 1; i < field.lines.size(); ++i) value.append(field.lines[i]);
  return value;
}

void AppendField(const Field& field, std::string_view lineEnd, std::string& out) {
  if (NameIs(field.name, "Message-ID")) {
    out.append(field.name).append(": ").append(ValidMessageId(Unfolded(field))).append(lineEnd);
    return;
  }
  if (NameIs(field.name, "In-Reply-To") || NameIs(field.name, "References")) {
    std::string value = Unfolded(field);
    const std::size_t start = value.find_first_not_of(" \t");
    value.erase(0, start == std::string::npos ? value.size() : start);
    out.append(field.name).append(": ").append(ValidMessageIdList(value)).append(lineEnd);
    return;
  }
  for (const std::string_view line : field.lines) out.append(line).append(lineEnd);
}

}  // namespace

std::optional<std::string> FilterTransportHeaders(std::string_view text, std::string_view lineEnd) {
  const std::optional<std::vector<Field>> fields = ParseFields(text);
  if (!fields || !HasField(*fields, "From") || !HasField(*fields, "Date")) return std::nullopt;
  std::string kept;
  kept.reserve(text.size() + kMimeVersionNote.size());
  bool versionWritten = false;
  for (const Field& field : *fields) {
    if (StartsWithContent(field.name)) continue;
    if (NameIs(field.name, "MIME-Version")) {
      // One version line: the body that follows is this converter's MIME.
      if (!versionWritten) kept.append(field.lines.front()).append(kMimeVersionNote).append(lineEnd);
      versionWritten = true;
      continue;
    }
    AppendField(field, lineEnd, kept);
  }
  if (!versionWritten) kept.append("MIME-Version: 1.0").append(kMimeVersionNote).append(lineEnd);
  return kept;
}

}  // namespace Morwick::mime_detail
