// Property: for random valid libraries, writing then reading the library file gives the same tree, and
// reading then writing gives the same bytes.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "macros/library_file.h"

namespace pelrin {
namespace {

using ItemImage = std::tuple<int, int, int, int, std::u16string, bool, bool, MacroKey>;

// Flattens a library into comparable tuples in ForEachItem order; a folder gets a default MacroKey
// so the tuples still compare.
std::vector<ItemImage> Items(const MacroLibrary& library) {
  std::vector<ItemImage> items;
  library.ForEachItem([&items](const MacroItemLocation& l, const MacroItem& item) {
    items.emplace_back(l.stage, l.stage0Index, l.stage1Index, l.stage2Index, item.name, item.isFolder, item.isOpen,
                       item.macro ? *item.macro : MacroKey{});
  });
  return items;
}

class RandomLibraries {
 public:
  explicit RandomLibraries(unsigned seed) : random_(seed) {}

  // Fills slots from 0 without gaps: up to 7 top items, half of them folders, each with up to 5
  // children, a third of those folders holding up to 3 third-level macros.
  std::unique_ptr<MacroLibrary> Library() {
    auto library = std::make_unique<MacroLibrary>();
    // Indexes restart at 0 for each library.
    nextIndex_ = 0;
    for (int i = 0, n = Below(8); i < n; ++i) {
      const bool folder = Below(2) == 0;
      Store(*library, {0, i, 0, 0}, folder);
      if (!folder) continue;
      for (int j = 0, m = Below(6); j < m; ++j) {
        const bool subFolder = Below(3) == 0;
        Store(*library, {1, i, j, 0}, subFolder);
        if (!subFolder) continue;
        for (int k = 0, p = Below(4); k < p; ++k) Store(*library, {2, i, j, k}, false);
      }
    }
    // The counter ends 0 to 49 above nextIndex_, which is already past every assigned index, so it
    // is not always the largest index plus one.
    library->SetNextMacroIndex(static_cast<std::int32_t>(nextIndex_ + static_cast<std::uint32_t>(Below(50))));
    return library;
  }

 private:
  // Uniform over 0 to limit-1 inclusive.
  int Below(int limit) { return std::uniform_int_distribution<int>(0, limit - 1)(random_); }

  // Unique among siblings through the slot number; any unit but the line feed after it.
  std::u16string Name(const MacroItemLocation& l) {
    // The letter comes from the slot, and siblings never share a slot, so sibling names stay
    // unique whatever follows.
    std::u16string name = u"n" + std::u16string(1, static_cast<char16_t>(u'A' + SlotIndexOf(l)));
    for (int i = 0, n = Below(12); i < n; ++i) {
      char16_t unit;
      do {
        // One draw in three takes any UTF-16 unit; the rest pick from characters the file writes
        // as separators or that test plain text handling: equals, semicolon, tab, space, a
        // non-ASCII character and x.
        unit = static_cast<char16_t>(Below(3) == 0 ? Below(0x10000) : u"=;\t 中x"[Below(6)]);
      } while (unit == u'\n');
      name += unit;
    }
    return name;
  }

  void Store(MacroLibrary& library, const MacroItemLocation& location, bool folder) {
    MacroItem item;
    item.name = Name(location);
    item.isFolder = folder;
    if (folder) {
      item.isOpen = Below(2) == 0;
    } else {
      auto macro = std::make_unique<MacroKey>(CreateMacroKey(item.name));
      macro->index = nextIndex_;
      // Steps of 1 to 3 keep indexes unique and increasing but not contiguous.
      nextIndex_ += 1 + static_cast<std::uint32_t>(Below(3));
      macro->loopType = static_cast<std::uint8_t>(Below(256));
      macro->loopCount = static_cast<std::uint8_t>(Below(256));
      macro->commandCount = static_cast<std::uint8_t>(Below(256));
      macro->actionCount = static_cast<std::uint32_t>(Below(static_cast<int>(kMaxMacroActions) + 1));
      // Every entry is random, including those past actionCount, so the round trip must keep the
      // whole action array.
      for (auto& action : macro->actions) action = static_cast<MacroAction>(random_());
      item.macro = std::move(macro);
    }
    ASSERT_TRUE(library.Store(location, std::move(item)));
  }

  std::mt19937 random_;
  std::uint32_t nextIndex_ = 0;
};

TEST(LibraryFileRoundTrip, RandomLibrariesSurviveWriteThenReadAndFilesReadThenWrite) {
  RandomLibraries random(4242);
  // One target is reused across all libraries, so the parse must replace whatever the previous
  // library left in it.
  auto read = std::make_unique<MacroLibrary>();
  for (int i = 0; i < 60; ++i) {
    const auto library = random.Library();
    // The recorded location varies between libraries; only its stage0Index is checked after
    // reading.
    const MacroItemLocation recorded{1, i % 3, 1, 0};
    const std::string bytes = EncodeLibraryFile(*library, recorded);
    const LibraryRead result = ParseLibraryFile(bytes, *read);
    ASSERT_TRUE(result.complete) << "library " << i;
    EXPECT_EQ(result.skippedItems, 0);
    EXPECT_EQ(result.fileLocation.stage0Index, recorded.stage0Index);
    EXPECT_EQ(read->NextMacroIndex(), library->NextMacroIndex());
    ASSERT_EQ(Items(*read), Items(*library)) << "library " << i;
    // Re-encoding what was read, with the location read back, must reproduce the original bytes
    // exactly.
    ASSERT_EQ(EncodeLibraryFile(*read, result.fileLocation), bytes) << "library " << i;
  }
}

}  // namespace
}  // namespace pelrin
