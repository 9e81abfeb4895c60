// --shard K/N: which inputs one of N cooperating runs takes. The split depends only on each
// input's own path, so every run computes the same split whatever order its list is in.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/host_options.h"

namespace brackwater {

struct Shard {
  std::uint32_t index = 0;  // 1 to count
  std::uint32_t count = 0;
};

// "K/N" with 1 <= K <= N; nullopt with `error` set otherwise.
std::optional<Shard> ParseShard(const std::string& text, std::string& error);

// The shard, from 1 to `count`, that the input at `path` belongs to.
std::uint32_t ShardOf(const std::string& path, std::uint32_t count);

// The inputs of `shard`, in their given order.
std::vector<std::string> InputsOfShard(const std::vector<std::string>& inputs, Shard shard);

// Keeps only the inputs of the --shard given, if any, and says so when none is left.
void TakeShard(HostOptions& options, std::ostream& err);

}  // namespace brackwater
