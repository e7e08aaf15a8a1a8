// libFuzzer target: any byte string as a macro library file (also the .mkf and .mbf export files).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "macros/library_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The tree is large; one of each is reused (every parse clears its target first).
  static auto library = std::make_unique<pelrin::MacroLibrary>();
  static auto reread = std::make_unique<pelrin::MacroLibrary>();
  const pelrin::LibraryRead read = pelrin::ParseLibraryFile(bytes, *library);
  // Whatever was stored fits the tree and the action array.
  library->ForEachItem([](const pelrin::MacroItemLocation& location, const pelrin::MacroItem& item) {
    if (location.stage < 0 || location.stage > 2) std::abort();
    if (item.isFolder && location.stage == 2) std::abort();
    if (item.macro && item.macro->actionCount > pelrin::kMaxMacroActions) std::abort();
  });
  // Writing what was read and reading it again gives the same file.
  const std::string written = pelrin::EncodeLibraryFile(*library, read.fileLocation);
  const pelrin::LibraryRead again = pelrin::ParseLibraryFile(written, *reread);
  if (read.complete && !again.complete) std::abort();
  if (read.complete && pelrin::EncodeLibraryFile(*reread, again.fileLocation) != written) std::abort();
  return 0;
}
