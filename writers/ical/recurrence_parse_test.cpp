#include <gtest/gtest.h>

#include "writers/ical/blob_builder_testutil.h"
#include "writers/ical/recurrence_structs.h"

namespace Morwick {
namespace {

using testing::BlobBuilder;

// A daily pattern (no type-specific values) up to its deleted count.
BlobBuilder DailyHead(std::uint32_t deletedCount) {
  BlobBuilder blob;
  blob.Word(0x3004).Word(0x3004).Word(0x200A).Word(0).Word(0);
  blob.Dword(0).Dword(1440).Dword(0);
  blob.Dword(0x2023).Dword(10).Dword(0).Dword(deletedCount);
  return blob;
}

// After the pattern: versions, offsets and the exception count.
void AppointmentHead(BlobBuilder& blob, std::uint32_t writerVersion2, std::uint16_t exceptionCount) {
  blob.Dword(0x3006).Dword(writerVersion2).Dword(540).Dword(600).Word(exceptionCount);
}

TEST(RecurrenceParse, NoBytesGiveNoStructure) {
  std::uint32_t consumed = 7;
  EXPECT_EQ(ParseRecurrencePattern(10, nullptr, &consumed), nullptr);
  EXPECT_EQ(consumed, 0u);
  EXPECT_EQ(ParseAppointmentRecurrencePattern(10, nullptr), nullptr);
  EXPECT_EQ(ParseTimeZoneStruct(10, nullptr), nullptr);
}

TEST(RecurrenceParse, PlainDailyPatternHasEmptyListsAndNoExceptions) {
  BlobBuilder blob = DailyHead(0);
  blob.Dword(0).Dword(1000).Dword(2000);
  AppointmentHead(blob, 0x3009, 0);
  blob.Dword(0).Dword(0);
  auto parsed = ParseAppointmentRecurrencePattern(blob.Size(), blob.Blob().data());
  ASSERT_NE(parsed, nullptr);
  const RecurrencePatternStruct& pattern = parsed->RecurrencePattern;
  EXPECT_EQ(pattern.RecurFrequency, 0x200A);
  EXPECT_EQ(pattern.Period, 1440u);
  EXPECT_EQ(pattern.OccurrenceCount, 10u);
  EXPECT_TRUE(pattern.DeletedInstanceDates.empty());
  EXPECT_TRUE(pattern.ModifiedInstanceDates.empty());
  EXPECT_EQ(pattern.StartDate, 1000u);
  EXPECT_EQ(pattern.EndDate, 2000u);
  EXPECT_EQ(parsed->StartTimeOffset, 540u);
  EXPECT_EQ(parsed->EndTimeOffset, 600u);
  EXPECT_EQ(parsed->ExceptionCount, 0);
  EXPECT_TRUE(parsed->ExceptionInfo.empty());
  EXPECT_TRUE(parsed->Trailing.empty());
}

TEST(RecurrenceParse, PatternAloneReportsConsumedOrKeepsTrailingBytes) {
  BlobBuilder blob = DailyHead(0);
  blob.Dword(0).Dword(1).Dword(2).Bytes("xyz");
  std::uint32_t consumed = 0;
  auto counted = ParseRecurrencePattern(blob.Size(), blob.Blob().data(), &consumed);
  EXPECT_EQ(consumed, blob.Size() - 3);
  EXPECT_TRUE(counted->Trailing.empty());
  auto kept = ParseRecurrencePattern(blob.Size(), blob.Blob().data());
  EXPECT_EQ(std::string(kept->Trailing.begin(), kept->Trailing.end()), "xyz");
}

TEST(RecurrenceParse, TypeSpecificValuesFollowThePatternType) {
  struct Case {
    std::uint16_t patternType;
    std::uint32_t first, second;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{1, 0x2A, 0}, Case{2, 0x2A, 0}, Case{3, 0x2A, 0x2B}, Case{4, 0x2A, 0},
                        Case{0xA, 0x2A, 0}, Case{0xB, 0x2A, 0x2B}, Case{0xC, 0x2A, 0}, Case{7, 0, 0}}) {
    BlobBuilder blob;
    blob.Word(0).Word(0).Word(0x200C).Word(c.patternType).Word(0).Dword(0).Dword(1).Dword(0);
    if (c.first) blob.Dword(c.first);
    if (c.second) blob.Dword(c.second);
    blob.Dword(0x2022).Dword(5).Dword(1).Dword(0).Dword(0).Dword(11).Dword(12);
    auto parsed = ParseRecurrencePattern(blob.Size(), blob.Blob().data());
    SCOPED_TRACE(c.patternType);
    EXPECT_EQ(parsed->PatternTypeSpecific[0], c.first);
    EXPECT_EQ(parsed->PatternTypeSpecific[1], c.second);
    EXPECT_EQ(parsed->EndType, 0x2022u);
    EXPECT_EQ(parsed->EndDate, 12u);
    EXPECT_TRUE(parsed->Trailing.empty());
  }
}

TEST(RecurrenceParse, CutInsideDeletedDatesKeepsWhatFits) {
  BlobBuilder blob = DailyHead(4);
  blob.Dword(111).Dword(222).Word(0x3333);
  auto parsed = ParseRecurrencePattern(blob.Size(), blob.Blob().data());
  ASSERT_EQ(parsed->DeletedInstanceDates.size(), 4u);
  EXPECT_EQ(parsed->DeletedInstanceDates, (std::vector<std::uint32_t>{111, 222, 0, 0}));
  EXPECT_EQ(parsed->ModifiedInstanceCount, 0u);
  // The two bytes that did not make a date are still there.
  EXPECT_EQ(parsed->Trailing.size(), 2u);
}

TEST(RecurrenceParse, CountsTheBlobCannotHoldLeaveTheirListsUnreadAndUnskipped) {
  BlobBuilder blob = DailyHead(500);
  blob.Dword(3).Dword(77).Dword(88);
  auto parsed = ParseRecurrencePattern(blob.Size(), blob.Blob().data());
  EXPECT_TRUE(parsed->DeletedInstanceDates.empty());
  EXPECT_EQ(parsed->ModifiedInstanceCount, 3u);
  // 3 exceeds nothing but is read from where the dates would have begun.
  EXPECT_EQ(parsed->ModifiedInstanceDates, (std::vector<std::uint32_t>{77, 88, 0}));

  BlobBuilder more = DailyHead(1);
  more.Dword(5).Dword(2).Dword(9).Dword(10);
  auto tooMany = ParseRecurrencePattern(more.Size(), more.Blob().data());
  EXPECT_EQ(tooMany->DeletedInstanceDates, std::vector<std::uint32_t>{5});
  EXPECT_TRUE(tooMany->ModifiedInstanceDates.empty());
  EXPECT_EQ(tooMany->StartDate, 9u);
  EXPECT_EQ(tooMany->EndDate, 10u);
}

TEST(RecurrenceParse, ExceptionCountUnlikeModifiedCountReadsNoExceptions) {
  BlobBuilder blob = DailyHead(1);
  blob.Dword(100).Dword(1).Dword(100).Dword(0).Dword(0);
  AppointmentHead(blob, 0x3009, 2);
  blob.Dword(4).Dword(0xAABBCCDD).Dword(0);
  auto parsed = ParseAppointmentRecurrencePattern(blob.Size(), blob.Blob().data());
  EXPECT_EQ(parsed->ExceptionCount, 2);
  EXPECT_TRUE(parsed->ExceptionInfo.empty());
  EXPECT_TRUE(parsed->ExtendedException.empty());
  // The first exception's StartDateTime is taken as the size of reserved block 1.
  EXPECT_EQ(parsed->ReservedBlock1Size, 4u);
  EXPECT_EQ(parsed->ReservedBlock1, (std::vector<std::uint8_t>{0xDD, 0xCC, 0xBB, 0xAA}));
}

// A long series changed often: every list is read whatever its count, and what follows the
// lists comes from the bytes after them.
TEST(RecurrenceParse, ListsOfHundredsOfEntriesAreReadWhole) {
  constexpr std::uint32_t kCount = 700;
  BlobBuilder blob = DailyHead(kCount);
  for (std::uint32_t i = 0; i < kCount; ++i) blob.Dword(1000 + i * 1440);
  blob.Dword(kCount);
  for (std::uint32_t i = 0; i < kCount; ++i) blob.Dword(1000 + i * 1440);
  blob.Dword(1000).Dword(0x0DEC0DE0);
  AppointmentHead(blob, 0x3008, static_cast<std::uint16_t>(kCount));
  for (std::uint32_t i = 0; i < kCount; ++i) blob.Dword(2000 + i).Dword(2060 + i).Dword(1000 + i * 1440).Word(0);
  blob.Dword(0);
  for (std::uint32_t i = 0; i < kCount; ++i) blob.Dword(0);
  blob.Dword(0);
  auto parsed = ParseAppointmentRecurrencePattern(blob.Size(), blob.Blob().data());
  const RecurrencePatternStruct& pattern = parsed->RecurrencePattern;
  ASSERT_EQ(pattern.DeletedInstanceDates.size(), kCount);
  ASSERT_EQ(pattern.ModifiedInstanceDates.size(), kCount);
  EXPECT_EQ(pattern.DeletedInstanceDates.back(), 1000 + (kCount - 1) * 1440);
  EXPECT_EQ(pattern.EndDate, 0x0DEC0DE0u);
  ASSERT_EQ(parsed->ExceptionInfo.size(), kCount);
  EXPECT_EQ(parsed->ExceptionInfo.back().StartDateTime, 2000 + kCount - 1);
  EXPECT_EQ(parsed->ExtendedException.size(), kCount);
  EXPECT_TRUE(parsed->Trailing.empty());
}

// One modified occurrence whose exception has the subject flag, lengths given by the test.
BlobBuilder OneSubjectException(std::uint16_t length, std::uint16_t length2, std::uint32_t writerVersion2) {
  BlobBuilder blob = DailyHead(1);
  blob.Dword(100).Dword(1).Dword(100).Dword(0).Dword(0);
  AppointmentHead(blob, writerVersion2, 1);
  blob.Dword(1000).Dword(1060).Dword(900).Word(0x0001).Word(length).Word(length2).Bytes("Hello");
  return blob;
}

TEST(RecurrenceParse, SubjectIsReadOnlyWhenItsLengthsAgree) {
  BlobBuilder good = OneSubjectException(6, 5, 0x3009);
  good.Dword(0);                                   // reserved block 1
  good.Dword(8).Dword(0x1234).Bytes("ABCD");       // change highlight with 4 reserved bytes
  good.Dword(0).Dword(1000).Dword(1060).Dword(900);
  good.Word(2).Wide(u"Hi").Dword(0).Dword(0);
  auto parsed = ParseAppointmentRecurrencePattern(good.Size(), good.Blob().data());
  ASSERT_EQ(parsed->ExceptionInfo.size(), 1u);
  EXPECT_EQ(parsed->ExceptionInfo[0].Subject, "Hello");
  EXPECT_EQ(parsed->ExceptionInfo[0].StartDateTime, 1000u);
  ASSERT_EQ(parsed->ExtendedException.size(), 1u);
  const ExtendedExceptionStruct& extended = parsed->ExtendedException[0];
  EXPECT_EQ(extended.ChangeHighlightSize, 8u);
  EXPECT_EQ(extended.ChangeHighlightValue, 0x1234u);
  EXPECT_EQ(extended.ChangeHighlightReserved.size(), 4u);
  EXPECT_EQ(extended.StartDateTime, 1000u);
  EXPECT_EQ(extended.WideCharSubject, u"Hi");
  EXPECT_TRUE(parsed->Trailing.empty());

  BlobBuilder bad = OneSubjectException(5, 5, 0x3009);
  auto misread = ParseAppointmentRecurrencePattern(bad.Size(), bad.Blob().data());
  ASSERT_EQ(misread->ExceptionInfo.size(), 1u);
  EXPECT_TRUE(misread->ExceptionInfo[0].Subject.empty());
  // Reserved block 1's size comes from "Hell".
  EXPECT_EQ(misread->ReservedBlock1Size, 0x6C6C6548u);
  EXPECT_TRUE(misread->ReservedBlock1.empty());
}

TEST(RecurrenceParse, ChangeHighlightFieldsOnlyFromWriterVersion3009) {
  for (std::uint32_t version : {0x3008u, 0x3009u}) {
    BlobBuilder blob = OneSubjectException(6, 5, version);
    blob.Dword(0);
    if (version >= 0x3009) blob.Dword(4).Dword(7);
    blob.Dword(0).Dword(1000).Dword(1060).Dword(900).Word(1).Wide(u"X").Dword(0).Dword(0);
    auto parsed = ParseAppointmentRecurrencePattern(blob.Size(), blob.Blob().data());
    SCOPED_TRACE(version);
    ASSERT_EQ(parsed->ExtendedException.size(), 1u);
    EXPECT_EQ(parsed->ExtendedException[0].ChangeHighlightValue, version >= 0x3009 ? 7u : 0u);
    EXPECT_EQ(parsed->ExtendedException[0].OriginalStartDate, 900u);
    EXPECT_EQ(parsed->ExtendedException[0].WideCharSubject, u"X");
    EXPECT_TRUE(parsed->Trailing.empty());
  }
}

TEST(RecurrenceParse, TimeZoneOfFortyEightBytesFillsEveryField) {
  BlobBuilder blob;
  blob.Dword(static_cast<std::uint32_t>(-60)).Dword(0).Dword(static_cast<std::uint32_t>(-60));
  blob.Word(0).Word(0).Word(10).Word(0).Word(5).Word(3).Word(0).Word(0).Word(0);
  blob.Word(0).Word(0).Word(3).Word(0).Word(5).Word(2).Word(0).Word(0).Word(9);
  ASSERT_EQ(blob.Size(), 48u);
  auto zone = ParseTimeZoneStruct(blob.Size(), blob.Blob().data());
  EXPECT_EQ(zone->lBias, -60);
  EXPECT_EQ(zone->lDaylightBias, -60);
  EXPECT_EQ(zone->stStandardDate.wMonth, 10);
  EXPECT_EQ(zone->stStandardDate.wHour, 3);
  EXPECT_EQ(zone->stDaylightDate.wMonth, 3);
  EXPECT_EQ(zone->stDaylightDate.wDay, 5);
  EXPECT_EQ(zone->stDaylightDate.wMilliseconds, 9);
  EXPECT_TRUE(zone->Trailing.empty());

  auto cut = ParseTimeZoneStruct(13, blob.Blob().data());
  EXPECT_EQ(cut->lDaylightBias, -60);
  EXPECT_EQ(cut->wStandardYear, 0);
  EXPECT_EQ(cut->Trailing.size(), 1u);
}

}  // namespace
}  // namespace Morwick
