// The macro library tree and its process-wide instance.
#include "macros/macro_library.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace pelrin {
namespace {

// A slot index is valid from 0 to 59, one for each of the kSlotsPerLevel slots.
bool InRange(int index) { return index >= 0 && index < kSlotsPerLevel; }

// A single static empty item, so Item can return a reference for free or out-of-tree slots that
// stays valid for the whole run.
const MacroItem& EmptyItem() {
  static const MacroItem empty;
  return empty;
}

}  // namespace

// Only the indices the stage uses are checked; the unused ones may hold anything.
bool IsSlotLocation(const MacroItemLocation& l) {
  switch (l.stage) {
    case 0: return InRange(l.stage0Index);
    case 1: return InRange(l.stage0Index) && InRange(l.stage1Index);
    case 2: return InRange(l.stage0Index) && InRange(l.stage1Index) && InRange(l.stage2Index);
    default: return false;
  }
}

// Zeroing the unused indices lets defaulted == match equal slots; e.g. {0,5,7,3} becomes
// {0,5,0,0}.
MacroItemLocation NormalizedLocation(const MacroItemLocation& l) {
  if (!IsSlotLocation(l)) return kNoLocation;
  MacroItemLocation n = l;
  if (n.stage < 2) n.stage2Index = 0;
  if (n.stage < 1) n.stage1Index = 0;
  return n;
}

// For example, parent {1,4,9,0} with slot 2 gives {2,4,9,2}; the stage -1 parent maps straight to
// the top level.
MacroItemLocation ChildLocation(const MacroItemLocation& parent, int slot) {
  if (!InRange(slot)) return kNoLocation;
  if (parent.stage == -1) return {0, slot, 0, 0};
  if (!IsSlotLocation(parent) || parent.stage == 2) return kNoLocation;
  MacroItemLocation child = NormalizedLocation(parent);
  child.stage = parent.stage + 1;
  (child.stage == 1 ? child.stage1Index : child.stage2Index) = slot;
  return child;
}

// A stage-2 slot {2,i,j,k} has parent {1,i,j,0}.
MacroItemLocation ParentLocation(const MacroItemLocation& l) {
  if (!IsSlotLocation(l) || l.stage == 0) return kNoLocation;
  if (l.stage == 1) return {0, l.stage0Index, 0, 0};
  return {1, l.stage0Index, l.stage1Index, 0};
}

// Returns -1 for a stage outside 0 to 2; NodeAt and Erase check IsSlotLocation first, so they only
// index with 0 to 59.
int SlotIndexOf(const MacroItemLocation& l) {
  switch (l.stage) {
    case 0: return l.stage0Index;
    case 1: return l.stage1Index;
    case 2: return l.stage2Index;
    default: return -1;
  }
}

MacroLibrary::MacroLibrary() : top_(std::make_unique<Level>()) {}
MacroLibrary::~MacroLibrary() = default;

// The const overload passes create = false, so no level is allocated while reading.
const MacroLibrary::Level* MacroLibrary::ChildLevel(const MacroItemLocation& parent) const {
  if (parent.stage == -1) return top_.get();
  return const_cast<MacroLibrary*>(this)->ChildLevel(parent, false);
}

// With create set, this allocates the parent's node path through NodeAt and then the parent's
// child array. It returns nullptr for a stage-2 parent, or when a level on the path is missing and
// create is false.
MacroLibrary::Level* MacroLibrary::ChildLevel(const MacroItemLocation& parent, bool create) {
  if (parent.stage == -1) return top_.get();
  if (!IsSlotLocation(parent) || parent.stage == 2) return nullptr;
  Node* node = NodeAt(parent, create);
  if (node == nullptr) return nullptr;
  if (!node->children && create) node->children = std::make_unique<Level>();
  return node->children.get();
}

// NodeAt and ChildLevel recurse into each other, one stage up each time, and end at the stage -1
// parent, which is top_.
MacroLibrary::Node* MacroLibrary::NodeAt(const MacroItemLocation& location, bool create) {
  if (!IsSlotLocation(location)) return nullptr;
  Level* level = ChildLevel(ParentLocation(location), create);
  return level != nullptr ? &(*level)[static_cast<std::size_t>(SlotIndexOf(location))] : nullptr;
}

const MacroItem& MacroLibrary::Item(const MacroItemLocation& location) const {
  const Node* node = const_cast<MacroLibrary*>(this)->NodeAt(location, false);
  return node != nullptr ? node->item : EmptyItem();
}

// Only used slots are handed out for editing, so callers cannot fill a free slot here; Store does
// that.
MacroItem* MacroLibrary::MutableItem(const MacroItemLocation& location) {
  Node* node = NodeAt(location, false);
  return node != nullptr && node->item.IsUsed() ? &node->item : nullptr;
}

// Store creates any missing levels along the path, and keeps the node's existing children.
bool MacroLibrary::Store(const MacroItemLocation& location, MacroItem item) {
  Node* node = NodeAt(location, true);
  if (node == nullptr) return false;
  node->item = std::move(item);
  return true;
}

// Move-assigning shifts each later node, item and children together, down one slot; the erased
// node's children are freed when it is overwritten. For slot 3, slots 4 to 59 become 3 to 58 and
// slot 59 is emptied; for slot 59 the move range is empty and only the reset runs.
void MacroLibrary::Erase(const MacroItemLocation& location) {
  if (!IsSlotLocation(location)) return;
  Level* level = ChildLevel(ParentLocation(location), false);
  if (level == nullptr) return;
  const auto slot = static_cast<std::ptrdiff_t>(SlotIndexOf(location));
  std::move(level->begin() + slot + 1, level->end(), level->begin() + slot);
  level->back() = Node{};
}

void MacroLibrary::ClearChildren(const MacroItemLocation& location) {
  if (Node* node = NodeAt(location, false)) node->children.reset();
}

// Resetting the top nodes frees every deeper level through unique_ptr; the index counter is
// untouched.
void MacroLibrary::Clear() {
  for (Node& node : *top_) node = Node{};
}

// A valid parent with no allocated level has all 60 slots free, so the result is 0. A stage-2 or
// invalid parent has no children, so the result is -1.
int MacroLibrary::FirstFreeSlot(const MacroItemLocation& parent) const {
  const Level* level = ChildLevel(parent);
  if (level == nullptr) return (parent.stage == -1 || (IsSlotLocation(parent) && parent.stage < 2)) ? 0 : -1;
  for (int i = 0; i < kSlotsPerLevel; ++i) {
    if (!(*level)[static_cast<std::size_t>(i)].item.IsUsed()) return i;
  }
  return -1;
}

// The name match is exact, code unit by code unit; exceptSlot -1 excludes no slot.
bool MacroLibrary::HasChildNamed(const MacroItemLocation& parent, std::u16string_view name, int exceptSlot) const {
  const Level* level = ChildLevel(parent);
  if (level == nullptr) return false;
  for (int i = 0; i < kSlotsPerLevel; ++i) {
    const MacroItem& item = (*level)[static_cast<std::size_t>(i)].item;
    if (i != exceptSlot && item.IsUsed() && item.name == name) return true;
  }
  return false;
}

// There are three separate passes, so every stage-0 item is visited before any stage-1 item, and
// every stage-1 item before any stage-2 item.
void MacroLibrary::ForEachItem(const std::function<void(const MacroItemLocation&, const MacroItem&)>& visit) const {
  const Level& top = *top_;
  for (int i = 0; i < kSlotsPerLevel; ++i) {
    if (top[static_cast<std::size_t>(i)].item.IsUsed()) visit({0, i, 0, 0}, top[static_cast<std::size_t>(i)].item);
  }
  for (int i = 0; i < kSlotsPerLevel; ++i) {
    const Level* level1 = top[static_cast<std::size_t>(i)].children.get();
    if (level1 == nullptr) continue;
    for (int j = 0; j < kSlotsPerLevel; ++j) {
      const MacroItem& item = (*level1)[static_cast<std::size_t>(j)].item;
      if (item.IsUsed()) visit({1, i, j, 0}, item);
    }
  }
  for (int i = 0; i < kSlotsPerLevel; ++i) {
    const Level* level1 = top[static_cast<std::size_t>(i)].children.get();
    if (level1 == nullptr) continue;
    for (int j = 0; j < kSlotsPerLevel; ++j) {
      const Level* level2 = (*level1)[static_cast<std::size_t>(j)].children.get();
      if (level2 == nullptr) continue;
      for (int k = 0; k < kSlotsPerLevel; ++k) {
        const MacroItem& item = (*level2)[static_cast<std::size_t>(k)].item;
        if (item.IsUsed()) visit({2, i, j, k}, item);
      }
    }
  }
}

// The walk is pre-order, and a free slot ends that branch. Children of a free slot are not
// visited.
void MacroLibrary::ForEachInSubtree(const MacroItemLocation& location,
                                    const std::function<void(const MacroItemLocation&, const MacroItem&)>& visit) const {
  const MacroItem& item = Item(location);
  if (!item.IsUsed()) return;
  visit(NormalizedLocation(location), item);
  if (location.stage == 2) return;
  for (int i = 0; i < kSlotsPerLevel; ++i) ForEachInSubtree(ChildLocation(location, i), visit);
}

// Once a match is stored, later matches are ignored, but the walk still visits every item.
std::optional<MacroItemLocation> MacroLibrary::FindMacroByIndex(std::uint32_t index) const {
  std::optional<MacroItemLocation> found;
  ForEachItem([&](const MacroItemLocation& location, const MacroItem& item) {
    if (!found && item.IsMacro() && item.macro->index == index) found = location;
  });
  return found;
}

// Only stage-0 and stage-1 flags are reset, because only those levels can hold children.
void MacroLibrary::CollapseAllFolders() {
  for (Node& node : *top_) {
    node.item.isOpen = false;
    if (!node.children) continue;
    for (Node& child : *node.children) child.item.isOpen = false;
  }
}

// A counter at 5 returns 5 and becomes 6. A negative counter, or one at the int32 maximum, yields
// nothing.
std::optional<std::uint32_t> MacroLibrary::TakeMacroIndex() {
  if (nextMacroIndex_ < 0 || nextMacroIndex_ == std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(nextMacroIndex_++);
}

// The macro is deep-copied; the children are not, since they live in the node, not the item.
MacroItem CopyItem(const MacroItem& item) {
  MacroItem copy;
  copy.name = item.name;
  copy.isFolder = item.isFolder;
  copy.isOpen = item.isOpen;
  if (item.macro) copy.macro = std::make_unique<MacroKey>(*item.macro);
  return copy;
}

// The self-check matters because Clear would otherwise empty the source before copying.
void CopyLibrary(const MacroLibrary& from, MacroLibrary& to) {
  if (&from == &to) return;
  to.Clear();
  from.ForEachItem([&to](const MacroItemLocation& location, const MacroItem& item) { to.Store(location, CopyItem(item)); });
  to.SetNextMacroIndex(from.NextMacroIndex());
}

// Both walks use the same ForEachItem order, so equal libraries yield the same location sequence
// in lockstep. Extra items in b fail the size test inside the walk; extra items in a fail the
// final count check.
bool SameContents(const MacroLibrary& a, const MacroLibrary& b) {
  if (a.NextMacroIndex() != b.NextMacroIndex()) return false;
  std::vector<std::pair<MacroItemLocation, const MacroItem*>> itemsOfA;
  a.ForEachItem([&itemsOfA](const MacroItemLocation& location, const MacroItem& item) {
    itemsOfA.emplace_back(location, &item);
  });
  std::size_t next = 0;
  bool same = true;
  b.ForEachItem([&](const MacroItemLocation& location, const MacroItem& item) {
    if (!same) return;
    if (next >= itemsOfA.size() || itemsOfA[next].first != location) {
      same = false;
      return;
    }
    const MacroItem& other = *itemsOfA[next++].second;
    // Two items' macros match when both are absent, or both are present and compare equal.
    const bool sameMacro = (item.macro == nullptr) == (other.macro == nullptr) &&
                           (item.macro == nullptr || *item.macro == *other.macro);
    same = item.name == other.name && item.isFolder == other.isFolder && sameMacro;
  });
  return same && next == itemsOfA.size();
}

int CountMacros(const MacroLibrary& library) {
  int count = 0;
  library.ForEachItem([&count](const MacroItemLocation&, const MacroItem& item) {
    if (item.IsMacro()) ++count;
  });
  return count;
}

namespace {

// Listing stops at the first free slot of a level, so items after a gap are not shown. The stage
// guard keeps the recursion at most three levels deep.
void AppendRows(const MacroLibrary& library, const MacroItemLocation& parent, std::vector<MacroTreeRow>& rows) {
  for (int slot = 0; slot < kSlotsPerLevel; ++slot) {
    const MacroItemLocation location = ChildLocation(parent, slot);
    const MacroItem& item = library.Item(location);
    if (!item.IsUsed()) break;
    rows.push_back({location, location.stage, item.isFolder, item.isOpen, &item.name});
    if (item.isFolder && item.isOpen && location.stage < kLibraryStages - 1) AppendRows(library, location, rows);
  }
}

}  // namespace

std::vector<MacroTreeRow> VisibleTreeRows(const MacroLibrary& library) {
  std::vector<MacroTreeRow> rows;
  AppendRows(library, kNoLocation, rows);
  return rows;
}

// The wanted location is normalized so that a location with stray unused indices still finds its
// row.
int RowOf(const std::vector<MacroTreeRow>& rows, const MacroItemLocation& location) {
  const MacroItemLocation wanted = NormalizedLocation(location);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].location == wanted && IsSlotLocation(wanted)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace pelrin
