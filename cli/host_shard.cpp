#include "cli/host_shard.h"

#include <charconv>
#include <filesystem>

namespace brackwater {
namespace {

// 64-bit FNV-1a: fixed by its definition, so every machine and every build splits alike.
std::uint64_t Fnv1a(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

bool ParseNumber(std::string_view text, std::uint32_t& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<Shard> ParseShard(const std::string& text, std::string& error) {
  const std::size_t slash = text.find('/');
  Shard shard;
  if (slash == std::string::npos || !ParseNumber(std::string_view(text).substr(0, slash), shard.index) ||
      !ParseNumber(std::string_view(text).substr(slash + 1), shard.count)) {
    error = "must be K/N, for example 2/4 for the second of four shards";
    return std::nullopt;
  }
  if (shard.count == 0 || shard.index == 0 || shard.index > shard.count) {
    error = "K must be from 1 to N, and N at least 1";
    return std::nullopt;
  }
  return shard;
}

std::uint32_t ShardOf(const std::string& path, std::uint32_t count) {
  // "./a.pst" and "a.pst" name the same file; the split should not tell them apart.
  const std::string key = std::filesystem::path(path).lexically_normal().string();
  return static_cast<std::uint32_t>(Fnv1a(key) % count) + 1;
}

std::vector<std::string> InputsOfShard(const std::vector<std::string>& inputs, Shard shard) {
  std::vector<std::string> mine;
  for (const std::string& input : inputs)
    if (ShardOf(input, shard.count) == shard.index) mine.push_back(input);
  return mine;
}

void TakeShard(HostOptions& options, std::ostream& err) {
  if (options.shardCount == 0) return;
  const std::size_t given = options.inputs.size();
  options.inputs = InputsOfShard(options.inputs, {options.shardIndex, options.shardCount});
  if (options.inputs.empty() && !options.quiet)
    err << "brackwater: shard " << options.shardIndex << "/" << options.shardCount << " holds none of the " << given
        << (given == 1 ? " file\n" : " files\n");
}

}  // namespace brackwater
