#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/ts/SectionPacketizer.h"

namespace stbmon {

// Cuts a byte stream into 188-byte packets the way TS analysers do: a packet
// starts at a sync byte; when the sync byte is missing, sync is lost and
// bytes are skipped until a run of sync bytes 188 bytes apart is found.
// Bytes may come in pieces of any size; offsets count from the first byte.
class SyncScanner {
 public:
  // Sync bytes 188 apart that must be seen to trust a new alignment; fewer
  // are enough when the input ends first.
  static constexpr std::size_t kRunToRegain = 3;

  struct Loss {
    std::int64_t lostAt = 0;      // offset where a sync byte was expected
    std::int64_t regainedAt = -1; // offset of the first packet after it; -1: not before the end
    std::int64_t skipped = 0;     // bytes skipped
  };

  // What the scanner finds, in input order.
  class Handler {
   public:
    virtual void OnPacket(std::span<const std::uint8_t, ts::kPacketBytes> packet, std::int64_t offset) = 0;
    virtual void OnSyncLoss(const Loss& loss) = 0;
    // The input ended `bytes` bytes into a packet that starts at `offset`.
    virtual void OnTail(std::size_t bytes, std::int64_t offset) = 0;

   protected:
    ~Handler() = default;
  };

  void Feed(std::span<const std::uint8_t> bytes, Handler& handler);
  // The input ended: what is left is a short tail or unsynchronised bytes.
  void Finish(Handler& handler);

 private:
  // Consumes what it can from pending_; `final` once the input has ended.
  void Scan(bool final, Handler& handler);
  bool RunAt(std::size_t at, bool final) const;

  std::vector<std::uint8_t> pending_;
  std::int64_t pendingOffset_ = 0;  // input offset of pending_[0]
  bool synced_ = true;              // the first byte is expected to be a sync byte
  Loss loss_;
};

}  // namespace stbmon
