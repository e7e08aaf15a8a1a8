// HidBackend on Linux: hidraw device nodes, found and watched through libudev or in a folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "device/hid/hid_backend.h"

namespace pelrin::hid {

// Names a folder whose files stand in for /dev/hidraw* (emulated devices, tests).
inline constexpr const char* kHidrawFolderVariable = "PELRIN_HIDRAW_DIR";
// When set (to anything but empty or "0"), opening a node outside that folder prints a line and aborts:
// the test suite sets it so that no test can reach a real mouse.
inline constexpr const char* kRefuseRealDevicesVariable = "PELRIN_REFUSE_REAL_DEVICES";

// Returns a backend over /dev/hidraw*, or over the files of the folder named by PELRIN_HIDRAW_DIR when
// that is set. With udev, enumeration reads the ids from udev and the report descriptor from sysfs, so
// interfaces the user may not open are still listed.
std::unique_ptr<HidBackend> MakeHidrawBackend();

// The same backend over the files of `folder` (sorted by name, watched with inotify): each file is
// opened read-only and asked for its ids and report descriptor with the hidraw ioctls to be listed.
std::unique_ptr<HidBackend> MakeHidrawFolderBackend(const std::string& folder);

// Reads udev's HID_ID property, "bus:vendor:product" in hexadecimal (e.g. "0003:0000248A:00005B2E"), the
// ids by which enumeration recognises the mouse. False, with `vendor` and `product` unspecified, for
// anything else: no text, a missing field, a field that is not all hexadecimal or holds more than 16 bits.
bool ParseHidId(const char* text, std::uint16_t& vendor, std::uint16_t& product);

}  // namespace pelrin::hid
