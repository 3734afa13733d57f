// Strip-wise decoder: libjpeg-turbo decodes one iMCU row of raw component
// samples at a time into a small buffer of the handle; DecodeStrip copies the
// rows the caller asked for into the caller's planes. No picture-sized buffer
// is held (progressive pictures excepted: libjpeg-turbo keeps their
// coefficients).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "calibration/picture_limits.h"
#include "jpeg/buffered_reader.h"
#include "jpeg/jpeg_codec.h"
#include "jpeg/libjpeg_errors.h"
#include "jpeg/marker_check.h"

namespace kuvo::jpeg {
namespace {

// Bytes read per refill until SetDecoderProperty changes it; sizes below kMinReadBuffer are
// refused there.
constexpr size_t kDefaultReadBuffer = 4096;
constexpr size_t kMinReadBuffer = 16;
// Progressive pictures keep every coefficient in memory; refuse pictures
// whose coefficients would not fit this budget rather than exhaust memory.
constexpr long kLibjpegMemoryLimit = 1L << 30;

// Handed to the library again and again once the file has ended, so each refill still sees a
// proper end and decoding stops instead of waiting for bytes.
const JOCTET kFakeEoi[2] = {0xFF, 0xD9};

// Rounds up for positive a and b: CeilDiv(37, 2) is 19.
int CeilDiv(int a, int b) { return (a + b - 1) / b; }

}  // namespace

struct Decoder;

// libjpeg-turbo hands callbacks only its own struct; this one leads back to us.
struct SourceLink {
  // Must stay the first member, because FromSource casts the library's src pointer, which points
  // at this manager, back to SourceLink.
  jpeg_source_mgr manager;
  Decoder* owner;
};

struct Decoder {
  Decoder(FILE* file, const Allocator& alloc) : allocator(alloc), reader(file, alloc) {}

  Allocator allocator;
  BufferedReader reader;
  jpeg_decompress_struct info{};
  ErrorTrap trap{};
  SourceLink link{{}, this};
  jpeg_source_mgr& source = link.manager;
  bool libjpegCreated = false;
  bool endOfFile = false;
  int32_t failure = kOk;  // sticky: the library state is gone after an error

  int scale = 1;
  bool prepared = false;
  bool started = false;
  int32_t layout = kSampleGrey;
  int hFactor = 1, vFactor = 1;

  // One iMCU row of raw samples per component.
  int components = 0;
  int imcuRows = 0;  // luma rows per iMCU row
  // Per component: the rows of one iMCU row (blockRows), the buffer row width padded to whole
  // blocks (bufferWidth), and the real plane size the caller receives (planeWidth, planeHeight).
  int blockRows[3] = {};
  int bufferWidth[3] = {};
  int planeWidth[3] = {};
  int planeHeight[3] = {};
  // Luma rows per row of component c: 1 for luma and 2 for 4:2:0 chroma.
  int vRatio[3] = {1, 1, 1};
  uint8_t* samples = nullptr;
  JSAMPROW* rowPointers = nullptr;
  JSAMPARRAY componentRows[3] = {};
  // outputRow counts luma rows already handed to the caller; [bufferStart, bufferEnd) are the luma
  // rows now held in samples.
  int outputRow = 0;
  int bufferStart = 0;
  int bufferEnd = 0;

  // Chroma rows that cover the first lumaRows luma rows, clamped to the plane: for 4:2:0 with a
  // chroma plane of 19 rows, RowsFor(1, 8) is 4 and RowsFor(1, 37) is min(19, 19) = 19.
  int RowsFor(int c, int lumaRows) const {
    return std::min(CeilDiv(lumaRows, vRatio[c]), planeHeight[c]);
  }
};

namespace {

Decoder* FromSource(j_decompress_ptr info) { return reinterpret_cast<SourceLink*>(info->src)->owner; }

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// The end of the file inside the data is remembered and reported as
// kDataEnded; the library gets an EOI so that it stops cleanly.
boolean FillInput(j_decompress_ptr info) {
  Decoder* d = FromSource(info);
  if (!d->endOfFile) {
    // The library asks for more only after using up every byte it was given, so all of the
    // reader's bytes are marked consumed before the refill.
    d->reader.Consume(d->reader.Available());
    if (d->reader.Fill()) {
      info->src->next_input_byte = d->reader.Data();
      info->src->bytes_in_buffer = d->reader.Available();
      return TRUE;
    }
    // The end is latched, and Guarded turns it into kDataEnded after the current library call.
    d->endOfFile = true;
  }
  info->src->next_input_byte = kFakeEoi;
  info->src->bytes_in_buffer = sizeof(kFakeEoi);
  return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = info->src;
  // Past the end, each refill supplies the two EOI bytes, so count still falls and the loop ends.
  while (count > static_cast<long>(src->bytes_in_buffer)) {
    count -= static_cast<long>(src->bytes_in_buffer);
    src->bytes_in_buffer = 0;
    FillInput(info);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<size_t>(count);
}

// Runs `work` with the error trap armed. `work` must leave nothing to destroy.
template <typename Work>
int32_t Guarded(Decoder* d, Work&& work) {
  if (d->failure != kOk) return d->failure;
  // The library's error exit longjmps back to this setjmp and skips destructors, which is why work
  // may own nothing; the code the trap stored becomes the sticky failure.
  if (setjmp(d->trap.jump)) {
    d->failure = d->trap.code;
    return d->failure;
  }
  work();
  // The library saw a fake EOI, so whatever it produced is reported as kDataEnded.
  if (d->endOfFile) d->failure = kDataEnded;
  return d->failure;
}

// Output sizes, plane sizes and the layout at the chosen scale.
int32_t Prepare(Decoder* d) {
  if (d->prepared) return kOk;
  d->info.scale_num = 1;
  // Scale 4 asks for quarter size, which shrinks each component's DCT_scaled_size from 8 to 2.
  d->info.scale_denom = static_cast<unsigned>(d->scale);
  const int32_t rc = Guarded(d, [d] { jpeg_calc_output_dimensions(&d->info); });
  if (rc != kOk) return rc;

  const jpeg_decompress_struct& info = d->info;
  d->components = info.num_components;
  const jpeg_component_info* comp = info.comp_info;
  // For 4:2:0 at scale 1, luma is 2 x 8 = 16 wide and high and chroma 1 x 8 = 8, so both ratios
  // are 2 and the layout is kSample420; at scale 2 the sizes halve but the ratios stay.
  const int lumaWide = comp[0].h_samp_factor * comp[0].DCT_scaled_size;
  const int lumaHigh = comp[0].v_samp_factor * comp[0].DCT_scaled_size;
  d->imcuRows = info.max_v_samp_factor * info.min_DCT_scaled_size;
  if (lumaWide != info.max_h_samp_factor * info.min_DCT_scaled_size || lumaHigh != d->imcuRows)
    return d->failure = kUnsupported;  // luma must be the full-resolution component

  int hRatio[3] = {1, 1, 1};
  for (int c = 0; c < d->components; ++c) {
    const int wide = comp[c].h_samp_factor * comp[c].DCT_scaled_size;
    const int high = comp[c].v_samp_factor * comp[c].DCT_scaled_size;
    // Each component must fill a whole fraction of the luma block, so that its rows map onto luma
    // rows by an integer ratio.
    if (lumaWide % wide != 0 || lumaHigh % high != 0) return d->failure = kUnsupported;
    hRatio[c] = lumaWide / wide;
    d->vRatio[c] = lumaHigh / high;
    d->blockRows[c] = high;
    d->bufferWidth[c] = static_cast<int>(comp[c].width_in_blocks) * comp[c].DCT_scaled_size;
    d->planeWidth[c] = static_cast<int>(comp[c].downsampled_width);
    d->planeHeight[c] = static_cast<int>(comp[c].downsampled_height);
  }
  if (d->components == 1) {
    d->layout = kSampleGrey;
  } else {
    // Cb and Cr must share one factor pair, since the layout and kDecSamplingFactors report only
    // one.
    if (hRatio[1] != hRatio[2] || d->vRatio[1] != d->vRatio[2]) return d->failure = kUnsupported;
    d->hFactor = hRatio[1];
    d->vFactor = d->vRatio[1];
    if (d->hFactor == 2 && d->vFactor == 2) d->layout = kSample420;
    else if (d->hFactor == 2 && d->vFactor == 1) d->layout = kSample422;
    else if (d->hFactor == 1 && d->vFactor == 2) d->layout = kSample440;
    else if (d->hFactor == 1 && d->vFactor == 1) d->layout = kSample444;
    else d->layout = kSampleOther;
  }
  d->prepared = true;
  return kOk;
}

int32_t Start(Decoder* d) {
  if (d->started) return kOk;
  int32_t rc = Prepare(d);
  if (rc != kOk) return rc;
  size_t sampleBytes = 0;
  size_t pointerCount = 0;
  for (int c = 0; c < d->components; ++c) {
    // One block holds one iMCU row of every component, with one row pointer per row;
    // componentRows[c] points at the pointers of component c, the form jpeg_read_raw_data fills.
    sampleBytes += static_cast<size_t>(d->bufferWidth[c]) * d->blockRows[c];
    pointerCount += static_cast<size_t>(d->blockRows[c]);
  }
  d->samples = static_cast<uint8_t*>(d->allocator.allocate(sampleBytes, d->allocator.context));
  d->rowPointers = static_cast<JSAMPROW*>(
      d->allocator.allocate(pointerCount * sizeof(JSAMPROW), d->allocator.context));
  // Whatever was allocated stays in the handle and is released by DestroyDecoder.
  if (!d->samples || !d->rowPointers) return d->failure = kOutOfMemory;
  uint8_t* next = d->samples;
  JSAMPROW* rows = d->rowPointers;
  for (int c = 0; c < d->components; ++c) {
    d->componentRows[c] = rows;
    for (int r = 0; r < d->blockRows[c]; ++r, next += d->bufferWidth[c]) *rows++ = next;
  }
  // From here on the scale is fixed; SetDecoderProperty refuses kDecScale once started is set.
  rc = Guarded(d, [d] { jpeg_start_decompress(&d->info); });
  if (rc != kOk) return rc;
  d->started = true;
  return kOk;
}

}  // namespace

Allocator MallocAllocator() {
  return {[](size_t bytes, void*) { return std::malloc(bytes); },
          [](void* block, void*) { std::free(block); }, nullptr};
}

int32_t CreateDecoder(const DecoderSource& source, Decoder** decoder) {
  if (!decoder) return kBadArgument;
  *decoder = nullptr;
  if (!source.file || !source.allocator.allocate || !source.allocator.release) return kBadArgument;
  void* memory = source.allocator.allocate(sizeof(Decoder), source.allocator.context);
  if (!memory) return kOutOfMemory;
  Decoder* d = new (memory) Decoder(source.file, source.allocator);

  // The marker check reads through this reader from the remembered position; Rewind then empties
  // the buffer and seeks back, so the library reads from SOI.
  int32_t rc = d->reader.Resize(kDefaultReadBuffer);
  if (rc == kOk && !d->reader.Remember()) rc = kBadArgument;  // the file must be seekable
  if (rc == kOk) rc = CheckMarkers(d->reader);
  if (rc == kOk && !d->reader.Rewind()) rc = kBadArgument;
  if (rc != kOk) {
    DestroyDecoder(d);
    return rc;
  }

  // The error manager must be in place before jpeg_create_decompress, which can already report
  // errors through it.
  d->info.err = InstallErrorTrap(d->trap);
  rc = Guarded(d, [d] {
    // Set before creation so that DestroyDecoder releases the library state when jpeg_read_header
    // fails inside this block.
    d->libjpegCreated = true;
    jpeg_create_decompress(&d->info);
    d->info.mem->max_memory_to_use = kLibjpegMemoryLimit;
    d->source.init_source = InitSource;
    d->source.fill_input_buffer = FillInput;
    d->source.skip_input_data = SkipInput;
    d->source.resync_to_restart = jpeg_resync_to_restart;
    d->source.term_source = TermSource;
    d->info.src = &d->source;
    jpeg_read_header(&d->info, TRUE);
  });
  if (rc == kOk) {
    // Planes are handed out as Y, Cb, Cr (or Y alone); pictures stored in
    // another colour space would come out as wrong colours.
    const bool grey = d->info.num_components == 1 && d->info.jpeg_color_space == JCS_GRAYSCALE;
    const bool ycc = d->info.num_components == 3 && d->info.jpeg_color_space == JCS_YCbCr;
    if (!grey && !ycc) rc = kUnsupported;
    // The size is checked on the declared header values, before any buffer is sized from them.
    if (rc == kOk && !PictureSizeAllowed(d->info.image_width, d->info.image_height)) rc = kTooLarge;
  }
  if (rc != kOk) {
    DestroyDecoder(d);
    return rc;
  }
  // Raw output hands out the downsampled component planes with no colour conversion or upsampling;
  // both settings must be in place before Start calls jpeg_start_decompress.
  d->info.raw_data_out = TRUE;
  d->info.dct_method = JDCT_ISLOW;
  *decoder = d;
  return kOk;
}

int32_t SetDecoderProperty(Decoder* d, uint32_t id, const void* value, size_t size) {
  if (!d || !value) return kBadArgument;
  if (size != sizeof(int32_t)) return kBadArgument;
  int32_t v;
  std::memcpy(&v, value, sizeof v);
  switch (id) {
    case kDecScale:
      if (v != 1 && v != 2 && v != 4 && v != 8) return kBadArgument;
      if (d->started) return kBadArgument;
      d->scale = v;
      // Clearing prepared makes the next size or layout query recompute for the new scale.
      d->prepared = false;
      return kOk;
    case kDecReadBufferSize: {
      if (v < static_cast<int32_t>(kMinReadBuffer)) return kBadArgument;
      // After the end there is nothing left to read into a new buffer.
      if (d->endOfFile) return kOk;
      // Hand the bytes the library has not consumed yet over to the new buffer.
      d->reader.Consume(d->reader.Available() - d->source.bytes_in_buffer);
      const int32_t rc = d->reader.Resize(static_cast<size_t>(v));
      d->source.next_input_byte = d->reader.Data();
      d->source.bytes_in_buffer = d->reader.Available();
      return rc;
    }
    default:
      return kBadArgument;
  }
}

int32_t GetDecoderProperty(Decoder* d, uint32_t id, void* out, size_t size) {
  if (id < 0x1001 || id > 0x1010) return kOk;
  if (!d || !out) return kBadArgument;
  int32_t pair[2];
  switch (id) {
    case kDecImageSize:
      if (size != sizeof pair) return kBadArgument;
      pair[0] = static_cast<int32_t>(d->info.image_width);
      pair[1] = static_cast<int32_t>(d->info.image_height);
      break;
    case kDecScale:
      if (size != sizeof(int32_t)) return kBadArgument;
      std::memcpy(out, &d->scale, sizeof(int32_t));
      return kOk;
    case kDecDamaged: {
      if (size != sizeof(int32_t)) return kBadArgument;
      // num_warnings is a long, so it is clamped to fit the int32 result.
      const int32_t warnings = static_cast<int32_t>(std::min<long>(d->trap.manager.num_warnings, INT32_MAX));
      std::memcpy(out, &warnings, sizeof(int32_t));
      return kOk;
    }
    case kDecOutputSize:
    case kDecImageSample:
    case kDecSamplingFactors: {
      if (size != (id == kDecImageSample ? sizeof(int32_t) : sizeof pair)) return kBadArgument;
      // These three depend on the scale, so they are computed on demand and cached until the scale
      // changes.
      const int32_t rc = Prepare(d);
      if (rc != kOk) return rc;
      if (id == kDecImageSample) {
        std::memcpy(out, &d->layout, sizeof(int32_t));
        return kOk;
      }
      pair[0] = id == kDecOutputSize ? static_cast<int32_t>(d->info.output_width) : d->hFactor;
      pair[1] = id == kDecOutputSize ? static_cast<int32_t>(d->info.output_height) : d->vFactor;
      break;
    }
    default:
      return kBadArgument;
  }
  std::memcpy(out, pair, sizeof pair);
  return kOk;
}

int32_t DecodeStrip(Decoder* d, uint8_t* const planes[3], const int32_t strides[3], int32_t rows) {
  if (!d || !planes || !strides || rows <= 0) return kBadArgument;
  if (d->failure != kOk) return d->failure;
  int32_t rc = Start(d);
  if (rc != kOk) return rc;
  const int height = static_cast<int>(d->info.output_height);
  // For example, a height of 37 with outputRow at 32 allows at most 5 more rows.
  if (rows > height - d->outputRow) return kNotAvailable;
  const bool last = d->outputRow + rows == height;
  for (int c = 0; c < d->components; ++c) {
    if (!planes[c] || strides[c] < d->planeWidth[c]) return kBadArgument;
    // Only the last strip may end on a luma row that is not a multiple of a chroma ratio;
    // elsewhere a chroma row would be split between two strips.
    if (!last && rows % d->vRatio[c] != 0) return kBadArgument;
  }

  const int stripStart = d->outputRow;
  while (d->outputRow < stripStart + rows) {
    // The buffer is used up exactly when outputRow reaches bufferEnd; each read yields imcuRows
    // luma rows (16 for 4:2:0 at scale 1), trimmed to the picture height on the last read.
    if (d->outputRow == d->bufferEnd) {
      rc = Guarded(d, [d] {
        jpeg_read_raw_data(&d->info, d->componentRows, static_cast<JDIMENSION>(d->imcuRows));
      });
      if (rc != kOk) return rc;
      d->bufferStart = d->outputRow;
      d->bufferEnd = std::min(d->outputRow + d->imcuRows, height);
    }
    // Rows copied in this pass: up to the end of the strip or of the buffered iMCU row, whichever
    // comes first.
    const int take = std::min(stripStart + rows, d->bufferEnd) - d->outputRow;
    for (int c = 0; c < d->components; ++c) {
      const int first = d->RowsFor(c, d->outputRow);
      const int end = d->RowsFor(c, d->outputRow + take);
      const int bufferFirst = d->RowsFor(c, d->bufferStart);
      // With 4:2:0, a strip of luma rows 8..16 in a buffer that starts at 0 copies chroma rows
      // 4..8 of the buffer to rows 0..3 of the caller's chroma planes.
      const int destFirst = first - d->RowsFor(c, stripStart);
      for (int r = first; r < end; ++r)
        std::memcpy(planes[c] + static_cast<ptrdiff_t>(destFirst + r - first) * strides[c],
                    d->componentRows[c][r - bufferFirst], static_cast<size_t>(d->planeWidth[c]));
    }
    d->outputRow += take;
  }
  return kOk;
}

void DestroyDecoder(Decoder* d) {
  if (!d) return;
  if (d->libjpegCreated) jpeg_destroy_decompress(&d->info);
  if (d->samples) d->allocator.release(d->samples, d->allocator.context);
  if (d->rowPointers) d->allocator.release(d->rowPointers, d->allocator.context);
  // The handle lives in memory from its own allocator, so a copy of the allocator is taken before
  // the destructor runs and then used to free the handle.
  const Allocator allocator = d->allocator;
  d->~Decoder();
  allocator.release(d, allocator.context);
}

}  // namespace kuvo::jpeg
