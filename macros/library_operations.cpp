// The macro manager's operations on the library tree.
#include "macros/library_operations.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "macros/library_file.h"
#include "settings/text_file.h"

namespace pelrin {
namespace {

// A key assignment whose first value byte equals this is taken as bound to the macro with its
// macroIndex.
constexpr std::uint8_t kMacroCategory = 0x90;

// Where a new item goes for the current selection: the parent location (kNoLocation: the top level).
// A folder is never placed inside a second-level folder.
std::optional<MacroItemLocation> PlacementParent(const MacroLibrary& library, const MacroItemLocation& selected,
                                                 bool forFolder) {
  // With no folder selected (a macro or nothing), the new item goes to the top level, even when
  // the selected macro sits inside a folder.
  if (!library.Item(selected).IsFolder()) return kNoLocation;
  const MacroItemLocation folder = NormalizedLocation(selected);
  // A first-level folder takes anything and a second-level folder takes only macros; a new folder
  // with a second-level folder selected is refused.
  if (folder.stage == 0) return folder;
  if (folder.stage == 1 && !forFolder) return folder;
  return std::nullopt;
}

bool ParentHoldsChildren(const MacroItemLocation& parent, bool forFolder) {
  // Stage -1 is the top level; the rule matches PlacementParent, so items created by an import
  // keep the same depth limits.
  return parent.stage == -1 || parent.stage == 0 || (parent.stage == 1 && !forFolder);
}

struct Created {
  LibraryOutcome outcome;
  MacroItemLocation location;
};

// Creates a macro or folder named `name` among the children of `parent`.
Created CreateChild(MacroLibrary& library, const MacroItemLocation& parent, std::u16string_view name, bool folder) {
  // The checks run in this order, and the macro index is taken only after all of them pass.
  if (name.empty()) return {LibraryOutcome::kEmptyName, kNoLocation};
  // A newline would split the name across lines of the library file, whose blocks hold one field
  // per line.
  if (name.find(u'\n') != std::u16string_view::npos) return {LibraryOutcome::kInvalidName, kNoLocation};
  if (!ParentHoldsChildren(parent, folder)) return {LibraryOutcome::kNotAllowedHere, kNoLocation};
  if (library.HasChildNamed(parent, name)) return {LibraryOutcome::kDuplicateName, kNoLocation};
  const int slot = library.FirstFreeSlot(parent);
  // A negative slot means every one of the kSlotsPerLevel places under the parent is used.
  if (slot < 0) return {LibraryOutcome::kNoFreeSlot, kNoLocation};
  MacroItem item;
  item.name = std::u16string(name);
  item.isFolder = folder;
  if (!folder) {
    const auto index = library.TakeMacroIndex();
    if (!index) return {LibraryOutcome::kIndexesExhausted, kNoLocation};
    item.macro = std::make_unique<MacroKey>(CreateMacroKey(item.name));
    item.macro->index = *index;
  }
  const MacroItemLocation location = ChildLocation(parent, slot);
  // A free slot may still carry children left there by a hand-edited file; a new item starts empty.
  library.ClearChildren(location);
  library.Store(location, std::move(item));
  return {LibraryOutcome::kDone, location};
}

LibraryEditResult NewItem(MacroLibrary& library, const MacroItemLocation& selected, std::u16string_view name,
                          bool folder) {
  // Checked here as well as in CreateChild, so an empty name is reported as such even where
  // placement would be refused.
  if (name.empty()) return {LibraryOutcome::kEmptyName, selected};
  const auto parent = PlacementParent(library, selected, folder);
  if (!parent) return {LibraryOutcome::kNotAllowedHere, selected};
  const Created created = CreateChild(library, *parent, name, folder);
  // On any refusal the selection stays where it was.
  if (created.outcome != LibraryOutcome::kDone) return {created.outcome, selected};
  if (MacroItem* parentFolder = library.MutableItem(*parent)) parentFolder->isOpen = true;  // shows the new row
  // The new item becomes the selection.
  return {LibraryOutcome::kDone, created.location, 1};
}

// An imported macro keeps its new index and takes everything else from the file.
void CopyImportedMacro(MacroKey& to, const MacroKey& from) {
  // The library's own index is saved and put back after the copy, so the file's index never
  // replaces it.
  const std::uint32_t index = to.index;
  CopyMacroKey(to, from);
  to.actions = from.actions;
  to.index = index;
}

// The used children of a slot in slot order, up to the first free slot.
std::vector<MacroItemLocation> ChildrenUpToFirstFree(const MacroLibrary& library, const MacroItemLocation& parent) {
  std::vector<MacroItemLocation> children;
  for (int slot = 0; slot < kSlotsPerLevel; ++slot) {
    const MacroItemLocation child = ChildLocation(parent, slot);
    // Stops at the first unused slot, so items stored after a gap are left out of every import.
    if (!library.Item(child).IsUsed()) break;
    children.push_back(child);
  }
  return children;
}

int CountWithContents(const MacroLibrary& file, const MacroItemLocation& item) {
  // Counts the item itself plus everything under it that ChildrenUpToFirstFree reaches: a folder
  // holding two macros counts 3.
  int count = 1;
  if (file.Item(item).IsFolder()) {
    for (const auto& child : ChildrenUpToFirstFree(file, item)) count += CountWithContents(file, child);
  }
  return count;
}

// Re-creates one item of the file (a folder with its contents) under `parent`.
void ImportItem(MacroLibrary& library, const MacroItemLocation& parent, const MacroLibrary& file,
                const MacroItemLocation& source, LibraryEditResult& result) {
  // A refused creation skips the item and its whole subtree, counted into result.skipped. A
  // folder's children are created under the new folder, so CreateChild's depth rule applies to
  // them. For example, a first-level folder imported into a first-level folder lands at the second
  // level, and its own subfolders are then refused and counted.
  const MacroItem& item = file.Item(source);
  const Created created = CreateChild(library, parent, item.name, item.isFolder);
  if (created.outcome != LibraryOutcome::kDone) {
    result.skipped += CountWithContents(file, source);
    return;
  }
  ++result.created;
  if (item.isFolder) {
    for (const auto& child : ChildrenUpToFirstFree(file, source)) ImportItem(library, created.location, file, child, result);
  } else if (item.macro) {
    // The new macro was given a fresh index by CreateChild; only its contents come from the file.
    CopyImportedMacro(*library.MutableItem(created.location)->macro, *item.macro);
  }
}

std::u16string FileNameText(std::u16string name) {
  for (char16_t& c : name) {
    // "a/b" becomes "a_b"; every other character is kept.
    if (c == u'/' || c == u'\0') c = u'_';
  }
  return name;
}

}  // namespace

int LanguageEntryFor(LibraryOutcome outcome) {
  // Outcomes without a message entry give 0; empty and invalid names share one entry.
  switch (outcome) {
    case LibraryOutcome::kEmptyName:
    case LibraryOutcome::kInvalidName: return 242;
    case LibraryOutcome::kDuplicateName: return 241;
    case LibraryOutcome::kNothingSelected: return 233;
    case LibraryOutcome::kInUse: return 257;
    default: return 0;
  }
}

LibraryEditResult NewMacro(MacroLibrary& library, const MacroItemLocation& selected, std::u16string_view name) {
  return NewItem(library, selected, name, false);
}

LibraryEditResult NewFolder(MacroLibrary& library, const MacroItemLocation& selected, std::u16string_view name) {
  return NewItem(library, selected, name, true);
}

LibraryEditResult RenameItem(MacroLibrary& library, const MacroItemLocation& location, std::u16string_view name) {
  MacroItem* item = library.MutableItem(location);
  // When MutableItem gives no item, the rename is refused as nothing selected.
  if (item == nullptr) return {LibraryOutcome::kNothingSelected, location};
  if (name.empty()) return {LibraryOutcome::kEmptyName, location};
  if (name.find(u'\n') != std::u16string_view::npos) return {LibraryOutcome::kInvalidName, location};
  // Keeping the same name succeeds and changes nothing.
  if (item->name == name) return {LibraryOutcome::kDone, location};
  if (library.HasChildNamed(ParentLocation(location), name, SlotIndexOf(location))) {
    return {LibraryOutcome::kDuplicateName, location};
  }
  item->name = std::u16string(name);
  // The macro carries the name a reload of the library would give it, so a button bound right after the
  // rename shows the new name too.
  if (item->macro) item->macro->name = item->name;
  return {LibraryOutcome::kDone, location};
}

bool IsItemInUse(const MacroLibrary& library, const MacroItemLocation& location, const ProfileRecord& currentProfile) {
  // Any macro in the subtree bound by any key of the given profile puts the whole item in use, so
  // a folder cannot be deleted while one macro under it is bound. Other profiles are not looked
  // at.
  bool inUse = false;
  library.ForEachInSubtree(location, [&](const MacroItemLocation&, const MacroItem& item) {
    if (!item.IsMacro()) return;
    for (const KeyAssignment& key : currentProfile.keyAssignments) {
      if (key.value[0] == kMacroCategory && key.macroIndex == item.macro->index) inUse = true;
    }
  });
  return inUse;
}

LibraryEditResult DeleteItem(MacroLibrary& library, const MacroItemLocation& location, const ProfileRecord& currentProfile) {
  if (!library.Item(location).IsUsed()) return {LibraryOutcome::kNothingSelected, location};
  if (IsItemInUse(library, location, currentProfile)) return {LibraryOutcome::kInUse, location};
  // After a delete the selection becomes kNoLocation.
  library.Erase(location);
  return {LibraryOutcome::kDone, kNoLocation};
}

std::u16string ExportMacroFileName(const MacroLibrary& library, const MacroItemLocation& selected) {
  // The name is used as it stands, whatever the item is; "/" and NUL in it become "_".
  return FileNameText(library.Item(selected).name) + u".mkf";
}

std::u16string ExportAllFileName(const MacroLibrary& library, const MacroItemLocation& selected) {
  const MacroItem& item = library.Item(selected);
  // With nothing selected, the export file gets a fixed default name.
  return item.IsUsed() ? FileNameText(item.name) + u".mbf" : u"AllMacroKey.mbf";
}

MacroItemLocation ExtractMacro(const MacroLibrary& library, const MacroItemLocation& location, MacroLibrary& file) {
  // Cleared and given counter 0 first, so a selection that is not a macro leaves an empty file and
  // returns kNoLocation.
  file.Clear();
  file.SetNextMacroIndex(0);
  const MacroItemLocation source = NormalizedLocation(location);
  if (!library.Item(source).IsMacro()) return kNoLocation;
  // The folders above the macro, outermost first.
  std::vector<MacroItemLocation> path{source};
  while (path.front().stage > 0) path.insert(path.begin(), ParentLocation(path.front()));
  MacroItemLocation placed = kNoLocation;
  for (const MacroItemLocation& from : path) {
    // Each item of the path goes to slot 0 under the one before it. The file holds a single chain,
    // and the returned location is the macro's place in that chain.
    placed = ChildLocation(placed, 0);
    file.Store(placed, CopyItem(library.Item(from)));
  }
  // A counter just past the one macro, as a library that made only this macro would hold.
  const std::uint32_t index = library.Item(source).macro->index;
  constexpr auto kHighest = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
  // Macro index 41 gives a counter of 42; the cap keeps the sum within std::int32_t.
  file.SetNextMacroIndex(static_cast<std::int32_t>(std::min(index, kHighest - 1) + 1));
  return placed;
}

LibraryEditResult ExportMacro(const MacroLibrary& library, const MacroItemLocation& selected,
                              const std::filesystem::path& path) {
  MacroLibrary file;
  const MacroItemLocation recorded = ExtractMacro(library, selected, file);
  // With no macro at the selection, nothing is written.
  if (recorded == kNoLocation) return {LibraryOutcome::kNothingToExport, selected};
  const bool written = static_cast<bool>(WriteLibraryFile(path, recorded, file, PathOrigin::kUserChosen));
  return {written ? LibraryOutcome::kDone : LibraryOutcome::kWriteFailed, selected};
}

LibraryEditResult ExportAll(const MacroLibrary& library, const MacroItemLocation& selected,
                            const std::filesystem::path& path) {
  // The whole library is written, with the selection as its recorded location; ImportAll later
  // reads that location to decide what to take.
  const bool written = static_cast<bool>(WriteLibraryFile(path, selected, library, PathOrigin::kUserChosen));
  return {written ? LibraryOutcome::kDone : LibraryOutcome::kWriteFailed, selected};
}

LibraryEditResult ImportMacro(MacroLibrary& library, const MacroItemLocation& selected, const MacroLibrary& file,
                              const MacroItemLocation& fileLocation) {
  const MacroItem& source = file.Item(fileLocation);
  // The file's recorded location must hold a macro; a file whose location names a folder or an
  // empty slot imports nothing.
  if (!source.IsMacro()) return {LibraryOutcome::kNothingToImport, selected};
  // Placed by the same rules as a new macro, so the selection decides the folder, and the name
  // must not already be used there.
  LibraryEditResult result = NewMacro(library, selected, source.name);
  if (result.Succeeded()) CopyImportedMacro(*library.MutableItem(result.selection)->macro, *source.macro);
  return result;
}

LibraryEditResult ImportMacroFile(MacroLibrary& library, const MacroItemLocation& selected,
                                  const std::filesystem::path& path) {
  const auto bytes = ReadFileBytes(path);
  // A file that cannot be read is reported as having nothing to import.
  if (!bytes) return {LibraryOutcome::kNothingToImport, selected};
  return ImportMacroBytes(library, selected, *bytes);
}

LibraryEditResult ImportMacroBytes(MacroLibrary& library, const MacroItemLocation& selected, std::string_view bytes) {
  MacroLibrary file;
  // A damaged file gives what it holds up to the damage; the recorded location decides what is taken.
  const LibraryRead read = ParseLibraryFile(bytes, file);
  return ImportMacro(library, selected, file, read.fileLocation);
}

LibraryEditResult ImportAll(MacroLibrary& library, const MacroItemLocation& selected, const MacroLibrary& file,
                            const MacroItemLocation& fileLocation) {
  // Only a selected folder receives the items; any other selection imports to the top level.
  const bool intoFolder = library.Item(selected).IsFolder();
  const MacroItemLocation destination = intoFolder ? NormalizedLocation(selected) : kNoLocation;

  std::vector<MacroItemLocation> sources;
  // A recorded stage of -1 takes every top-level item of the file.
  if (fileLocation.stage == -1) {
    sources = ChildrenUpToFirstFree(file, kNoLocation);
  } else if (file.Item(fileLocation).IsUsed()) {
    const MacroItemLocation first = NormalizedLocation(fileLocation);
    // A recorded folder is taken alone when importing to the top level; otherwise the recorded
    // item and its later siblings are taken. With siblings in slots 0 to 4 and slot 2 recorded,
    // slots 2, 3 and 4 are taken.
    if (file.Item(first).isFolder && !intoFolder) {
      sources.push_back(first);
    } else {
      for (const auto& sibling : ChildrenUpToFirstFree(file, ParentLocation(first))) {
        if (SlotIndexOf(sibling) >= SlotIndexOf(first)) sources.push_back(sibling);
      }
      // The recorded item may sit after a free slot, which ends the list above.
      if (sources.empty()) sources.push_back(first);
    }
  }
  // Also reached when the recorded location holds no item.
  if (sources.empty()) return {LibraryOutcome::kNothingToImport, selected};

  // Only top-level names are compared, all before any item is created, so one clash refuses the
  // whole import. Clashes further down are left to CreateChild and counted as skipped.
  for (const auto& source : sources) {
    if (library.HasChildNamed(destination, file.Item(source).name)) return {LibraryOutcome::kDuplicateName, selected};
  }
  LibraryEditResult result{LibraryOutcome::kDone, selected};
  // Items that find no place are counted as skipped while the outcome stays kDone.
  for (const auto& source : sources) ImportItem(library, destination, file, source, result);
  // Opens the receiving folder so the imported rows show.
  if (MacroItem* folder = library.MutableItem(destination)) folder->isOpen = true;
  return result;
}

LibraryEditResult ImportAllFile(MacroLibrary& library, const MacroItemLocation& selected,
                                const std::filesystem::path& path) {
  const auto bytes = ReadFileBytes(path);
  if (!bytes) return {LibraryOutcome::kNothingToImport, selected};
  return ImportAllBytes(library, selected, *bytes);
}

LibraryEditResult ImportAllBytes(MacroLibrary& library, const MacroItemLocation& selected, std::string_view bytes) {
  MacroLibrary file;
  // Even a damaged file is used as far as it was read.
  const LibraryRead read = ParseLibraryFile(bytes, file);
  return ImportAll(library, selected, file, read.fileLocation);
}

}  // namespace pelrin
