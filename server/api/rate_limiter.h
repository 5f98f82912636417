// Token buckets by key (a session, an address), sharded so that threads rarely meet on a lock.
// A rate of 0 turns the limit off.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimiter {
 public:
  RateLimiter(double perSecond, double burst) : perSecond_(perSecond), burst_(burst) {}

  // True when one more event of this key is allowed at `nowMillis`.
  bool Allow(const std::string& key, int64_t nowMillis) {
    if (perSecond_ <= 0) return true;
    Shard& shard = shards_[std::hash<std::string>{}(key) % shards_.size()];
    std::lock_guard lock(shard.mutex);
    if (shard.buckets.size() > kMaxKeys) shard.buckets.clear();  // forget old keys rather than grow without end
    auto [it, fresh] = shard.buckets.try_emplace(key, Bucket{burst_, nowMillis});
    Bucket& bucket = it->second;
    if (!fresh) {
      double elapsed = static_cast<double>(nowMillis - bucket.at) / 1000.0;
      if (elapsed > 0) bucket.tokens = std::min(burst_, bucket.tokens + elapsed * perSecond_);
      bucket.at = std::max(bucket.at, nowMillis);
    }
    if (bucket.tokens < 1) return false;
    bucket.tokens -= 1;
    return true;
  }

 private:
  static constexpr std::size_t kMaxKeys = 50000;
  struct Bucket {
    double tokens;
    int64_t at;
  };
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string, Bucket> buckets;
  };
  double perSecond_;
  double burst_;
  std::array<Shard, 16> shards_;
};

}  // namespace server
