// The profile file (.psf): the 93-line text image of one profile record, written and read by position.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "settings/hex_text.h"
#include "settings/profile_record.h"
#include "settings/text_file.h"

namespace pelrin {

inline constexpr std::size_t kProfileFileLineCount = 93;

// The 93 lines of the file, in order.
[[nodiscard]] std::vector<std::u16string> ProfileFileLines(const ProfileRecord& record);
[[nodiscard]] std::string EncodeProfileFile(const ProfileRecord& record);

// Reads the lines of a profile file into `record`; a refused file fails kDamaged with the line, from 1,
// where reading stopped and the reason in `error`. Only fields the file holds are stored, so a macro's
// loop settings keep the values `record` had. On failure `record` holds what was read up to the bad line;
// callers that must not keep a part-read record parse into a copy.
//
// Action counts above 336 are limited to 336. Each button macro's commandCount becomes the number of its
// actions that are not pauses: the file does not hold it, and the mouse plays back only that many events.
Status ParseProfileLines(const std::vector<std::u16string>& lines, ProfileRecord& record);
Status ParseProfileFile(std::string_view bytes, ProfileRecord& record);
// Reads a profile file the way every reader of the program does: parsed, then held to the ranges of
// LimitProfileRecord for `sensorCode` (0: DPI indexes are left to the lookups that clamp them). A file that
// cannot be read (missing, not a regular file, larger than kMaxProfileFileBytes) fails kNotFound or
// kUnreadable, at line 0, with the reason.
Status LoadProfileFile(const std::filesystem::path& path, ProfileRecord& record, std::uint16_t sensorCode = 0);

// Writes the record to `path` whole, or leaves the file as it was and says why.
Status SaveProfileFile(const ProfileRecord& record, const std::filesystem::path& path,
                           PathOrigin origin = PathOrigin::kProgramOwn);

// The commandCount a macro's actions imply: its actions, up to its action count, that are not pauses.
std::uint8_t CountMacroCommands(const MacroKey& macro);

}  // namespace pelrin
