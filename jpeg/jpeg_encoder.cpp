// Baseline encoder from planar 4:2:0. libjpeg-turbo takes the planes row by
// row in raw form (no colour conversion, no downsampling), with our own
// quantisation tables; the markers it does not write itself (Exif, the
// panorama XMP of a panorama) go in right after its SOI/APP0, before DQT.
#include <algorithm>
#include <cstring>
#include <new>

#include "calibration/spherical_metadata.h"
#include "jpeg/jpeg_codec.h"
#include "jpeg/libjpeg_errors.h"
#include "jpeg/quant_tables.h"

namespace kuvo::jpeg {
namespace {

// Bytes collected before each fwrite; InitDestination and FlushFullBuffer hand the whole block
// back to the library.
constexpr size_t kOutputBufferSize = 64 * 1024;
constexpr int kMaxDimension = 65500;  // libjpeg-turbo's limit
constexpr uint32_t kMaxExifPayload = 65529;  // segment length = payload + 6 <= 65535
constexpr int kMcuRows = 16;          // luma rows of one iMCU row of 4:2:0
constexpr int kFirstUnusedId = 0x2003;
constexpr int kLastUnusedId = 0x2011;

// Half(5) is 3, so 4:2:0 chroma covers an odd last luma column or row.
int Half(int v) { return (v + 1) / 2; }
// PaddedToBlocks(50) is 56.
int PaddedToBlocks(int v) { return (v + 7) / 8 * 8; }

}  // namespace

struct Encoder;

struct DestinationLink {
  // Must stay the first member, because FromDestination casts the library's dest pointer back to
  // DestinationLink.
  jpeg_destination_mgr manager;
  Encoder* owner;
};

struct Encoder {
  explicit Encoder(const FrameDescription& f) : frame(f), allocator(f.allocator) {}

  FrameDescription frame;
  Allocator allocator;
  jpeg_compress_struct info{};
  ErrorTrap trap{};
  DestinationLink link{{}, this};
  bool libjpegCreated = false;
  int32_t failure = kOk;

  uint8_t* output = nullptr;
  // Counts only bytes that fwrite accepted; up to 64 KiB may still sit in output until
  // TermDestination.
  uint64_t written = 0;

  int32_t quality = 75;
  int32_t restartInterval = 0;
  // 1 selects the accurate integer transform, which SetEncoderProperty may switch to the fast one.
  int32_t dctVariant = 1;
  bool panorama = false;
  // Values of the accepted but unused ids, indexed by id - 0x2003.
  int32_t unused[kLastUnusedId - kFirstUnusedId + 1] = {};
  uint8_t* exif = nullptr;
  uint32_t exifLength = 0;

  bool started = false;
  bool finished = false;
  int rowsGiven = 0;
  int rowsEncoded = 0;

  // Rows of picture widths that are not whole blocks are copied here and
  // widened by repeating their last sample: libjpeg reads whole blocks.
  int paddedWidth[3] = {};
  uint8_t* padRows = nullptr;
  // 16 luma row pointers followed by 8 for Cb and 8 for Cr; componentRows splits these 32 entries.
  JSAMPROW rowPointers[kMcuRows + kMcuRows / 2 * 2] = {};
  JSAMPARRAY componentRows[3] = {};
};

namespace {

Encoder* FromDestination(j_compress_ptr info) {
  return reinterpret_cast<DestinationLink*>(info->dest)->owner;
}

void InitDestination(j_compress_ptr info) {
  Encoder* e = FromDestination(info);
  info->dest->next_output_byte = e->output;
  info->dest->free_in_buffer = kOutputBufferSize;
}

void WriteOut(j_compress_ptr info, size_t count) {
  Encoder* e = FromDestination(info);
  // ERREXIT does not return: it ends in the error trap's jump, so written grows only by bytes the
  // file took.
  if (count && std::fwrite(e->output, 1, count, e->frame.file) != count) ERREXIT(info, JERR_FILE_WRITE);
  e->written += count;
}

boolean FlushFullBuffer(j_compress_ptr info) {
  // The library calls this only when free_in_buffer is 0, so the whole block is full.
  WriteOut(info, kOutputBufferSize);
  InitDestination(info);
  return TRUE;
}

void TermDestination(j_compress_ptr info) {
  // Writes out the part of the block the library has filled since the last flush.
  WriteOut(info, kOutputBufferSize - info->dest->free_in_buffer);
  if (std::fflush(FromDestination(info)->frame.file) != 0) ERREXIT(info, JERR_FILE_WRITE);
}

template <typename Work>
int32_t Guarded(Encoder* e, Work&& work) {
  if (e->failure != kOk) return e->failure;
  if (setjmp(e->trap.jump)) {
    e->failure = e->trap.code;
    return e->failure;
  }
  work();
  // No end-of-file state exists on this side, so a run without an error gives kOk.
  return kOk;
}

// With force_baseline TRUE, the library limits each entry to the 1..255 that baseline allows.
void InstallQuantTable(j_compress_ptr info, int slot, const QuantTable& table) {
  unsigned int natural[64];
  std::copy(table.begin(), table.end(), natural);
  // Scale 100 keeps our entries as they are.
  jpeg_add_quant_table(info, slot, natural, 100, TRUE);
}

// Headers up to the markers libjpeg leaves to us; the tables, SOF0, DHT,
// DRI and SOS follow with the first rows.
void StartCompression(Encoder* e) {
  jpeg_compress_struct* info = &e->info;
  // Installed at the first Encode, after quality can no longer change, and after the
  // jpeg_set_defaults call in CreateEncoder, whose default tables these replace.
  InstallQuantTable(info, 0, LumaQuantTable(e->quality));
  InstallQuantTable(info, 1, ChromaQuantTable(e->quality));
  info->dct_method = e->dctVariant == 0 ? JDCT_IFAST : JDCT_ISLOW;
  info->restart_interval = static_cast<unsigned int>(e->restartInterval);
  info->optimize_coding = FALSE;  // the typical tables of Annex K
  // An Exif APP1 takes the place of the JFIF APP0.
  info->write_JFIF_header = e->exif ? FALSE : TRUE;
  info->JFIF_major_version = 1;
  info->JFIF_minor_version = 1;
  info->density_unit = 0;
  info->X_density = 1;
  info->Y_density = 1;
  // The markers below must follow this call and come before the first raw rows, which make the
  // library emit DQT and the frame header.
  jpeg_start_compress(info, TRUE);
  if (e->exif) {
    // The length counts the four letters Exif plus the payload, which brings its own two zero
    // bytes.
    jpeg_write_m_header(info, JPEG_APP0 + 1, 4 + e->exifLength);
    for (const char c : {'E', 'x', 'i', 'f'}) jpeg_write_m_byte(info, c);
    for (uint32_t i = 0; i < e->exifLength; ++i) jpeg_write_m_byte(info, e->exif[i]);
  }
  if (e->panorama) {
    // The segment holds marker and length; libjpeg writes those itself.
    const XmpApp1Segment xmp = PanoramaXmpSegment(e->frame.width, e->frame.height);
    // Skips the 2 marker bytes and the 2 length bytes.
    jpeg_write_marker(info, JPEG_APP0 + 1, xmp.data() + 4, static_cast<unsigned int>(xmp.size - 4));
  }
}

// Points the row tables at the 16 luma and 2 x 8 chroma rows of the iMCU row
// starting at luma row `top`, repeating the last row below the picture.
void PointRows(Encoder* e, int top) {
  const FrameDescription& f = e->frame;
  const int heights[3] = {f.height, Half(f.height), Half(f.height)};
  const int widths[3] = {f.width, Half(f.width), Half(f.width)};
  uint8_t* pad = e->padRows;
  for (int c = 0; c < 3; ++c) {
    const int count = c == 0 ? kMcuRows : kMcuRows / 2;
    const int first = c == 0 ? top : top / 2;
    for (int r = 0; r < count; ++r) {
      // Rows below the picture repeat its last row: with height 20 and top 16, luma gets rows
      // 16..19 and then row 19 twelve times, and chroma gets rows 8, 9, 9, and so on.
      const int row = std::min(first + r, heights[c] - 1);
      // JSAMPROW is not const, so the caller's const planes are cast to fit it.
      auto* source = const_cast<uint8_t*>(f.planes[c]) + static_cast<ptrdiff_t>(row) * f.strides[c];
      // Whole-block widths come straight from the caller's plane; other rows are copied into
      // padRows and widened with their last sample, so a chroma row of 50 becomes 56.
      if (e->paddedWidth[c] == widths[c]) {
        e->componentRows[c][r] = source;
        continue;
      }
      std::memcpy(pad, source, static_cast<size_t>(widths[c]));
      std::memset(pad + widths[c], source[widths[c] - 1], static_cast<size_t>(e->paddedWidth[c] - widths[c]));
      e->componentRows[c][r] = pad;
      pad += e->paddedWidth[c];
    }
  }
}

}  // namespace

int32_t CreateEncoder(const FrameDescription& frame, Encoder** encoder) {
  if (!encoder) return kBadArgument;
  *encoder = nullptr;
  if (!frame.file || !frame.allocator.allocate || !frame.allocator.release) return kBadArgument;
  if (frame.width < 1 || frame.height < 1 || frame.width > kMaxDimension || frame.height > kMaxDimension)
    return kBadArgument;
  for (int c = 0; c < 3; ++c)
    if (!frame.planes[c] || frame.strides[c] < (c == 0 ? frame.width : Half(frame.width))) return kBadArgument;

  void* memory = frame.allocator.allocate(sizeof(Encoder), frame.allocator.context);
  if (!memory) return kOutOfMemory;
  Encoder* e = new (memory) Encoder(frame);
  // Allocated before any check so that one test covers it and padRows; DestroyEncoder skips blocks
  // that are null.
  e->output = static_cast<uint8_t*>(e->allocator.allocate(kOutputBufferSize, e->allocator.context));
  e->paddedWidth[0] = PaddedToBlocks(frame.width);
  e->paddedWidth[1] = e->paddedWidth[2] = PaddedToBlocks(Half(frame.width));
  const bool pads = e->paddedWidth[0] != frame.width || e->paddedWidth[1] != Half(frame.width);
  if (pads) {
    // For width 100, luma pads to 104 and chroma 50 pads to 56, so 104 x 16 + 56 x 16 = 2560 bytes
    // hold one iMCU row of all three components (two chroma planes of 8 rows each).
    const size_t bytes = static_cast<size_t>(e->paddedWidth[0]) * kMcuRows +
                         static_cast<size_t>(e->paddedWidth[1]) * kMcuRows;
    e->padRows = static_cast<uint8_t*>(e->allocator.allocate(bytes, e->allocator.context));
  }
  if (!e->output || (pads && !e->padRows)) {
    DestroyEncoder(e);
    return kOutOfMemory;
  }
  e->componentRows[0] = e->rowPointers;
  e->componentRows[1] = e->rowPointers + kMcuRows;
  e->componentRows[2] = e->rowPointers + kMcuRows + kMcuRows / 2;

  // The error manager must be in place before jpeg_create_compress, which can already report
  // errors through it.
  e->info.err = InstallErrorTrap(e->trap);
  const int32_t rc = Guarded(e, [e] {
    e->libjpegCreated = true;
    jpeg_create_compress(&e->info);
    e->link.manager.init_destination = InitDestination;
    e->link.manager.empty_output_buffer = FlushFullBuffer;
    e->link.manager.term_destination = TermDestination;
    e->info.dest = &e->link.manager;
    e->info.image_width = static_cast<JDIMENSION>(e->frame.width);
    e->info.image_height = static_cast<JDIMENSION>(e->frame.height);
    e->info.input_components = 3;
    e->info.in_color_space = JCS_YCbCr;
    jpeg_set_defaults(&e->info);  // YCbCr, 2x2 luma and 1x1 chroma sampling
    // Raw input takes planes that are already downsampled, matching the sampling the defaults
    // chose.
    e->info.raw_data_in = TRUE;
  });
  if (rc != kOk) {
    DestroyEncoder(e);
    return rc;
  }
  *encoder = e;
  return kOk;
}

int32_t SetEncoderProperty(Encoder* e, uint32_t id, const void* value, size_t size) {
  if (!e || !value) return kBadArgument;
  if (e->started) return kBadArgument;  // settings precede the first rows
  if (id == kEncExifPayload) {
    if (size != sizeof(ExifPayload)) return kBadArgument;
    ExifPayload payload;
    std::memcpy(&payload, value, sizeof payload);
    if (!payload.data || payload.length == 0 || payload.length > kMaxExifPayload) return kBadArgument;
    // The payload is copied, so the caller's bytes need not outlive this call; a second payload
    // replaces the first and the first copy is released.
    auto* copy = static_cast<uint8_t*>(e->allocator.allocate(payload.length, e->allocator.context));
    if (!copy) return kOutOfMemory;
    std::memcpy(copy, payload.data, payload.length);
    if (e->exif) e->allocator.release(e->exif, e->allocator.context);
    e->exif = copy;
    e->exifLength = payload.length;
    return kOk;
  }
  if (size != sizeof(int32_t)) return kBadArgument;
  int32_t v;
  std::memcpy(&v, value, sizeof v);
  switch (id) {
    case kEncQuality:
      // Out-of-range values are clamped rather than refused: 0 becomes 1 and 150 becomes 100.
      e->quality = std::clamp(v, 1, 100);
      return kOk;
    case kEncRestartInterval:
      // The DRI field holds 16 bits.
      if (v < 0 || v > 65535) return kBadArgument;
      e->restartInterval = v;
      return kOk;
    case kEncDctVariant:
      if (v != 0 && v != 1) return kBadArgument;
      e->dctVariant = v;
      return kOk;
    case kEncPanorama:
      if (v != 0 && v != 1) return kBadArgument;
      e->panorama = v == 1;
      return kOk;
    default:
      if (id < kFirstUnusedId || id > kLastUnusedId) return kBadArgument;
      e->unused[id - kFirstUnusedId] = v;
      return kOk;
  }
}

int32_t Encode(Encoder* e, int32_t firstRow, int32_t rowCount) {
  if (!e) return kBadArgument;
  if (e->failure != kOk) return e->failure;
  // Rows must arrive in order: firstRow must equal the count of rows given so far, and no call may
  // pass the picture's end.
  if (e->finished || firstRow != e->rowsGiven || rowCount <= 0 || rowCount > e->frame.height - firstRow)
    return kBadArgument;
  if (!e->started) {
    const int32_t rc = Guarded(e, [e] { StartCompression(e); });
    if (rc != kOk) return rc;
    e->started = true;
  }
  e->rowsGiven += rowCount;
  const int height = e->frame.height;
  // Encodes each full iMCU row of 16 luma rows already given and, once every row has arrived, the
  // final partial one. With height 40, Encode(0, 20) writes rows 0..16, and Encode(20, 20) writes
  // 16..32 and then 32..40, padded to 48.
  while (e->rowsEncoded + kMcuRows <= e->rowsGiven || (e->rowsGiven == height && e->rowsEncoded < height)) {
    PointRows(e, e->rowsEncoded);
    const int32_t rc = Guarded(e, [e] { jpeg_write_raw_data(&e->info, e->componentRows, kMcuRows); });
    if (rc != kOk) return rc;
    // Clamped so that rowsEncoded ends at exactly the height, which the loop and EndEncoding test.
    e->rowsEncoded = std::min(e->rowsEncoded + kMcuRows, height);
  }
  return kOk;
}

int32_t EndEncoding(Encoder* e) {
  if (!e) return kBadArgument;
  if (e->failure != kOk) return e->failure;
  if (e->finished) return kOk;
  // Asking to finish before every row has been encoded gives kNotAvailable and leaves the encoder
  // usable.
  if (!e->started || e->rowsEncoded < e->frame.height) return kNotAvailable;
  // Writes the remaining data and EOI, then calls TermDestination, which writes out the block and
  // flushes the file.
  const int32_t rc = Guarded(e, [e] { jpeg_finish_compress(&e->info); });
  if (rc != kOk) return rc;
  e->finished = true;
  return kOk;
}

uint64_t EncodedSize(const Encoder* e) { return e ? e->written : 0; }

void DestroyEncoder(Encoder* e) {
  if (!e) return;
  if (e->libjpegCreated) jpeg_destroy_compress(&e->info);
  for (uint8_t* block : {e->output, e->exif, e->padRows})
    if (block) e->allocator.release(block, e->allocator.context);
  // The handle lives in memory from its own allocator, so a copy of the allocator is taken before
  // the destructor runs and then used to free the handle.
  const Allocator allocator = e->allocator;
  e->~Encoder();
  allocator.release(e, allocator.context);
}

}  // namespace kuvo::jpeg
