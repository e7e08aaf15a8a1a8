// The stored form of the large compiled-in bitmaps: a small header and the opaque pixels exactly as an
// RGB32 image holds them in memory, so the program draws them without decoding anything.
//
//   8 bytes  "PELRPIX1"
//   4 bytes  width, little-endian
//   4 bytes  height, little-endian
//   width * height * 4 bytes: each pixel 0xFFRRGGBB as a 32-bit word in the byte order of the machine
//   that built it (the file is generated with the program and compiled into it)
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace pelrin::skins {

inline constexpr char kPixelFileMagic[8] = {'P', 'E', 'L', 'R', 'P', 'I', 'X', '1'};
inline constexpr std::size_t kPixelFileHeaderBytes = 16;
// Larger than any skin image; keeps the size arithmetic far from overflow.
inline constexpr std::uint32_t kPixelFileMaxSide = 16384;

struct PixelFileLayout {
  int width = 0;
  int height = 0;
};

inline std::uint32_t ReadLittleEndian32(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The size the header states, when the header is sound and exactly that many pixels follow it.
inline std::optional<PixelFileLayout> ReadPixelFileHeader(const unsigned char* bytes, std::size_t length) {
  if (bytes == nullptr || length < kPixelFileHeaderBytes) return std::nullopt;
  if (std::memcmp(bytes, kPixelFileMagic, sizeof kPixelFileMagic) != 0) return std::nullopt;
  const std::uint32_t width = ReadLittleEndian32(bytes + 8);
  const std::uint32_t height = ReadLittleEndian32(bytes + 12);
  if (width == 0 || height == 0 || width > kPixelFileMaxSide || height > kPixelFileMaxSide) return std::nullopt;
  if (length - kPixelFileHeaderBytes != static_cast<std::size_t>(width) * height * 4) return std::nullopt;
  return PixelFileLayout{static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace pelrin::skins
