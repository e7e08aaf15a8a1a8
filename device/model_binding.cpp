// The device layer's view of the settings model.
#include "device/model_binding.h"

#include <utility>

#include "settings/config_lock.h"

namespace pelrin {

// The sensor change is saved in one of two ways. With a save callback, TakeSensor changes the
// model in memory and the callback's owner writes the files. Without one, ChangeSensor saves at
// once and only the first failure is kept.
void ModelDeviceBinding::SwitchSensor(std::uint16_t sensorCode) {
  if (save_) {
    TakeSensor(model_, sensorCode);
    save_();
  } else {
    Status saved = ChangeSensor(model_, sensorCode);
    if (!saved && saveFailure_) saveFailure_ = std::move(saved);
  }
  // The DPI table is rebuilt for the new sensor on both paths, even when the save failed.
  BuildDpiTable(sensorCode, table_);
}

void ModelDeviceBinding::ResetActiveProfileKeepingName() {
  const int slot = model_.CurrentProfileSlot();
  ProfileRecord& record = model_.profiles[static_cast<std::size_t>(slot)];
  // The name is copied out before the reset, which refills the record, and is put back after it,
  // so only the name survives.
  std::u16string name = record.namedSettings[kProfileName].value;
  ResetProfileRecord(record, slot, model_.sensorCode, *model_.language);
  record.namedSettings[kProfileName].value = std::move(name);
  if (save_) {
    save_();
    return;
  }
  // When the folder's lock cannot be taken, its status stands as the failure and no profile file
  // is written.
  const ConfigLock lock(model_.configFolder);
  Status saved = lock ? WriteProfileFile(model_, slot, model_.appSettings.SlotPath(slot))
                          : lock.status();
  if (!saved && saveFailure_) saveFailure_ = std::move(saved);
}

}  // namespace pelrin
