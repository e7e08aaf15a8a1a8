// libFuzzer target: any byte string as config.ini.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/app_settings.h"
#include "settings/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto settings = pelrin::ParseAppSettings(bytes);
  if (!settings) return 0;
  // Every accessor stays within the five slots, whatever the values say.
  for (int slot : settings->ShownSlots()) {
    if (slot < 0 || slot >= pelrin::kProfileCount) std::abort();
  }
  for (int slot = -1; slot <= pelrin::kProfileCount; ++slot) static_cast<void>(settings->SlotPath(slot));
  static_cast<void>(settings->Sensor());
  static_cast<void>(settings->PreST());
  // A file that fills all 16 pairs is written back as it was read.
  bool full = true;
  for (const auto& pair : settings->pairs) full = full && !pair.key.empty();
  if (full) {
    const auto again = pelrin::ParseAppSettings(pelrin::EncodeUtf16Lines(pelrin::AppSettingsLines(*settings)));
    if (!again || !(*again == *settings)) std::abort();
  }
  pelrin::AppSettings repaired = *settings;
  if (pelrin::RepairSlotSettings(repaired) && pelrin::RepairSlotSettings(repaired)) std::abort();
  const int current = repaired.CurrentProfile();
  if (current < 0 || current >= pelrin::kProfileCount) std::abort();
  return 0;
}
