/*
 * Turns PNG, JPEG, GIF and BMP bytes into 8-bit RGBA pixels, tells their size without decoding
 * them, writes PNG and resizes pictures. load_image_memory picks a decoder by the leading bytes;
 * each decoder weighs the claimed size against DecodeLimits before it takes pixel memory, fills an
 * Image of its own and moves it into `out` as its last step, so a failed load leaves `out` as it
 * was. The libpng and libjpeg calls are split into small functions that each set their own jump
 * target, called in the order layout, then rows. PNG, JPEG and GIF decoding hand control back to
 * the caller between rows through a RowPacer. The file functions wrap the memory ones and add the
 * path to decoding and encoding errors.
 */
#include "runtime/graphics/image.h"

#include "runtime/files/atomic_write.h"
#include "runtime/files/regular_file.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

// libjpeg's headers need FILE and size_t declared first.
#include <gif_lib.h>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <SDL.h>

namespace rt {

namespace {

// The decoders below call into C libraries that report errors by longjmp.
// Each function that calls setjmp holds only plain C data, so the jump never
// skips a C++ destructor; vectors are made by their callers.

void set_error(std::string* error, std::string message) {
  // A caller that wants only the outcome passes null, and the message is dropped.
  if (error) *error = std::move(message);
}

// a × b, or the largest number where that would overflow; both from 0.
std::int64_t product_or_most(std::int64_t a, std::int64_t b) {
  std::int64_t product = 0;
  // A PNG header can claim 4294967295 on both sides; their product, about 1.8e19, does not fit 63
  // bits, so it comes back as the largest number and still compares as too many pixels instead of
  // wrapping to a small or negative one.
  return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<std::int64_t>::max() : product;
}

// The sides are tested first and end the test when one is too long, so the unchecked product is
// only formed from sides within max_side. The frame count multiplies in because a decoded GIF
// keeps a full canvas for each frame.
bool too_large(const DecodeLimits& limits, std::int64_t width, std::int64_t height, std::int64_t frames = 1) {
  return width > limits.max_side || height > limits.max_side || width * height * frames > limits.max_pixels;
}

// Runs the caller's work between rows, about every kPixelsBetweenRows.
struct RowPacer {
  // Borrowed from the caller's DecodeLimits, which must outlive the pacer. The function it points
  // at may be empty.
  const std::function<void()>* work;
  std::int64_t pixels_since;
};

// Counts pixels instead of rows, so narrow and wide pictures give way equally often. The decoders
// call it between two library calls, so no C library frame is on the stack while the caller's work
// runs. An empty std::function throws when called, hence the test for it.
void rows_done(RowPacer* pacer, std::int64_t pixels) {
  pacer->pixels_since += pixels;
  if (pacer->pixels_since < kPixelsBetweenRows || !*pacer->work) return;
  pacer->pixels_since = 0;
  (*pacer->work)();
}

std::string size_text(std::int64_t width, std::int64_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// In memory the bytes of a pixel run R, G, B, A, the same order pack_rgba gives, so rows written
// as bytes and pixels written as whole numbers mix freely.
std::uint8_t* bytes_of(std::vector<std::uint32_t>& pixels) {
  return reinterpret_cast<std::uint8_t*>(pixels.data());
}

// ---- PNG -------------------------------------------------------------------

struct PngSource {
  // Borrowed from the caller of the decoder, never freed here.
  const std::uint8_t* data;
  std::size_t size;
  // Stays at or below size; png_read_bytes relies on that when it subtracts.
  std::size_t position;
  // A fixed array, as the text has to survive the longjmp that follows its writing; a longer
  // message is cut to 255 characters.
  char message[256];
};

// libpng requires that an error handler does not return. The jump lands at the setjmp armed last,
// so every function that makes failing libpng calls has to arm its own before them.
void png_on_error(png_structp png, png_const_charp message) {
  auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(source->message, sizeof source->message, "%s", message);
  png_longjmp(png, 1);
}

// Takes the place of libpng's own handler, which prints warnings to stderr.
void png_on_warning(png_structp, png_const_charp) {}

void png_read_bytes(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  // Comparing with what is left cannot wrap, while position + count could. png_error does not
  // return, so the copy below only runs when all the bytes are there.
  if (source->size - source->position < count) png_error(png, "the file ends too early");
  std::memcpy(out, source->data + source->position, count);
  source->position += count;
}

struct PngLayout {
  png_uint_32 width;
  png_uint_32 height;
  // Bytes of one row after the conversions, not as stored in the file.
  std::size_t row_bytes;
  // 1 for a plain picture, 7 for an interlaced one.
  int passes;
};

// Reads the chunks before the pixels and sets up the conversion. The conversions have to be asked
// for after png_read_info, which learns the format, and before png_read_update_info, which settles
// the resulting row size.
bool png_read_layout(png_structp png, png_infop info, PngLayout* layout) {
  // A jump buffer is dead once the function that called setjmp has returned, so each of these
  // helpers sets it again.
  if (setjmp(png_jmpbuf(png))) return false;
  // Set before the header is read, so libpng itself refuses longer sides.
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_malloc_max(png, 16 * 1024 * 1024);  // text and profile chunks
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
  // Everything becomes 8-bit RGBA; no gamma correction, as image editors show them.
  const bool transparency_chunk = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  // A 2-bit grey picture without transparency, for example, is widened to 8 bits, copied to three
  // channels and given a filler byte: 4 bytes a pixel. A palette picture with a tRNS chunk becomes
  // RGB and takes its fourth byte from that chunk.
  if (depth == 16) png_set_strip_16(png);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (transparency_chunk) png_set_tRNS_to_alpha(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // Only when neither the colour type nor a tRNS chunk supplies alpha, or a second source would
  // claim the fourth byte. 0xFF makes the picture opaque.
  if (!(colour & PNG_COLOR_MASK_ALPHA) && !transparency_chunk) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  // Has to precede png_read_update_info, and makes png_read_row merge the passes of an interlaced
  // picture.
  layout->passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  layout->width = width;
  layout->height = height;
  layout->row_bytes = png_get_rowbytes(png, info);
  return true;
}

// Row by row, as png_read_image does, with the caller's work in between.
bool png_read_rows(png_structp png, png_bytepp rows, const PngLayout* layout, RowPacer* pacer) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (int pass = 0; pass < layout->passes; ++pass) {
    for (png_uint_32 y = 0; y < layout->height; ++y) {
      // In an interlaced picture each pass visits every row again and adds its pixels to those
      // already there, so the row memory must keep its contents from pass to pass.
      png_read_row(png, rows[y], nullptr);
      rows_done(pacer, layout->width);
    }
  }
  return true;
}

// Kept apart from the row reading, so an error in the trailing chunks ends only this call;
// decode_png ignores the result.
bool png_read_tail(png_structp png) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_end(png, nullptr);
  return true;
}

// Lives in decode_png, which calls no setjmp itself, so a jump never passes over the destructor.
// info stays null when its creation failed, and libpng is then told there is none.
struct PngReadGuard {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReadGuard() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

// The first chunk of a PNG is its IHDR.
std::optional<ImageSize> png_size(const std::uint8_t* data, std::size_t size) {
  // 8 bytes of signature, 4 of chunk length and 4 of chunk type put the type at 12, the width at
  // 16 and the height at 20, so 24 bytes are enough. The signature itself was checked by is_png.
  if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return std::nullopt;
  const auto big_endian = [](const std::uint8_t* p) {
    // Each byte is widened before it is shifted, so a top byte of 128 or more does not reach a
    // sign bit. The bytes 0, 0, 1, 0 give 256.
    return std::int64_t{p[0]} << 24 | std::int64_t{p[1]} << 16 | std::int64_t{p[2]} << 8 | p[3];
  };
  const std::int64_t width = big_endian(data + 16), height = big_endian(data + 20);
  return ImageSize{width, height, 1, product_or_most(width, height)};
}

bool decode_png(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits, Image& out,
                std::string* error) {
  // libpng's own word for an oversized header is "Invalid IHDR data".
  if (const std::optional<ImageSize> claimed = png_size(data, size);
      claimed && too_large(limits, claimed->width, claimed->height)) {
    set_error(error, "PNG: the image is too large (" + size_text(claimed->width, claimed->height) + ")");
    return false;
  }
  PngSource source{data, size, 0, {}};
  PngReadGuard guard;
  // The source is handed over twice: here as the error pointer, for png_on_error, and below as the
  // read pointer, for png_read_bytes. It is declared before the guard, so it outlives the libpng
  // structures.
  guard.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, png_on_error, png_on_warning);
  if (guard.png) guard.info = png_create_info_struct(guard.png);
  if (!guard.png || !guard.info) {
    set_error(error, "PNG: out of memory");
    return false;
  }
  png_set_read_fn(guard.png, &source, png_read_bytes);

  PngLayout layout{};
  if (!png_read_layout(guard.png, guard.info, &layout)) {
    set_error(error, std::string("PNG: ") + source.message);
    return false;
  }
  // Weighed again on the size libpng read, since the first test is skipped when png_size finds no
  // header.
  if (too_large(limits, layout.width, layout.height)) {
    set_error(error, "PNG: the image is too large (" + size_text(layout.width, layout.height) + ")");
    return false;
  }
  // The rows below lie row_bytes apart in a buffer of width × 4 bytes a row; with a larger figure
  // libpng would write past its end.
  if (layout.row_bytes != std::size_t{layout.width} * 4) {
    set_error(error, "PNG: unsupported pixel layout");
    return false;
  }
  Image image;
  image.width = static_cast<int>(layout.width);
  image.height = static_cast<int>(layout.height);
  image.pixels.assign(std::size_t{layout.width} * layout.height, 0);
  std::vector<png_bytep> rows(layout.height);
  // These point into image.pixels, which must not be resized before the last row is read.
  for (png_uint_32 y = 0; y < layout.height; ++y) rows[y] = bytes_of(image.pixels) + std::size_t{y} * layout.row_bytes;
  RowPacer pacer{&limits.between_rows, 0};
  if (!png_read_rows(guard.png, rows.data(), &layout, &pacer)) {
    set_error(error, std::string("PNG: ") + source.message);
    return false;
  }
  // Every row is in; damage after the pixel data (a missing end chunk) does
  // not cost the user the picture.
  png_read_tail(guard.png);
  out = std::move(image);
  return true;
}

struct PngSink {
  // Borrowed; encode_png owns the vector and hands it on only once the whole file is written.
  std::vector<std::uint8_t>* out;
  char message[256];
};

// The counterpart of png_on_error for writing; the error pointer is a PngSink here, so the two
// can't be swapped.
void png_sink_error(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  std::snprintf(sink->message, sizeof sink->message, "%s", message);
  png_longjmp(png, 1);
}

// A C++ exception must not travel through libpng's C frames, so it stops here and becomes a flag.
// png_error is called after the catch block has ended, because its longjmp out of the handler
// would leave the exception unfinished.
void png_write_bytes(png_structp png, png_bytep data, png_size_t count) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  bool stored = true;
  try {
    sink->out->insert(sink->out->end(), data, data + count);
  } catch (...) {
    stored = false;
  }
  if (!stored) png_error(png, "out of memory");
}

// The vector needs no flushing, but libpng replaces a null flush function with its own, which
// would take the PngSink for a FILE.
void png_flush_nothing(png_structp) {}

bool png_write_all(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  // The format matches Image as it lies in memory, so the rows go out without any conversion.
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

struct PngWriteGuard {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWriteGuard() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

// ---- JPEG ------------------------------------------------------------------

struct JpegErrors {
  jpeg_error_mgr manager;  // first, so libjpeg's pointer is ours too
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  // Counted over header and rows together; only a new JpegReader starts again at 0.
  int warnings;
};

// libjpeg's default handler ends the process, and a replacement must not return. The message
// buffer has the length format_message is specified to write at most.
[[noreturn]] void jpeg_on_error(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

void jpeg_on_message(j_common_ptr info, int level) {
  // A level of -1 marks damaged data; 0 and above are progress notes.
  if (level >= 0) return;  // trace output
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  // libjpeg pads a cut-off file with grey and carries on; we call it broken.
  if (info->err->msg_code == JWRN_JPEG_EOF) {
    std::snprintf(errors->message, sizeof errors->message, "the file ends too early");
    std::longjmp(errors->jump, 1);
  }
  // Stray bytes are common in real photos, but thousands mean garbage.
  if (++errors->warnings > 1000) {
    std::snprintf(errors->message, sizeof errors->message, "too many data errors");
    std::longjmp(errors->jump, 1);
  }
}

struct JpegLayout {
  unsigned width;
  unsigned height;
  int components;
  bool cmyk;
  bool inverted_cmyk;
};

bool jpeg_read_layout(jpeg_decompress_struct* info, JpegErrors* errors, const std::uint8_t* data,
                      std::size_t size, JpegLayout* layout) {
  // Armed before jpeg_create_decompress, which can already report an error.
  if (setjmp(errors->jump)) return false;
  jpeg_create_decompress(info);
  // info->mem exists only after jpeg_create_decompress, so the limit can't be set earlier.
  info->mem->max_memory_to_use = 512L * 1024 * 1024;
  jpeg_mem_src(info, data, static_cast<unsigned long>(size));
  jpeg_read_header(info, TRUE);
  // libjpeg turns YCCK into CMYK but not CMYK into RGB; both therefore come out as four channels,
  // and jpeg_read_rows does the rest.
  layout->cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
  layout->inverted_cmyk = info->saw_Adobe_marker != 0;
  // jpeg_read_header sets a default here, so the choice has to come after it.
  info->out_color_space = layout->cmyk ? JCS_CMYK : JCS_RGB;
  // Gives the output size without starting the decompression, so the caller can refuse a picture
  // before libjpeg takes memory for its scans.
  jpeg_calc_output_dimensions(info);
  layout->width = info->output_width;
  layout->height = info->output_height;
  layout->components = info->out_color_components;
  return true;
}

bool jpeg_read_rows(jpeg_decompress_struct* info, JpegErrors* errors, const JpegLayout* layout,
                    std::uint8_t* out, RowPacer* pacer) {
  if (setjmp(errors->jump)) return false;
  jpeg_start_decompress(info);
  // The caller sized `out` and checked the channels by the earlier layout, so a different size now
  // would write outside it.
  if (info->output_width != layout->width || info->output_height != layout->height ||
      info->output_components != layout->components) {
    std::snprintf(errors->message, sizeof errors->message, "unexpected output layout");
    return false;
  }
  const JDIMENSION stride = info->output_width * static_cast<JDIMENSION>(info->output_components);
  // Taken from libjpeg's image pool and released with the decompressor. A vector here would be
  // skipped by a longjmp and leak.
  JSAMPARRAY line = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, stride, 1);
  while (info->output_scanline < info->output_height) {
    // Worked out before the read, which moves output_scanline on by one.
    std::uint8_t* row = out + std::size_t{info->output_scanline} * info->output_width * 4;
    if (jpeg_read_scanlines(info, line, 1) != 1) {
      std::snprintf(errors->message, sizeof errors->message, "the file ends too early");
      return false;
    }
    const JSAMPLE* in = line[0];
    for (JDIMENSION x = 0; x < info->output_width; ++x, in += info->output_components, row += 4) {
      if (layout->cmyk) {
        // Adobe writes CMYK inverted (0 = full ink); others write it plain.
        unsigned c = in[0], m = in[1], y = in[2], k = in[3];
        // Brings both kinds to the scale where 255 means no ink. A plain pixel with c = 0 and k =
        // 55 becomes 255 and 200, and its red is 255 × 200 / 255 = 200.
        if (!layout->inverted_cmyk) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        row[0] = static_cast<std::uint8_t>(c * k / 255);
        row[1] = static_cast<std::uint8_t>(m * k / 255);
        row[2] = static_cast<std::uint8_t>(y * k / 255);
      } else {
        row[0] = in[0];
        row[1] = in[1];
        row[2] = in[2];
      }
      // JPEG carries no alpha, so the pixels are opaque.
      row[3] = 0xFF;
    }
    rows_done(pacer, info->output_width);
  }
  // The end marker is not awaited: every row is in, and a file cut just
  // before it still shows the whole picture.
  return true;
}

// A decompressor that reports through JpegErrors, destroyed with its scope.
struct JpegReader {
  jpeg_decompress_struct info;
  JpegErrors errors;
  JpegReader() {
    // With zeroed memory the destructor can tell that nothing was set up, even if
    // jpeg_create_decompress failed or was never called.
    std::memset(&info, 0, sizeof info);
    std::memset(&errors, 0, sizeof errors);
    // jpeg_std_error fills in every handler, so the two own ones have to be set after it; info.err
    // has to be in place before the first libjpeg call.
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpeg_on_error;
    errors.manager.emit_message = jpeg_on_message;
  }
  ~JpegReader() { jpeg_destroy_decompress(&info); }
  // info.err points into this very object, so a copy would report into the one it came from.
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;
};

bool decode_jpeg(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits, Image& out,
                 std::string* error) {
  JpegReader reader;
  jpeg_decompress_struct& info = reader.info;
  JpegErrors& errors = reader.errors;
  JpegLayout layout{};
  if (!jpeg_read_layout(&info, &errors, data, size, &layout)) {
    set_error(error, std::string("JPEG: ") + errors.message);
    return false;
  }
  // A zero side would pass too_large, as its product is 0, so it is tested on its own.
  if (layout.width == 0 || layout.height == 0 || too_large(limits, layout.width, layout.height)) {
    set_error(error, "JPEG: the image is too large (" + size_text(layout.width, layout.height) + ")");
    return false;
  }
  if (layout.components != (layout.cmyk ? 4 : 3)) {
    set_error(error, "JPEG: unsupported colour layout");
    return false;
  }
  Image image;
  image.width = static_cast<int>(layout.width);
  image.height = static_cast<int>(layout.height);
  image.pixels.assign(std::size_t{layout.width} * layout.height, 0);
  RowPacer pacer{&limits.between_rows, 0};
  if (!jpeg_read_rows(&info, &errors, &layout, bytes_of(image.pixels), &pacer)) {
    set_error(error, std::string("JPEG: ") + errors.message);
    return false;
  }
  out = std::move(image);
  return true;
}

// The layout reads the header only; no scan is decoded.
std::optional<ImageSize> jpeg_size(const std::uint8_t* data, std::size_t size) {
  JpegReader reader;
  JpegLayout layout{};
  if (!jpeg_read_layout(&reader.info, &reader.errors, data, size, &layout)) return std::nullopt;
  return ImageSize{layout.width, layout.height, 1, std::int64_t{layout.width} * layout.height};
}

// ---- GIF -------------------------------------------------------------------

struct GifSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position;
};

// May return fewer bytes than asked, which giflib takes as a failed read. The test for count comes
// before the cast, which would turn a negative number into a huge one.
int gif_read_bytes(GifFileType* gif, GifByteType* out, int count) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  if (count <= 0) return 0;
  const std::size_t n = std::min(static_cast<std::size_t>(count), source->size - source->position);
  std::memcpy(out, source->data + source->position, n);
  source->position += n;
  return static_cast<int>(n);
}

std::string gif_error_text(int code) {
  if (code == D_GIF_ERR_READ_FAILED) return "the file ends too early";  // memory never fails otherwise
  // GifErrorString returns null for a code it does not know, and a std::string can't be made from
  // that.
  const char* text = GifErrorString(code);
  return text ? text : "unknown error";
}

// A GIF opened over its bytes, closed with its scope; gif is null and code
// says why when it does not open.
struct GifOpened {
  explicit GifOpened(GifSource& source) : gif(DGifOpen(&source, gif_read_bytes, &code)) {}
  ~GifOpened() {
    int ignored = 0;
    if (gif) DGifCloseFile(gif, &ignored);
  }
  GifOpened(const GifOpened&) = delete;
  GifOpened& operator=(const GifOpened&) = delete;
  // Has to stay declared before gif: members are initialised in this order, and DGifOpen writes
  // the error code here. The other way round, the = 0 would wipe it out.
  int code = 0;
  GifFileType* gif;
};

// Draws every frame onto one canvas that lasts through the file and stores a copy of it for each,
// so the result holds finished pictures and not patches. An object serves one decode, which moves
// its frames out. It borrows the open GIF and the limits.
class GifDecoder {
 public:
  GifDecoder(GifFileType* gif, const DecodeLimits& limits) : gif_(gif), limits_(limits) {}

  bool decode(Image& out, std::string& message) {
    width_ = gif_->SWidth;
    height_ = gif_->SHeight;
    for (;;) {
      GifRecordType record = UNDEFINED_RECORD_TYPE;
      if (DGifGetRecordType(gif_, &record) == GIF_ERROR) {
        // A file cut between two frames keeps the frames that came whole.
        if (!frames_.empty()) break;
        message = gif_error_text(gif_->Error);
        return false;
      }
      if (record == TERMINATE_RECORD_TYPE) break;
      if (record == EXTENSION_RECORD_TYPE) {
        if (!read_extension(message)) {
          if (!frames_.empty()) break;
          return false;
        }
      } else if (record == IMAGE_DESC_RECORD_TYPE) {
        // Unlike a cut between records, a frame that can't be read fails the whole file, even when
        // earlier frames are complete.
        if (!read_frame(message)) return false;
      }
    }
    if (frames_.empty()) {
      message = "the file holds no picture";
      return false;
    }
    Image image = std::move(frames_.front());
    // The first frame is the Image itself and the others follow in frames_extra: three frames give
    // one picture with two extra.
    for (std::size_t i = 1; i < frames_.size(); ++i) image.frames_extra.push_back(std::move(frames_[i]));
    out = std::move(image);
    return true;
  }

 private:
  bool read_extension(std::string& message) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif_, &code, &block) == GIF_ERROR) {
      message = gif_error_text(gif_->Error);
      return false;
    }
    // The first byte of a block is its length and the data follows it. The parsed control waits in
    // control_ until read_frame uses it.
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
      GraphicsControlBlock control{};
      if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) control_ = control;
    }
    // All sub-blocks have to be read, whatever the extension is, or the next record would be
    // looked for inside them. block turns null after the last.
    while (block) {
      if (DGifGetExtensionNext(gif_, &block) == GIF_ERROR) {
        message = gif_error_text(gif_->Error);
        return false;
      }
    }
    return true;
  }

  // The order matters: the size is judged before memory is taken, all rows are read before the
  // canvas is touched, the finished canvas is copied, and only then does the disposal prepare it
  // for the next frame.
  bool read_frame(std::string& message) {
    if (DGifGetImageDesc(gif_) == GIF_ERROR) {
      message = gif_error_text(gif_->Error);
      return false;
    }
    const GifImageDesc& desc = gif_->Image;
    if (desc.Width <= 0 || desc.Height <= 0) {
      message = "a frame has no size";
      return false;
    }
    if (frames_.empty()) {
      // Some writers leave the screen size at 0 and rely on the first frame.
      if (width_ <= 0 || height_ <= 0) {
        // A first frame 20 wide at left 10 gives a canvas 30 wide.
        width_ = desc.Left + desc.Width;
        height_ = desc.Top + desc.Height;
      }
    }
    // Added before the test below, so the frame at hand counts too.
    stored_pixels_ += std::int64_t{desc.Width} * desc.Height;
    if (static_cast<int>(frames_.size()) >= kMaxGifFrames ||
        too_large(limits_, width_, height_, static_cast<std::int64_t>(frames_.size()) + 1) || frame_too_large(desc)) {
      message = "the animation is too large (" + size_text(width_, height_) + ", " +
                std::to_string(frames_.size() + 1) + " frames or more)";
      return false;
    }
    // Made once, fully transparent, and carried from frame to frame.
    if (canvas_.empty()) canvas_.assign(std::size_t(width_) * std::size_t(height_), 0);
    // A frame's own colour table goes before the one shared by the file.
    const ColorMapObject* colours = desc.ColorMap ? desc.ColorMap : gif_->SColorMap;
    if (!colours) {
      message = "a frame has no colour table";
      return false;
    }
    std::vector<GifPixelType> indexes(std::size_t(desc.Width) * std::size_t(desc.Height));
    // Interlaced frames arrive in four passes of rows.
    static constexpr int kPassStart[] = {0, 4, 2, 1};
    static constexpr int kPassStep[] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      // With 10 rows the passes bring 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and 9, so
      // each row is filled exactly once.
      const int start = desc.Interlace ? kPassStart[pass] : 0;
      const int step = desc.Interlace ? kPassStep[pass] : 1;
      for (int y = start; y < desc.Height; y += step) {
        // giflib moves past the frame's remaining data once its last pixel is read, so every row
        // has to be fetched, also those that fall outside the canvas.
        if (DGifGetLine(gif_, indexes.data() + std::size_t(y) * desc.Width, desc.Width) == GIF_ERROR) {
          message = gif_error_text(gif_->Error);
          return false;
        }
        rows_done(&pacer_, desc.Width);
      }
    }

    const int disposal = control_.DisposalMode;
    std::vector<std::uint32_t> before;
    // Saved before the frame is drawn, and only for this mode, as it copies the whole canvas.
    if (disposal == DISPOSE_PREVIOUS) before = canvas_;
    for (int y = 0; y < desc.Height; ++y) {
      const int canvas_y = desc.Top + y;
      if (canvas_y < 0 || canvas_y >= height_) continue;
      for (int x = 0; x < desc.Width; ++x) {
        const int canvas_x = desc.Left + x;
        if (canvas_x < 0 || canvas_x >= width_) continue;
        const int index = indexes[std::size_t(y) * desc.Width + x];
        // A skipped pixel keeps what earlier frames left there. NO_TRANSPARENT_COLOR is -1, which
        // no index equals; an index beyond the table has no colour to look up.
        if (index == control_.TransparentColor || index >= colours->ColorCount) continue;
        const GifColorType& c = colours->Colors[index];
        canvas_[std::size_t(canvas_y) * width_ + canvas_x] = pack_rgba(c.Red, c.Green, c.Blue, 0xFF);
      }
    }
    Image frame;
    frame.width = width_;
    frame.height = height_;
    // A copy, since the canvas goes on to the next frame.
    frame.pixels = canvas_;
    frames_.push_back(std::move(frame));

    if (disposal == DISPOSE_BACKGROUND) {
      // Back to the background, which viewers show as transparent.
      for (int y = std::max(0, desc.Top); y < std::min(height_, desc.Top + desc.Height); ++y)
        for (int x = std::max(0, desc.Left); x < std::min(width_, desc.Left + desc.Width); ++x)
          canvas_[std::size_t(y) * width_ + x] = 0;
    } else if (disposal == DISPOSE_PREVIOUS) {
      canvas_ = std::move(before);
    }
    // A control block speaks for the one frame that follows it.
    control_ = GraphicsControlBlock{};
    // The zeroed block would name colour 0 as transparent and punch holes into a frame that has no
    // control block.
    control_.TransparentColor = NO_TRANSPARENT_COLOR;
    return true;
  }

  // A frame may reach past the canvas, whose pixels are all that is kept,
  // but every pixel stored is read: those of all frames so far count too.
  bool frame_too_large(const GifImageDesc& desc) const {
    // A 5000×5000 frame on a 10×10 canvas keeps 100 pixels but makes the decoder read 25 million,
    // and those are what is weighed here.
    return desc.Width > limits_.max_side || desc.Height > limits_.max_side || stored_pixels_ > limits_.max_pixels;
  }

  GifFileType* gif_;
  const DecodeLimits& limits_;
  // Built from limits_, so it has to be declared after it.
  RowPacer pacer_{&limits_.between_rows, 0};
  int width_ = 0, height_ = 0;
  std::int64_t stored_pixels_ = 0;
  GraphicsControlBlock control_{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  std::vector<std::uint32_t> canvas_;
  std::vector<Image> frames_;
};

bool decode_gif(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits, Image& out,
                std::string* error) {
  GifSource source{data, size, 0};
  GifOpened opened(source);
  if (!opened.gif) {
    set_error(error, "GIF: " + gif_error_text(opened.code));
    return false;
  }
  std::string message;
  if (!GifDecoder(opened.gif, limits).decode(out, message)) {
    set_error(error, "GIF: " + message);
    return false;
  }
  return true;
}

// Walks the frames without decoding them; the canvas is sized as the
// decoder sizes it.
std::optional<ImageSize> gif_size(const std::uint8_t* data, std::size_t size) {
  GifSource source{data, size, 0};
  GifOpened opened(source);
  if (!opened.gif) return std::nullopt;
  GifFileType* gif = opened.gif;
  // The frame count starts at 0 and grows with each image record; the walk gives no size for a
  // file in which it stays 0.
  ImageSize out{gif->SWidth, gif->SHeight, 0};
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &record) == GIF_ERROR || record == TERMINATE_RECORD_TYPE) break;
    GifByteType* block = nullptr;
    if (record == EXTENSION_RECORD_TYPE) {
      int extension = 0;
      if (DGifGetExtension(gif, &extension, &block) == GIF_ERROR) break;
      while (block)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return out.frames > 0 ? std::optional(out) : std::nullopt;
    } else if (record == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_ERROR) break;
      if (out.frames == 0 && (out.width <= 0 || out.height <= 0)) {
        out.width = gif->Image.Left + gif->Image.Width;
        out.height = gif->Image.Top + gif->Image.Height;
      }
      // Counted before the frame's data is walked, so a frame cut off in its data is part of the
      // size, though decoding such a file fails.
      ++out.frames;
      out.stored_pixels += std::int64_t{gif->Image.Width} * gif->Image.Height;
      int code_size = 0;
      // Hands out the compressed blocks as they are stored, so passing over a frame costs reading
      // but no unpacking.
      if (DGifGetCode(gif, &code_size, &block) == GIF_ERROR) break;
      while (block)
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return out;
      // Counting on past the decoder's limit tells nothing more.
      if (out.frames > kMaxGifFrames) break;
    }
  }
  if (out.frames == 0) return std::nullopt;
  return out;
}

// ---- BMP -------------------------------------------------------------------

// The header's claims: SDL's reader takes the pixel memory of the size it
// states before it reads a row, so the size is weighed here first.
struct BmpHeader {
  // 64 bits wide, so a height of -2147483648 can be negated and the product of both sides fits.
  std::int64_t width = 0, height = 0;
  std::uint32_t pixel_offset = 0, bits = 0, compression = 0;
};

// Put together byte by byte, low byte first, which works at any alignment and on any machine.
std::uint32_t bmp_u32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24;
}
std::uint16_t bmp_u16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }

std::optional<BmpHeader> bmp_header(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kFileHeader = 14;
  // The smallest file that can hold a header: 14 bytes of file header and the 12 of the core
  // header, 26 in all.
  if (size < kFileHeader + 12) return std::nullopt;
  BmpHeader header;
  header.pixel_offset = bmp_u32(data + 10);
  const std::uint32_t info_size = bmp_u32(data + kFileHeader);
  const std::uint8_t* info = data + kFileHeader;
  // This old form has 16-bit sides without a sign and no compression field, which stays 0.
  if (info_size == 12) {  // the OS/2 core header
    header.width = bmp_u16(info + 4);
    header.height = bmp_u16(info + 6);
    header.bits = bmp_u16(info + 10);
  } else if (info_size >= 40 && size >= kFileHeader + 40) {
    header.width = static_cast<std::int32_t>(bmp_u32(info + 4));
    // Negative: the rows are stored top to bottom.
    header.height = static_cast<std::int32_t>(bmp_u32(info + 8));
    if (header.height < 0) header.height = -header.height;
    header.bits = bmp_u16(info + 14);
    header.compression = bmp_u32(info + 16);
  } else {
    return std::nullopt;
  }
  if (header.width <= 0 || header.height <= 0) return std::nullopt;
  return header;
}

std::optional<ImageSize> bmp_size(const std::uint8_t* data, std::size_t size) {
  const std::optional<BmpHeader> header = bmp_header(data, size);
  if (!header) return std::nullopt;
  return ImageSize{header->width, header->height, 1, header->width * header->height};
}

bool decode_bmp(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits, Image& out,
                std::string* error) {
  const std::optional<BmpHeader> header = bmp_header(data, size);
  if (!header) {
    set_error(error, "BMP: the header does not read");
    return false;
  }
  if (too_large(limits, header->width, header->height)) {
    set_error(error, "BMP: the image is too large (" + size_text(header->width, header->height) + ")");
    return false;
  }
  // Rows that are stored as they are must all be in the file.
  constexpr std::uint32_t kPlainRows = 0, kBitFields = 3;
  if (header->compression == kPlainRows || header->compression == kBitFields) {
    // Each row is padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) /
    // 32 = 4 words, so 16 bytes.
    const std::int64_t row_bytes = (header->width * header->bits + 31) / 32 * 4;
    // The offset is compared with size first, because the subtraction after it is unsigned and
    // would wrap. Compressed files skip this test, as their length does not follow from the sides.
    if (header->bits == 0 || header->pixel_offset > size ||
        row_bytes * header->height > static_cast<std::int64_t>(size - header->pixel_offset)) {
      set_error(error, "BMP: the file ends too early");
      return false;
    }
  }
  SDL_RWops* source = SDL_RWFromConstMem(data, static_cast<int>(std::min<std::size_t>(size, INT32_MAX)));
  // The 1 makes SDL close the source, also when loading fails.
  SDL_Surface* read = source ? SDL_LoadBMP_RW(source, 1) : nullptr;
  if (!read) {
    set_error(error, std::string("BMP: ") + SDL_GetError());
    return false;
  }
  // RGBA32 names the byte order in memory on either kind of machine, which is the order pack_rgba
  // uses.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(read, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(read);
  if (!rgba) {
    set_error(error, std::string("BMP: ") + SDL_GetError());
    return false;
  }
  Image image;
  image.width = rgba->w;
  image.height = rgba->h;
  image.pixels.resize(static_cast<std::size_t>(rgba->w) * static_cast<std::size_t>(rgba->h));
  const bool locked = SDL_LockSurface(rgba) == 0;
  if (locked) {
    // Copied row by row, as a surface's pitch may be larger than its width × 4.
    for (int y = 0; y < rgba->h; ++y)
      std::memcpy(image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->w),
                  static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch,
                  static_cast<std::size_t>(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
  }
  SDL_FreeSurface(rgba);
  if (!locked) {
    set_error(error, "BMP: the pixels could not be read");
    return false;
  }
  out = std::move(image);
  return true;
}

// ---- Files -----------------------------------------------------------------

// Only a regular file is read: a FIFO or a device named as an image must not
// hold the frame (a FIFO's open waits for a writer) or read for ever.
bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& message) {
  RegularFile file = RegularFile::open(path, static_cast<std::int64_t>(kMaxImageFileBytes), &message);
  if (!file.is_open()) return false;
  bytes.resize(static_cast<std::size_t>(file.size()));
  std::size_t done = 0;
  while (done < bytes.size()) {
    // One read may bring fewer bytes than asked, so the loop goes on from where it stopped.
    const std::ptrdiff_t n = file.read(reinterpret_cast<char*>(bytes.data()) + done, bytes.size() - done, &message);
    if (n < 0) return false;
    if (n == 0) break;  // shrank while we read
    done += static_cast<std::size_t>(n);
  }
  // Drops the zeros behind a file that shrank, so the decoder sees its true end.
  bytes.resize(done);
  return true;
}

bool starts_with(const std::uint8_t* data, std::size_t size, const char* signature, std::size_t length) {
  // The length is compared first, so data shorter than the signature is not read past its end.
  return size >= length && std::memcmp(data, signature, length) == 0;
}
bool is_png(const std::uint8_t* data, std::size_t size) { return starts_with(data, size, "\x89PNG\r\n\x1a\n", 8); }
bool is_jpeg(const std::uint8_t* data, std::size_t size) { return starts_with(data, size, "\xFF\xD8\xFF", 3); }
bool is_gif(const std::uint8_t* data, std::size_t size) {
  return starts_with(data, size, "GIF87a", 6) || starts_with(data, size, "GIF89a", 6);
}
bool is_bmp(const std::uint8_t* data, std::size_t size) { return starts_with(data, size, "BM", 2); }

}  // namespace

std::int64_t ImageSize::pixels() const {
  // The larger of what decoding keeps and what it has to read. A 100×100 canvas with one stored
  // frame of 300×300 counts 90000, not 10000.
  return std::max(product_or_most(product_or_most(width, height), frames), stored_pixels);
}

// Fixes the order in memory, not in the number: on a little-endian machine 1, 2, 3, 4 gives
// 0x04030201. Take pixels apart with unpack_rgba, not with shifts.
std::uint32_t pack_rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  const std::uint8_t bytes[4] = {r, g, b, a};
  std::uint32_t pixel = 0;
  std::memcpy(&pixel, bytes, 4);
  return pixel;
}

Rgba unpack_rgba(std::uint32_t pixel) {
  std::uint8_t bytes[4];
  std::memcpy(bytes, &pixel, 4);
  return Rgba{bytes[0], bytes[1], bytes[2], bytes[3]};
}

bool load_image_memory(const std::uint8_t* data, std::size_t size, Image& out, std::string* error,
                       const DecodeLimits& limits) {
  // Tested here so that the signature checks and decoders can count on a real pointer.
  if (!data || size == 0) {
    set_error(error, "the image is empty");
    return false;
  }
  if (is_png(data, size)) return decode_png(data, size, limits, out, error);
  if (is_jpeg(data, size)) return decode_jpeg(data, size, limits, out, error);
  if (is_gif(data, size)) return decode_gif(data, size, limits, out, error);
  if (is_bmp(data, size)) return decode_bmp(data, size, limits, out, error);
  set_error(error, "not a PNG, JPEG, GIF or BMP image");
  return false;
}

bool load_image_memory(const std::uint8_t* data, std::size_t size, Image& out, std::string* error) {
  return load_image_memory(data, size, out, error, DecodeLimits{});
}

// Reports what the headers claim, so a size does not promise that the picture decodes. A size of 0
// matches no signature and gives nothing.
std::optional<ImageSize> read_image_size(const std::uint8_t* data, std::size_t size) {
  if (!data) return std::nullopt;
  if (is_png(data, size)) return png_size(data, size);
  if (is_jpeg(data, size)) return jpeg_size(data, size);
  if (is_gif(data, size)) return gif_size(data, size);
  if (is_bmp(data, size)) return bmp_size(data, size);
  return std::nullopt;
}

bool load_image_memory(const std::vector<std::uint8_t>& bytes, Image& out, std::string* error) {
  return load_image_memory(bytes.data(), bytes.size(), out, error);
}

bool load_image_file(const std::string& path, Image& out, std::string* error) {
  std::vector<std::uint8_t> bytes;
  std::string message;
  if (!read_whole_file(path, bytes, message)) {
    // The reader's message is passed on as it is; only a decoding error gets the path put before
    // it.
    set_error(error, message);
    return false;
  }
  if (!load_image_memory(bytes, out, &message)) {
    set_error(error, "cannot load image file '" + path + "': " + message);
    return false;
  }
  return true;
}

bool encode_png(const Image& image, std::vector<std::uint8_t>& out, std::string* error) {
  if (image.width <= 0 || image.height <= 0) {
    set_error(error, "the image has no pixels");
    return false;
  }
  // The rows passed to libpng are worked out from width and height, so a pixel count that differs
  // would have it read outside the vector. Only the image's own pixels are written, not
  // frames_extra.
  if (image.width > kMaxImageSide || image.height > kMaxImageSide ||
      image.pixels.size() != std::size_t(image.width) * std::size_t(image.height)) {
    set_error(error, "the image size does not match its pixels");
    return false;
  }
  // Filled in place of `out`, which stays untouched on failure. It is declared before the guard,
  // along with the sink, so both outlive the libpng structures that point at them.
  std::vector<std::uint8_t> bytes;
  PngSink sink{&bytes, {}};
  PngWriteGuard guard;
  guard.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, png_sink_error, png_on_warning);
  if (guard.png) guard.info = png_create_info_struct(guard.png);
  if (!guard.png || !guard.info) {
    set_error(error, "PNG: out of memory");
    return false;
  }
  png_set_write_fn(guard.png, &sink, png_write_bytes, png_flush_nothing);
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  // libpng only reads the rows; the cast drops const for its C interface.
  auto* first = const_cast<png_bytep>(reinterpret_cast<const std::uint8_t*>(image.pixels.data()));
  for (int y = 0; y < image.height; ++y) rows[y] = first + std::size_t(y) * image.width * 4;
  if (!png_write_all(guard.png, guard.info, image.width, image.height, rows.data())) {
    set_error(error, std::string("PNG: ") + sink.message);
    return false;
  }
  out = std::move(bytes);
  return true;
}

// Each new pixel is the average of the block of source pixels it covers; when enlarging, that
// block is a single pixel, so pixels are repeated. A target side below 1 becomes 1, a source
// without usable pixels gives a transparent picture, and frames_extra is not carried over.
Image resize_image(const Image& image, int width, int height, const std::function<void()>& between_rows) {
  Image out;
  out.width = std::max(1, width);
  out.height = std::max(1, height);
  out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, 0);
  if (image.width < 1 || image.height < 1 ||
      image.pixels.size() < static_cast<std::size_t>(image.width) * image.height)
    return out;
  // The source span [first, end) of each new column and row; never empty.
  const auto spans = [](int from, int to) {
    std::vector<std::pair<int, int>> span(static_cast<std::size_t>(to));
    for (int i = 0; i < to; ++i) {
      // Shrinking 5 to 2 gives [0, 2) and [2, 5): neighbours meet without gap or overlap. The
      // 64-bit product keeps large sides from overflowing.
      const int first = static_cast<int>(std::int64_t{i} * from / to);
      const int end = static_cast<int>(std::int64_t{i + 1} * from / to);
      // When enlarging, end can equal first. Going from 2 to 5, the new columns read source
      // columns 0, 0, 0, 1, 1.
      span[static_cast<std::size_t>(i)] = {first, std::max(first + 1, end)};
    }
    return span;
  };
  const auto columns = spans(image.width, out.width), rows = spans(image.height, out.height);
  std::int64_t read = 0;
  for (int y = 0; y < out.height; ++y) {
    const auto [top, bottom] = rows[static_cast<std::size_t>(y)];
    for (int x = 0; x < out.width; ++x) {
      const auto [left, right] = columns[static_cast<std::size_t>(x)];
      std::uint64_t r = 0, g = 0, b = 0, a = 0;
      for (int sy = top; sy < bottom; ++sy)
        for (int sx = left; sx < right; ++sx) {
          const Rgba p = unpack_rgba(image.pixels[static_cast<std::size_t>(sy) * image.width + sx]);
          // Colours are weighted by alpha so that transparent pixels do not darken an edge. An
          // opaque red pixel beside a fully transparent black one sums to r = 65025 and a = 255,
          // which gives red 255 and alpha (255 + 1) / 2 = 128.
          r += std::uint64_t{p.r} * p.a;
          g += std::uint64_t{p.g} * p.a;
          b += std::uint64_t{p.b} * p.a;
          a += p.a;
        }
      const std::uint64_t count = std::uint64_t(bottom - top) * (right - left);
      read += static_cast<std::int64_t>(count);
      // Divides by the summed alpha, rounding to the nearest; a block that is fully transparent
      // has a sum of 0 and becomes plain 0.
      const auto channel = [a](std::uint64_t sum) { return static_cast<std::uint8_t>(a ? (sum + a / 2) / a : 0); };
      out.pixels[static_cast<std::size_t>(y) * out.width + x] =
          pack_rgba(channel(r), channel(g), channel(b), static_cast<std::uint8_t>((a + count / 2) / count));
    }
    // Paced by source pixels read, not by pixels made, since a strong reduction reads many for
    // each one it writes.
    if (between_rows && read >= kPixelsBetweenRows) {
      between_rows();
      read = 0;
    }
  }
  return out;
}

bool save_png_file(const std::string& path, const Image& image, std::string* error) {
  std::vector<std::uint8_t> bytes;
  std::string message;
  // The whole file is encoded in memory first, so a picture that can't be encoded never reaches
  // the file at path.
  if (!encode_png(image, bytes, &message)) {
    set_error(error, "cannot save PNG file '" + path + "': " + message);
    return false;
  }
  // Only a view of bytes, which must stay alive until atomic_write returns.
  const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return atomic_write(path, content, error);
}

}  // namespace rt
