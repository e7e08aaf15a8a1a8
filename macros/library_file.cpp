// Reading and writing the macro library file.
#include "macros/library_file.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "settings/hex_text.h"
#include "settings/text.h"
#include "settings/text_file.h"

namespace pelrin {
namespace {

// The first line must equal this exactly; any other first line leaves the target empty and the
// read incomplete.
constexpr std::u16string_view kHeader = u"[MacroLibrary]";

// The text after the first "="; none when there is no "=" or nothing follows it. The key is not read.
std::optional<std::u16string_view> ValueOf(std::u16string_view line) {
  const auto pair = SplitKeyValue(line, {.allowEmptyKey = true});
  if (!pair) return std::nullopt;
  return pair->value;
}

template <typename Int>
Int ClampedInteger(std::u16string_view text) {
  // The parsed value is clamped to Int's range before the cast, so "300" read as std::uint8_t
  // gives 255 rather than the wrapped 44.
  const long long value = ParseLeadingInteger(text, 10);
  return static_cast<Int>(std::clamp<long long>(value, std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max()));
}

// "...stage=%d;stage0Index=%d;stage1Index=%d;stage2Index=%d;": the text after each of the first four "="
// up to the next ";". A value without a digit counts as missing.
std::optional<MacroItemLocation> ParseLocation(std::u16string_view line) {
  // The line must hold an "=" with text after it before the four values are searched for.
  if (!ValueOf(line)) return std::nullopt;
  int values[4] = {};
  std::size_t from = 0;
  for (int& value : values) {
    // Each search starts just past the previous "=", so the key text before each "=" is ignored:
    // "stage=1;stage0Index=3;stage1Index=7;stage2Index=0;" gives {1, 3, 7, 0}.
    const std::size_t equals = line.find(u'=', from);
    if (equals == std::u16string_view::npos) return std::nullopt;
    // With no later ";" the value runs to the line's end.
    const std::size_t end = std::min(line.find(u';', equals + 1), line.size());
    const std::u16string_view text = line.substr(equals + 1, end - equals - 1);
    const auto firstDigit = std::find_if(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
    // An empty value, or one like "x", makes the whole location missing, which ends the read.
    if (firstDigit == text.end()) return std::nullopt;
    value = ClampedInteger<int>(text);
    from = equals + 1;
  }
  return MacroItemLocation{values[0], values[1], values[2], values[3]};
}


// Walks the lines; an empty line ends the file.
class LineCursor {
 public:
  // The cursor keeps a reference to the lines, which must outlive it.
  explicit LineCursor(const std::vector<std::u16string>& lines) : lines_(lines) {}
  std::optional<std::u16string_view> Next() {
    // It does not step past an empty line, so once one is reached every later call gives none.
    if (next_ >= lines_.size() || lines_[next_].empty()) return std::nullopt;
    return std::u16string_view(lines_[next_++]);
  }
  // The line is consumed even when it yields no value.
  std::optional<std::u16string_view> NextValue() {
    auto line = Next();
    return line ? ValueOf(*line) : std::nullopt;
  }

 private:
  const std::vector<std::u16string>& lines_;
  std::size_t next_ = 0;
};

// Reads one item block whose name line is `nameLine`; false when the file breaks off or is malformed.
bool ReadItemBlock(std::u16string_view nameLine, LineCursor& cursor, MacroLibrary& target, LibraryRead& result) {
  // A name line with nothing after "=" counts as malformed and ends the read.
  const auto name = ValueOf(nameLine);
  if (!name) return false;
  const auto locationLine = cursor.Next();
  const auto location = locationLine ? ParseLocation(*locationLine) : std::nullopt;
  if (!location) return false;
  // Both flag lines are required for every item; the open flag is only read for folders.
  const auto folderFlag = cursor.NextValue();
  const auto openFlag = cursor.NextValue();
  if (!folderFlag || !openFlag) return false;

  MacroItem item;
  item.name = std::u16string(*name);
  item.isFolder = ParseLeadingInteger(*folderFlag, 10) != 0;
  if (item.isFolder) {
    item.isOpen = ParseLeadingInteger(*openFlag, 10) != 0;
  } else {
    // These come in the order AppendItemBlock writes them: index, loop type, loop count, action
    // count, command count.
    std::optional<std::u16string_view> fields[5];
    for (auto& field : fields) {
      field = cursor.NextValue();
      if (!field) return false;
    }
    const auto allAction = cursor.NextValue();
    // An AllAction value of any other length is malformed and ends the read.
    if (!allAction || allAction->size() != kAllActionLength) return false;
    auto macro = std::make_unique<MacroKey>(CreateMacroKey(item.name));
    macro->index = static_cast<std::uint32_t>(ParseLeadingInteger(*fields[0], 10));
    macro->loopType = ClampedInteger<std::uint8_t>(*fields[1]);
    macro->loopCount = ClampedInteger<std::uint8_t>(*fields[2]);
    // Kept wide so that an out-of-range count is seen before it is narrowed.
    const long long actionCount = ParseLeadingInteger(*fields[3], 10);
    macro->commandCount = ClampedInteger<std::uint8_t>(*fields[4]);
    // Each byte's conversion stops at the first character that is not a hexadecimal digit.
    macro->actions = ParseAllAction(*allAction, HexPairRule::kLeadingDigits);
    // A count the action array cannot hold would send every later reader past its end.
    if (actionCount < 0 || actionCount > static_cast<long long>(kMaxMacroActions)) {
      // Returning true means the block was read whole, so reading goes on with the next block
      // while this item is dropped.
      ++result.skippedItems;
      return true;
    }
    macro->actionCount = static_cast<std::uint32_t>(actionCount);
    item.macro = std::move(macro);
  }
  // Folders live only at the first two levels.
  if (!IsSlotLocation(*location) || (item.isFolder && location->stage == 2)) {
    ++result.skippedItems;
    return true;
  }
  target.Store(*location, std::move(item));
  return true;
}

// A counter at or below an index already in use would hand that index out again, and a button bound to the
// old macro would then play the new one.
void KeepIndexCounterAheadOfMacros(MacroLibrary& library) {
  // The counter is left alone when it is not negative and above every macro index. Otherwise it
  // becomes the highest index plus one, capped at the largest std::int32_t. Highest 5 with counter
  // 3 gives 6; no macros with counter -1 gives 0; a highest index of 4000000000 gives 2147483647.
  std::optional<std::uint32_t> highest;
  library.ForEachItem([&](const MacroItemLocation&, const MacroItem& item) {
    if (item.IsMacro()) highest = std::max(highest.value_or(0), item.macro->index);
  });
  const std::int32_t next = library.NextMacroIndex();
  if (next >= 0 && (!highest || static_cast<std::uint32_t>(next) > *highest)) return;
  constexpr auto kLimit = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
  library.SetNextMacroIndex(static_cast<std::int32_t>(!highest ? 0 : std::min(*highest, kLimit - 1) + 1));
}

LibraryRead ParseLines(const std::vector<std::u16string>& lines, MacroLibrary& target) {
  LibraryRead result;
  // Cleared before the header is checked, so a file that is not a library leaves the target empty.
  target.Clear();
  LineCursor cursor(lines);
  const auto header = cursor.Next();
  if (!header || *header != kHeader) return result;
  const auto counter = cursor.NextValue();
  if (!counter) return result;
  // Clamped into std::int32_t; a counter that is too low is repaired after the items are read.
  target.SetNextMacroIndex(ClampedInteger<std::int32_t>(*counter));
  const auto locationLine = cursor.Next();
  const auto location = locationLine ? ParseLocation(*locationLine) : std::nullopt;
  if (!location) return result;
  // Set only once the third line has parsed; a file cut before it keeps the location LibraryRead
  // starts with.
  result.fileLocation = *location;
  bool complete = true;
  // Blocks follow until an empty line or the end; a failed block keeps the items stored before it.
  while (const auto nameLine = cursor.Next()) {
    if (!ReadItemBlock(*nameLine, cursor, target, result)) {
      complete = false;
      break;
    }
  }
  // This runs on incomplete reads too, so a part-read library never hands out an index its macros
  // already hold.
  KeepIndexCounterAheadOfMacros(target);
  result.complete = complete;
  return result;
}

// Gives the text ParseLocation reads back, with a ";" after each value.
std::u16string LocationText(const MacroItemLocation& l) {
  return u"stage=" + FormatDecimal(l.stage) + u";stage0Index=" + FormatDecimal(l.stage0Index) +
         u";stage1Index=" + FormatDecimal(l.stage1Index) + u";stage2Index=" + FormatDecimal(l.stage2Index) + u";";
}

void AppendItemBlock(std::vector<std::u16string>& lines, const MacroItemLocation& location, const MacroItem& item) {
  // One tab per stage; the reader ignores everything before each "=", so the indentation has no
  // effect on reading.
  const std::u16string indent(static_cast<std::size_t>(location.stage), u'\t');
  lines.push_back(indent + u"++++++++MacroItemName=" + item.name);
  lines.push_back(indent + u"MacroItemLocation:" + LocationText(location));
  lines.push_back(indent + u"MacroItemIsFolder=" + FormatDecimal(item.isFolder ? 1 : 0));
  lines.push_back(indent + u"MacroItemFolderIsOpen=" + FormatDecimal(item.isOpen ? 1 : 0));
  if (item.isFolder) return;
  // A macro item without a MacroKey still gets all six macro lines, from default values, since the
  // reader requires them.
  static const MacroKey kNoActions;
  const MacroKey& macro = item.macro ? *item.macro : kNoActions;
  lines.push_back(indent + u"MacroKeyIndex=" + FormatDecimal(macro.index));
  lines.push_back(indent + u"MacroKeyLoopType=" + FormatDecimal(macro.loopType));
  lines.push_back(indent + u"MacroKeyLoopNum=" + FormatDecimal(macro.loopCount));
  lines.push_back(indent + u"MacroActionNum=" + FormatDecimal(macro.actionCount));
  lines.push_back(indent + u"MacroCommandActionNum=" + FormatDecimal(macro.commandCount));
  std::u16string all = indent + u"AllAction=";
  AppendAllAction(all, macro.actions);
  lines.push_back(std::move(all));
}

}  // namespace

// Reading is limited to kMaxLibraryFileBytes; a failed read returns before the target is touched.
Result<LibraryRead> ReadLibraryFile(const std::filesystem::path& path, MacroLibrary& target) {
  const Result<std::string> bytes = ReadFileBytes(path, kMaxLibraryFileBytes);
  if (!bytes) return bytes.status();
  return ParseLibraryFile(*bytes, target);
}

LibraryRead ParseLibraryFile(std::string_view bytes, MacroLibrary& target) {
  return ParseLines(SplitUtf16Lines(bytes), target);
}

std::vector<std::u16string> LibraryFileLines(const MacroLibrary& library, const MacroItemLocation& recordedLocation) {
  std::vector<std::u16string> lines;
  lines.emplace_back(kHeader);
  lines.push_back(u"MacroKeyIndex=" + FormatDecimal(library.NextMacroIndex()));
  // The reader looks only at the text after each "=", so this key's spelling does not matter to
  // it.
  lines.push_back(u"Select Locaton:" + LocationText(recordedLocation));
  // Items come in ForEachItem's order, each with its block as AppendItemBlock writes it.
  library.ForEachItem([&lines](const MacroItemLocation& location, const MacroItem& item) {
    AppendItemBlock(lines, location, item);
  });
  return lines;
}

std::string EncodeLibraryFile(const MacroLibrary& library, const MacroItemLocation& recordedLocation) {
  return EncodeUtf16Lines(LibraryFileLines(library, recordedLocation));
}

Status WriteLibraryFile(const std::filesystem::path& path, const MacroItemLocation& recordedLocation,
                            const MacroLibrary& library, PathOrigin origin) {
  return WriteUtf16LinesFile(path, LibraryFileLines(library, recordedLocation), origin);
}

}  // namespace pelrin
