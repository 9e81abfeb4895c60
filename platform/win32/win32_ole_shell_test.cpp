#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/win32/win32_result_codes.h"
#include "platform/win32/win32.h"
#include "platform/win32/win32_hooks.h"

namespace {

using Morwick::platform::SetFolderBrowseCallback;
using Morwick::platform::SetMessageBoxCallback;
using Morwick::platform::SetNoticeCallback;

TEST(OleInitialize, CountsPerThread) {
  EXPECT_EQ(OleInitialize(nullptr), S_OK);
  EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
  HRESULT other[2] = {E_FAIL, E_FAIL};
  std::thread([&] {
    other[0] = OleInitialize(nullptr);  // a thread of its own starts afresh
    other[1] = OleInitialize(nullptr);
    OleUninitialize();
    OleUninitialize();
  }).join();
  EXPECT_EQ(other[0], S_OK);
  EXPECT_EQ(other[1], S_FALSE);
  OleUninitialize();
  EXPECT_EQ(OleInitialize(nullptr), S_FALSE);  // one start still stands
  OleUninitialize();
  OleUninitialize();
  EXPECT_EQ(OleInitialize(nullptr), S_OK);  // fully shut down before
  OleUninitialize();
  OleUninitialize();  // one too many does no harm
  EXPECT_EQ(OleInitialize(nullptr), S_OK);
  OleUninitialize();
  int reserved = 0;
  EXPECT_EQ(OleInitialize(&reserved), E_INVALIDARG);
}

class Callbacks : public ::testing::Test {
 protected:
  void TearDown() override {
    SetMessageBoxCallback(nullptr);
    SetNoticeCallback(nullptr);
    SetFolderBrowseCallback(nullptr);
  }
};

TEST_F(Callbacks, MessageBoxGoesToTheHost) {
  std::u16string seenText, seenCaption;
  UINT seenType = 0;
  SetMessageBoxCallback([&](const std::u16string& text, const std::u16string& caption, UINT type) {
    seenText = text;
    seenCaption = caption;
    seenType = type;
    return 7;
  });
  EXPECT_EQ(MessageBoxW(nullptr, u"Insufficient encoding buffer for output.", u"ERROR", MB_OK | MB_ICONERROR), 7);
  EXPECT_EQ(seenText, u"Insufficient encoding buffer for output.");
  EXPECT_EQ(seenCaption, u"ERROR");
  EXPECT_EQ(seenType, MB_OK | MB_ICONERROR);
  MessageBoxW(nullptr, nullptr, nullptr, MB_OK);
  EXPECT_EQ(seenText, u"");
  EXPECT_EQ(seenCaption, u"Error");
}

TEST_F(Callbacks, MessageBoxDefaultWritesToStandardError) {
  ::testing::internal::CaptureStderr();
  const int answer = MessageBoxW(nullptr, u"Insufficient encoding buffer for output.", u"ERROR", MB_OK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ERROR: Insufficient encoding buffer for output.\n");
  EXPECT_EQ(answer, IDOK);
}

TEST_F(Callbacks, NoticesGoToTheHostWithoutTheirLineEnds) {
  std::vector<std::u16string> seen;
  SetNoticeCallback([&](const std::u16string& text) { seen.push_back(text); });
  ::testing::internal::CaptureStdout();
  OutputDebugStringW(u"Error in some tags.\r\n");
  OutputDebugStringW(nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"Error in some tags.", u""}));
}

TEST_F(Callbacks, NoticeDefaultWritesALineOnStandardOutput) {
  ::testing::internal::CaptureStdout();
  OutputDebugStringW(u"Error");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error\n");
}

TEST_F(Callbacks, BrowsingWithoutAHostChoosesNothing) {
  BROWSEINFOW info{};
  info.lpszTitle = u"Pick";
  EXPECT_EQ(SHBrowseForFolderW(&info), nullptr);
  EXPECT_EQ(SHBrowseForFolderW(nullptr), nullptr);
}

TEST_F(Callbacks, BrowsingHandsBackTheHostsFolder) {
  std::u16string seenTitle;
  UINT seenFlags = 0;
  SetFolderBrowseCallback([&](const std::u16string& title, UINT flags) -> std::optional<std::u16string> {
    seenTitle = title;
    seenFlags = flags;
    return u"/home/ann/Exports/\u00C9t\u00E9";
  });
  char16_t displayName[MAX_PATH];
  BROWSEINFOW info{};
  info.lpszTitle = u"Choose the output folder";
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.pszDisplayName = displayName;
  PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&info);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(seenTitle, u"Choose the output folder");
  EXPECT_EQ(seenFlags, 0x41u);
  EXPECT_EQ(std::u16string(displayName), u"\u00C9t\u00E9");
  char16_t path[MAX_PATH] = {};
  ASSERT_TRUE(SHGetPathFromIDListW(item, path));
  EXPECT_EQ(std::u16string(path), u"/home/ann/Exports/\u00C9t\u00E9");
  CoTaskMemFree(item);
  CoTaskMemFree(nullptr);
}

TEST_F(Callbacks, PathsMustFitMaxPath) {
  struct Case {
    std::size_t length;
    bool fits;
  } const cases[] = {{MAX_PATH - 1, true}, {MAX_PATH, false}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::u16string chosen(c.length, u'a');
    SetFolderBrowseCallback([&](const std::u16string&, UINT) -> std::optional<std::u16string> { return chosen; });
    BROWSEINFOW info{};
    PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&info);
    ASSERT_NE(item, nullptr);
    char16_t path[MAX_PATH];
    path[0] = u'x';
    EXPECT_EQ(SHGetPathFromIDListW(item, path), c.fits ? TRUE : FALSE);
    EXPECT_EQ(std::u16string(path).size(), c.fits ? c.length : 0u);
    CoTaskMemFree(item);
  }
  char16_t path[MAX_PATH];
  EXPECT_FALSE(SHGetPathFromIDListW(nullptr, path));
}

}  // namespace
