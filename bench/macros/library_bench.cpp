// Speed of loading and saving the macro library, and the memory an empty and a full-sized library take.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <malloc.h>

#include <filesystem>

#include "macros/library_file.h"
#include "macros/library_operations.h"
#include "settings/text.h"
#include "settings/text_file.h"

namespace {

// Bytes the C heap has handed out and not taken back (glibc), to see what a library costs.
std::size_t HeapInUse() { return mallinfo2().uordblks; }

}  // namespace

namespace pelrin {
namespace {

// 500 macros of 100 actions: five top-level folders, each with five sub-folders of 20 macros.
std::string FiveHundredMacros() {
  MacroLibrary library;
  for (int f = 0; f < 5; ++f) {
    // NewFolder with kNoLocation makes a top-level folder; the `.selection` of its result is then
    // passed as the parent location for the five sub-folders below, giving 5 × 5 = 25 groups of 20
    // macros.
    const auto folder = NewFolder(library, kNoLocation, u"Folder " + FormatDecimal(f)).selection;
    for (int s = 0; s < 5; ++s) {
      const auto sub = NewFolder(library, folder, u"Group " + FormatDecimal(s)).selection;
      for (int m = 0; m < 20; ++m) {
        const auto macro = NewMacro(library, sub, u"Macro " + FormatDecimal(m)).selection;
        // The item just made by NewMacro is a macro, so its `macro` member is dereferenced without
        // a check.
        MacroKey& key = *library.MutableItem(macro)->macro;
        // Inserting at `key.actionCount` appends each stroke at the end; `a % 26` keeps the codes
        // in a 26-value run from 0x41, so a = 30 gives 0x45.
        for (int a = 0; a < 33; ++a) InsertStroke(key, key.actionCount, static_cast<std::uint8_t>(0x41 + a % 26));
        InsertAction(key, key.actionCount, MakePause(100));
      }
    }
  }
  // Encoding from kNoLocation writes the whole library, so every caller gets the same bytes for
  // the same tree.
  return EncodeLibraryFile(library, kNoLocation);
}

void BM_ParseLibrary500(benchmark::State& state) {
  // The file is built once outside the timed loop, so only parsing is measured.
  const std::string bytes = FiveHundredMacros();
  // One library object takes every parse, so making the library itself is not part of the timing.
  MacroLibrary library;
  for (auto _ : state) {
    const LibraryRead result = ParseLibraryFile(bytes, library);
    benchmark::DoNotOptimize(result.complete);
  }
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ParseLibrary500)->Unit(benchmark::kMillisecond);

void BM_ReadLibraryFile500(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() / ("pelrin-bench-" + std::to_string(::getpid()) + ".mlf");
  // When the write fails the run is marked skipped before the loop, and the loop then runs no
  // iterations.
  if (!WriteFileAtomically(path, FiveHundredMacros())) state.SkipWithError("cannot write the library");
  MacroLibrary library;
  for (auto _ : state) {
    // Unlike BM_ParseLibrary500, each iteration reads the file from disk before parsing.
    const Result<LibraryRead> result = ReadLibraryFile(path, library);
    benchmark::DoNotOptimize(ReadComplete(result));
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadLibraryFile500)->Unit(benchmark::kMillisecond);

void BM_WriteLibrary500(benchmark::State& state) {
  MacroLibrary library;
  // The library is filled once by parsing; only encoding it back is timed.
  static_cast<void>(ParseLibraryFile(FiveHundredMacros(), library));
  for (auto _ : state) benchmark::DoNotOptimize(EncodeLibraryFile(library, kNoLocation));
}
BENCHMARK(BM_WriteLibrary500)->Unit(benchmark::kMillisecond);

void BM_LibraryMemory(benchmark::State& state) {
  const std::string bytes = FiveHundredMacros();
  std::size_t emptyBytes = 0;
  std::size_t fullBytes = 0;
  for (auto _ : state) {
    // The same baseline is used for both figures, so library_500_bytes includes the empty
    // library's own allocation.
    const std::size_t before = HeapInUse();
    auto library = std::make_unique<MacroLibrary>();
    emptyBytes = HeapInUse() - before;
    static_cast<void>(ParseLibraryFile(bytes, *library));
    fullBytes = HeapInUse() - before;
    // The library is freed at the end of each iteration, so the next one starts from the same heap
    // baseline; the counters keep the last iteration's figures.
    benchmark::DoNotOptimize(library.get());
  }
  state.counters["empty_library_bytes"] = static_cast<double>(emptyBytes);
  state.counters["library_500_bytes"] = static_cast<double>(fullBytes);
}
BENCHMARK(BM_LibraryMemory)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelrin
