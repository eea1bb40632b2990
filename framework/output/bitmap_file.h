// Bitmap files of a view's picture: a 14-byte file header followed by the packed
// device-independent bitmap (a 40-byte info header, the colour table, the pixel rows from
// the bottom row up, each padded to whole 32-bit words), all little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <QImage>

#include "orvex/wintypes.h"

namespace orvex::framework {

constexpr uint32_t BI_RGB = 0;
constexpr uint16_t kBitmapType = 19778;  // "BM"

#pragma pack(push, 1)
struct BITMAPFILEHEADER {
  uint16_t bfType;
  uint32_t bfSize;
  uint16_t bfReserved1;
  uint16_t bfReserved2;
  uint32_t bfOffBits;
};
struct BITMAPINFOHEADER {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);
static_assert(offsetof(BITMAPFILEHEADER, bfSize) == 2);
static_assert(offsetof(BITMAPFILEHEADER, bfOffBits) == 10);
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14);
static_assert(offsetof(BITMAPINFOHEADER, biSizeImage) == 20);
static_assert(offsetof(BITMAPINFOHEADER, biClrImportant) == 36);

// The bits per pixel of the screen's pictures: the view's picture is 32-bit.
constexpr uint16_t kScreenBitCount = 32;

// Colour-table entries of a packed bitmap: the used-colour count when not 0, else 2, 16 or
// 256 for 1, 4 or 8 bits and none for more.
int GetDIBColorCount(const BITMAPINFOHEADER& header);
// The colour table's size in bytes (4 per entry).
int GetDIBPaletteSize(const BITMAPINFOHEADER& header);

// The packed bitmap of a picture: compression BI_RGB only, bit count 0 (the screen's, 32)
// or 32 (one B, G, R, 0 quad per pixel) or 24 (B, G, R). Empty when the picture is empty,
// the form is not one of these, or memory runs out.
std::vector<uint8_t> BitmapToDIB(const QImage& picture, uint32_t compression = BI_RGB, uint16_t bitCount = 0);

// The file image of a packed bitmap: its file header, then the packed bitmap. Empty when
// the packed bitmap is too short for its own header.
std::vector<uint8_t> BitmapFileImage(const std::vector<uint8_t>& dib);

// Writes the bitmap file at path, replacing an existing file only once the new one is
// complete (a failed write leaves it as it was). FALSE without memory (an empty packed
// bitmap) or path, or when the file cannot be written.
BOOL WriteBitmapFile(const std::vector<uint8_t>& dib, const char* path);

}  // namespace orvex::framework
