// Binds the device layer to the settings model and the macro library: the one object the window and
// pelrinctl hand to the synchronisation, the status handling and the factory reset.
#pragma once

#include "device/status.h"
#include "device/sync.h"
#include "macros/macro_library.h"
#include "settings/dpi_table.h"
#include "settings/settings_model.h"

#include <functional>
#include <utility>

namespace pelrin {

class ModelDeviceBinding final : public SyncModel, public SensorSettings, public ActiveProfileReset {
 public:
  // All three must outlive the binding. `table` is the DPI table of the sensor in force; a sensor switch
  // rebuilds it.
  ModelDeviceBinding(SettingsModel& model, DpiTable& table, const MacroLibrary& library)
      : model_(model), table_(table), library_(library) {}

  ProfileRecord& ActiveProfile() override { return model_.CurrentRecord(); }
  const DpiTable& DpiTableInForce() const override { return table_; }
  const MacroLibrary& Library() const override { return library_; }
  const LanguageTable& Texts() const override { return *model_.language; }

  std::uint16_t SensorInForce() const override { return model_.sensorCode; }
  void SwitchSensor(std::uint16_t sensorCode) override;

  void ResetActiveProfileKeepingName() override;

  // A program with an event loop saves on a worker of its own: given `save`, a sensor switch and a factory
  // reset change the model in memory only and call it, and the owner writes every file under the lock and
  // reports what failed. Without it (pelrinctl) they save at once, and TakeSaveFailure tells what failed.
  void SaveThrough(std::function<void()> save) { save_ = std::move(save); }

  // The first save that failed in a sensor switch or a factory reset since the last call; the window shows
  // it in an attention box, pelrinctl as a line. An empty error when every save went through.
  [[nodiscard]] Status TakeSaveFailure() { return std::exchange(saveFailure_, Status{}); }

 private:
  SettingsModel& model_;
  DpiTable& table_;
  const MacroLibrary& library_;
  Status saveFailure_;
  std::function<void()> save_;
};

}  // namespace pelrin
