// The stored form of the large compiled-in bitmaps: opaque pixels as runs of one colour along each row.
// A window frame is mostly flat areas, so it takes about a tenth of its pixels' room; the program reads
// it in place from its own pages and decodes only the rows a repaint draws.
//
//   8 bytes   "PELRRUN1"
//   4 bytes   width, 4 bytes height, 4 bytes number of runs (little-endian)
//   4 bytes   per row, and one more: the index of the row's first run; the last is the number of runs
//   4 bytes   per run: its colour, 0xFFRRGGBB, little-endian
//   2 bytes   per run: its length in pixels, little-endian
// Every row's runs are at least one pixel long and add up to the width exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace pelrin::skins {

inline constexpr char kRunFileMagic[8] = {'P', 'E', 'L', 'R', 'R', 'U', 'N', '1'};
inline constexpr std::size_t kRunFileHeaderBytes = 20;
// Larger than any skin image; keeps the size arithmetic far from overflow.
inline constexpr std::uint32_t kRunFileMaxSide = 16384;

inline std::uint32_t ReadLittleEndian32(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}
inline std::uint32_t ReadLittleEndian16(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8;
}

// A checked run file, pointing into the bytes it was read from.
class RunFileView {
 public:
  int Width() const { return width_; }
  int Height() const { return height_; }
  std::uint32_t RunCount() const { return runs_; }

  // Writes `count` pixels of row `y` from column `x` on into `out` (0xFFRRGGBB words); the part outside
  // the image is left alone.
  void DecodeRow(int y, int x, int count, std::uint32_t* out) const {
    if (y < 0 || y >= height_ || count <= 0) return;
    if (x < 0) {
      out -= x;
      count += x;
      x = 0;
    }
    if (x + count > width_) count = width_ - x;
    if (count <= 0) return;
    const std::uint32_t last = RowStart(y + 1);
    int column = 0;
    for (std::uint32_t run = RowStart(y); run < last && count > 0; ++run) {
      const int length = static_cast<int>(Length(run));
      const int end = column + length;
      if (end > x) {
        const int take = std::min(end - x, count);
        const std::uint32_t colour = Colour(run);
        for (int i = 0; i < take; ++i) out[i] = colour;
        out += take;
        count -= take;
        x += take;
      }
      column = end;
    }
  }

  // Writes the whole image into rows of `rowWords` words each, the first at `first`.
  void DecodeAll(std::uint32_t* first, std::size_t rowWords) const {
    for (int y = 0; y < height_; ++y) DecodeRow(y, 0, width_, first + static_cast<std::size_t>(y) * rowWords);
  }

  // The integer mean of red, green and blue over every pixel.
  void AverageColour(int& red, int& green, int& blue) const {
    std::uint64_t sums[3] = {0, 0, 0};
    for (std::uint32_t run = 0; run < runs_; ++run) {
      const std::uint32_t colour = Colour(run);
      const std::uint64_t length = Length(run);
      sums[0] += length * ((colour >> 16) & 0xFFU);
      sums[1] += length * ((colour >> 8) & 0xFFU);
      sums[2] += length * (colour & 0xFFU);
    }
    const auto count = static_cast<std::uint64_t>(width_) * static_cast<std::uint64_t>(height_);
    red = static_cast<int>(sums[0] / count);
    green = static_cast<int>(sums[1] / count);
    blue = static_cast<int>(sums[2] / count);
  }

  // The view of `bytes` when they hold a sound run file and nothing after it.
  static std::optional<RunFileView> Read(const unsigned char* bytes, std::size_t length) {
    if (bytes == nullptr || length < kRunFileHeaderBytes) return std::nullopt;
    if (std::memcmp(bytes, kRunFileMagic, sizeof kRunFileMagic) != 0) return std::nullopt;
    const std::uint32_t width = ReadLittleEndian32(bytes + 8);
    const std::uint32_t height = ReadLittleEndian32(bytes + 12);
    const std::uint32_t runs = ReadLittleEndian32(bytes + 16);
    if (width == 0 || height == 0 || width > kRunFileMaxSide || height > kRunFileMaxSide) return std::nullopt;
    if (runs < height || runs > static_cast<std::uint64_t>(width) * height) return std::nullopt;
    const std::uint64_t expected = kRunFileHeaderBytes + (static_cast<std::uint64_t>(height) + 1) * 4 +
                                   static_cast<std::uint64_t>(runs) * 6;
    if (length != expected) return std::nullopt;
    RunFileView view;
    view.width_ = static_cast<int>(width);
    view.height_ = static_cast<int>(height);
    view.runs_ = runs;
    view.rowStarts_ = bytes + kRunFileHeaderBytes;
    view.colours_ = view.rowStarts_ + (static_cast<std::size_t>(height) + 1) * 4;
    view.lengths_ = view.colours_ + static_cast<std::size_t>(runs) * 4;
    if (view.RowStart(0) != 0 || view.RowStart(static_cast<int>(height)) != runs) return std::nullopt;
    for (int y = 0; y < view.height_; ++y) {
      const std::uint32_t first = view.RowStart(y);
      const std::uint32_t last = view.RowStart(y + 1);
      if (last <= first || last > runs) return std::nullopt;
      std::uint32_t sum = 0;
      for (std::uint32_t run = first; run < last; ++run) {
        const std::uint32_t runLength = view.Length(run);
        if (runLength == 0) return std::nullopt;
        sum += runLength;
        if (sum > width) return std::nullopt;
      }
      if (sum != width) return std::nullopt;
    }
    return view;
  }

 private:
  std::uint32_t RowStart(int y) const { return ReadLittleEndian32(rowStarts_ + static_cast<std::size_t>(y) * 4); }
  std::uint32_t Colour(std::uint32_t run) const { return ReadLittleEndian32(colours_ + static_cast<std::size_t>(run) * 4); }
  std::uint32_t Length(std::uint32_t run) const { return ReadLittleEndian16(lengths_ + static_cast<std::size_t>(run) * 2); }

  int width_ = 0;
  int height_ = 0;
  std::uint32_t runs_ = 0;
  const unsigned char* rowStarts_ = nullptr;
  const unsigned char* colours_ = nullptr;
  const unsigned char* lengths_ = nullptr;
};

// The run file of `pixels` (width * height words, 0xFFRRGGBB, row after row).
inline std::vector<unsigned char> EncodeRunFile(const std::uint32_t* pixels, std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint32_t> rowStarts{0};
  std::vector<std::uint32_t> colours;
  std::vector<std::uint32_t> lengths;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * width;
    for (std::uint32_t x = 0; x < width;) {
      std::uint32_t end = x + 1;
      while (end < width && row[end] == row[x] && end - x < 0xFFFFU) ++end;
      colours.push_back(row[x] | 0xFF000000U);
      lengths.push_back(end - x);
      x = end;
    }
    rowStarts.push_back(static_cast<std::uint32_t>(colours.size()));
  }
  std::vector<unsigned char> bytes(kRunFileMagic, kRunFileMagic + sizeof kRunFileMagic);
  const auto put = [&bytes](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xFFU));
  };
  put(width, 4);
  put(height, 4);
  put(static_cast<std::uint32_t>(colours.size()), 4);
  for (const std::uint32_t start : rowStarts) put(start, 4);
  for (const std::uint32_t colour : colours) put(colour, 4);
  for (const std::uint32_t length : lengths) put(length, 2);
  return bytes;
}

}  // namespace pelrin::skins
