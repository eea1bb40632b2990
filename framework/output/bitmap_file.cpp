/*
 * Builds a packed bitmap in memory from a picture, puts a file header in front of it and writes
 * the result to disk. BitmapToDIB fills in the info header that BitmapFileImage later reads back
 * to work out where the pixels start, and WriteBitmapFile joins that step to the file replacement.
 * An empty vector is the failure value handed from step to step, so a failed conversion ends as
 * FALSE at the write.
 */
#include "framework/output/bitmap_file.h"

#include <cstring>
#include <new>

#include "platform/files.h"

namespace orvex::framework {

int GetDIBColorCount(const BITMAPINFOHEADER& header) {
  if (header.biClrUsed != 0) return static_cast<int>(header.biClrUsed);
  switch (header.biBitCount) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

int GetDIBPaletteSize(const BITMAPINFOHEADER& header) { return GetDIBColorCount(header) * 4; }

std::vector<uint8_t> BitmapToDIB(const QImage& picture, uint32_t compression, uint16_t bitCount) {
  if (bitCount == 0) bitCount = kScreenBitCount;
  if (picture.isNull() || compression != BI_RGB || (bitCount != 32 && bitCount != 24)) return {};
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  const int width = rgb.width(), height = rgb.height();
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = bitCount;
  header.biCompression = compression;
  // Rounds a row up to whole 32-bit words: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3
  // words, so 12 bytes of which 3 are padding.
  const size_t stride = (static_cast<size_t>(bitCount) * static_cast<size_t>(width) + 31) / 32 * 4;
  header.biSizeImage = static_cast<uint32_t>(stride * static_cast<size_t>(height));
  const size_t offset = sizeof header + static_cast<size_t>(GetDIBPaletteSize(header));
  std::vector<uint8_t> dib;
  try {
    // The zero fill supplies the row padding and the fourth byte of 32-bit pixels, since the loop
    // below writes three bytes per pixel.
    dib.assign(offset + header.biSizeImage, 0);
  } catch (const std::bad_alloc&) {
    return {};
  }
  std::memcpy(dib.data(), &header, sizeof header);
  const size_t bytes = bitCount / 8;
  for (int row = 0; row < height; ++row) {
    // The bottom row comes first.
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(height - 1 - row));
    uint8_t* out = dib.data() + offset + stride * static_cast<size_t>(row);
    for (int x = 0; x < width; ++x, out += bytes) {
      out[0] = static_cast<uint8_t>(qBlue(line[x]));
      out[1] = static_cast<uint8_t>(qGreen(line[x]));
      out[2] = static_cast<uint8_t>(qRed(line[x]));
    }
  }
  return dib;
}

std::vector<uint8_t> BitmapFileImage(const std::vector<uint8_t>& dib) {
  if (dib.size() < sizeof(BITMAPINFOHEADER)) return {};
  BITMAPINFOHEADER info;
  std::memcpy(&info, dib.data(), sizeof info);
  BITMAPFILEHEADER file{};
  file.bfType = kBitmapType;
  file.bfSize = static_cast<uint32_t>(dib.size() + sizeof file);
  // Without a colour table this is 14 + 40 + 0 = 54.
  file.bfOffBits = static_cast<uint32_t>(sizeof file + info.biSize + static_cast<uint32_t>(GetDIBPaletteSize(info)));
  std::vector<uint8_t> image(sizeof file + dib.size());
  std::memcpy(image.data(), &file, sizeof file);
  std::memcpy(image.data() + sizeof file, dib.data(), dib.size());
  return image;
}

BOOL WriteBitmapFile(const std::vector<uint8_t>& dib, const char* path) {
  if (dib.empty() || !path || !*path) return FALSE;
  std::vector<uint8_t> image;
  try {
    // BitmapFileImage allocates a second full copy and does not catch a failed allocation itself.
    image = BitmapFileImage(dib);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  if (image.empty()) return FALSE;
  return platform::replaceFileContents(path, image.data(), image.size()) ? TRUE : FALSE;
}

}  // namespace orvex::framework
