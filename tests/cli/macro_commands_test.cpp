// pelrinctl macros: the library tree, export and import of macro files, and the failures that change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/pelrinctl_fixture.h"

namespace pelrin::testing {
namespace {

// The stored form of a text file, written here by hand: UTF-16LE, byte-order mark, line feeds.
std::string Stored(const std::vector<std::u16string>& lines) {
  // Starts with the byte-order mark, then writes each character, including the line feed added
  // after every line, as two bytes with the low byte first. For example, {u"A"} gives FF FE 41 00
  // 0A 00.
  std::string bytes = "\xFF\xFE";
  for (const auto& line : lines) {
    for (char16_t c : line + u"\n") {
      bytes += static_cast<char>(c & 0xFF);
      bytes += static_cast<char>(c >> 8);
    }
  }
  return bytes;
}

// Widens each char to one UTF-16 code unit. The tests pass it only ASCII keys and numbers, where
// each byte maps to the code unit of the same value.
std::u16string Ascii(const std::string& text) { return {text.begin(), text.end()}; }

// Joins the key, used exactly as passed, with the depth and the three positions. For example,
// ("MacroItemLocation:", 2, 0, 0, 1) gives
// "MacroItemLocation:stage=2;stage0Index=0;stage1Index=0;stage2Index=1;".
std::u16string Location(const std::string& key, int stage, int i0, int i1, int i2) {
  return Ascii(key + "stage=" + std::to_string(stage) + ";stage0Index=" + std::to_string(i0) +
               ";stage1Index=" + std::to_string(i1) + ";stage2Index=" + std::to_string(i2) + ";");
}

// Builds the three lines every file here starts with: the section name, the MacroKeyIndex counter,
// and the selection location line. The defaults give stage -1 with all positions 0.
std::vector<std::u16string> Header(int nextIndex, int stage = -1, int i0 = 0, int i1 = 0, int i2 = 0) {
  return {u"[MacroLibrary]", Ascii("MacroKeyIndex=" + std::to_string(nextIndex)),
          Location("Select Locaton:", stage, i0, i1, i2)};
}

// These values go into a macro's block. `events` is written as MacroCommandActionNum, apart from
// the action count. kBurst, for instance, has three actions but 2 events.
struct MacroFields {
  int index;
  int loopType;
  int loopCount;
  std::vector<std::string> actions;  // eight hex digits each
  int events;
};

// Appends one item. Every item gets four lines, and a non-null `macro` adds six more; each line is
// indented by one tab per level of `stage`. The item's position is i0, i1 and i2, one per level
// down to `stage`.
void Block(std::vector<std::u16string>& lines, int stage, int i0, int i1, int i2, const std::u16string& name,
           bool folder, bool open = false, const MacroFields* macro = nullptr) {
  const std::u16string tabs(static_cast<std::size_t>(stage), u'\t');
  lines.push_back(tabs + u"++++++++MacroItemName=" + name);
  lines.push_back(tabs + Location("MacroItemLocation:", stage, i0, i1, i2));
  lines.push_back(tabs + Ascii("MacroItemIsFolder=" + std::to_string(folder ? 1 : 0)));
  lines.push_back(tabs + Ascii("MacroItemFolderIsOpen=" + std::to_string(open ? 1 : 0)));
  if (macro == nullptr) return;
  std::string words;
  for (const auto& action : macro->actions) words += action;
  // Pads the joined action words with '0' to 336 words of eight digits (2688 characters).
  // AllAction therefore has the same length whatever the action count, and an empty list, as in
  // kSolo, gives all zeros.
  words.resize(336 * 8, '0');
  for (const std::string& line :
       {"MacroKeyIndex=" + std::to_string(macro->index), "MacroKeyLoopType=" + std::to_string(macro->loopType),
        "MacroKeyLoopNum=" + std::to_string(macro->loopCount), "MacroActionNum=" + std::to_string(macro->actions.size()),
        "MacroCommandActionNum=" + std::to_string(macro->events), "AllAction=" + words}) {
    lines.push_back(tabs + Ascii(line));
  }
}

// Games/ (Shooter/ (Burst, Spray), Jump), Solo: numbered in the order an import creates them, so importing the
// library into an empty one gives the same file again.
const MacroFields kBurst{0, 2, 3, {"E0000000", "03000032", "E0800000"}, 2};
const MacroFields kSpray{1, 1, 1, {"41000000", "03000078", "41800000", "E5000005", "E70000FF"}, 4};
const MacroFields kJump{2, 4, 1, {"20000000", "20800000"}, 2};
const MacroFields kSolo{3, 2, 255, {}, 0};

// Writes parents before children, level by level, rather than in tree order. Spray, for example,
// is at depth 2, position 1 under Shooter (position 0), under Games (position 0). The counter 4 is
// one past the highest macro index, 3.
std::vector<std::u16string> GamesLibrary(int stage = -1, int i0 = 0, int i1 = 0, int i2 = 0) {
  auto lines = Header(4, stage, i0, i1, i2);
  Block(lines, 0, 0, 0, 0, u"Games", true);
  Block(lines, 0, 1, 0, 0, u"Solo", false, false, &kSolo);
  Block(lines, 1, 0, 0, 0, u"Shooter", true);
  Block(lines, 1, 0, 1, 0, u"Jump", false, false, &kJump);
  Block(lines, 2, 0, 0, 0, u"Burst", false, false, &kBurst);
  Block(lines, 2, 0, 0, 1, u"Spray", false, false, &kSpray);
  return lines;
}

// Commands are given bare file names and the tests read the results from Work(). Relative names
// passed to pelrinctl therefore end up in folder_/work.
class MacroCommands : public PelrinctlTest {
 protected:
  std::filesystem::path Library() const { return Config("MacroLibraryFile.mlf"); }
  void InstallLibrary(const std::string& bytes) {
    std::filesystem::create_directories(Library().parent_path());
    WriteBytes(Library(), bytes);
  }
  // Writes in binary mode so the stored bytes reach the file unchanged. The temporary stream
  // closes at the end of the statement.
  static void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::filesystem::path Work(const std::string& name) const { return folder_ / "work" / name; }
  std::string TreeFixture() const { return ReadText(std::filesystem::path(MACRO_FIXTURES) / "tree.mlf"); }
};

TEST_F(MacroCommands, ListsTheTreeOneItemALine) {
  // With no library file at all, listing succeeds and prints nothing.
  const ProgramRun empty = Run({"macros"});
  EXPECT_EQ(empty.exitCode, 0) << empty.err;
  EXPECT_EQ(empty.out, "");

  InstallLibrary(TreeFixture());
  const ProgramRun run = Run({"macros"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Folders end in '/' and each level down indents two more spaces. The last name holds '=', a
  // space and non-ASCII characters, and is printed as it is stored.
  EXPECT_EQ(run.out, "F/\n  A\nB\nG/\n  H/\n    C\nx=y \u00e9\u4e2d\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(MacroCommands, ExportWritesOnlyTheMacroUnderItsFoldersAndExportAllTheWholeLibrary) {
  InstallLibrary(Stored(GamesLibrary()));
  // A one-macro file: the folders above the macro, each in the first slot, the macro, the location line
  // pointing at it, and a counter just past its index.
  auto burst = Header(1, 2, 0, 0, 0);
  Block(burst, 0, 0, 0, 0, u"Games", true);
  Block(burst, 1, 0, 0, 0, u"Shooter", true);
  Block(burst, 2, 0, 0, 0, u"Burst", false, false, &kBurst);
  // Spray sat at position 1 under Shooter in the library but becomes position 0 in its own file.
  // The counter is 2, one past its index 1.
  auto spray = Header(2, 2, 0, 0, 0);
  Block(spray, 0, 0, 0, 0, u"Games", true);
  Block(spray, 1, 0, 0, 0, u"Shooter", true);
  Block(spray, 2, 0, 0, 0, u"Spray", false, false, &kSpray);
  auto jump = Header(3, 1, 0, 0, 0);
  Block(jump, 0, 0, 0, 0, u"Games", true);
  Block(jump, 1, 0, 0, 0, u"Jump", false, false, &kJump);
  auto solo = Header(4, 0, 0, 0, 0);
  Block(solo, 0, 0, 0, 0, u"Solo", false, false, &kSolo);
  struct Case {
    std::vector<std::string> args;
    std::vector<std::u16string> expected;
  };
  // export-all reproduces the library's own bytes, header included.
  const Case cases[] = {
      {{"macros", "export-all", "all.mbf"}, GamesLibrary(-1, 0, 0, 0)},
      {{"macros", "export", "Games/Shooter/Burst", "burst.mkf"}, burst},
      {{"macros", "export", "Games/Shooter/Spray", "spray.mkf"}, spray},
      {{"macros", "export", "Games/Jump", "jump.mkf"}, jump},
      {{"macros", "export", "Solo", "solo.mkf"}, solo},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Run(c.args);
    EXPECT_EQ(run.exitCode, 0) << c.args[2] << run.err;
    // Each case's output file is named by its last argument and found in the work folder.
    EXPECT_EQ(ReadText(Work(c.args.back())), Stored(c.expected)) << c.args[2];
  }
  // The library file itself is left as it was.
  EXPECT_EQ(ReadText(Library()), Stored(GamesLibrary()));
}

TEST_F(MacroCommands, ExportedFilesImportIntoAnotherLibraryByteExact) {
  InstallLibrary(Stored(GamesLibrary()));
  ASSERT_EQ(Run({"macros", "export-all", "all.mbf"}).exitCode, 0);
  ASSERT_EQ(Run({"macros", "export", "Games/Shooter/Spray", "spray.mkf"}).exitCode, 0);

  // Another installation: no library yet.
  std::filesystem::remove(Library());
  // Importing the whole-library file where no library exists recreates the original byte for byte.
  ProgramRun run = Run({"macros", "import", "all.mbf"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadText(Library()), Stored(GamesLibrary()));
  ASSERT_EQ(Run({"macros", "export-all", "again.mbf"}).exitCode, 0);
  EXPECT_EQ(ReadText(Work("again.mbf")), ReadText(Work("all.mbf")));

  // One macro: a new top-level macro with the file's actions and loop settings and the next free number.
  std::filesystem::remove(Library());
  run = Run({"macros", "import", "spray.mkf"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  auto one = Header(1);
  // An empty library numbers from 0, so the imported macro takes index 0 and the counter becomes
  // 1.
  const MacroFields renumbered{0, kSpray.loopType, kSpray.loopCount, kSpray.actions, kSpray.events};
  Block(one, 0, 0, 0, 0, u"Spray", false, false, &renumbered);
  EXPECT_EQ(ReadText(Library()), Stored(one));
  ASSERT_EQ(Run({"macros", "export", "Spray", "spray-again.mkf"}).exitCode, 0);
  // The exported file records the macro's own location, stage 0, while the library written by the
  // import keeps stage -1; apart from that line the bytes are the same.
  one[2] = Location("Select Locaton:", 0, 0, 0, 0);
  EXPECT_EQ(ReadText(Work("spray-again.mkf")), Stored(one));
}

TEST_F(MacroCommands, ImportIntoAFolder) {
  InstallLibrary(Stored(GamesLibrary()));
  ASSERT_EQ(Run({"macros", "export", "Solo", "solo.mkf"}).exitCode, 0);
  // An imported macro is appended after the items already in the folder. The trailing '/' in
  // "Games/" is accepted too.
  ProgramRun run = Run({"macros", "import", "solo.mkf", "--into", "Games/Shooter"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  run = Run({"macros", "import", "solo.mkf", "--into", "Games/"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Run({"macros"}).out, "Games/\n  Shooter/\n    Burst\n    Spray\n    Solo\n  Jump\n  Solo\nSolo\n");
}

TEST_F(MacroCommands, FailuresSayOneLineAndChangeNothing) {
  InstallLibrary(Stored(GamesLibrary()));
  ASSERT_EQ(Run({"macros", "export", "Solo", "solo.mkf"}).exitCode, 0);
  ASSERT_EQ(Run({"macros", "export-all", "all.mbf"}).exitCode, 0);
  auto crlf = Stored(Header(0));
  // The offset 30 is the two mark bytes plus 14 two-byte characters, so the UTF-16 carriage return
  // lands just before the header line's line feed.
  crlf.insert(2 + 2 * 14, std::string("\r\0", 2));  // after "[MacroLibrary]"
  WriteBytes(Work("crlf.mkf"), crlf);
  WriteBytes(Work("garbage.mbf"), "not a macro file");
  auto noMacro = Header(1);  // a library with a folder only, recording that folder
  noMacro[2] = Location("Select Locaton:", 0, 0, 0, 0);
  Block(noMacro, 0, 0, 0, 0, u"Empty", true);
  WriteBytes(Work("folder.mkf"), Stored(noMacro));
  WriteBytes(Work("notes.txt"), Stored(GamesLibrary()));
  auto cut = Stored(GamesLibrary());
  // Halving the byte count cuts the file in the middle of its items.
  cut.resize(cut.size() / 2);  // the items before the cut would load: a file cut short imports nothing
  WriteBytes(Work("cut.mbf"), cut);
  auto burst = Header(1);
  Block(burst, 0, 0, 0, 0, u"Burst", false, false, &kBurst);
  WriteBytes(Work("burst.mbf"), Stored(burst));

  const std::vector<std::string> cases[] = {
      {"macros", "import", "solo.mkf"},                        // Solo is already at the top level
      {"macros", "import", "burst.mbf", "--into", "Games/Shooter"},  // Burst is already there
      {"macros", "import", "all.mbf"},                          // every name exists at the top level
      {"macros", "import", "crlf.mkf"},                         // carriage returns: not a library file
      {"macros", "import", "garbage.mbf"},
      {"macros", "import", "cut.mbf", "--into", "Games/Shooter"},
      {"macros", "import", "missing.mkf"},
      {"macros", "import", "folder.mkf"},                       // records a folder, not a macro
      {"macros", "import", "notes.txt"},
      {"macros", "import", "solo.mkf", "--into", "Nope"},       // no such folder
      {"macros", "import", "solo.mkf", "--into", "Solo"},       // a macro, not a folder
      {"macros", "export", "Games/Nope", "x.mkf"},              // no such macro
      {"macros", "export", "Games/Shooter", "x.mkf"},           // a folder
      {"macros", "export", "Games/Jump/Burst", "x.mkf"},
      {"macros", "export", "Solo", "no/such/folder/x.mkf"},     // cannot be written
  };
  // Every failure must exit non-zero, print exactly one line starting with "pelrinctl: ", print
  // nothing on stdout, and leave the library's bytes as they were.
  for (const auto& args : cases) {
    std::string command;
    for (const auto& arg : args) command += arg + " ";
    const ProgramRun run = Run(args);
    EXPECT_NE(run.exitCode, 0) << command;
    EXPECT_EQ(run.err.rfind("pelrinctl: ", 0), 0u) << command << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << command << run.err;
    EXPECT_EQ(run.out, "") << command;
    EXPECT_EQ(ReadText(Library()), Stored(GamesLibrary())) << command;
  }
  // The failed exports whose target is in the work folder must not leave a file behind.
  EXPECT_FALSE(std::filesystem::exists(Work("x.mkf")));
}

TEST_F(MacroCommands, ADamagedLibraryIsRewrittenByAnImportOnlyWithForceAndKeptAsBad) {
  // Alpha, then Bravo with a hexadecimal digit missing, then Charlie: only Alpha can be read.
  const std::string damaged = ReadText(std::filesystem::path(MACRO_FIXTURES) / "damaged.mlf");
  InstallLibrary(damaged);
  // The path a forced import keeps the damaged library under: the library's path with ".bad"
  // added.
  const std::filesystem::path bad = Library().string() + ".bad";
  // Listing shows what could be read, Alpha only, and reports the damage on stderr rather than
  // failing silently.
  const ProgramRun list = Run({"macros"});
  EXPECT_EQ(list.out, "Alpha\n");
  EXPECT_NE(list.err.find("damaged"), std::string::npos) << list.err;

  ASSERT_EQ(Run({"macros", "export", "Alpha", "alpha.mkf"}).exitCode, 0);
  auto lone = Header(1, 0, 0, 0, 0);
  Block(lone, 0, 0, 0, 0, u"Lone", false, false, &kSolo);
  WriteBytes(Work("lone.mkf"), Stored(lone));
  struct Refused {
    const char* what;
    std::vector<std::string> args;
  };
  const Refused refused[] = {
      {"without --force", {"macros", "import", "lone.mkf"}},
      {"a forced import that fails", {"macros", "import", "alpha.mkf", "--force"}},  // Alpha is there already
  };
  // A refused import, whether for lack of --force or because the forced import itself fails,
  // leaves the damaged library in place and creates no ".bad" copy.
  for (const Refused& r : refused) {
    const ProgramRun run = Run(r.args);
    EXPECT_NE(run.exitCode, 0) << r.what;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << r.what << run.err;
    EXPECT_EQ(ReadText(Library()), damaged) << r.what;
    EXPECT_FALSE(std::filesystem::exists(bad)) << r.what;
  }
  // The refusal message names the option that would allow the import.
  EXPECT_NE(Run({"macros", "import", "lone.mkf"}).err.find("--force"), std::string::npos);

  // With --force, the damaged bytes move to the ".bad" file, and the new library holds the
  // readable Alpha followed by the imported Lone.
  const ProgramRun forced = Run({"macros", "import", "lone.mkf", "--force"});
  ASSERT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_EQ(ReadText(bad), damaged) << "the damaged file is kept as it was";
  const ProgramRun after = Run({"macros"});
  EXPECT_EQ(after.out, "Alpha\nLone\n");
  // An empty stderr shows the rewritten library now loads without damage.
  EXPECT_EQ(after.err, "") << "the library is whole again";
}

}  // namespace
}  // namespace pelrin::testing
