/*
 * Turns a container payload into a calibration record. LoadCalibrationRecord finds the marker with
 * FindSyncWord, Base64-decodes the text behind it with ZLBdecode into a buffer that keeps 16 free
 * bytes in front, and copies the marker into those bytes. ZLADecode then AES-decrypts that buffer,
 * and ParseCalibrationRecord indexes the TLV items of the plaintext. The record owns the
 * plaintext, and every item's pValue points into it, which FindItem and ItemInt32 read.
 */
#include "calibration/calibration_record.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <openssl/evp.h>

#include "calibration/calibration_codes.h"
#include "calibration/calibration_key.h"
#include "mp4/input_file.h"

namespace kuvo {

namespace {

// Value of a Base64 character, or -1 for any byte outside the alphabet.
int Base64Value(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Lets a unique_ptr free the OpenSSL context on every early return of ZLADecode.
struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

}  // namespace

const TLVItem* CalibrationRecord::Find(uint16_t type) const { return FindItem(reader, type); }

int64_t FindSyncWord(const uint8_t* data, size_t length) {
  if (!data || length < kSyncWordSize) return -1;
  for (size_t i = 0; i + kSyncWordSize <= length; ++i) {
    // Compares the first byte before the memcmp so that most positions are rejected cheaply; the
    // first match wins.
    if (data[i] == static_cast<uint8_t>(kSyncWord[0]) &&
        std::memcmp(data + i, kSyncWord, kSyncWordSize) == 0) {
      return static_cast<int64_t>(i);
    }
  }
  return -1;
}

int ZLBdecode(const uint8_t* text, size_t available, std::unique_ptr<uint8_t[]>* out,
              int32_t* decodedLength) {
  out->reset();
  *decodedLength = 0;
  size_t n = 0;
  while (n < available && Base64Value(text[n]) >= 0) ++n;
  // Full quartets give 3 bytes each, and a leftover of 3 or 2 characters gives 2 or 1 bytes. A
  // lone leftover character carries no whole byte. Example: n = 22 gives 5 * 3 + 1 = 16 bytes.
  const size_t decoded = n / 4 * 3 + (n % 4 == 3 ? 2 : n % 4 == 2 ? 1 : 0);
  if (decoded == 0) return kCalibEmptyBase64;
  // A record that big cannot come from a payload, whose length is 32-bit.
  if (decoded > static_cast<size_t>(INT32_MAX) - kSyncWordSize) return kCalibOutOfMemory;

  // Rounds up to whole quartets, adding one spare byte and the 16 marker bytes; the buffer is
  // zeroed.
  const size_t capacity = (n + 3) / 4 * 3 + 1 + kSyncWordSize;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[capacity]());
  if (!buffer) return kCalibOutOfMemory;

  uint8_t* dst = buffer.get() + kSyncWordSize;
  uint32_t bits = 0;
  int count = 0;
  for (size_t i = 0; i < n; ++i) {
    bits = bits << 6 | static_cast<uint32_t>(Base64Value(text[i]));
    if (++count == 4) {
      *dst++ = static_cast<uint8_t>(bits >> 16);
      *dst++ = static_cast<uint8_t>(bits >> 8);
      *dst++ = static_cast<uint8_t>(bits);
      bits = 0;
      count = 0;
    }
  }
  // The 3 leftover characters hold 18 bits, which make 2 bytes at shifts 10 and 2. The 2 leftover
  // characters hold 12 bits, which make 1 byte at shift 4. A single leftover character is dropped.
  if (count == 3) {
    *dst++ = static_cast<uint8_t>(bits >> 10);
    *dst++ = static_cast<uint8_t>(bits >> 2);
  } else if (count == 2) {
    *dst++ = static_cast<uint8_t>(bits >> 4);
  }
  *out = std::move(buffer);
  *decodedLength = static_cast<int32_t>(decoded);
  return kCalibOk;
}

int ZLADecode(const uint8_t* in, int32_t inLength, std::unique_ptr<uint8_t[]>* out,
              int32_t* outLength) {
  out->reset();
  *outLength = 0;
  // inLength includes the 16 marker bytes, so at least one byte of ciphertext must follow them.
  if (!in || inLength <= static_cast<int32_t>(kSyncWordSize)) return kCalibDecryptFailed;
  const int cipherLength = inLength - static_cast<int>(kSyncWordSize);
  if (cipherLength % 16 != 0) return kCalibDecryptFailed;

  // OpenSSL asks for one block of room beyond the input.
  const size_t capacity = static_cast<size_t>(inLength) + 16 + 2;
  std::unique_ptr<uint8_t[]> plain(new (std::nothrow) uint8_t[capacity]());
  if (!plain) return kCalibDecryptFailed;
  // The marker is carried through unchanged in front of the plaintext so that
  // ParseCalibrationRecord finds it at offset 0.
  std::memcpy(plain.get(), in, kSyncWordSize);

  std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return kCalibDecryptFailed;
  const CalibrationKeyBytes key = CalibrationKey();
  const unsigned char iv[16] = {};  // ECB ignores it
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, key.data(), iv) != 1) {
    return kCalibDecryptFailed;
  }
  EVP_CIPHER_CTX_set_padding(ctx.get(), 1);
  int written = 0;
  // With padding on, Update holds back the last block. Example: 48 cipher bytes ending in 5 pad
  // bytes give written = 32, then tail = 11, and outLength = 16 + 43 = 59.
  if (EVP_DecryptUpdate(ctx.get(), plain.get() + kSyncWordSize, &written, in + kSyncWordSize,
                        cipherLength) != 1) {
    return kCalibDecryptFailed;
  }
  int tail = 0;
  // Rejects padding bytes outside 1..16 or not all equal.
  if (EVP_DecryptFinal_ex(ctx.get(), plain.get() + kSyncWordSize + written, &tail) != 1) {
    return kCalibDecryptFailed;
  }
  *outLength = static_cast<int32_t>(kSyncWordSize) + written + tail;
  *out = std::move(plain);
  return kCalibOk;
}

int ParseCalibrationRecord(const uint8_t* data, size_t length, Reader* reader) {
  if (!data || !reader) return 0;
  *reader = Reader{};
  // Returns before any header field is read, leaving the reader zeroed.
  if (length < kSyncWordSize || std::memcmp(data, kSyncWord, kSyncWordSize) != 0) return 1;
  std::memcpy(reader->header.marker, data, kSyncWordSize);
  if (length < kRecordHeaderSize) return 2;
  reader->header.iTotalLen = LoadLe32(data + 16);
  reader->header.iTLVNum = LoadLe32(data + 20);
  reader->header.reserved = LoadLe32(data + 24);
  // The header fields stay set on this failure, but all items stay zeroed, and FindItem skips them
  // because their pValue is null.
  if (reader->header.iTotalLen > length) return 2;

  // A record that declares more items than there are slots keeps the first 32.
  const uint32_t count = std::min<uint32_t>(reader->header.iTLVNum, kTLVSlots);
  size_t offset = kRecordHeaderSize;
  // Walks items by the real data length, not iTotalLen. Each item is a 2-byte type, a 2-byte
  // length and then the value, all little-endian. Slots after a break stay zeroed.
  for (uint32_t i = 0; i < count && offset < length; ++i) {
    if (length - offset < 4) break;
    const uint16_t type = LoadLe16(data + offset);
    const uint16_t len = LoadLe16(data + offset + 2);
    if (len > length - offset - 4) break;  // value would run past the record
    reader->items[i] = TLVItem{type, len, data + offset + 4};
    offset += 4 + size_t{len};
  }
  return 0;
}

const TLVItem* FindItem(const Reader& reader, uint16_t type) {
  const uint32_t count = std::min<uint32_t>(reader.header.iTLVNum, kTLVSlots);
  for (uint32_t i = 0; i < count; ++i) {
    // The pValue test keeps zeroed slots from matching a lookup of type 0.
    if (reader.items[i].usType == type && reader.items[i].pValue) return &reader.items[i];
  }
  return nullptr;
}

bool ItemInt32(const TLVItem* item, int32_t* value) {
  if (!item || !item->pValue || item->usLen < 4) return false;
  *value = static_cast<int32_t>(LoadLe32(item->pValue));
  return true;
}

int LoadCalibrationRecord(const uint8_t* payload, int32_t lSize, CalibrationRecord* record) {
  *record = CalibrationRecord{};
  if (!payload || lSize < 1) return kCalibNoSyncWord;
  const size_t length = static_cast<size_t>(lSize);
  const int64_t marker = FindSyncWord(payload, length);
  if (marker < 0) return kCalibNoSyncWord;

  // A marker too close to the end leaves an empty Base64 text.
  const size_t textStart = static_cast<size_t>(marker) + kBase64Offset;
  // A marker within 20 bytes of the end leaves available = 0, and min() keeps the pointer inside
  // the payload, so ZLBdecode returns 1007.
  const size_t available = textStart < length ? length - textStart : 0;
  std::unique_ptr<uint8_t[]> cipher;
  int32_t cipherLength = 0;
  int rc = ZLBdecode(payload + std::min(textStart, length), available, &cipher, &cipherLength);
  if (rc != kCalibOk) return rc;
  // Fills the 16 free bytes ZLBdecode left in front, so ZLADecode sees marker plus ciphertext.
  std::memcpy(cipher.get(), payload + marker, kSyncWordSize);

  std::unique_ptr<uint8_t[]> plain;
  int32_t plainLength = 0;
  // Every decryption failure, whatever its cause, becomes 1008 here.
  if (ZLADecode(cipher.get(), cipherLength + static_cast<int32_t>(kSyncWordSize), &plain,
                &plainLength) != kCalibOk) {
    return kCalibDecryptError;
  }
  // Frees the ciphertext now, so both buffers are not held while parsing.
  cipher.reset();
  record->plaintext = std::move(plain);
  record->length = plainLength;
  // The parse result is ignored, so a malformed plaintext still returns 0 with no items found.
  ParseCalibrationRecord(record->plaintext.get(), static_cast<size_t>(plainLength), &record->reader);
  return kCalibOk;
}

}  // namespace kuvo
