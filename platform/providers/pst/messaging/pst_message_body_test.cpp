#include "platform/providers/pst/messaging/pst_message_body.h"

#include <gtest/gtest.h>

#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/rtf/pst_rtf_testutil.h"

namespace Morwick::platform::pst {
namespace {

TEST(PstMessageBody, MessagesWithOnlyRtfGetTheirBodies) {
  const std::string html = "{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag <p>}\\htmlrtf x\\htmlrtf0 Hi{\\*\\htmltag </p>}}";
  LoadedProps fromHtml;
  DeriveBodiesFromRtf(StoredRtf(html), fromHtml);
  const StoredProp* htmlProp = fromHtml.bag.Find(PR_HTML);
  ASSERT_NE(htmlProp, nullptr);
  EXPECT_EQ(std::get<platform::Bytes>(htmlProp->data), platform::Bytes({'<', 'p', '>', 'H', 'i', '<', '/', 'p', '>'}));
  ASSERT_NE(fromHtml.bag.Find(PR_BODY_W), nullptr);

  LoadedProps plain;
  plain.bag.Set(PR_HTML, platform::Bytes{'k', 'e', 'p', 't'});
  DeriveBodiesFromRtf(StoredRtf("{\\rtf1\\ansi Just text\\par}"), plain);
  EXPECT_EQ(std::get<std::u16string>(plain.bag.Find(PR_BODY_W)->data), u"Just text\r\n");
  EXPECT_EQ(std::get<platform::Bytes>(plain.bag.Find(PR_HTML)->data), platform::Bytes({'k', 'e', 'p', 't'}));

  LoadedProps own;
  own.bag.Set(PR_BODY_W, std::u16string(u"own body"));
  DeriveBodiesFromRtf(StoredRtf("{\\rtf1 other}"), own);
  EXPECT_EQ(std::get<std::u16string>(own.bag.Find(PR_BODY_W)->data), u"own body");
  EXPECT_EQ(own.bag.Find(PR_HTML), nullptr);

  LoadedProps damaged;
  DeriveBodiesFromRtf(ByteVector{1, 2, 3}, damaged);
  EXPECT_EQ(damaged.bag.Size(), 0u);
}

}  // namespace
}  // namespace Morwick::platform::pst
