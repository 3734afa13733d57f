#pragma once
// The calibration record a camera stores in each file, and the pipeline that
// turns a container payload into its items:
//
//   payload --FindSyncWord--> marker "ZELKOVAMOTIONLAB", 4 skipped bytes, Base64 text
//           --ZLBdecode-->    ciphertext (behind 16 bytes that receive the marker)
//           --ZLADecode-->    marker + plaintext (AES-128-ECB, PKCS#7)
//           --ParseCalibrationRecord--> header + up to 32 TLV items
//
// How to get the lens bytes of a file (lens-table builders, stitcher, converter):
//
//   kuvo::CalibrationRecord record;
//   int rc = kuvo::ReadCalibrationRecord(path, kuvo::CameraFileKind::kVideo, &record);
//   if (rc != 0) return rc;                       // 1000, 1003/1004, 1005..1008
//   const kuvo::TLVItem* lens = record.Find(kuvo::kItemLens);   // null when absent
//   int32_t type;  bool has_type = kuvo::ItemInt32(record.Find(kuvo::kItemCameraType), &type);
//
// Item values point into record.plaintext and live as long as the record.
// The readers of the containers are in calibration/container_readers.h.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace kuvo {

inline constexpr char kSyncWord[16] = {'Z', 'E', 'L', 'K', 'O', 'V', 'A', 'M',
                                       'O', 'T', 'I', 'O', 'N', 'L', 'A', 'B'};
constexpr size_t kSyncWordSize = 16;
// The Base64 text starts this many bytes after the first byte of the marker.
constexpr size_t kBase64Offset = 20;

// Item types the system reads.
constexpr uint16_t kItemUuid = 3;        // GUID text, at most 36 bytes, not terminated
constexpr uint16_t kItemCameraType = 5;  // int32 little-endian in the first 4 bytes
constexpr uint16_t kItemLens = 7;        // lens parameters
constexpr uint16_t kSingleLensSize = 28;
constexpr uint16_t kDualLensSize = 1652;      // DoubleFisheyeCameraPara
constexpr uint16_t kDualLensSizeLong = 1656;  // accepted; the last 4 bytes are ignored
constexpr size_t kMaxUuidSize = 36;

constexpr int kTLVSlots = 32;
constexpr size_t kRecordHeaderSize = 28;

// The largest record the format can hold as a camera stores it: the header
// and 32 items of the largest length, padded to the next AES block behind
// the 16 marker bytes, in Base64, after the marker and its 4 bytes.
constexpr size_t kMaxStoredRecord =
    kBase64Offset + ((kSyncWordSize + (kRecordHeaderSize + kTLVSlots * (4 + 0xFFFF)) / 16 * 16 + 16) + 2) / 3 * 4;
// What the readers take of a user-data box or a plain calibration file:
// the largest record, and as much again for the other user data a camera
// keeps beside it. Anything larger holds no record and is not read at all.
constexpr size_t kMaxCalibrationPayload = 2 * kMaxStoredRecord;

struct Header {
  char marker[16];
  uint32_t iTotalLen;
  uint32_t iTLVNum;
  uint32_t reserved;
};

struct TLVItem {
  uint16_t usType;
  uint16_t usLen;
  const uint8_t* pValue;
};

struct Reader {
  Header header;
  TLVItem items[kTLVSlots];
};

// The decoded record and its parsed items. Moving keeps the item pointers
// valid (they point into the heap buffer); it cannot be copied.
struct CalibrationRecord {
  std::unique_ptr<uint8_t[]> plaintext;  // marker + decrypted bytes
  int32_t length = 0;
  Reader reader{};

  const TLVItem* Find(uint16_t type) const;
};

// Offset of the first marker in data, or -1 when no 16-byte window matches.
int64_t FindSyncWord(const uint8_t* data, size_t length);

// Decodes the Base64 text (RFC 4648 alphabet) that starts at `text` and ends
// at the first byte outside the alphabet or after `available` bytes. The
// output has 16 free bytes in front for the marker, then the decoded bytes.
// Returns 0, 1006 (out of memory) or 1007 (decodes to nothing).
int ZLBdecode(const uint8_t* text, size_t available, std::unique_ptr<uint8_t[]>* out,
              int32_t* decodedLength);

// Decrypts in[16..inLength) with AES-128-ECB and PKCS#7 under CalibrationKey()
// and keeps in[0..16) (the marker) in front. outLength counts the marker.
// Returns 0 or -1 (ciphertext not a positive multiple of 16, bad padding,
// no memory); on failure *out is empty.
int ZLADecode(const uint8_t* in, int32_t inLength, std::unique_ptr<uint8_t[]>* out,
              int32_t* outLength);

// Parses the decoded record into *reader (zeroed first). Returns 0 (parsed,
// or a null argument), 1 (marker mismatch) or 2 (iTotalLen larger than the
// data, or the data too short for the header; no item stored). Items beyond
// the 32 slots, or one whose value runs past the data, end the parse.
int ParseCalibrationRecord(const uint8_t* data, size_t length, Reader* reader);

// First item of `type` among the first min(iTLVNum, 32) slots, or null.
const TLVItem* FindItem(const Reader& reader, uint16_t type);

// The signed 32-bit little-endian value in the first 4 bytes of an item.
// False when the item is null or shorter than 4 bytes.
bool ItemInt32(const TLVItem* item, int32_t* value);

// The whole pipeline on a container payload. Returns 0 or 1005 (no sync
// word), 1006 (out of memory), 1007 (Base64 text empty), 1008 (decryption
// failed). A record whose parse fails still returns 0: its items are absent.
int LoadCalibrationRecord(const uint8_t* payload, int32_t lSize, CalibrationRecord* record);

}  // namespace kuvo
