// Decoding permute-encoded blocks in each form this processor runs, in MB/s, beside a copy of
// the same bytes as the floor no in-place pass over them can beat. Sizes: a small heap block,
// a full block of 512-byte pages and one of 4 KiB pages.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/providers/pst/ndb/pst_crypt_paths.h"

namespace {

using namespace Morwick::platform::pst;

constexpr std::int64_t kSizes[] = {200, 8176, 65536};

std::vector<std::uint8_t> Block(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
  return bytes;
}

void Decode(benchmark::State& state, SubstituteFunction run) {
  auto bytes = Block(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    run(PermuteDecodeTable(), bytes);
    benchmark::DoNotOptimize(bytes.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void CopyFloor(benchmark::State& state) {
  const auto from = Block(static_cast<std::size_t>(state.range(0)));
  std::vector<std::uint8_t> to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// One case per form the processor has; a form it lacks is named as skipped, not left out.
const bool kRegistered = [] {
  for (const SubstitutePath& path : SubstitutePaths()) {
    const std::string name = "BM_PermuteDecode/" + std::string(path.name);
    const SubstitutePath form = path;
    auto* bench = benchmark::RegisterBenchmark(name.c_str(), [form](benchmark::State& state) {
      if (!form.supported) return state.SkipWithError("this processor lacks it");
      Decode(state, form.run);
    });
    for (std::int64_t size : kSizes) bench->Arg(size);
  }
  auto* floor = benchmark::RegisterBenchmark("BM_PermuteDecode/floor_memcpy", CopyFloor);
  for (std::int64_t size : kSizes) floor->Arg(size);
  return true;
}();

}  // namespace
