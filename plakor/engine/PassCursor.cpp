/*
 * Decides how a pass goes on when a reload swaps the store: ChangedAds marks fresh slots whose
 * sending sections differ from those on the air, ignoring only the version byte and CRC, and
 * ContinueOnNewStore turns those marks into a new cursor. Changed ads and the ones still queued
 * first lead, then the pass resumes where it stood.
 */
#include "plakor/engine/PassCursor.h"

#include <algorithm>

#include "common/ts/Crc32Mpeg2.h"
#include "common/ts/Section.h"

namespace plakor {
namespace {

constexpr std::size_t kVersionByte = ts::kVersionByteOffset;

bool Sends(const AdSlot& slot) { return slot.loaded && slot.SectionCount() > 0; }

}  // namespace

bool SameAdOnAir(const AdSlot& a, const AdSlot& b) {
  if (Sends(a) != Sends(b)) return false;
  if (!Sends(a)) return true;
  if (a.sections == b.sections) return true;  // shared: the same bytes but the version
  if (a.SectionCount() != b.SectionCount()) return false;
  for (int k = 0; k < a.SectionCount(); ++k) {
    const auto x = a.Section(k);
    const auto y = b.Section(k);
    if (x.size() != y.size()) return false;
    // Too short to hold a version byte before the CRC, so the section is compared whole.
    if (x.size() <= kVersionByte + ts::kCrcBytes) {
      if (!std::equal(x.begin(), x.end(), y.begin())) return false;
      continue;
    }
    const std::size_t crcAt = x.size() - ts::kCrcBytes;
    if (!std::equal(x.begin(), x.begin() + kVersionByte, y.begin())) return false;
    // Compares from just after the version byte up to the CRC, which is not compared.
    if (!std::equal(x.begin() + kVersionByte + 1, x.begin() + static_cast<std::ptrdiff_t>(crcAt),
                    y.begin() + kVersionByte + 1)) {
      return false;
    }
  }
  return true;
}

std::vector<bool> ChangedAds(const AdStream& onAir, const AdStream& fresh) {
  std::vector<bool> changed(fresh.ads.size());
  for (std::size_t i = 0; i < fresh.ads.size(); ++i) {
    // A slot that sends nothing is never marked changed.
    if (!Sends(fresh.ads[i])) continue;
    changed[i] = i >= onAir.ads.size() || !SameAdOnAir(onAir.ads[i], fresh.ads[i]);
  }
  return changed;
}

PassCursor ContinueOnNewStore(const PassCursor& was, const AdStream& fresh,
                              const std::vector<bool>& changed) {
  const std::size_t slots = fresh.ads.size();
  std::vector<bool> goesFirst(slots);
  // Marks beyond the fresh store's slots are ignored; missing marks count as unchanged.
  for (std::size_t i = 0; i < slots && i < changed.size(); ++i) goesFirst[i] = changed[i];
  // Ads a previous reload put first and that are not out yet stay first.
  for (std::size_t j = was.firstDone; j < was.first.size(); ++j) {
    const std::size_t i = was.first[j];
    // A queued slot that no longer sends is dropped from the queue.
    if (i < slots && Sends(fresh.ads[i])) goesFirst[i] = true;
  }

  PassCursor next;
  // A shorter store leaves the cursor at the end, so the pass ends there.
  next.ad = std::min(was.ad, slots);
  next.section = was.section;
  // Example: at ad 3 section 5, a fresh ad 3 with 4 sections moves the cursor to ad 4, section 0.
  if (next.ad < slots && next.section >= fresh.ads[next.ad].SectionCount()) {
    ++next.ad;  // the ad it was in has no sections left in the new store
    next.section = 0;
  }
  if (next.ad >= slots) next.section = 0;
  // The queue is rebuilt in slot order, with firstDone and firstSection back at 0.
  for (std::size_t i = 0; i < slots; ++i) {
    if (goesFirst[i]) next.first.push_back(i);
  }
  return next;
}

}  // namespace plakor
