#include <array>
#include <map>
#include <string_view>
#include <vector>

#include "platform/providers/pst/ltp/pst_text.h"
#include "platform/providers/pst/rtf/pst_rtf.h"
#include "platform/providers/pst/rtf/pst_rtf_scanner.h"

namespace Morwick::platform::pst {
namespace {

// Destinations whose text is not part of the body.
constexpr std::array<std::string_view, 24> kHiddenDestinations{
    "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "header", "footer",
    "headerl", "headerr", "footerl", "footerr", "fldinst", "themedata", "colorschememapping",
    "latentstyles", "datastore", "xmlnstbl", "listtable", "listoverridetable", "rsidtbl",
    "generator", "filetbl", "revtbl"};
static_assert(kHiddenDestinations.size() == 24);
// RTF groups nest deeply only when damaged; past this the rest is read flat.
constexpr std::size_t kMaxGroupDepth = 256;

bool IsHidden(std::string_view word) {
  for (auto d : kHiddenDestinations)
    if (d == word) return true;
  return false;
}

struct GroupState {
  bool hidden = false;      // a destination whose text is not shown
  bool htmlTag = false;     // inside {\*\htmltag...}: HTML to give back
  bool suppressed = false;  // after \htmlrtf: RTF-only text of an encapsulated HTML body
  int unicodeSkip = 1;      // \ucN: fallback characters after each \u
  bool fontTable = false;   // inside {\fonttbl...}: fonts and their character sets
  int font = -1;            // \fN: the current font, -1 for the document's default
};

struct CharsetCodePage {
  int charset;
  unsigned codePage;
};
// The Windows code pages of the RTF character sets (\fcharsetN) that name one.
constexpr std::array<CharsetCodePage, 14> kCharsetCodePages{{
    {77, 10000}, {128, 932}, {129, 949}, {130, 1361}, {134, 936}, {136, 950}, {161, 1253},
    {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {238, 1250},
}};
static_assert(kCharsetCodePages.size() == 14);
constexpr int kCharsetThai = 222;

// 0 (ANSI), 1 (default) and the symbol sets write in the document's code page.
unsigned CodePageOfCharset(int charset, unsigned documentCodePage) {
  if (charset == kCharsetThai) return 874;
  for (const auto& entry : kCharsetCodePages)
    if (entry.charset == charset) return entry.codePage;
  return documentCodePage;
}

// The walk both conversions share: it tracks groups and destinations and hands each piece of
// visible content to the sink.
class RtfWalker {
 public:
  RtfWalker(const std::string& rtf, bool html, unsigned codePage)
      : scanner_(rtf), html_(html), codePage_(codePage) {
    stack_.push_back({});
  }

  template <class Sink>
  void Run(Sink& sink) {
    bool groupStart = false;
    bool starred = false;
    int skipChars = 0;
    for (RtfToken t = scanner_.Next(); t.kind != RtfToken::kEnd; t = scanner_.Next()) {
      GroupState& g = stack_.back();
      switch (t.kind) {
        case RtfToken::kGroupStart:
          if (stack_.size() < kMaxGroupDepth) stack_.push_back(stack_.back());
          groupStart = true;
          starred = false;
          skipChars = 0;
          continue;
        case RtfToken::kGroupEnd:
          if (stack_.size() > 1) stack_.pop_back();
          groupStart = false;
          skipChars = 0;
          continue;
        case RtfToken::kSymbol:
          if (groupStart && t.symbol == '*') {
            starred = true;
            continue;
          }
          groupStart = false;
          if (g.hidden) continue;
          if (skipChars > 0) { --skipChars; continue; }
          if (t.symbol == '\\' || t.symbol == '{' || t.symbol == '}') Emit(sink, g, t.symbol);
          else if (t.symbol == '~') EmitUnicode(sink, g, 0x00A0);
          else if (t.symbol == '_') Emit(sink, g, '-');
          continue;
        case RtfToken::kWord: {
          const bool first = groupStart;
          groupStart = false;
          if (first && Destination(g, t.word, starred)) continue;
          if (Font(g, t)) continue;
          if (t.word == "bin" && t.hasParam && t.param > 0) {
            scanner_.SkipBytes(static_cast<std::size_t>(t.param));
            continue;
          }
          if (t.word == "htmlrtf") {
            g.suppressed = !t.hasParam || t.param != 0;
            continue;
          }
          if (t.word == "uc" && t.hasParam) {
            g.unicodeSkip = std::max(0, t.param);
            continue;
          }
          if (g.hidden) continue;
          if (t.word == "u" && t.hasParam) {
            EmitUnicode(sink, g, static_cast<char16_t>(t.param < 0 ? t.param + 65536 : t.param));
            skipChars = g.unicodeSkip;
          } else if (t.word == "par" || t.word == "line") {
            Emit(sink, g, '\r');
            Emit(sink, g, '\n');
          } else if (t.word == "tab") {
            Emit(sink, g, '\t');
          }
          continue;
        }
        case RtfToken::kHex:
        case RtfToken::kText:
          groupStart = false;
          if (g.hidden) continue;
          if (skipChars > 0) { --skipChars; continue; }
          Emit(sink, g, t.symbol);
          continue;
        case RtfToken::kEnd:
          break;
      }
    }
  }

 private:
  // The first word of a group may make it a destination; true when it was one.
  // Font choices and the font table's character sets; true when the word was one.
  bool Font(GroupState& g, const RtfToken& t) {
    if (!t.hasParam) return false;
    if (t.word == "f") {
      g.font = t.param;
      return true;
    }
    if (g.fontTable && t.word == "fcharset") {
      fontCodePages_[g.font] = CodePageOfCharset(t.param, codePage_);
      return true;
    }
    if (t.word == "deff") {
      defaultFont_ = t.param;
      return true;
    }
    return false;
  }

  unsigned CodePageOf(const GroupState& g) const {
    auto it = fontCodePages_.find(g.font >= 0 ? g.font : defaultFont_);
    return it != fontCodePages_.end() ? it->second : codePage_;
  }

  bool Destination(GroupState& g, std::string_view word, bool starred) {
    if (word == "fonttbl") {
      g.hidden = true;
      g.fontTable = true;
      return true;
    }
    if (html_ && starred && word == "htmltag") {
      g.htmlTag = true;
      g.suppressed = false;
      return true;
    }
    if (starred || IsHidden(word)) {
      g.hidden = true;
      return true;
    }
    return false;
  }

  template <class Sink>
  void Emit(Sink& sink, const GroupState& g, char c) {
    if (html_ && !g.htmlTag && g.suppressed) return;
    // HTML markup is in the document's code page; text is in its font's.
    sink.Byte(c, g.htmlTag ? codePage_ : CodePageOf(g));
  }
  template <class Sink>
  void EmitUnicode(Sink& sink, const GroupState& g, char16_t c) {
    if (html_ && !g.htmlTag && g.suppressed) return;
    sink.Unicode(c);
  }

  RtfScanner scanner_;
  bool html_;
  unsigned codePage_;
  std::vector<GroupState> stack_;
  std::map<int, unsigned> fontCodePages_;
  int defaultFont_ = 0;
};

// 8-bit HTML in the document's code page. Text in a font of another code page goes in as
// character references, so that nothing depends on a code page the HTML does not declare.
struct HtmlSink {
  explicit HtmlSink(unsigned codePage) : codePage(codePage) {}
  unsigned codePage;
  std::string out;
  std::string pending;
  unsigned pendingCodePage = 0;

  void Byte(char c, unsigned cp) {
    if (cp == codePage) {
      Flush();
      out += c;
      return;
    }
    if (cp != pendingCodePage) Flush();
    pendingCodePage = cp;
    pending += c;
  }
  void Unicode(char16_t c) {
    Flush();
    Reference(c);
  }
  void Flush() {
    if (pending.empty()) return;
    for (char16_t c : Widen(pending, pendingCodePage)) {
      if (c < 0x80) out += static_cast<char>(c);
      else Reference(c);
    }
    pending.clear();
  }
  void Reference(char16_t c) { out += "&#" + std::to_string(static_cast<unsigned>(c)) + ";"; }
};

struct TextSink {
  std::u16string out;
  std::string pending;
  unsigned pendingCodePage = 0;

  void Byte(char c, unsigned cp) {
    if (cp != pendingCodePage) Flush();
    pendingCodePage = cp;
    pending += c;
  }
  void Unicode(char16_t c) {
    Flush();
    out += c;
  }
  void Flush() {
    out += Widen(pending, pendingCodePage);
    pending.clear();
  }
};

}  // namespace

bool RtfEncapsulatesHtml(const std::string& rtf) {
  // The marker sits in the header, before the first text.
  return rtf.substr(0, 1024).find("\\fromhtml1") != std::string::npos;
}

unsigned RtfCodePage(const std::string& rtf) {
  const std::size_t at = rtf.substr(0, 1024).find("\\ansicpg");
  if (at == std::string::npos) return 1252;
  unsigned value = 0;
  for (std::size_t i = at + 8; i < rtf.size() && i < at + 14 && rtf[i] >= '0' && rtf[i] <= '9'; ++i)
    value = value * 10 + static_cast<unsigned>(rtf[i] - '0');
  return value != 0 ? value : 1252;
}

std::string HtmlFromRtf(const std::string& rtf) {
  const unsigned codePage = RtfCodePage(rtf);
  HtmlSink sink(codePage);
  RtfWalker(rtf, true, codePage).Run(sink);
  sink.Flush();
  return sink.out;
}

std::u16string TextFromRtf(const std::string& rtf) {
  TextSink sink;
  RtfWalker(rtf, false, RtfCodePage(rtf)).Run(sink);
  sink.Flush();
  return sink.out;
}

}  // namespace Morwick::platform::pst
