/*
 * Decides whether the bound entry may be written. It also follows that entry into a fresh reading
 * of the file, reporting it as the same, changed or removed.
 */
#include "plakor/config/BindingRules.h"

namespace plakor {

WriteBlock EntryWriteBlock(int boundNumber, CatalogueState state) {
  // An unreadable file is said first: binding another ad would not help.
  if (state == CatalogueState::kUnreadable) return WriteBlock::kCatalogueUnreadable;
  if (boundNumber <= 0) return WriteBlock::kNothingBound;
  return WriteBlock::kNone;
}

EntryFollow FollowEntry(const EntryIdentity& snapshot, const CatalogueView& fresh) {
  EntryFollow follow;
  const CatalogueEntry* entry = fresh.FindLike(snapshot);
  if (entry == nullptr) {
    follow.kind = EntryFollow::Kind::kRemoved;
    return follow;
  }
  follow.moved = entry->number != snapshot.number;
  if (snapshot.keys) follow.changedKeys = ChangedKeysOf(*snapshot.keys, entry->keys);
  // Only a keyed snapshot that neither moved nor changed stays kSame; a snapshot without keys is
  // always kChanged.
  if (!follow.moved && follow.changedKeys.empty() && snapshot.keys) return follow;
  follow.kind = EntryFollow::Kind::kChanged;
  follow.now = entry->Identity();
  return follow;
}

}  // namespace plakor
