#include "platform/providers/pst/messaging/pst_stream.h"

#include <algorithm>
#include <cstring>

namespace Morwick::platform::pst {
namespace {

// Reads from one of two sources: the node when node_ is set, otherwise the memory behind view_.
// The size is taken once at construction, and position_ may lie beyond it after a seek.
class ValueStream final : public UnknownImpl<IStream> {
 public:
  // Relies on the declaration order of the members: bytes_ must be filled before view_ and size_
  // are taken from it.
  explicit ValueStream(ByteVector bytes) : bytes_(std::move(bytes)), view_(bytes_), size_(bytes_.size()) {}
  ValueStream(ByteSpan bytes, IUnknown* owner) : owner_(owner), view_(bytes), size_(bytes.size()) {
    owner_->AddRef();
  }
  ~ValueStream() override {
    if (owner_ != nullptr) owner_->Release();
  }
  // A copy would release owner_ a second time without its own reference, and its view_ would still
  // point into the first stream's bytes_.
  ValueStream(const ValueStream&) = delete;
  ValueStream& operator=(const ValueStream&) = delete;
  explicit ValueStream(Node node) : node_(std::move(node)), size_(node_->Size()) {}

  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (pv == nullptr && cb != 0) return STG_E_INVALIDPOINTER;
    // Yields 0 past the end, where the unsigned subtraction would wrap. With size 10 and position
    // 8, a request for 4 bytes is cut to 2 and still returns S_OK.
    const std::uint64_t left = position_ < size_ ? size_ - position_ : 0;
    auto n = static_cast<std::size_t>(std::min<std::uint64_t>(cb, left));
    if (n > 0) {
      if (node_) {
        try {
          n = node_->Read(position_, {static_cast<std::uint8_t*>(pv), n});
        } catch (const CorruptData&) {
          // Leaves position_ where it was, so a failed read does not advance the stream.
          if (pcbRead != nullptr) *pcbRead = 0;
          return STG_E_READFAULT;
        }
      } else {
        std::memcpy(pv, view_.data() + position_, n);
      }
    }
    position_ += n;
    if (pcbRead != nullptr) *pcbRead = static_cast<ULONG>(n);
    return S_OK;
  }

  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    std::int64_t base = 0;
    if (origin == STREAM_SEEK_CUR) base = static_cast<std::int64_t>(position_);
    else if (origin == STREAM_SEEK_END) base = static_cast<std::int64_t>(size_);
    else if (origin != STREAM_SEEK_SET) return STG_E_INVALIDFUNCTION;
    // Only targets before the start are refused, leaving the position unchanged. With size 10,
    // moving -4 from the end gives 6, while +5 gives 15, where reads return no bytes.
    const std::int64_t target = base + move.QuadPart;
    if (target < 0) return STG_E_INVALIDFUNCTION;
    position_ = static_cast<std::uint64_t>(target);
    if (newPosition != nullptr) newPosition->QuadPart = position_;
    return S_OK;
  }

 private:
  bool Answers(REFIID riid) const override { return riid == IID_IStream; }

  ByteVector bytes_;
  IUnknown* owner_ = nullptr;  // keeps what view_ points into when bytes_ does not hold it
  ByteSpan view_;
  std::optional<Node> node_;
  std::uint64_t size_;
  std::uint64_t position_ = 0;
};

}  // namespace

LPSTREAM NewBytesStream(ByteVector bytes) { return new ValueStream(std::move(bytes)); }
LPSTREAM NewViewStream(ByteSpan bytes, IUnknown* owner) { return new ValueStream(bytes, owner); }
LPSTREAM NewNodeStream(Node node) { return new ValueStream(std::move(node)); }

}  // namespace Morwick::platform::pst
