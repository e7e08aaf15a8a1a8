// libFuzzer target: any bytes as a status reply (a 33-byte feature report) and as an input report.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "device/status.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pelrin::Report reply{};
  std::copy_n(data, std::min(size, reply.size()), reply.begin());
  if (const auto status = pelrin::DecodeStatusReply(reply)) {
    const auto power = static_cast<int>(status->battery.power);
    if (power < 0 || power > 2) std::abort();
  }
  // The input report is taken at its own length, copied so that a read past the end is seen.
  const std::vector<std::uint8_t> report(data, data + size);
  if (const auto change = pelrin::DecodeInputReport(std::span<const std::uint8_t>(report))) {
    if (change->pollingIndex > 3) std::abort();
  }
  return 0;
}
