// The supported sensors: DPI tables, codes, stage defaults and status bytes.
#include "settings/dpi_table.h"

#include <algorithm>
#include <initializer_list>

namespace pelrin {
namespace {

// One arithmetic run of DPI values in units of 50, from first to last inclusive, stepping by step.
struct Run {
  int first;
  int last;
  int step;
};

// One sensor's row; BuildDpiTable expands its runs and copies highRange into the DpiTable.
struct SensorTable {
  std::uint16_t sensor;
  std::uint8_t statusByte;  // byte 15 of a status reply that names this sensor
  std::initializer_list<Run> runs;
  std::uint16_t codeOffset;  // code of index i is i + codeOffset
  bool highRange;
  std::array<std::uint16_t, 8> stageDefaults;  // indexes of stages 1 to 8 in a default profile
};

// Single values are runs of one.
const SensorTable kSensorTables[] = {
    {0x3104, 4, {{2, 80, 2}, {90, 90, 1}, {96, 96, 1}, {110, 160, 10}}, 0, false,
     {4, 15, 23, 31, 39, 41, 58, 50}},
    {0x3212, 18, {{4, 48, 2}, {60, 96, 2}}, 1, false, {6, 10, 14, 22, 33, 12, 12, 12}},
    {0x3311, 17, {{2, 240, 2}}, 1, false, {7, 15, 23, 31, 63, 99, 99, 59}},
    {0x3325, 37, {{4, 98, 2}, {100, 120, 10}, {128, 128, 1}, {140, 200, 10}}, 1, false,
     {6, 14, 22, 34, 48, 58, 58, 50}},
    {0x3327, 39, {{4, 124, 2}, {130, 240, 10}, {248, 248, 1}}, 1, false, {2, 6, 14, 30, 48, 58, 58, 58}},
    {0x3335, 53, {{2, 320, 2}}, 0, true, {11, 23, 31, 63, 99, 159, 59, 59}},
    {0x3360, 96, {{2, 240, 2}, {480, 480, 1}}, 0, true, {3, 7, 15, 31, 49, 59, 59, 59}},
    {0x3370, 112, {{1, 200, 1}, {202, 380, 2}}, 0, true, {7, 15, 31, 63, 99, 119, 119, 119}},
    {0x3389, 137, {{2, 320, 2}}, 0, true, {3, 7, 15, 31, 49, 59, 59, 59}},
    {0x3395, 149, {{1, 520, 1}}, 0, true, {7, 15, 23, 31, 63, 103, 99, 99}},
    {0x3399, 153, {{1, 400, 1}}, 0, true, {7, 15, 31, 63, 99, 99, 99, 99}},
};

// Linear search over the rows; nullptr marks an unknown sensor for every caller below.
const SensorTable* FindSensor(std::uint16_t sensorCode) {
  for (const SensorTable& table : kSensorTables) {
    if (table.sensor == sensorCode) return &table;
  }
  return nullptr;
}

}  // namespace

// With 60 entries, index 70 becomes 59.
std::size_t DpiTable::ClampIndex(std::size_t index) const {
  if (entries.empty()) return 0;
  return std::min(index, entries.size() - 1);
}

std::uint16_t DpiTable::EntryAt(std::size_t index) const {
  return entries.empty() ? 0 : entries[ClampIndex(index)];
}

std::uint16_t DpiTable::CodeAt(std::size_t index) const { return codes.empty() ? 0 : codes[ClampIndex(index)]; }

// The tables' runs ascend, so the first match is the smallest. For 0x3212, 2500 DPI skips entry 48
// (2400) and returns index 23 (entry 60, 3000 DPI). A dpi of 0 or less returns 0.
std::size_t DpiTable::IndexForDpi(long long dpi) const {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (static_cast<long long>(entries[i]) * 50 >= dpi) return i;
  }
  return entries.empty() ? 0 : entries.size() - 1;
}

bool IsKnownSensor(std::uint16_t sensorCode) { return FindSensor(sensorCode) != nullptr; }

std::optional<std::array<std::uint16_t, 8>> SensorStageDefaults(std::uint16_t sensorCode) {
  const SensorTable* sensor = FindSensor(sensorCode);
  if (sensor == nullptr) return std::nullopt;
  return sensor->stageDefaults;
}

// Returns the first row with that byte; each row's byte differs.
std::optional<std::uint16_t> SensorFromStatusByte(std::uint8_t value) {
  for (const SensorTable& table : kSensorTables) {
    if (table.statusByte == value) return table.sensor;
  }
  return std::nullopt;
}

// Built in a local and moved in only on success, so an unknown code leaves `table` untouched. A
// known code replaces every field.
bool BuildDpiTable(std::uint16_t sensorCode, DpiTable& table) {
  const SensorTable* source = FindSensor(sensorCode);
  if (source == nullptr) return false;
  DpiTable built;
  built.sensor = sensorCode;
  built.highRange = source->highRange;
  for (const Run& run : source->runs) {
    // A step of 1 with first equal to last yields a single value. Each code is its position plus
    // codeOffset: for 0x3212 (offset 1), entry 4 gets code 1 and entry 60 at index 23 gets code
    // 24.
    for (int value = run.first; value <= run.last; value += run.step) {
      built.codes.push_back(static_cast<std::uint16_t>(built.entries.size() + source->codeOffset));
      built.entries.push_back(static_cast<std::uint16_t>(value));
    }
  }
  table = std::move(built);
  return true;
}

}  // namespace pelrin
