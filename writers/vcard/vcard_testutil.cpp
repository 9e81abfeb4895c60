#include "writers/vcard/vcard_testutil.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/mapi/mapi_guids.h"
#include "platform/win32/win32_time.h"

namespace Morwick::vcard_test {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPython = "/usr/bin/python3";

std::string ScriptPath() { return std::string(TESSALY_SOURCE_DIR) + "/writers/vcard/testdata/read_vcards.py"; }
std::string IcalJsScript() { return std::string(TESSALY_SOURCE_DIR) + "/tools/readers/read_vcards.mjs"; }

// Output and exit status of a command that takes no input.
std::pair<std::string, int> Run(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {output, -1};
  std::array<char, 4096> buffer;
  std::size_t read = 0;
  while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), read);
  const int status = pclose(pipe);
  return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

fs::path TempFile() {
  static std::atomic<int> counter{0};
  return fs::temp_directory_path() /
         ("tessaly_vcard_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + ".vcf");
}

}  // namespace

Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string Utf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | c >> 6));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | c >> 12));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | c >> 18));
      out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::u16string FromUtf8(std::string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::uint32_t c = byte;
    std::size_t extra = 0;
    if (byte >= 0xF0) {
      c = byte & 0x07;
      extra = 3;
    } else if (byte >= 0xE0) {
      c = byte & 0x0F;
      extra = 2;
    } else if (byte >= 0xC0) {
      c = byte & 0x1F;
      extra = 1;
    }
    for (std::size_t k = 1; k <= extra && i + k < text.size(); ++k) c = c << 6 | (text[i + k] & 0x3F);
    i += extra + 1;
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

std::string ToUtf16BE(std::u16string_view text) {
  std::string out;
  for (const char16_t unit : text) {
    out.push_back(static_cast<char>(unit >> 8));
    out.push_back(static_cast<char>(unit & 0xFF));
  }
  return out;
}

std::u16string FromUtf16BE(std::string_view bytes) {
  std::u16string out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    out.push_back(
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) << 8 | static_cast<unsigned char>(bytes[i + 1])));
  return out;
}

void SetAddressText(memory::Message& contact, LONG lid, const char16_t* text) {
  contact.SetNamed(PSETID_Address, lid, PT_UNICODE, text);
}

void SetKeywords(memory::Message& contact, std::vector<std::u16string> keywords) {
  contact.SetNamed(PS_PUBLIC_STRINGS, u"Keywords", PT_MV_UNICODE, std::move(keywords));
}

memory::Attachment& AddPhoto(memory::Message& contact, std::u16string extension, Bytes data) {
  memory::Attachment& photo = contact.AddAttachment();
  photo.SetData(std::move(data)).Set(kAttachContactPhoto, true);
  if (!extension.empty()) photo.Set(kAttachExtension, extension);
  return photo;
}

bool HaveVobject() {
  static const bool have =
      fs::exists(kPython) && Run(std::string(kPython) + " -c \"import vobject\" 2>/dev/null").second == 0;
  return have;
}

bool HaveIcalJs() {
  static const bool have = Run("command -v node >/dev/null 2>&1").second == 0 &&
                           fs::exists(fs::path(TESSALY_SOURCE_DIR) / "tools/readers/node_modules/ical.js/package.json");
  return have;
}

namespace {

ReaderAnswer ReadWith(const std::string& program, std::string_view bytes, const char* encoding) {
  ReaderAnswer answer;
  const fs::path file = TempFile();
  {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const auto [output, status] = Run(program + " " + file.string() + " " + encoding + " 2>&1");
  fs::remove(file);
  answer.output = output;
  answer.readable = status == 0;
  for (const std::string& line : SplitLines(output, "\n")) {
    if (line == "--")
      answer.cards.emplace_back();
    else if (!answer.cards.empty() && !line.empty())
      answer.cards.back().push_back(line);
  }
  return answer;
}

}  // namespace

VobjectAnswer ReadWithVobject(std::string_view bytes, const char* encoding) {
  return ReadWith(std::string(kPython) + " " + ScriptPath(), bytes, encoding);
}

ReaderAnswer ReadWithIcalJs(std::string_view bytes, const char* encoding) {
  return ReadWith("node " + IcalJsScript(), bytes, encoding);
}

std::vector<std::vector<std::string>> WithoutTrailingEmptyComponents(std::vector<std::vector<std::string>> cards) {
  for (auto& card : cards)
    for (std::string& line : card)
      while (!line.empty() && line.back() == '|') line.pop_back();
  return cards;
}

std::string Unfolded(std::string text) {
  for (std::size_t at = text.find("\r\n "); at != std::string::npos; at = text.find("\r\n ", at)) text.erase(at, 3);
  return text;
}

std::size_t LongestLine(std::string_view text, std::string_view lineEnd) {
  std::size_t longest = 0;
  for (const std::string& line : SplitLines(text, lineEnd)) longest = std::max(longest, line.size());
  return longest;
}

std::vector<std::string> SplitLines(std::string_view text, std::string_view lineEnd) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(lineEnd, start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      return lines;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + lineEnd.size();
  }
}

}  // namespace Morwick::vcard_test
