#include "encoding/byte_stream_testutil.h"

#include <algorithm>
#include <cstring>

#include "platform/mapi/mapi_guids.h"

namespace Morwick::encoding_test {

using Morwick::platform::ComPtr;

ComPtr<ByteStream> ByteStream::Make(std::vector<BYTE> bytes) {
  return ComPtr<ByteStream>(new ByteStream(std::move(bytes)));
}

ComPtr<ByteStream> ByteStream::MakeUtf16(std::u16string_view text) {
  std::vector<BYTE> bytes;
  bytes.reserve(text.size() * 2);
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
  return Make(std::move(bytes));
}

HRESULT ByteStream::Read(void* pv, ULONG cb, ULONG* pcbRead) {
  readSizes_.push_back(cb);
  if (pcbRead) *pcbRead = 0;
  if (goodReads_ == 0) return STG_E_READFAULT;
  if (goodReads_ > 0) --goodReads_;
  ULONG take = static_cast<ULONG>(std::min<std::size_t>(cb, bytes_.size() - position_));
  if (readLimit_ > 0) take = std::min(take, readLimit_);
  if (take > 0) std::memcpy(pv, bytes_.data() + position_, take);
  position_ += take;
  if (pcbRead) *pcbRead = take;
  return S_OK;
}

HRESULT ByteStream::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) {
  if (failSeek_) return STG_E_SEEKERROR;
  std::int64_t base = 0;
  if (dwOrigin == STREAM_SEEK_CUR) base = static_cast<std::int64_t>(position_);
  if (dwOrigin == STREAM_SEEK_END) base = static_cast<std::int64_t>(bytes_.size());
  const std::int64_t target = base + dlibMove.QuadPart;
  if (target < 0) return STG_E_INVALIDFUNCTION;
  position_ = std::min(static_cast<std::size_t>(target), bytes_.size());
  if (plibNewPosition) plibNewPosition->QuadPart = position_;
  return S_OK;
}

bool ByteStream::Answers(REFIID riid) const { return riid == IID_IStream; }

std::vector<BYTE> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::string Utf16BE(std::u16string_view text) {
  std::string bytes;
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit >> 8));
    bytes.push_back(static_cast<char>(unit & 0xFF));
  }
  return bytes;
}

}  // namespace Morwick::encoding_test
