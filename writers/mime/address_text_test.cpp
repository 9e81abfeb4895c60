/*
 * Pins down how address_text turns names and addresses into header text. A table of entries runs
 * through AppendAddress, covering the order of the fallbacks, the placeholder and the quoting or
 * encoding of the name. Separate tests take the pieces beneath and above it: which texts
 * ChosenAddress accepts, how PlaceholderAddress keeps names apart, and how AppendReplyList pairs
 * two lists.
 */
#include "writers/mime/address_text.h"

#include <gtest/gtest.h>

namespace Morwick::mime_detail {
namespace {

// An empty text stands for an entry that yields nothing: AppendAddress must then return false and
// leave the output alone.
struct AddressCase {
  const char* name;
  AddressSource source;
  std::string text;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class AddressCases : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressCases, AppendTheEntry) {
  // Starts with text already in place, so that a version that overwrites the output instead of
  // appending would fail.
  std::string out = "To: ";
  EXPECT_EQ(AppendAddress(GetParam().source, out), !GetParam().text.empty());
  EXPECT_EQ(out, "To: " + GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, AddressCases,
    ::testing::Values(
        AddressCase{"NameAndSmtpAddress", {u"Ann Lee", u"ann@example.com", u"SMTP"}, "\"Ann Lee\" <ann@example.com>"},
        AddressCase{"NoAddressType", {u"Ann", u"ann@example.com", nullptr}, "\"Ann\" <ann@example.com>"},
        // A name alone is no mailbox (RFC 5322): it gets an address nobody can reach.
        AddressCase{"ExchangeWithoutFallbacksGetsAPlaceholder", {u"Ann Lee", u"/o=Org/cn=ann", u"EX"},
                    "\"Ann Lee\" <Ann.Lee@unknown.invalid>"},
        AddressCase{"ExchangeTakesTheSmtpFallback",
                    {u"Ann", u"/o=Org/cn=ann", u"EX", u"ann@example.com", u"alt@example.com"},
                    "\"Ann\" <ann@example.com>"},
        AddressCase{"ExchangeTakesTheSecondFallback", {u"Ann", u"/o=Org", u"EX", nullptr, u"alt@example.com"},
                    "\"Ann\" <alt@example.com>"},
        AddressCase{"AddressTypeIsCaseSensitive", {u"Ann", u"ann@example.com", u"smtp"},
                    "\"Ann\" <Ann@unknown.invalid>"},
        AddressCase{"TextThatIsNoAddressIsNone", {u"Ann", u"Ann Lee", nullptr, u"a@b@c", u"ann@"},
                    "\"Ann\" <Ann@unknown.invalid>"},
        AddressCase{"AddressWithoutNameWhenTheFallbackIsUsable", {nullptr, u"/o=Org", u"EX", u"ann@example.com"},
                    "\"ann@example.com\" <ann@example.com>"},
        AddressCase{"NoNameQuotesTheAddressInItsPlace", {nullptr, u"ann@example.com", u"SMTP"},
                    "\"ann@example.com\" <ann@example.com>"},
        // Units outside ASCII whose low byte is a character an address may hold.
        AddressCase{"NonAsciiLocalPartIsNone", {u"Ann", u"\u0161nn@example.com", u"SMTP"},
                    "\"Ann\" <Ann@unknown.invalid>"},
        AddressCase{"NonAsciiDomainIsNone", {u"Ann", u"ann@ex\u0141mple.com", u"SMTP"}, "\"Ann\" <Ann@unknown.invalid>"},
        AddressCase{"DomainLiteralIsAnAddress", {u"Ann", u"ann@[192.0.2.1]", u"SMTP"}, "\"Ann\" <ann@[192.0.2.1]>"},
        AddressCase{"NonAsciiInADomainLiteralIsNone", {u"Ann", u"ann@[192.0.2.\u0131]", u"SMTP"},
                    "\"Ann\" <Ann@unknown.invalid>"},
        AddressCase{"EmptyAddressIsNone", {u"Ann", u"", u"SMTP"}, "\"Ann\" <Ann@unknown.invalid>"},
        AddressCase{"EmptyNameAndNoAddressGiveNothing", {u"", u"/o=Org", u"EX"}, ""},
        AddressCase{"NeitherGivesNothing", {nullptr, nullptr, nullptr}, ""},
        AddressCase{"NonAsciiNameIsOneEncodedWord", {u"J\u00fcrgen", u"j@example.com", u"SMTP"},
                    "=?utf-8?B?SsO8cmdlbg==?= <j@example.com>"},
        AddressCase{"NonAsciiNameWithoutAddressKeepsItsAsciiAndAHash", {u"J\u00fcrgen M\u00fcller", nullptr, u"EX"},
                    "=?utf-8?B?SsO8cmdlbiBNw7xsbGVy?= <J.rgen.M.ller.9156fbab@unknown.invalid>"},
        AddressCase{"QuotesInTheNameKeepTheStringWhole", {u"Ann \"Nan\" Lee", u"a@example.com", u"SMTP"},
                    "\"Ann \\\"Nan\\\" Lee\" <a@example.com>"},
        AddressCase{"LineBreaksInTheNameBecomeBlanks", {u"Ann\r\nBcc: x@y.z", u"a@example.com", u"SMTP"},
                    "\"Ann  Bcc: x@y.z\" <a@example.com>"}),
    [](const auto& info) { return std::string(info.param.name); });

// What makes a text no address, one fault at a time, in the local part and in the domain.
TEST(ChosenAddress, RefusesEveryMalformedAddress) {
  // The split is at the last '@', so in "ann@@example.com" the local part is "ann@", and the '@'
  // left in it is what refuses the text.
  const char16_t* const refused[] = {
      u"@example.com", u"ann@",           u"ann", u".ann@example.com", u"ann.@example.com", u"a..nn@example.com",
      u"ann@.example.com", u"ann@example.com.", u"ann@example..com", u"ann@@example.com", u"a@b@example.com",
      u"ann@[192.0.2.1", u"ann@[19[2]", u"ann@[1@2]", u"an n@example.com", u"ann@exa(mple).com",
      u"ann@example.com\u00e9"};
  for (const char16_t* address : refused) {
    const AddressSource source{u"Ann", address, u"SMTP"};
    EXPECT_EQ(ChosenAddress(source), nullptr) << std::string(address, address + std::char_traits<char16_t>::length(address));
  }
  const char16_t* const accepted[] = {u"a@b", u"a.b.c@d.e", u"!#$%&'*+-/=?^_`{|}~@x", u"ann@[]", u"ann@[1.2.3.4]"};
  for (const char16_t* address : accepted) {
    const AddressSource source{u"Ann", address, u"SMTP"};
    // Compares pointers, not characters: the result points into the caller's own text, so it is
    // valid only as long as that text.
    EXPECT_EQ(ChosenAddress(source), address) << std::string(address, address + std::char_traits<char16_t>::length(address));
  }
}

// A reply must reach someone: a name without its address is left out.
TEST(ReplyList, PairsNamesAndAddressesByPosition) {
  std::string out;
  // The blank after the comma is trimmed from the second address. The third name has no partner,
  // as pairing stops at the shorter list.
  EXPECT_TRUE(AppendReplyList(u"Ann;Bob;Cy", u"a@x.org, b@x.org", "\r\n", out));
  EXPECT_EQ(out, "\"Ann\" <a@x.org>,\r\n \"Bob\" <b@x.org>");
}

// The first call has no addresses to pair; the second has a pair whose address is refused. Both
// share one output, which must still be empty at the end.
TEST(ReplyList, WithoutAnyAddressThereIsNoList) {
  std::string out;
  EXPECT_FALSE(AppendReplyList(u"Ann;", u"", "\n", out));
  EXPECT_FALSE(AppendReplyList(u"Ann", u"/o=Org/cn=ann", "\n", out));
  EXPECT_EQ(out, "");
}

TEST(PlaceholderAddress, EachNameGetsItsOwn) {
  EXPECT_EQ(PlaceholderAddress(u"Cyndy Foulkrod"), "Cyndy.Foulkrod@unknown.invalid");
  // One blank between words is kept as a dot without loss; a second blank counts as loss and adds
  // a hash.
  EXPECT_NE(PlaceholderAddress(u"Cyndy Foulkrod"), PlaceholderAddress(u"Cyndy  Foulkrod"));
  EXPECT_NE(PlaceholderAddress(u"O'Brien, Pat"), PlaceholderAddress(u"O Brien Pat"));
  EXPECT_NE(PlaceholderAddress(u"\u5c71\u7530"), PlaceholderAddress(u"\u7530\u4e2d"));
  // With no ASCII word left, the local part is the eight hex digits alone, without a leading dot,
  // so '@' stands at index 8.
  EXPECT_EQ(PlaceholderAddress(u"\u5c71\u7530").find('@'), 8u);
}

}  // namespace
}  // namespace Morwick::mime_detail
