// libFuzzer target: any byte string as a profile file (.psf).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/profile_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  pelrin::ProfileRecord record;
  if (!pelrin::ParseProfileFile(bytes, record)) return 0;
  for (const auto& key : record.keyAssignments) {
    if (key.macro.actionCount > pelrin::kMaxMacroActions) std::abort();
  }
  // What was accepted is written out and read back to the same record.
  pelrin::ProfileRecord again;
  if (!pelrin::ParseProfileFile(pelrin::EncodeProfileFile(record), again) || !(again == record)) std::abort();
  return 0;
}
