#include "writers/mime/transport_headers.h"

#include <gtest/gtest.h>

namespace Morwick::mime_detail {
namespace {

constexpr const char* kNote = " (Converted by Brackwater Pro MIME Engine V 1.5)";
// The two fields a stored block must have to be used.
constexpr const char* kFromAndDate = "From: a@example.com\r\nDate: Tue, 05 Mar 2013 10:20:30 +0000\r\n";
constexpr const char* kFromAndDateKept = "From: a@example.com\nDate: Tue, 05 Mar 2013 10:20:30 +0000\n";

struct HeaderCase {
  const char* name;
  std::string stored;
  std::optional<std::string> kept;  // with "\n" line ends; none: the properties give the block
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

std::string WithVersion(std::string kept) { return kept + "MIME-Version: 1.0" + kNote + "\n"; }

class TransportHeaderCases : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(TransportHeaderCases, KeepTheHeadersThatDoNotDescribeTheBody) {
  EXPECT_EQ(FilterTransportHeaders(GetParam().stored, "\n"), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Stored, TransportHeaderCases,
    ::testing::Values(
        HeaderCase{"ReceivedMessage",
                   "Received: from a\r\n\tby b\r\nFrom: Ann <ann@example.com>\r\nMIME-Version: 1.0\r\n"
                   "Content-Type: multipart/alternative;\r\n\tboundary=\"xyz\"\r\nSubject: Hi\r\n"
                   "Date: Tue, 05 Mar 2013 10:20:30 +0000\r\nContent-Transfer-Encoding: 7bit\r\n\r\n",
                   "Received: from a\n\tby b\nFrom: Ann <ann@example.com>\n"
                   "MIME-Version: 1.0 (Converted by Brackwater Pro MIME Engine V 1.5)\nSubject: Hi\n"
                   "Date: Tue, 05 Mar 2013 10:20:30 +0000\n"},
        // RFC 2045 wants the version line in every MIME message, and the body is MIME.
        HeaderCase{"WithoutMimeVersionGetsOne", std::string(kFromAndDate) + "Subject: a\n",
                   WithVersion(std::string(kFromAndDateKept) + "Subject: a\n")},
        HeaderCase{"RunsIntoABoundaryLine", std::string(kFromAndDate) + "\r\n------=_Part_1\r\nX-After: no\r\n",
                   WithVersion(kFromAndDateKept)},
        HeaderCase{"EndsAtTheFirstEmptyLine", std::string(kFromAndDate) + "\r\nNote: body text\r\n",
                   WithVersion(kFromAndDateKept)},
        HeaderCase{"EnvelopeLinesAreLeftOut",
                   std::string("From ann@example.com Tue Mar  5 10:20:30 2013\r\n") + kFromAndDate +
                       ">From bob@example.com Tue Mar  5 10:20:31 2013\r\n",
                   WithVersion(kFromAndDateKept)},
        // Header names have no case: a lower-case one would give the message a second type.
        HeaderCase{"LowerCaseContentHeadersGoToo",
                   std::string(kFromAndDate) + "content-type: text/plain;\r\n charset=x\r\nCONTENT-ID: <x>\r\n",
                   WithVersion(kFromAndDateKept)},
        HeaderCase{"ContinuationsOfContentHeadersGo",
                   std::string(kFromAndDate) + "Content-Type: text/plain;\r\n charset=x\r\n\tformat=flowed\r\nX-A: 1\r\n y\r\n",
                   WithVersion(std::string(kFromAndDateKept) + "X-A: 1\n y\n")},
        HeaderCase{"MimeVersionKeepsItsOwnLineOnly",
                   std::string(kFromAndDate) + "Content-Type: a\r\nmime-version: 1.0\r\n b\r\nMIME-Version: 1.0\r\n",
                   std::string(kFromAndDateKept) + "mime-version: 1.0" + kNote + "\n"},
        HeaderCase{"BlankOnlyLinesFoldNothing", std::string(kFromAndDate) + "X-A: 1\r\n \r\n\t\r\n",
                   WithVersion(std::string(kFromAndDateKept) + "X-A: 1\n")},
        HeaderCase{"LastLineWithoutBreak", "Date: x\r\nFrom: b", WithVersion("Date: x\nFrom: b\n")},
        HeaderCase{"MessageIdsAreMadeValid",
                   std::string(kFromAndDate) + "Message-ID: <01cc$@razzaq@xp.local>\r\n"
                   "In-Reply-To:\r\n <a@b@c>\r\nReferences: <x@y> <p q@r>\r\n",
                   WithVersion(std::string(kFromAndDateKept) + "Message-ID: <01cc$@[razzaq@xp.local]>\n"
                               "In-Reply-To: <a@[b@c]>\nReferences: <x@y> <p%20q@[r]>\n")},
        // Damaged or foreign text: no reader would find Subject, From or Date in it.
        HeaderCase{"LineWithoutFieldName", std::string(kFromAndDate) + "garbage line\r\n", std::nullopt},
        HeaderCase{"ControlBytes", std::string(kFromAndDate) + "X-A: \x01\x02\x7f\r\n", std::nullopt},
        HeaderCase{"EightBitBytes", std::string(kFromAndDate) + "Subject: Caf\xe9\r\n", std::nullopt},
        HeaderCase{"ContinuationFirst", std::string(" folded\r\n") + kFromAndDate, std::nullopt},
        HeaderCase{"BlankInTheFieldName", std::string(kFromAndDate) + "X A: 1\r\n", std::nullopt},
        HeaderCase{"NoFrom", "Date: x\r\nSubject: a\r\n", std::nullopt},
        HeaderCase{"NoDate", "From: a@example.com\r\nSubject: a\r\n", std::nullopt},
        HeaderCase{"Empty", "\r\n\r\n", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TransportHeaders, EmlStyleEndsEveryLineWithCrLf) {
  EXPECT_EQ(FilterTransportHeaders("Date: x\nFrom: a\nMIME-Version: 1.0\n", "\r\n"),
            "Date: x\r\nFrom: a\r\nMIME-Version: 1.0 (Converted by Brackwater Pro MIME Engine V 1.5)\r\n");
}

}  // namespace
}  // namespace Morwick::mime_detail
