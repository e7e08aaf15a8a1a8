// Status replies, input reports and the factory reset.
#include "device/status.h"

#include <bit>

namespace pelrin {
namespace {

// Byte offsets in a status reply: the sensor code, the battery level and the power state.
// kDeviceChangeType is the type byte of an input report that carries a button change.
constexpr std::uint8_t kStatusSensorByte = 15;
constexpr std::uint8_t kStatusBatteryByte = 18;
constexpr std::uint8_t kStatusPowerByte = 19;
constexpr std::uint8_t kDeviceChangeType = 6;

}  // namespace

std::optional<StatusReply> DecodeStatusReply(const Report& reply) {
  if (reply[kCommandByte] != static_cast<std::uint8_t>(Command::kGetStatus) || reply[kReservedByte] != 0) {
    return std::nullopt;
  }
  StatusReply status;
  status.sensor = SensorFromStatusByte(reply[kStatusSensorByte]);
  status.battery.level = reply[kStatusBatteryByte];
  // A power byte of 1 means charging. A byte of 2 means charged and forces the level to 100, so
  // level byte 87 reads as 100. Any other byte, 0 included, means on battery.
  switch (reply[kStatusPowerByte]) {
    case 1:
      status.battery.power = PowerState::kCharging;
      break;
    case 2:
      status.battery.power = PowerState::kCharged;
      status.battery.level = 100;
      break;
    default:
      status.battery.power = PowerState::kOnBattery;
      break;
  }
  return status;
}

StatusEffects HandleStatusReply(const Report& reply, SensorSettings& settings, BatteryStatus& battery) {
  StatusEffects effects;
  const std::optional<StatusReply> status = DecodeStatusReply(reply);
  if (!status) return effects;
  effects.accepted = true;
  // An unknown sensor byte leaves the sensor settings alone, but the battery status is still taken
  // over below.
  if (status->sensor && *status->sensor != settings.SensorInForce()) {
    settings.SwitchSensor(*status->sensor);
    effects.sensorSwitched = true;
  }
  battery = status->battery;
  return effects;
}

std::optional<ButtonChange> DecodeInputReport(std::span<const std::uint8_t> report) {
  // Layout: byte 0 is the report id, byte 1 the type, byte 3 the polling interval in ms and byte 4
  // the stage from 1. A size of 5 makes byte 4 readable.
  if (report.size() < 5 || report[0] != kInputReportId || report[1] != kDeviceChangeType) return std::nullopt;
  ButtonChange change;
  // The report counts from 1; a 0 there would wrap to stage 255.
  change.activeStage = static_cast<std::uint8_t>(report[4] == 0 ? 0 : report[4] - 1);
  change.pollingIndex = PollingIndexFromInterval(report[3]);
  return change;
}

std::uint8_t PollingIndexFromInterval(std::uint8_t milliseconds) {
  switch (milliseconds) {
    case 8: return 0;
    case 4: return 1;
    case 2: return 2;
    default: return 3;
  }
}

std::u16string ReportedPollingRateName(std::uint8_t pollingIndex) {
  static const char16_t* const kNames[] = {u"125Hz", u"250Hz", u"500Hz", u"1000Hz"};
  // An index above 3 reads as 1000Hz, so the table is never indexed past its end.
  return kNames[pollingIndex < 4 ? pollingIndex : 3];
}

void ApplyButtonChange(ProfileRecord& record, const ButtonChange& change) {
  // Enabled stages are the set bits of the flag value. With 0b00111 there are 3, so a reported
  // stage 4 is held to 2. With no bits set, the stage is kept as reported.
  const int enabled = std::popcount(record.DPIOffOnFlagValue);
  std::uint8_t stage = change.activeStage;
  if (enabled > 0 && stage >= enabled) stage = static_cast<std::uint8_t>(enabled - 1);
  record.CurrentDPILevelValue = stage;
  record.PollingRateValue = {change.pollingIndex, 0, 0};
  record.PollingRateName = ReportedPollingRateName(change.pollingIndex);
}

void HandleButtonChange(const ButtonChange& change, ProfileRecord& activeProfile, SettingsSync& sync) {
  // The profile is updated first because TakeOverMouseChange expects it to hold the change
  // already. It is given the stage before any clamping.
  ApplyButtonChange(activeProfile, change);
  sync.TakeOverMouseChange(change.activeStage, change.pollingIndex);
}

FactoryResetOutcome RunFactoryReset(ReportChannel& channel, ActiveProfileReset& profile, SettingsSync& sync) {
  FactoryResetOutcome outcome;
  // The profile reset and the priming run whether or not the frame went out.
  outcome.frameSent = channel.SendFactoryReset();
  profile.ResetActiveProfileKeepingName();
  // Priming comes after the reset, so the shadows encode the defaults.
  sync.PrimeShadows();
  return outcome;
}

}  // namespace pelrin
