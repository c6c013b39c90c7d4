#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "common/files/SentRecord.h"
#include "tidewell/ChannelList.h"
#include "tidewell/ChannelListRead.h"
#include "tidewell/ChannelSections.h"

namespace tidewell {

// The one channel table of the process, shared by the window (or the
// headless front end) and the broadcast thread. One lock covers every change
// and every build, so a build sees a change wholly or not at all; the update
// request is an atomic flag taken by exchange, so none is lost.
class ChannelTable {
 public:
  // One change as the window makes it: `edit` runs on the list under the
  // lock, the entries are then ordered by number when that flag is on, and
  // the update request is raised. Returns what `edit` returns.
  template <class Edit>
  auto Change(Edit&& edit) {
    struct WakeAfter {
      ChannelTable& table;
      ~WakeAfter() { table.WakeLoop(); }
    } wake{*this};
    std::lock_guard lock(mutex_);
    // Raised before the lock is let go: a build that sees the change also
    // takes the request, so the change never goes out under the old version.
    struct RaiseAfter {
      ChannelTable& table;
      ~RaiseAfter() { table.updateRequest_.store(true); }
    } raise{*this};
    struct SortAfter {
      ChannelList& list;
      ~SortAfter() {
        if (list.orderByNumber) list.SortByNumber();
      }
    } sort{list_};
    return std::forward<Edit>(edit)(list_);
  }

  // A read of the file ("Reload Config.", SIGHUP, start-up): the entries and
  // the settings read replace the table's, as one change. Returns the number
  // of entries.
  std::size_t ReplaceWith(const ChannelListRead& read) {
    return Change([&read](ChannelList& list) {
      read.ApplyTo(list);
      return list.Count();
    });
  }

  // A copy of the table and its settings.
  ChannelList Snapshot() const;

  // Raises the request and wakes the loop, so the change goes out now.
  void RaiseUpdateRequest() {
    updateRequest_.store(true);
    WakeLoop();
  }
  // Takes the request: true when one was pending, which is then cleared.
  bool TakeUpdateRequest() { return updateRequest_.exchange(false); }

  // The send period, within its bounds whatever was stored.
  std::uint32_t SendPeriodMs() const;

  // Called by every raise of the update request (the loop's wake event);
  // set before the loop starts and cleared after it stopped.
  void SetWakeLoop(std::function<void()> wake);

  // What went out last (the version as sent and the content's print), from
  // the sender's record at start; the table's version is moved past it
  // before a different content would go out under it.
  void SetLastSent(std::optional<files::SentContent> sent);
  std::optional<files::SentContent> LastSent() const;

  // What one cycle of the broadcast loop does under the lock: advances the
  // version when an update was requested (or, once something went out, when
  // the content differs from it), then builds the sections from the table,
  // so every version on the air carries one content, also across restarts.
  // Returns the build and its version.
  std::pair<SectionBuild, std::uint8_t> BuildSections(const LocalTime& time,
                                                      SectionBuffers& buffers);

 private:
  void WakeLoop();

  mutable std::mutex mutex_;
  std::mutex wakeMutex_;
  std::function<void()> wakeLoop_;
  ChannelList list_;
  std::optional<files::SentContent> lastSent_;
  bool fromRecord_ = false;  // lastSent_ is from before this process: no build yet
  std::atomic<bool> updateRequest_{false};
};

}  // namespace tidewell
