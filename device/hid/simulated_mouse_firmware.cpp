// Feature reports in and input reports out between the simulated HID devices and the firmware model.
#include "device/hid/simulated_mouse_firmware.h"

#include <algorithm>

namespace pelrin::hid {
namespace {

// Anything but kWired maps to the receiver; both callers reject kUnrelated first.
DeviceKind KindOf(SimulatedDevice device) {
  return device == SimulatedDevice::kWired ? DeviceKind::kWired : DeviceKind::kReceiver;
}

}  // namespace

bool SimulatedMouseFirmware::SetFeature(SimulatedDevice via, std::span<const std::uint8_t> report) {
  // A failing write is refused before the model sees it.
  if (via == SimulatedDevice::kUnrelated || report.size() != kReportSize || failWrites_) return false;
  Report copy{};
  std::copy(report.begin(), report.end(), copy.begin());
  std::function<void(DeviceKind, const Report&)> observer;
  {
    std::lock_guard lock(mutex_);
    mouse_.ReceiveFeature(KindOf(via), copy);
    // Copied under the lock and called after it is released, so an observer may call back into the
    // firmware, such as WithMouse, without deadlock.
    observer = observer_;
  }
  if (observer) observer(KindOf(via), copy);
  return true;
}

bool SimulatedMouseFirmware::GetFeature(SimulatedDevice via, std::span<std::uint8_t> report) {
  if (via == SimulatedDevice::kUnrelated || report.size() != kReportSize) return false;
  Report reply{};
  {
    std::lock_guard lock(mutex_);
    // The reply depends only on the model's state, whichever device asked.
    reply = mouse_.AnswerFeature();
  }
  std::copy(reply.begin(), reply.end(), report.begin());
  return true;
}

bool SimulatedMouseFirmware::PressDpiButton() {
  // Checked first so that the model's state does not change when no device could carry the report.
  if (!backend_.IsPlugged(SimulatedDevice::kWired) && !backend_.IsPlugged(SimulatedDevice::kReceiver)) return false;
  Report report{};
  {
    std::lock_guard lock(mutex_);
    report = mouse_.PressDpiButton();
  }
  return Deliver(report);
}

bool SimulatedMouseFirmware::PressPollingButton() {
  if (!backend_.IsPlugged(SimulatedDevice::kWired) && !backend_.IsPlugged(SimulatedDevice::kReceiver)) return false;
  Report report{};
  {
    std::lock_guard lock(mutex_);
    report = mouse_.PressPollingButton();
  }
  return Deliver(report);
}

bool SimulatedMouseFirmware::Deliver(const Report& report) {
  // Short-circuit: the receiver gets the report only when the wired device is not plugged.
  return backend_.SendInputReport(SimulatedDevice::kWired, report) ||
         backend_.SendInputReport(SimulatedDevice::kReceiver, report);
}

}  // namespace pelrin::hid
