#include "writers/ical/event_uid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "writers/ical/blob_builder_testutil.h"

namespace Morwick::ical_detail {
namespace {

SBinary Binary(const std::vector<std::uint8_t>& bytes) {
  return SBinary{static_cast<ULONG>(bytes.size()), const_cast<LPBYTE>(bytes.data())};
}

std::vector<std::uint8_t> Bytes(const std::string& hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

constexpr char kClassId[] = "040000008200E00074C5B7101A82E008";

// [MS-OXCICAL]'s examples: an Outlook id becomes its hex with the instance date cleared, so
// that an occurrence's id names its series; a third party's id comes back as it was.
TEST(EventUid, GlobalObjectIdsAsOutlookWritesThem) {
  const std::string tail = "E040C9C12685C4010000000000000000100000000BF0ED4B6E4EE94E9E39E3867B378EF3";
  const std::vector<std::uint8_t> occurrence = Bytes(std::string(kClassId) + "07D40910" + tail);
  EXPECT_EQ(UidOfGlobalObjectId(Binary(occurrence)), std::string(kClassId) + "00000000" + tail);

  testing::BlobBuilder thirdParty;
  thirdParty.Bytes(std::string(reinterpret_cast<const char*>(Bytes(kClassId).data()), 16));
  thirdParty.Dword(0).Dword(0).Dword(0).Dword(0).Dword(0).Dword(0x33).Bytes("vCal-Uid").Dword(1);
  thirdParty.Bytes("{81412D3C-2A24-4E9D-B20E-11F7BBE92799}").Bytes(std::string(1, '\0'));
  EXPECT_EQ(UidOfGlobalObjectId(Binary(thirdParty.Blob())), "{81412D3C-2A24-4E9D-B20E-11F7BBE92799}");
}

TEST(EventUid, ValuesThatAreNoGlobalObjectIdGiveNone) {
  for (const std::string& hex : {std::string(), std::string("0400000082"), std::string(80, '0'),
                                 std::string(kClassId) + "0000"}) {
    const std::vector<std::uint8_t> bytes = Bytes(hex);
    EXPECT_EQ(UidOfGlobalObjectId(Binary(bytes)), "") << hex;
  }
}

TEST(EventUid, EntryUidsAreStableAndTellItemsApart) {
  const std::vector<std::uint8_t> store = Bytes("A1B2C3D4E5F60718293A4B5C6D7E8F90");
  const std::vector<std::uint8_t> first = Bytes("00000000A1B2C3D4E5F60718293A4B5C6D7E8F9024000000");
  const std::vector<std::uint8_t> second = Bytes("00000000A1B2C3D4E5F60718293A4B5C6D7E8F9044000000");
  const SBinary key = Binary(store);
  const SBinary a = Binary(first);
  const SBinary b = Binary(second);
  const std::string uid = UidOfEntry(&key, &a);
  EXPECT_EQ(uid.size(), 32u);
  EXPECT_EQ(uid.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(UidOfEntry(&key, &a), uid);
  EXPECT_NE(UidOfEntry(&key, &b), uid);
  EXPECT_NE(UidOfEntry(nullptr, &a), uid);
  // The same bytes split differently between the two values are another item.
  const std::vector<std::uint8_t> joined = Bytes("A1B2C3D4E5F60718293A4B5C6D7E8F9000000000");
  const std::vector<std::uint8_t> rest = Bytes("A1B2C3D4E5F60718293A4B5C6D7E8F9024000000");
  const SBinary j = Binary(joined);
  const SBinary r = Binary(rest);
  EXPECT_NE(UidOfEntry(&j, &r), uid);
}

}  // namespace
}  // namespace Morwick::ical_detail
