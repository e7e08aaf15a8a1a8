// The macro manager's operations: placement of new items, rename, delete, export and import.
#include <gtest/gtest.h>

#include <functional>

#include "library_test_support.h"
#include "macros/library_file.h"
#include "macros/library_operations.h"
#include "settings/text.h"
#include "settings/text_file.h"

namespace pelrin {
namespace {

using testing::FolderItem;
using testing::MacroItemWith;
using testing::TempFolder;
using testing::TreePicture;
using Picture = std::vector<std::string>;

// Locations read as stage (depth 0 to 2), then the slot at each level, with deeper stages carrying
// their ancestors' slots: kY {2,0,0,0} is slot 0 inside S, which is slot 0 inside F.
constexpr MacroItemLocation kF{0, 0, 0, 0}, kM{0, 1, 0, 0}, kG{0, 2, 0, 0};
constexpr MacroItemLocation kS{1, 0, 0, 0}, kX{1, 0, 1, 0}, kY{2, 0, 0, 0}, kZ{2, 0, 0, 1};

// [F] { [S] { Y, Z }, X }, M, [G] {}; macro indexes M 1, X 2, Y 3, Z 4; the next index is 10.
void BuildSample(MacroLibrary& library) {
  library.Clear();
  library.Store(kF, FolderItem(u"F"));
  // M is the only top-level macro with actions, so export and import tests can tell its copy from
  // an empty new macro.
  library.Store(kM, MacroItemWith(u"M", 1, {MakePress(0x41), MakePause(20), MakeRelease(0x41)}));
  library.Store(kG, FolderItem(u"G"));
  library.Store(kS, FolderItem(u"S"));
  library.Store(kX, MacroItemWith(u"X", 2));
  library.Store(kY, MacroItemWith(u"Y", 3, {MakePress(0xE0)}));
  library.Store(kZ, MacroItemWith(u"Z", 4));
  // Y gets non-default loop settings and an event count matching its single press, so copies
  // through export and import are checked on more than the name.
  library.Item(kY).macro->loopType = 4;
  library.Item(kY).macro->loopCount = 9;
  library.Item(kY).macro->commandCount = 1;
  // The counter is set well above the highest used index (4), so a new macro taking 10 shows
  // indexes come from the counter, not from the largest index in the tree.
  library.SetNextMacroIndex(10);
}

// Each entry is stage:slots followed by the name, with folders in brackets; rows are grouped by
// stage and then ordered by slot.
const Picture kSamplePicture = {"0:0,0,0 [F]", "0:1,0,0 M", "0:2,0,0 [G]", "1:0,0,0 [S]",
                                "1:0,1,0 X",   "2:0,0,0 Y", "2:0,0,1 Z"};

TEST(LibraryOperations, NewItemPlacement) {
  const struct {
    const char* what;
    MacroItemLocation selected;
    bool folder;
    std::u16string name;
    LibraryOutcome outcome;
    MacroItemLocation placed;
    // Defaults to 0, the entry of results that carry no message; kNotAllowedHere also carries 0
    // here.
    int languageEntry = 0;
  } cases[] = {
      {"macro, nothing selected", kNoLocation, false, u"N", LibraryOutcome::kDone, {0, 3, 0, 0}},
      {"macro, a macro selected", kM, false, u"N", LibraryOutcome::kDone, {0, 3, 0, 0}},
      {"macro, a third-level macro selected", kY, false, u"N", LibraryOutcome::kDone, {0, 3, 0, 0}},
      {"macro into a first-level folder", kF, false, u"N", LibraryOutcome::kDone, {1, 0, 2, 0}},
      {"macro into a second-level folder", kS, false, u"N", LibraryOutcome::kDone, {2, 0, 0, 2}},
      {"macro into an empty folder", kG, false, u"N", LibraryOutcome::kDone, {1, 2, 0, 0}},
      {"folder, nothing selected", kNoLocation, true, u"N", LibraryOutcome::kDone, {0, 3, 0, 0}},
      {"folder into a first-level folder", kF, true, u"N", LibraryOutcome::kDone, {1, 0, 2, 0}},
      {"folder into a second-level folder", kS, true, u"N", LibraryOutcome::kNotAllowedHere, kS},
      {"sibling name", kNoLocation, false, u"M", LibraryOutcome::kDuplicateName, kNoLocation, 241},
      {"sibling name in a folder", kF, true, u"X", LibraryOutcome::kDuplicateName, kF, 241},
      {"name used elsewhere only", kF, false, u"M", LibraryOutcome::kDone, {1, 0, 2, 0}},
      {"names differ in case", kNoLocation, false, u"m", LibraryOutcome::kDone, {0, 3, 0, 0}},
      {"empty name", kNoLocation, false, u"", LibraryOutcome::kEmptyName, kNoLocation, 242},
      {"line feed in the name", kNoLocation, true, u"a\nb", LibraryOutcome::kInvalidName, kNoLocation, 242},
  };
  // Each case starts from a fresh sample, so no placement depends on an earlier case.
  for (const auto& c : cases) {
    MacroLibrary library;
    BuildSample(library);
    // With no folder selected, or a macro selected at any depth, the item goes to the first free
    // top slot (3); with a folder selected, it goes to the folder's first free child slot: F holds
    // S and X, so slot 2.
    const LibraryEditResult result =
        c.folder ? NewFolder(library, c.selected, c.name) : NewMacro(library, c.selected, c.name);
    EXPECT_EQ(result.outcome, c.outcome) << c.what;
    EXPECT_EQ(result.selection, c.placed) << c.what;
    EXPECT_EQ(result.LanguageEntry(), c.languageEntry) << c.what;
    // A refused creation leaves both the tree and the index counter exactly as built.
    if (c.outcome != LibraryOutcome::kDone) {
      EXPECT_EQ(TreePicture(library), kSamplePicture) << c.what;
      EXPECT_EQ(library.NextMacroIndex(), 10) << c.what;
      continue;
    }
    const MacroItem& item = library.Item(c.placed);
    EXPECT_EQ(item.name, c.name) << c.what;
    EXPECT_EQ(item.isFolder, c.folder) << c.what;
    // Success adds exactly one row and moves nothing else.
    EXPECT_EQ(TreePicture(library).size(), kSamplePicture.size() + 1) << c.what;
    // Folders carry no MacroKey and take no index; a new macro equals a freshly created key whose
    // index is the counter's old value (10), and the counter then moves to 11.
    if (c.folder) {
      EXPECT_EQ(item.macro, nullptr) << c.what;
      EXPECT_EQ(library.NextMacroIndex(), 10) << c.what;
    } else {
      MacroKey expected = CreateMacroKey(c.name);
      expected.index = 10;
      EXPECT_EQ(*item.macro, expected) << c.what;
      EXPECT_EQ(library.NextMacroIndex(), 11) << c.what;
    }
    // Creating inside a selected folder opens it, so the new item is visible; the check applies
    // only when the selection is a folder.
    if (library.Item(c.selected).isFolder) {
      EXPECT_TRUE(library.Item(c.selected).isOpen) << c.what;
    }
  }
}

TEST(LibraryOperations, FullLevelCreatesNothing) {
  MacroLibrary library;
  // The names mA, mB and so on differ in every slot, so each creation succeeds until the top level
  // has no empty slot.
  for (int i = 0; i < kSlotsPerLevel; ++i) {
    ASSERT_TRUE(NewMacro(library, kNoLocation, u"m" + std::u16string(1, static_cast<char16_t>(u'A' + i))).Succeeded());
  }
  // A full level gives kNoFreeSlot, which carries no message entry.
  EXPECT_EQ(NewFolder(library, kNoLocation, u"more").outcome, LibraryOutcome::kNoFreeSlot);
  EXPECT_EQ(NewFolder(library, kNoLocation, u"more").LanguageEntry(), 0);
  // The empty library's counter starts at 0, and each of the kSlotsPerLevel macros took one index.
  EXPECT_EQ(library.NextMacroIndex(), kSlotsPerLevel);
  // Indexes stay unique: every new macro took the next one.
  for (int i = 0; i < kSlotsPerLevel; ++i) EXPECT_EQ(library.FindMacroByIndex(static_cast<std::uint32_t>(i)), (MacroItemLocation{0, i, 0, 0}));
}

TEST(LibraryOperations, Rename) {
  MacroLibrary library;
  BuildSample(library);
  // Names clash with siblings of either kind: X may not take the name of its sibling folder S.
  EXPECT_EQ(RenameItem(library, kX, u"S").outcome, LibraryOutcome::kDuplicateName);
  EXPECT_EQ(RenameItem(library, kX, u"").outcome, LibraryOutcome::kEmptyName);
  // Renaming an item to its own name is not a clash with itself.
  EXPECT_EQ(RenameItem(library, kX, u"X").outcome, LibraryOutcome::kDone);
  // An empty slot counts as no selection.
  EXPECT_EQ(RenameItem(library, {0, 5, 0, 0}, u"Q").outcome, LibraryOutcome::kNothingSelected);
  // None of the refused or unchanged renames above touched the tree.
  EXPECT_EQ(TreePicture(library), kSamplePicture);

  EXPECT_EQ(RenameItem(library, kX, u"M").outcome, LibraryOutcome::kDone);  // M is not a sibling of X
  // For a macro, the new name also reaches the MacroKey's own name field.
  EXPECT_EQ(library.Item(kX).macro->name, u"M");
  EXPECT_EQ(RenameItem(library, kS, u"T").outcome, LibraryOutcome::kDone);
  EXPECT_EQ(library.Item(kS).name, u"T");
}

// Binds key assignment 3 to a macro index; in these cases category 0x90 makes the index block
// deletion, while with 0x10 the same index does not.
ProfileRecord ProfileBinding(std::uint32_t macroIndex, std::uint8_t category) {
  ProfileRecord profile;
  profile.keyAssignments[3].value = {category, 0, 0};
  profile.keyAssignments[3].macroIndex = macroIndex;
  return profile;
}

// Deleting a folder checks every macro in its subtree: Z (index 4) two levels under F blocks
// deleting F.
TEST(LibraryOperations, DeleteRefusesWhatTheCurrentProfilePlays) {
  const struct {
    const char* what;
    MacroItemLocation target;
    ProfileRecord profile;
    LibraryOutcome outcome;
    Picture after;
  } cases[] = {
      {"macro bound", kM, ProfileBinding(1, 0x90), LibraryOutcome::kInUse, kSamplePicture},
      {"macro deep inside the folder bound", kF, ProfileBinding(4, 0x90), LibraryOutcome::kInUse, kSamplePicture},
      {"old index of a slot that is no longer a macro", kM, ProfileBinding(1, 0x10), LibraryOutcome::kDone,
       {"0:0,0,0 [F]", "0:1,0,0 [G]", "1:0,0,0 [S]", "1:0,1,0 X", "2:0,0,0 Y", "2:0,0,1 Z"}},
      {"folder with its subtree; later siblings move up", kF, ProfileBinding(1, 0x90), LibraryOutcome::kDone,
       {"0:0,0,0 M", "0:1,0,0 [G]"}},
      {"first of two third-level macros", kY, ProfileBinding(3, 0x10), LibraryOutcome::kDone,
       {"0:0,0,0 [F]", "0:1,0,0 M", "0:2,0,0 [G]", "1:0,0,0 [S]", "1:0,1,0 X", "2:0,0,0 Z"}},
      {"nothing there", {0, 7, 0, 0}, ProfileRecord{}, LibraryOutcome::kNothingSelected, kSamplePicture},
      {"no location", kNoLocation, ProfileRecord{}, LibraryOutcome::kNothingSelected, kSamplePicture},
  };
  // On success later siblings move up one slot and a deleted folder's subtree goes with it, so
  // deleting F leaves M at slot 0 and G at slot 1.
  for (const auto& c : cases) {
    MacroLibrary library;
    BuildSample(library);
    const LibraryEditResult result = DeleteItem(library, c.target, c.profile);
    EXPECT_EQ(result.outcome, c.outcome) << c.what;
    EXPECT_EQ(TreePicture(library), c.after) << c.what;
    // A successful delete clears the selection, since the slot now holds a different item or
    // nothing.
    if (c.outcome == LibraryOutcome::kDone) {
      EXPECT_EQ(result.selection, kNoLocation) << c.what;
    }
  }
  // kInUse and kNothingSelected carry their own message entries.
  EXPECT_EQ(LanguageEntryFor(LibraryOutcome::kInUse), 257);
  EXPECT_EQ(LanguageEntryFor(LibraryOutcome::kNothingSelected), 233);
}

TEST(LibraryOperations, DeletedSlotsComeBackEmpty) {
  MacroLibrary library;
  BuildSample(library);
  ASSERT_TRUE(DeleteItem(library, kF, ProfileRecord{}).Succeeded());
  // G moved into slot 1 without children; slot 2 is free again and a new folder there starts empty.
  ASSERT_EQ(NewFolder(library, kNoLocation, u"H").selection, kG);
  // FirstFreeSlot gives a folder's lowest empty child slot, so 0 means H inherited no children
  // from what was stored at top slot 2 before.
  EXPECT_EQ(library.FirstFreeSlot(kG), 0);
  EXPECT_EQ(TreePicture(library), (Picture{"0:0,0,0 M", "0:1,0,0 [G]", "0:2,0,0 [H]"}));
}

TEST(LibraryOperations, TreeRowsFollowOpenFolders) {
  MacroLibrary library;
  BuildSample(library);
  auto names = [&library] {
    std::vector<std::string> shown;
    // Each row shows its depth and name; only children of open folders appear, walked depth first.
    for (const MacroTreeRow& row : VisibleTreeRows(library)) shown.push_back(std::to_string(row.depth) + ToUtf8(*row.name));
    return shown;
  };
  EXPECT_EQ(names(), (Picture{"0F", "0M", "0G"}));
  // Opening S alone shows nothing while its parent F stays closed.
  library.MutableItem(kS)->isOpen = true;  // inside a closed folder: still hidden
  EXPECT_EQ(names(), (Picture{"0F", "0M", "0G"}));
  ASSERT_TRUE(NewMacro(library, kF, u"N").Succeeded());  // opens F
  // Creating N inside F opens F, and S was opened earlier, so Y and Z now show under S, ahead of X
  // and N.
  EXPECT_EQ(names(), (Picture{"0F", "1S", "2Y", "2Z", "1X", "1N", "0M", "0G"}));
  // Rows count from 0: F, S, Y, Z, then X at 4.
  EXPECT_EQ(RowOf(VisibleTreeRows(library), kX), 4);
  library.CollapseAllFolders();
  EXPECT_EQ(names(), (Picture{"0F", "0M", "0G"}));
  // RowOf gives -1 for an item that is hidden, and for kNoLocation.
  EXPECT_EQ(RowOf(VisibleTreeRows(library), kX), -1);
  EXPECT_EQ(RowOf(VisibleTreeRows(library), kNoLocation), -1);
}

// ---- Export and import ----

std::string Exported(const MacroLibrary& library, const MacroItemLocation& selected) {
  // Encodes the whole library with the given selection recorded in the file; imports use that
  // recorded location to choose what to take.
  return EncodeLibraryFile(library, selected);
}

TEST(MacroFiles, ExportMacroAndImportItElsewhere) {
  TempFolder folder;
  MacroLibrary source;
  BuildSample(source);
  // The suggested file name is the macro's name plus .mkf.
  EXPECT_EQ(ExportMacroFileName(source, kY), u"Y.mkf");
  const auto path = folder.path() / "Y.mkf";
  ASSERT_TRUE(ExportMacro(source, kY, path).Succeeded());
  // A folder cannot be exported as a macro, and the refusal writes no file.
  EXPECT_EQ(ExportMacro(source, kF, folder.path() / "F.mkf").outcome, LibraryOutcome::kNothingToExport);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "F.mkf"));
  const auto lines = ReadUtf16LinesFile(path);
  ASSERT_TRUE(lines.has_value());
  // The file records Y at stage 2 with all slots 0, because the export places the macro and its
  // folders in first slots.
  EXPECT_EQ((*lines)[2], u"Select Locaton:stage=2;stage0Index=0;stage1Index=0;stage2Index=0;");

  MacroLibrary target;
  BuildSample(target);
  // An imported macro is placed as a new macro would be: first free top slot 3 here, equal to the
  // source except for a fresh index (10) from the target's counter.
  const LibraryEditResult result = ImportMacroFile(target, kNoLocation, path);
  ASSERT_EQ(result.outcome, LibraryOutcome::kDone);
  EXPECT_EQ(result.selection, (MacroItemLocation{0, 3, 0, 0}));
  MacroKey expected = *source.Item(kY).macro;
  expected.index = 10;
  EXPECT_EQ(*target.Item(result.selection).macro, expected);
  EXPECT_EQ(target.NextMacroIndex(), 11);

  // Importing the same file again clashes with the Y now at the top level and leaves the counter
  // at 11.
  const LibraryEditResult again = ImportMacroFile(target, kNoLocation, path);
  EXPECT_EQ(again.outcome, LibraryOutcome::kDuplicateName);
  EXPECT_EQ(again.LanguageEntry(), 241);
  EXPECT_EQ(target.NextMacroIndex(), 11);

  // Imported into the empty folder G, it lands at G's slot 0 and G is opened.
  const LibraryEditResult intoFolder = ImportMacroFile(target, kG, path);  // placed like a new macro
  EXPECT_EQ(intoFolder.selection, (MacroItemLocation{1, 2, 0, 0}));
  EXPECT_TRUE(target.Item(kG).isOpen);
}

TEST(MacroFiles, ExportMacroHoldsOnlyThatMacroUnderItsFolders) {
  TempFolder folder;
  MacroLibrary source;
  BuildSample(source);
  MacroKey& z = *source.MutableItem(kZ)->macro;  // the last child of a second-level folder, after Y
  InsertAction(z, 0, MakePress(0x5A));
  InsertAction(z, 1, MakePause(4000));
  InsertAction(z, 2, MakeRelease(0x5A));
  // Two events: the press and the release; the pause does not count.
  z.commandCount = 2;
  z.loopType = 1;
  z.loopCount = 7;
  const struct {
    MacroItemLocation macro;
    Picture file;  // the whole file: the folders above the macro, each in the first slot, and the macro
    MacroItemLocation recorded;
  } cases[] = {
      {kZ, {"0:0,0,0 [F]", "1:0,0,0 [S]", "2:0,0,0 Z"}, {2, 0, 0, 0}},
      {kX, {"0:0,0,0 [F]", "1:0,0,0 X"}, {1, 0, 0, 0}},
      {kM, {"0:0,0,0 M"}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const MacroItem& exported = source.Item(c.macro);
    SCOPED_TRACE(ToUtf8(exported.name));
    const auto path = folder.path() / "one.mkf";
    // The same path is overwritten for each case.
    ASSERT_TRUE(ExportMacro(source, c.macro, path).Succeeded());
    MacroLibrary file;
    const Result<LibraryRead> read = ReadLibraryFile(path, file);
    ASSERT_TRUE(ReadComplete(read));
    // Only the macro's ancestor folders are written, each moved to slot 0, so Z ends up at
    // {2,0,0,0} however deep its siblings were.
    EXPECT_EQ(TreePicture(file), c.file);
    EXPECT_EQ(read->fileLocation, c.recorded);
    ASSERT_TRUE(file.Item(c.recorded).IsMacro());
    // Inside the file the macro keeps its own index; only import gives it a new one.
    EXPECT_EQ(*file.Item(c.recorded).macro, *exported.macro);
    // The file's counter stays above the exported macro's index.
    EXPECT_GT(file.NextMacroIndex(), static_cast<std::int32_t>(exported.macro->index));

    // Imported into the folder G of another library, it arrives where a new macro goes, with its name,
    // actions and loop settings, under a new index.
    MacroLibrary target;
    BuildSample(target);
    // After import, name, actions and loop settings match the source, while the index comes from
    // the target (10).
    const LibraryEditResult imported = ImportMacroFile(target, kG, path);
    ASSERT_EQ(imported.outcome, LibraryOutcome::kDone);
    EXPECT_EQ(imported.selection, (MacroItemLocation{1, 2, 0, 0}));
    MacroKey expected = *exported.macro;
    expected.index = 10;
    EXPECT_EQ(*target.Item(imported.selection).macro, expected);
  }
}

TEST(MacroLibraryContents, SameContentsSeesEveryChangeASaveWouldWrite) {
  MacroLibrary sample;
  BuildSample(sample);
  const struct {
    const char* what;
    std::function<void(MacroLibrary&)> change;
    bool same;
  } cases[] = {
      {"nothing", [](MacroLibrary&) {}, true},
      {"a folder opened", [](MacroLibrary& l) { l.MutableItem(kS)->isOpen = true; }, true},
      {"an action", [](MacroLibrary& l) { l.MutableItem(kY)->macro->actions[0] = MakeRelease(0xE0); }, false},
      {"an action past the count", [](MacroLibrary& l) { l.MutableItem(kZ)->macro->actions[5] = 1; }, false},
      {"the loop count", [](MacroLibrary& l) { l.MutableItem(kY)->macro->loopCount = 8; }, false},
      {"a folder's name", [](MacroLibrary& l) { l.MutableItem(kG)->name = u"H"; }, false},
      {"a new item", [](MacroLibrary& l) { l.Store({1, 2, 0, 0}, FolderItem(u"N")); }, false},
      {"an item gone", [](MacroLibrary& l) { l.Erase(kZ); }, false},
      {"the index counter", [](MacroLibrary& l) { l.SetNextMacroIndex(11); }, false},
  };
  for (const auto& c : cases) {
    MacroLibrary copy;
    // Each case changes its own copy of the sample and leaves the sample untouched.
    CopyLibrary(sample, copy);
    EXPECT_EQ(TreePicture(copy), kSamplePicture) << c.what;
    c.change(copy);
    // Opening a folder is not a change, but an action entry past actionCount is; each case is
    // compared both ways round.
    EXPECT_EQ(SameContents(sample, copy), c.same) << c.what;
    EXPECT_EQ(SameContents(copy, sample), c.same) << c.what;
  }
  // Only macros are counted: M, X, Y and Z.
  EXPECT_EQ(CountMacros(sample), 4);
}

TEST(MacroFiles, ImportMacroWithNothingToTake) {
  MacroLibrary source;
  BuildSample(source);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not a library file", "\xFF\xFEgarbage"},
      {"recorded location holds nothing", Exported(source, kNoLocation)},
      {"recorded location is a folder", Exported(source, kF)},
      {"recorded location outside the tree", Exported(source, {5, 0, 0, 0})},
  };
  // A single-macro import needs a macro at the recorded location; otherwise nothing is imported
  // and the target stays as built.
  for (const auto& c : cases) {
    MacroLibrary target;
    BuildSample(target);
    EXPECT_EQ(ImportMacroBytes(target, kNoLocation, c.bytes).outcome, LibraryOutcome::kNothingToImport) << c.what;
    EXPECT_EQ(TreePicture(target), kSamplePicture) << c.what;
  }
  MacroLibrary target;
  TempFolder folder;
  // A missing file also counts as nothing to import, not as a read failure.
  EXPECT_EQ(ImportMacroFile(target, kNoLocation, folder.path() / "absent.mkf").outcome, LibraryOutcome::kNothingToImport);
}

TEST(MacroFiles, ImportAll) {
  MacroLibrary sample;
  BuildSample(sample);
  MacroLibrary withA;
  ASSERT_TRUE(NewMacro(withA, kNoLocation, u"A").Succeeded());
  ASSERT_TRUE(NewFolder(withA, kNoLocation, u"D").Succeeded());

  const struct {
    const char* what;
    MacroItemLocation exportedSelection;
    MacroItemLocation importSelection;
    LibraryOutcome outcome;
    // Each case rebuilds that target by parsing an export of withA, so it starts from A at slot 0,
    // D at slot 1 and withA's counter.
    Picture after;  // the target starts as: A (macro), [D] (folder)
    int created;
    int skipped;
  } cases[] = {
      {"everything, nothing selected", kNoLocation, kNoLocation, LibraryOutcome::kDone,
       {"0:0,0,0 A", "0:1,0,0 [D]", "0:2,0,0 [F]", "0:3,0,0 M", "0:4,0,0 [G]", "1:2,0,0 [S]", "1:2,1,0 X",
        "2:2,0,0 Y", "2:2,0,1 Z"},
       7, 0},
      {"everything into a first-level folder: the third level has no room for Y and Z", kNoLocation, {0, 1, 0, 0},
       LibraryOutcome::kDone,
       {"0:0,0,0 A", "0:1,0,0 [D]", "1:1,0,0 [F]", "1:1,1,0 M", "1:1,2,0 [G]", "2:1,0,0 X"}, 4, 3},
      {"deep macro selected: it and its later siblings", kY, kNoLocation, LibraryOutcome::kDone,
       {"0:0,0,0 A", "0:1,0,0 [D]", "0:2,0,0 Y", "0:3,0,0 Z"}, 2, 0},
      {"second-level folder selected, imported at the top: that folder alone", kS, kNoLocation, LibraryOutcome::kDone,
       {"0:0,0,0 A", "0:1,0,0 [D]", "0:2,0,0 [S]", "1:2,0,0 Y", "1:2,1,0 Z"}, 3, 0},
      {"second-level folder selected, imported into a folder: it and its later siblings", kS, {0, 1, 0, 0},
       LibraryOutcome::kDone, {"0:0,0,0 A", "0:1,0,0 [D]", "1:1,0,0 [S]", "1:1,1,0 X", "2:1,0,0 Y", "2:1,0,1 Z"}, 4, 0},
      {"top-level macro selected, imported with a macro selected", kM, {0, 0, 0, 0}, LibraryOutcome::kDone,
       {"0:0,0,0 A", "0:1,0,0 [D]", "0:2,0,0 M", "0:3,0,0 [G]"}, 2, 0},
  };
  for (const auto& c : cases) {
    MacroLibrary target;
    ASSERT_TRUE(ParseLibraryFile(Exported(withA, kNoLocation), target).complete);
    const LibraryEditResult result = ImportAllBytes(target, c.importSelection, Exported(sample, c.exportedSelection));
    EXPECT_EQ(result.outcome, c.outcome) << c.what;
    EXPECT_EQ(TreePicture(target), c.after) << c.what;
    EXPECT_EQ(result.created, c.created) << c.what;
    EXPECT_EQ(result.skipped, c.skipped) << c.what;
    // The import keeps the caller's selection rather than selecting what it created.
    EXPECT_EQ(result.selection, c.importSelection) << c.what;
    // Every imported macro got a fresh index, in creation order after the target's own.
    std::vector<std::uint32_t> indexes;
    target.ForEachItem([&](const MacroItemLocation&, const MacroItem& item) {
      if (item.IsMacro()) indexes.push_back(item.macro->index);
    });
    // After sorting, no two neighbours are equal and the largest index sits one below the counter.
    std::sort(indexes.begin(), indexes.end());
    EXPECT_EQ(std::adjacent_find(indexes.begin(), indexes.end()), indexes.end()) << c.what;
    EXPECT_EQ(indexes.back() + 1, static_cast<std::uint32_t>(target.NextMacroIndex())) << c.what;
  }
}

TEST(MacroFiles, ImportAllCopiesMacrosAndOpensOnlyTheDestination) {
  MacroLibrary sample;
  BuildSample(sample);
  sample.MutableItem(kF)->isOpen = true;
  sample.MutableItem(kS)->isOpen = true;

  MacroLibrary intoFolder;
  ASSERT_TRUE(NewFolder(intoFolder, kNoLocation, u"D").Succeeded());
  // Importing into folder D opens D, while every imported folder starts closed even where the
  // source had it open.
  ASSERT_TRUE(ImportAllBytes(intoFolder, {0, 0, 0, 0}, Exported(sample, kNoLocation)).Succeeded());
  EXPECT_TRUE(intoFolder.Item({0, 0, 0, 0}).isOpen);
  EXPECT_FALSE(intoFolder.Item({1, 0, 0, 0}).isOpen);  // the imported F starts closed

  MacroLibrary atTop;
  ASSERT_TRUE(ImportAllBytes(atTop, kNoLocation, Exported(sample, kNoLocation)).Succeeded());
  EXPECT_FALSE(atTop.Item({1, 0, 0, 0}).isOpen);
  const MacroKey& y = *atTop.Item(kY).macro;
  MacroKey expected = *sample.Item(kY).macro;
  // The copy of Y matches the source in everything but the index, which is fresh rather than the
  // source's 3.
  expected.index = y.index;
  EXPECT_EQ(y, expected);
  EXPECT_NE(y.index, 3u);
}

TEST(MacroFiles, ImportAllRefusesAnyClashAndTakesOnlyFreeSlots) {
  MacroLibrary sample;
  BuildSample(sample);
  MacroLibrary clash;
  ASSERT_TRUE(NewFolder(clash, kNoLocation, u"G").Succeeded());
  // One clash among the top-level names (G) refuses the whole import: nothing is created and the
  // counter stays at 0.
  const LibraryEditResult refused = ImportAllBytes(clash, kNoLocation, Exported(sample, kNoLocation));
  EXPECT_EQ(refused.outcome, LibraryOutcome::kDuplicateName);
  EXPECT_EQ(TreePicture(clash), (Picture{"0:0,0,0 [G]"}));
  EXPECT_EQ(clash.NextMacroIndex(), 0);

  MacroLibrary crowded;
  // Two top slots stay free for the import.
  for (int i = 0; i < kSlotsPerLevel - 2; ++i) ASSERT_TRUE(NewFolder(crowded, kNoLocation, u"f" + FormatDecimal(i)).Succeeded());
  const LibraryEditResult partial = ImportAllBytes(crowded, kNoLocation, Exported(sample, kNoLocation));
  EXPECT_EQ(partial.outcome, LibraryOutcome::kDone);
  EXPECT_EQ(partial.created, 6);  // F with S, X, Y, Z; then M; G finds no slot
  EXPECT_EQ(partial.skipped, 1);
  // After the partial import the top level is full, so FirstFreeSlot reports -1.
  EXPECT_EQ(crowded.FirstFreeSlot(kNoLocation), -1);

  MacroLibrary target;
  EXPECT_EQ(ImportAllBytes(target, kNoLocation, "\xFF\xFE").outcome, LibraryOutcome::kNothingToImport);
  // A recorded selection at an empty slot gives nothing to import, as do bytes that are not a
  // library.
  EXPECT_EQ(ImportAllBytes(target, kNoLocation, Exported(sample, {0, 9, 0, 0})).outcome,
            LibraryOutcome::kNothingToImport);
}

TEST(MacroFiles, ExportAllNamesAndRecordsTheSelection) {
  TempFolder folder;
  MacroLibrary library;
  BuildSample(library);
  // With nothing selected the file gets a fixed name; otherwise it takes the selected item's name
  // plus .mbf.
  EXPECT_EQ(ExportAllFileName(library, kNoLocation), u"AllMacroKey.mbf");
  EXPECT_EQ(ExportAllFileName(library, kS), u"S.mbf");
  ASSERT_TRUE(RenameItem(library, kM, u"a/b").Succeeded());
  // A slash in the name becomes an underscore in the suggested file name.
  EXPECT_EQ(ExportMacroFileName(library, kM), u"a_b.mkf");

  ASSERT_TRUE(ExportAll(library, kNoLocation, folder.path() / "AllMacroKey.mbf").Succeeded());
  MacroLibrary reread;
  const Result<LibraryRead> read = ReadLibraryFile(folder.path() / "AllMacroKey.mbf", reread);
  ASSERT_TRUE(ReadComplete(read));
  // Exporting everything records kNoLocation as the selection.
  EXPECT_EQ(read->fileLocation, kNoLocation);
  // A path into a folder that does not exist fails to write and reports kWriteFailed.
  EXPECT_EQ(ExportAll(library, kNoLocation, folder.path() / "no" / "such.mbf").outcome, LibraryOutcome::kWriteFailed);
}

}  // namespace
}  // namespace pelrin
