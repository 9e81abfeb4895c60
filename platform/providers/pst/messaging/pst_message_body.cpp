#include "platform/providers/pst/messaging/pst_message_body.h"

#include "platform/mapi/mapi_tags.h"
#include "platform/providers/pst/rtf/pst_rtf.h"

namespace Morwick::platform::pst {
namespace {

// \fromhtml1 sits among the first control words of the RTF header.
constexpr std::size_t kRtfHeaderLook = 1024;

bool HasValue(const LoadedProps& props, ULONG tag) {
  if (props.streamed.count(static_cast<std::uint16_t>(PROP_ID(tag))) != 0) return true;
  const StoredProp* stored = props.bag.Find(tag);
  return stored != nullptr && PROP_TYPE(stored->tag) != PT_ERROR;
}

}  // namespace

void DeriveBodies(const PropertyContext& pc, LoadedProps& props) {
  const bool needBody = !HasValue(props, PR_BODY_W);
  const bool needHtml = !HasValue(props, PR_HTML);
  if (!needBody && !needHtml) return;
  const PcEntry* entry = pc.Find(PROP_ID(PR_RTF_COMPRESSED));
  if (entry == nullptr || entry->type != PT_BINARY) return;
  try {
    DeriveBodiesFromRtf(pc.Value(*entry), props);
  } catch (const CorruptData&) {
    // A damaged RTF gives no body.
  }
}

void DeriveBodiesFromRtf(ByteSpan compressedRtf, LoadedProps& props) {
  const bool needBody = !HasValue(props, PR_BODY_W);
  bool needHtml = !HasValue(props, PR_HTML);
  if (!needBody) {
    // Most messages that lack only PR_HTML hold plain RTF: its header tells without expanding
    // the whole body.
    const auto head = DecompressRtf(compressedRtf, kRtfHeaderLook);
    needHtml = needHtml && head && RtfEncapsulatesHtml(*head);
    if (!needHtml) return;
  }
  const std::optional<std::string> rtf = DecompressRtf(compressedRtf);
  if (!rtf) return;
  if (needHtml && RtfEncapsulatesHtml(*rtf)) {
    const std::string html = HtmlFromRtf(*rtf);
    props.bag.Set(PR_HTML, Bytes(html.begin(), html.end()));
  }
  if (needBody) props.bag.Set(PR_BODY_W, TextFromRtf(*rtf));
}

}  // namespace Morwick::platform::pst
