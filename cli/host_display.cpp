#include "cli/host_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cli/host_text.h"

namespace brackwater {
namespace {

constexpr std::string_view kAbortPrefix = "Conversion aborted due to following error :";
constexpr std::string_view kWriteFailurePrefix = "CONVERSION FAILED.";
// "Items of <folder path> that could not be read : <count>"; the path may hold anything.
constexpr std::string_view kLossPrefix = "Items of ";
constexpr std::string_view kLossCountMark = " that could not be read : ";
constexpr int kBarWidth = 20;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// Line breaks and tabs of library texts become single spaces on a one-line display.
std::string OneLine(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const bool space = c == '\r' || c == '\n' || c == '\t' || c == ' ';
    if (space) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string Duration(double seconds) {
  const auto total = static_cast<long long>(std::llround(std::max(0.0, seconds)));
  char text[32];
  if (total >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
  return text;
}

// Cuts UTF-8 text to `columns` code points, never inside a character.
void CutToColumns(std::string& text, int columns) {
  int seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (seen == columns) {
      text.resize(i);
      return;
    }
    ++seen;
  }
}

void AppendLabel(std::string& line, std::string_view label) {
  if (!label.empty()) line.append("  ").append(label);
}

}  // namespace

ItemKind KindOf(Morwick::ContainerClass folderType) {
  switch (folderType) {
    case Morwick::ContainerClass::Store:
    case Morwick::ContainerClass::Note: return ItemKind::kMail;
    case Morwick::ContainerClass::Contact: return ItemKind::kContact;
    case Morwick::ContainerClass::Appointment: return ItemKind::kEvent;
    case Morwick::ContainerClass::Task: return ItemKind::kTask;
    case Morwick::ContainerClass::Journal: return ItemKind::kJournal;
    case Morwick::ContainerClass::StickyNote: return ItemKind::kNote;
    default: return ItemKind::kOther;
  }
}

ItemKind KindOf(Morwick::ExportedItemKind written) {
  switch (written) {
    case Morwick::ExportedItemKind::kContact: return ItemKind::kContact;
    case Morwick::ExportedItemKind::kEvent: return ItemKind::kEvent;
  }
  return ItemKind::kOther;
}

void BuildStatusLine(std::string& line, const ProgressSnapshot& snapshot, int columns) {
  const double fraction =
      snapshot.total == 0 ? 0.0 : std::min(1.0, static_cast<double>(snapshot.done) / static_cast<double>(snapshot.total));
  const int filled = static_cast<int>(fraction * kBarWidth);
  line.assign("[").append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(kBarWidth - filled), '-').append("] ");
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, "%3d%% %llu/%llu items", static_cast<int>(fraction * 100),
                static_cast<unsigned long long>(snapshot.done), static_cast<unsigned long long>(snapshot.total));
  line += numbers;
  if (snapshot.seconds > 0.5 && snapshot.done > 0) {
    const double rate = static_cast<double>(snapshot.done) / snapshot.seconds;
    std::snprintf(numbers, sizeof numbers, "  %.0f/s", rate);
    line += numbers;
    if (snapshot.total > snapshot.done)
      line.append("  ").append(Duration(static_cast<double>(snapshot.total - snapshot.done) / rate)).append(" left");
  }
  AppendLabel(line, snapshot.folderLabel);
  AppendLabel(line, snapshot.itemLabel);
  CutToColumns(line, std::max(1, columns - 1));
}

std::string StatusLine(const ProgressSnapshot& snapshot, int columns) {
  std::string line;
  BuildStatusLine(line, snapshot, columns);
  return line;
}

std::string ItemLabelOf(const std::u16string& progressMessage) {
  const std::string text = Utf8FromUtf16(progressMessage);
  std::string first;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = OneLine(std::string_view(text).substr(start, end - start));
    if (line.rfind("Subject : ", 0) == 0) return line;
    if (first.empty()) first = line;
    start = end + 1;
  }
  return first;
}

RunDisplay::RunDisplay(DisplayMode mode, std::ostream& status, std::ostream* log, std::vector<SelectedFolder> folders,
                       std::uint64_t totalItems, CancelWatch* cancel, int statusColumns)
    : _mode(mode),
      _status(status),
      _log(log),
      _folders(std::move(folders)),
      _total(totalItems),
      _cancel(cancel),
      _line(status, statusColumns) {}

void RunDisplay::SetCurrentProgressValue(double value) {
  // -1 while a folder's contents are queried: the label that comes next names the folder.
  if (value < 0) _folderStarting = true;
}

void RunDisplay::SetCurrentProgressLabel(const std::u16string& label) {
  if (!_folderStarting && !WantsItemText()) return;
  _folderStarting = false;
  if (_mode != DisplayMode::kTerminal) return;
  _folderLabel = Printable(OneLine(Utf8FromUtf16(label)));
  Redraw(false);
}

void RunDisplay::SetOverAllProgressValue(double) {
  // The agent sets the overall value once for every item it has written.
  ++_done;
  if (_folderNumber > 0 && _folderNumber <= _folders.size())
    ++_byKind[static_cast<std::size_t>(_itemKind.value_or(KindOf(_folders[_folderNumber - 1].type)))];
  _itemKind.reset();
  if (_cancel != nullptr) _cancel->Repeat();
  if (_itemWritten) _itemWritten();
  // No redraw here: the line is drawn when the next item's texts come, which the agent sends
  // only when the line is due; drawn now, it would show the texts of an item long past.
}

void RunDisplay::SetOverAllFoldersLabel(const std::u16string&) {
  // Set once as each selected folder starts, in selection order.
  ++_folderNumber;
  if (_cancel != nullptr) _cancel->Repeat();
  _itemKind.reset();
  _itemLabel.clear();
  if (_mode == DisplayMode::kPlain && _log != &_status && _folderNumber <= _folders.size())
    _status << "brackwater: folder " << _folderNumber << " of " << _folders.size() << ": "
            << Printable(Utf8FromUtf16(_folders[_folderNumber - 1].Path())) << '\n'
            << std::flush;
  Redraw(false);
}

void RunDisplay::SetOverAllItemsLabel(const std::u16string&) {
  if (_cancel != nullptr) _cancel->Repeat();
}

void RunDisplay::SetProgressMessage(const std::u16string& message) {
  if (WantsItemText()) _itemLabel = Printable(ItemLabelOf(message));
}

void RunDisplay::SetCancelable(Morwick::ICancelable*) {}

bool RunDisplay::WantsItemText() { return _mode == DisplayMode::kTerminal && !LineHeldByLog() && _line.Due(); }

void RunDisplay::SetItemKind(Morwick::ExportedItemKind kind) { _itemKind = KindOf(kind); }

void RunDisplay::WriteLog(const std::u16string& logString) {
  const std::string text = Utf8FromUtf16(logString);
  NoteFailure(text);
  NoteLoss(text);
  if (_log == nullptr || text.empty()) return;
  if (_log == &_status) ClearStatus();
  *_log << PrintableLines(text) << std::flush;
  // The library may build one line from several calls; the status line waits for its end.
  _logLineOpen = text.back() != '\n';
  if (_log == &_status) Redraw(true);
}

void RunDisplay::NoteFailure(const std::string& text) {
  const std::string line = OneLine(text);
  if (_awaitingErrorText) {
    _awaitingErrorText = false;
    _lastError = Printable(line);
    return;
  }
  if (line.rfind(kAbortPrefix, 0) == 0) {
    _lastError = Printable(OneLine(line.substr(kAbortPrefix.size())));
    _awaitingErrorText = _lastError.empty();
  } else if (line.rfind(kWriteFailurePrefix, 0) == 0) {
    _lastError = Printable(line);
  }
}

void RunDisplay::NoteLoss(const std::string& text) {
  if (text.rfind(kLossPrefix, 0) != 0) return;
  const std::size_t mark = text.rfind(kLossCountMark);
  if (mark == std::string::npos) return;
  std::uint64_t count = 0;
  bool digits = false;
  for (std::size_t i = mark + kLossCountMark.size(); i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    count = count * 10 + static_cast<std::uint64_t>(text[i] - '0');
    digits = true;
  }
  if (digits) _lost += count;
}

void RunDisplay::Redraw(bool force) {
  if (_mode != DisplayMode::kTerminal || LineHeldByLog()) return;
  if (!force && !_line.Due()) return;
  _line.Draw({_done, _total, 0, _folderLabel, _itemLabel}, force);
}

void RunDisplay::ClearStatus() { _line.Clear(); }

StatusLineDrawer::StatusLineDrawer(std::ostream& out, int columns)
    : _out(out), _columns(columns), _start(std::chrono::steady_clock::now()), _lastDraw(_start - kRedrawInterval) {}

bool StatusLineDrawer::Due() const { return std::chrono::steady_clock::now() - _lastDraw >= kRedrawInterval; }

void StatusLineDrawer::Draw(ProgressSnapshot snapshot, bool force) {
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - _lastDraw < kRedrawInterval) return;
  _lastDraw = now;
  snapshot.seconds = std::chrono::duration<double>(now - _start).count();
  BuildStatusLine(_line, snapshot, _columns);
  _out.write("\r\x1b[K", 4).write(_line.data(), static_cast<std::streamsize>(_line.size())).flush();
  _shown = true;
}

void StatusLineDrawer::Clear() {
  if (!_shown) return;
  _out << "\r\x1b[K" << std::flush;
  _shown = false;
}

void RunDisplay::Finish() {
  ClearStatus();
  // A last log text without its line end ("Conversion aborted due to following error : ...")
  // must not run into what the host writes next.
  if (_log != nullptr && _logLineOpen) *_log << '\n' << std::flush;
  _logLineOpen = false;
}

}  // namespace brackwater
