// What a host or a test sets on the platform's Win32 side.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/win32/win32_types.h"

namespace Morwick::platform {

// Pins the machine zone to an IANA zone name ("Europe/Berlin", "UTC"); nullopt goes back to
// the process's zone. GetTimeZoneInformation derives the record for the current year. A name
// ICU does not know throws std::invalid_argument rather than falling back to UTC unseen.
void SetMachineTimeZone(std::optional<std::string> ianaName);
// Pins the current time seen by GetSystemTime (and the year the zone record is derived for).
// A time that is no valid date throws std::invalid_argument.
void SetSystemTimeOverride(std::optional<SYSTEMTIME> now);
// The zone record of an IANA zone for a given year, as GetTimeZoneInformation would give it.
bool TimeZoneInformationFor(const std::string& ianaName, int year, TIME_ZONE_INFORMATION& out);

// The message box: the default writes the caption and text to standard error and answers IDOK.
using MessageBoxCallback = std::function<int(const std::u16string& text, const std::u16string& caption, UINT type)>;
void SetMessageBoxCallback(MessageBoxCallback callback);

// Text the library passes to OutputDebugStringW, one notice at a time, without its line end.
// A host routes it to its log; the default writes it on standard output with a line end.
using NoticeCallback = std::function<void(const std::u16string& text)>;
void SetNoticeCallback(NoticeCallback callback);

// The folder-browse dialog: return the chosen folder, or nullopt when cancelled. The default
// chooses nothing.
using FolderBrowseCallback = std::function<std::optional<std::u16string>(const std::u16string& title, UINT flags)>;
void SetFolderBrowseCallback(FolderBrowseCallback callback);

}  // namespace Morwick::platform
