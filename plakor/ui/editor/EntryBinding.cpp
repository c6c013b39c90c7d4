/*
 * Holds the bound entry's snapshot, the catalogue state and whether a new entry is being added,
 * and announces each change through changed(). Watchers read the new state back from the getters.
 */
#include "plakor/ui/editor/EntryBinding.h"

#include <utility>

namespace plakor::ui {

void EntryBinding::Bind(EntryIdentity snapshot) {
  snapshot_ = std::move(snapshot);
  adding_ = false;
  lastFollow_ = {};
  emit changed(Change::kBound);
}

void EntryBinding::Follow(EntryFollow follow) {
  switch (follow.kind) {
    case EntryFollow::Kind::kSame:
      return;
    case EntryFollow::Kind::kRemoved:
      snapshot_ = {};
      lastFollow_ = std::move(follow);
      emit changed(Change::kRemoved);
      return;
    case EntryFollow::Kind::kChanged:
      // The snapshot takes the file's current lines, so later writes are checked against what is
      // now shown rather than against what was first read.
      snapshot_ = follow.now;
      lastFollow_ = std::move(follow);
      emit changed(Change::kFollowed);
      return;
  }
}

void EntryBinding::TakeSaved(EntryIdentity saved) {
  snapshot_ = std::move(saved);
  emit changed(Change::kSaved);
}

void EntryBinding::Unbind() {
  snapshot_ = {};
  adding_ = false;
  lastFollow_ = {};
  emit changed(Change::kUnbound);
}

void EntryBinding::SetCatalogueState(CatalogueState state) {
  // Only a switch between readable and unreadable is announced. Moving from kMissing to another
  // readable state raises nothing.
  const bool wasReadable = CatalogueReadable();
  catalogueState_ = state;
  if (CatalogueReadable() != wasReadable) emit changed(Change::kWritable);
}

void EntryBinding::BeginAdding(int adType) {
  adding_ = true;
  addingType_ = adType;
  emit changed(Change::kWritable);
}

void EntryBinding::CancelAdding() {
  if (!adding_) return;
  adding_ = false;
  emit changed(Change::kWritable);
}

}  // namespace plakor::ui
