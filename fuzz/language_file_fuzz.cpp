// libFuzzer target: any byte string as a language file, and as the LanSetting.ini that chooses one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/language_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string chosen = pelrin::ChooseLanguageFile(std::string(bytes));
  if (chosen != pelrin::kEnglishLanguageFileName && chosen != pelrin::kOtherLanguageFileName) std::abort();
  static pelrin::LanguageTable table;
  table.Clear();
  static_cast<void>(pelrin::ReadLanguageFile(bytes, table));
  static_cast<void>(pelrin::LanguageIsChinese(table));
  return 0;
}
