// A readable stream over bytes for the encoder tests, with the faults a provider shows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mapi/mapi_interfaces.h"
#include "platform/mapi/unknown_impl.h"

namespace Morwick::encoding_test {

class ByteStream : public Morwick::platform::UnknownImpl<IStream> {
 public:
  static Morwick::platform::ComPtr<ByteStream> Make(std::vector<BYTE> bytes);
  // The text as UTF-16LE bytes, as a PR_BODY_W stream holds it.
  static Morwick::platform::ComPtr<ByteStream> MakeUtf16(std::u16string_view text);

  // Every Seek fails.
  void FailSeek() { failSeek_ = true; }
  // Reads after the first `goodReads` fail.
  void FailReadsAfter(int goodReads) { goodReads_ = goodReads; }
  // No read gives more than `bytes` bytes, as a provider answering in small pieces.
  void LimitReadsTo(ULONG bytes) { readLimit_ = bytes; }
  // The sizes the reads were asked for, in order.
  const std::vector<ULONG>& ReadSizes() const { return readSizes_; }

  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override;
  HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override;

 protected:
  bool Answers(REFIID riid) const override;

 private:
  explicit ByteStream(std::vector<BYTE> bytes) : bytes_(std::move(bytes)) {}
  std::vector<BYTE> bytes_;
  std::size_t position_ = 0;
  bool failSeek_ = false;
  int goodReads_ = -1;
  ULONG readLimit_ = 0;
  std::vector<ULONG> readSizes_;
};

// Bytes of a std::string, for building stream contents and comparing output.
std::vector<BYTE> Bytes(std::string_view text);
// UTF-16BE bytes of an ASCII or UTF-16 text, as the wide writers produce them.
std::string Utf16BE(std::u16string_view text);

}  // namespace Morwick::encoding_test
