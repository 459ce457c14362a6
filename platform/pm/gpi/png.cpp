// Surfaces to and from PNG files through libpng. A PNG is encoded in memory
// first and then stored with os::replace_file: a failure never leaves a
// partial picture behind, and a target that is not a regular file is refused.
#include "platform/pmgpi.h"

#include "platform/files.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <memory>
#include <string>
#include <vector>

namespace zvx::pm {

namespace {

void append_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Given a null flush function, libpng would fall back to flushing the io pointer as a stdio
// stream, and here it is a vector.
void no_flush(png_structp) {}

// libpng's own handlers print to the standard error stream; ours stay quiet
// and leave the report to the return code.
[[noreturn]] void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet_warning(png_structp, png_const_charp) {}

// Encodes into `out`; false when libpng reports an error.
bool encode(const Surface& surface, std::vector<unsigned char>& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  std::vector<unsigned char> line(std::size_t(surface.width) * 3);
  // setjmp returns 0 on the way in; quiet_error jumps back here with 1, so this one branch cleans
  // up after an error in the png calls below. Without an info struct setjmp is not reached.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, &out, append_bytes, no_flush);
  png_set_IHDR(png, info, png_uint_32(surface.width), png_uint_32(surface.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Row 0 of a surface is its top line, as in a PNG, so rows go out in order with no flip.
  for (LONG r = 0; r < surface.height; ++r) {
    const std::uint32_t* src = surface.row(r);
    for (LONG x = 0; x < surface.width; ++x) {
      // The pixel 0x00123456 becomes the bytes 0x12, 0x34, 0x56; the top eight bits are dropped.
      line[std::size_t(x) * 3] = (src[x] >> 16) & 0xFF;
      line[std::size_t(x) * 3 + 1] = (src[x] >> 8) & 0xFF;
      line[std::size_t(x) * 3 + 2] = src[x] & 0xFF;
    }
    png_write_row(png, line.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

os::APIRET write_png(const Surface& surface, const std::string& path) {
  if (surface.width <= 0 || surface.height <= 0 || path.empty())
    return os::ERROR_INVALID_PARAMETER;
  std::vector<unsigned char> bytes;
  if (!encode(surface, bytes)) return os::ERROR_NOT_ENOUGH_MEMORY;
  return os::replace_file(path.c_str(), bytes.data(), bytes.size());
}

namespace {
// Read cursor over a string it does not own. `at` never passes the end of the bytes, which
// read_memory relies on when it subtracts.
struct MemoryReader {
  const std::string* bytes;
  std::size_t at = 0;
};
void read_memory(png_structp png, png_bytep out, png_size_t count) {
  auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
  // Comparing with what is left cannot wrap, unlike adding count to `at`. png_error jumps away, so
  // a short input never reaches the memcpy.
  if (count > r->bytes->size() - r->at) png_error(png, "short");
  std::memcpy(out, r->bytes->data() + r->at, count);
  r->at += count;
}
}  // namespace

os::APIRET decode_png(const std::string& bytes, Surface& surface) {
  // The length goes first because png_sig_cmp reads eight bytes. The reader still starts at 0, so
  // libpng sees the signature again itself.
  if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0)
    return os::ERROR_INVALID_PARAMETER;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
  if (!png) return os::ERROR_NOT_ENOUGH_MEMORY;
  png_infop info = png_create_info_struct(png);
  std::vector<unsigned char> line;
  std::vector<png_bytep> rows;
  MemoryReader reader{&bytes};
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return os::ERROR_INVALID_PARAMETER;
  }
  png_set_read_fn(png, &reader, read_memory);
  png_read_info(png, info);
  // Together these turn each PNG colour type into 8-bit RGB: palettes and low-depth greys are
  // expanded, 16-bit samples cut to 8, grey tripled, and alpha dropped without blending.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_strip_alpha(png);
  // Makes the info struct describe the converted rows; the channel count tested below would
  // otherwise be that of the file.
  png_read_update_info(png, info);
  png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  // With both sides at the limit the buffer takes 32768 * 32768 * 3 bytes, or 3 GiB, so the
  // product below is taken in size_t.
  if (w > 32768 || h > 32768 || png_get_channels(png, info) != 3) {
    png_destroy_read_struct(&png, &info, nullptr);
    return os::ERROR_INVALID_PARAMETER;
  }
  line.resize(std::size_t(w) * 3 * h);
  rows.resize(h);
  for (png_uint_32 r = 0; r < h; ++r) rows[r] = line.data() + std::size_t(r) * w * 3;
  png_read_image(png, rows.data());  // handles interlaced files too
  // The surface is first touched here, so a failed decode leaves the caller's picture as it was.
  surface.resize(LONG(w), LONG(h), 0);
  for (png_uint_32 r = 0; r < h; ++r) {
    std::uint32_t* dst = surface.row(LONG(r));
    for (png_uint_32 x = 0; x < w; ++x)
      dst[x] = std::uint32_t(rows[r][x * 3]) << 16 | std::uint32_t(rows[r][x * 3 + 1]) << 8 |
               rows[r][x * 3 + 2];
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return os::NO_ERROR;
}

os::APIRET read_png(const std::string& path, Surface& surface) {
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (!file) return os::from_errno(errno);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
  std::string bytes;
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    bytes.append(buffer, got);
    if (bytes.size() > (std::size_t(1) << 30)) return os::ERROR_INVALID_PARAMETER;
  }
  return decode_png(bytes, surface);
}

}  // namespace zvx::pm
