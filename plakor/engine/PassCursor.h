#pragma once

#include <cstddef>
#include <vector>

#include "plakor/engine/AdStream.h"

namespace plakor {

// Where the pass on the air stands, so that a reload goes on from there
// instead of starting again at ad 1: the ads a reload changed go first,
// whole, then the pass continues at the section it had reached. A changed
// ad still ahead is sent again in its place: skipping it would leave it off
// the air for up to two passes. A pass that ends starts the next at ad 1.
// `first` is filled off the sending thread (ContinueOnNewStore), so a pass
// allocates nothing.
struct PassCursor {
  std::size_t ad = 0;            // the slot the pass goes on at
  int section = 0;               // its next section
  std::vector<std::size_t> first;  // slots sent whole before the pass goes on, in order
  std::size_t firstDone = 0;       // of `first`, those out already
  int firstSection = 0;            // the next section of first[firstDone]

  bool AtStart() const { return ad == 0 && section == 0 && firstDone >= first.size(); }
  void Restart() {
    ad = 0;
    section = 0;
    first.clear();
    firstDone = 0;
    firstSection = 0;
  }
};

// Whether two slots put the same ad on the air, whatever the version both
// sections carry (byte 5 and the CRC are left out of the comparison, so a
// store on the air may be compared while its sections are being stamped).
bool SameAdOnAir(const AdSlot& a, const AdSlot& b);

// For each slot of `fresh`: whether it sends something that `onAir` does
// not send in that slot.
std::vector<bool> ChangedAds(const AdStream& onAir, const AdStream& fresh);

// The cursor for `fresh` when it replaces the store `was` walked: the
// changed ads and those still waiting to go first, then the rest of the
// pass from where it was.
PassCursor ContinueOnNewStore(const PassCursor& was, const AdStream& fresh,
                              const std::vector<bool>& changed);

}  // namespace plakor
