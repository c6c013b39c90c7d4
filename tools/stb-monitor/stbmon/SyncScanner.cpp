/*
 * Splits a byte stream that arrives in pieces of any size into packets, keeping unconsumed bytes
 * in pending_ between calls. Feed appends the bytes and scans without settling anything that later
 * bytes could change. Finish scans with final set, then reports the leftover bytes as
 * unsynchronised bytes or as a short tail. Scan emits packets while each expected position holds a
 * sync byte, and otherwise searches byte by byte for a run of sync bytes. loss_ survives across
 * calls, so one loss is reported once, with all its skipped bytes.
 */
#include "tools/stb-monitor/stbmon/SyncScanner.h"

namespace stbmon {
namespace {
constexpr std::size_t kPacket = ts::kPacketBytes;
}  // namespace

void SyncScanner::Feed(std::span<const std::uint8_t> bytes, Handler& handler) {
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  Scan(false, handler);
}

void SyncScanner::Finish(Handler& handler) {
  Scan(true, handler);
  if (!synced_) {
    // The input ended during a search, so the leftover bytes count as skipped and the loss is
    // reported with no regain point. synced_ goes back to its starting state.
    loss_.skipped += static_cast<std::int64_t>(pending_.size());
    loss_.regainedAt = -1;
    handler.OnSyncLoss(loss_);
    synced_ = true;
  } else if (!pending_.empty()) {
    handler.OnTail(pending_.size(), pendingOffset_);
  }
  pendingOffset_ += static_cast<std::int64_t>(pending_.size());
  pending_.clear();
}

bool SyncScanner::RunAt(std::size_t at, bool final) const {
  std::size_t seen = 0;
  for (std::size_t p = at; seen < kRunToRegain; p += kPacket) {
    // Past the buffered bytes, a run still in the middle of the stream is undecided, so the answer
    // is false. At the end, a shorter run is accepted if its first packet is whole. Example: at=0,
    // 300 bytes, sync bytes at 0 and 188 gives true, since 188 <= 300.
    if (p >= pending_.size()) return final && seen > 0 && at + kPacket <= pending_.size();
    if (pending_[p] != ts::kSyncByte) return false;
    ++seen;
  }
  return true;
}

void SyncScanner::Scan(bool final, Handler& handler) {
  std::size_t at = 0;
  for (;;) {
    if (synced_) {
      if (pending_.size() - at < kPacket) break;
      if (pending_[at] == ts::kSyncByte) {
        handler.OnPacket(std::span<const std::uint8_t, kPacket>(pending_.data() + at, kPacket),
                  pendingOffset_ + static_cast<std::int64_t>(at));
        at += kPacket;
        continue;
      }
      synced_ = false;
      loss_ = Loss{pendingOffset_ + static_cast<std::int64_t>(at), -1, 0};
    }
    // Looking for the next run of sync bytes; undecided while the run may
    // still be completed by bytes to come.
    bool decided = false;
    while (at < pending_.size()) {
      if (pending_[at] == ts::kSyncByte) {
        // True when the run's last sync byte, (kRunToRegain - 1) packets on, is already buffered.
        // Otherwise the candidate stays in pending_ for the next Feed.
        const bool enough = at + (kRunToRegain - 1) * kPacket < pending_.size();
        if (!enough && !final) {
          decided = true;  // wait for more bytes
          break;
        }
        if (RunAt(at, final)) {
          loss_.regainedAt = pendingOffset_ + static_cast<std::int64_t>(at);
          handler.OnSyncLoss(loss_);
          synced_ = true;
          decided = true;
          break;
        }
      }
      ++loss_.skipped;
      ++at;
    }
    // After a regain, packets are emitted again. The loop stops when it is waiting for bytes or
    // when the buffer ran out while still unsynced.
    if (!synced_ || !decided) break;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
  pendingOffset_ += static_cast<std::int64_t>(at);
}

}  // namespace stbmon
