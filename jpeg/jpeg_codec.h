#pragma once
// The program's JPEG codec: a strip-wise decoder of Huffman-coded JPEG files
// (sequential and progressive) into the caller's planar buffers, and a
// baseline encoder from planar 4:2:0 buffers that marks the pictures its
// caller calls panoramas with the panorama XMP segment.
//
// The transform and entropy coding are libjpeg-turbo's; the interface, the
// reported chroma layouts, the accepted markers, the quantisation rule and
// the order of the written segments are fixed here, because the stitcher, the
// screenshot writer and the converter rely on them.
//
// Every function returns a result code (0 success) and never throws. Handles
// and the buffers they own come from the caller's allocate/release pair;
// libjpeg-turbo's own working memory comes from its memory manager.
//
// Decoder, typical use:
//   Decoder* dec; CreateDecoder({file, allocator}, &dec);
//   SetDecoderProperty(dec, kDecReadBufferSize, &size, 4);     // optional
//   GetDecoderProperty(dec, kDecOutputSize, wh, 8);
//   GetDecoderProperty(dec, kDecImageSample, &layout, 4);
//   while (rows left) { DecodeStrip(dec, planes, strides, min(16, left)); advance planes; }
//   DestroyDecoder(dec);
//
// Encoder, typical use:
//   Encoder* enc; CreateEncoder(frame, &enc);
//   SetEncoderProperty(enc, kEncQuality, &q, 4);
//   Encode(enc, 0, height);  EndEncoding(enc);  EncodedSize(enc);  DestroyEncoder(enc);
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace kuvo::jpeg {

enum Result : int32_t {
  kOk = 0,
  kBadArgument = 0x8001,     // null handle or pointer, bad value, property of the wrong size
  kOutOfMemory = 0x8002,
  kUnsupported = 0x8008,     // unsupported or unknown marker, coding process or stream structure
  kDataEnded = 0x8010,       // the file ended inside a segment or inside the coded data
  kWriteFailed = 0x8020,     // the output file refused the encoded bytes
  kNotAvailable = 0x8040,    // rows asked for beyond the picture, or the picture is incomplete
  kTooLarge = 0x8080,        // the declared size is beyond calibration/picture_limits.h
  kDamaged = 0x8100,         // decoded, but the coded data was corrupt or ended before its
                             // end marker: parts of the picture are filled in, not real
};

// Plain words for a result code, for diagnostics and the command line.
const char* DescribeResult(int32_t code);

// Memory for handles and their buffers. `context` is handed back unchanged.
struct Allocator {
  void* (*allocate)(size_t bytes, void* context);
  void (*release)(void* block, void* context);
  void* context;
};
Allocator MallocAllocator();

// Layout of the decoded planes (`eImageSample`). Plane sizes for an output
// of w x h: luma w x h; chroma ceil(w / hf) x ceil(h / vf) with (hf, vf) the
// factors of property kDecSamplingFactors.
enum ImageSample : int32_t {
  kSample420 = 0,    // chroma half width, half height
  kSample422 = 1,    // chroma half width, full height
  kSample440 = 2,    // chroma full width, half height
  kSample444 = 3,    // chroma full size
  kSampleGrey = 4,   // luma only
  kSampleOther = 5,  // other integer factors, read them from kDecSamplingFactors
};

// Decoder property ids.
enum DecoderProperty : uint32_t {
  kDecImageSize = 0x1001,        // get, 2 x int32: width, height of the picture
  kDecScale = 0x1003,            // set/get, int32: 1, 2, 4 or 8; decode at 1/scale
  kDecOutputSize = 0x1006,       // get, 2 x int32: width, height after scaling (each >= 1)
  kDecImageSample = 0x100A,      // get, int32: ImageSample of the planes at the chosen scale
  kDecSamplingFactors = 0x100B,  // get, 2 x int32: luma samples per chroma sample across, down
  kDecDamaged = 0x100F,          // get, int32: corrupt-data warnings so far (premature end of a
                                 // segment, bad Huffman code, ...); non-zero means a damaged picture
  kDecReadBufferSize = 0x1012,   // set, int32 >= 16: bytes read from the file at a time
};

// Encoder property ids.
enum EncoderProperty : uint32_t {
  kEncQuality = 0x2001,          // int32, clamped to 1..100; 75 until set
  kEncExifPayload = 0x2002,      // ExifPayload; written as APP1 "Exif" instead of APP0 JFIF
  kEncRestartInterval = 0x2008,  // int32 >= 0, in MCUs; non-zero writes DRI
  kEncDctVariant = 0x200C,       // int32: 0 fast integer transform, 1 accurate integer transform
  kEncPanorama = 0x2020,         // int32: 1 the picture is an equirectangular panorama and carries
                                 // the GPano XMP segment with its own size (after SOI and APP0 or
                                 // Exif, before DQT); 0, the default, a flat picture, not marked
  // Other ids from 0x2003 to 0x2011 take an int32 that the encoder keeps and
  // does not use (settings of the original interface the system never needs).
};

struct ExifPayload {
  const uint8_t* data;  // begins with the two zero bytes and the TIFF header
  uint32_t length;      // at most 65529, so the segment length fits 16 bits
};

struct Decoder;
struct Encoder;

// ---- decoder ----

struct DecoderSource {
  FILE* file;  // open for reading in binary mode, positioned at SOI; the caller closes it
  Allocator allocator;
};

// Reads the headers. The markers are checked first, so a picture that uses an
// unsupported process (lossless, hierarchical, arithmetic coding, DAC or an
// unknown marker) is refused with kUnsupported before any pixel is decoded;
// one that declares a size beyond the program's limit with kTooLarge.
int32_t CreateDecoder(const DecoderSource& source, Decoder** decoder);

int32_t SetDecoderProperty(Decoder* decoder, uint32_t id, const void* value, size_t size);

// Ids outside 0x1001..0x1010 return 0 and leave `out` untouched.
int32_t GetDecoderProperty(Decoder* decoder, uint32_t id, void* out, size_t size);

// Decodes the next `rows` output rows into planes[0..2] (planes[1], planes[2]
// unused for grey pictures). Chroma receives the rows that belong to those
// luma rows: for a vertical factor vf, rows / vf of them (rounded up on the
// last strip), so `rows` must be a multiple of vf except on the last strip.
// Rows beyond the picture give kNotAvailable.
int32_t DecodeStrip(Decoder* decoder, uint8_t* const planes[3], const int32_t strides[3], int32_t rows);

void DestroyDecoder(Decoder* decoder);

// ---- encoder ----

// A planar 4:2:0 picture of width x height: chroma planes hold
// ceil(width / 2) x ceil(height / 2) samples. The planes must stay valid until
// EndEncoding.
struct FrameDescription {
  FILE* file;  // open for writing in binary mode; the caller closes it
  int32_t width;
  int32_t height;
  const uint8_t* planes[3];  // Y, Cb, Cr
  int32_t strides[3];        // bytes from one row to the next
  Allocator allocator;
};

int32_t CreateEncoder(const FrameDescription& frame, Encoder** encoder);

int32_t SetEncoderProperty(Encoder* encoder, uint32_t id, const void* value, size_t size);

// Encodes rows [firstRow, firstRow + rowCount); calls must follow each other
// without gaps. The first call writes the headers.
int32_t Encode(Encoder* encoder, int32_t firstRow, int32_t rowCount);

// Pads the last byte with 1-bits, writes EOI and flushes the file. Every row
// must have been encoded.
int32_t EndEncoding(Encoder* encoder);

// Bytes written to the file so far.
uint64_t EncodedSize(const Encoder* encoder);

void DestroyEncoder(Encoder* encoder);

}  // namespace kuvo::jpeg
