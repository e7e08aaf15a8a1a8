/*
 * Translates between library locations and tree addresses, caches the rows the tree shows, and
 * writes the selection into a location shared with the caller. Refresh rebuilds the cached rows
 * from the library, and SetExpanded and ShowTree call it. RowAddress and SelectedRow read only the
 * cache, so a library change is seen after the next Refresh.
 */
#include "app/macro_manager/macro_tree_model.h"

#include <algorithm>

namespace pelrin::app {

LibraryTreeModel::LibraryTreeModel(MacroLibrary& library, MacroItemLocation& selection)
    : library_(library), selection_(selection) {
  Refresh();
}

TreeAddress LibraryTreeModel::AddressOf(const MacroItemLocation& location) {
  const MacroItemLocation slot = NormalizedLocation(location);
  TreeAddress address;
  // A location whose normalized stage is below 0 yields the default address.
  if (slot.stage < 0) return address;
  address.level = slot.stage;
  const int indices[3] = {slot.stage0Index, slot.stage1Index, slot.stage2Index};
  // Only indices up to the stage are copied; deeper entries keep their defaults.
  for (int level = 0; level <= slot.stage; ++level) address.index[level] = indices[level];
  return address;
}

MacroItemLocation LibraryTreeModel::LocationOf(const TreeAddress& address) {
  // A level outside 0 to kLibraryStages - 1 maps to kNoLocation.
  if (address.level < 0 || address.level >= kLibraryStages) return kNoLocation;
  // Indices below the level are zeroed; level 1 with indices {3, 5, 9} becomes {1, 3, 5, 0}.
  MacroItemLocation location{address.level, address.index[0], address.level >= 1 ? address.index[1] : 0,
                             address.level >= 2 ? address.index[2] : 0};
  return NormalizedLocation(location);
}

TreeAddress LibraryTreeModel::RowAddress(int row) const {
  if (row < 0 || row >= VisibleRowCount()) return {};
  return AddressOf(rows_[static_cast<std::size_t>(row)].location);
}

TreeNodeView LibraryTreeModel::Node(const TreeAddress& address) const {
  const MacroItem& item = library_.Item(LocationOf(address));
  // An unused slot gives an empty view; the open flag counts only for folders.
  if (!item.IsUsed()) return {};
  return {QString::fromStdU16String(item.name), item.IsFolder(), item.IsFolder() && item.isOpen};
}

void LibraryTreeModel::SetExpanded(const TreeAddress& address, bool expanded) {
  if (MacroItem* item = library_.MutableItem(LocationOf(address)); item != nullptr && item->IsFolder()) {
    item->isOpen = expanded;
  }
  // Rebuilds the rows even when the address was no folder and nothing changed.
  Refresh();
}

// Sets only the shared selection; the rows are not rebuilt.
void LibraryTreeModel::Select(const TreeAddress& address) { selection_ = LocationOf(address); }

void LibraryTreeModel::Refresh() { rows_ = VisibleTreeRows(library_); }

int LibraryTreeModel::SelectedRow() const { return RowOf(rows_, selection_); }

void ShowTree(CEditShowList& list, LibraryTreeModel& model) {
  model.Refresh();
  list.SetModel(&model);
  list.selectedRow = model.SelectedRow();
  // Starts from the top so MakeSelectionVisible scrolls from row 0 to the selection.
  list.topRow = 0;
  list.MakeSelectionVisible();
}

}  // namespace pelrin::app
