// The decoding layers of the calibration record, one at a time, then the
// whole pipeline on payloads built by the fixture writer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <openssl/evp.h>

#include "calibration/calibration_codes.h"
#include "calibration/calibration_key.h"
#include "calibration/calibration_record.h"
#include "tools/fixtures/record_writer.h"

namespace kuvo {
namespace {

using fixtures::Bytes;

// Runs the Base64 layer on the raw characters of text and puts its code in *rc. On success the
// buffer holds 16 reserved bytes and then length decoded bytes, so only the part after those 16 is
// returned.
std::string Decode(const std::string& text, int* rc) {
  std::unique_ptr<uint8_t[]> out;
  int32_t length = -1;
  *rc = ZLBdecode(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &out, &length);
  // A failed decode must hand back no buffer. The empty string returned here is only meaningful
  // together with rc.
  if (*rc != 0) {
    EXPECT_EQ(out, nullptr);
    return {};
  }
  // The 16 bytes in front are left for the marker and stay zero.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], 0);
  return std::string(reinterpret_cast<char*>(out.get() + 16), static_cast<size_t>(length));
}

TEST(ZLBdecode, DecodesUpToTheFirstByteOutsideTheAlphabet) {
  struct Case { std::string text; std::string decoded; };
  // Decoding stops at the first character outside the alphabet or at a padding sign. A lone
  // character in a final group yields no byte, so "TWFuT" still gives three bytes.
  const Case cases[] = {
      {"TWFu", "Man"},
      {"TWE", "Ma"},                    // final group of 3
      {"TQ", "M"},                      // final group of 2
      {"TWFuT", "Man"},                 // final single character adds nothing
      {"TWE=", "Ma"},                   // padding ends the text
      {"TQ==TWFu", "M"},                // nothing after the padding counts
      {std::string("TWFu\0TWFu", 9), "Man"},
      {"TWFu\r\nTWFu", "Man"},
      {"+/+/", "\xfb\xff\xbf"},
  };
  // Each text decodes with rc 0, even where valid Base64 follows the stop point, such as after a
  // NUL or a CR LF.
  for (const auto& c : cases) {
    int rc = -1;
    EXPECT_EQ(Decode(c.text, &rc), c.decoded) << c.text;
    EXPECT_EQ(rc, 0) << c.text;
  }
  // Texts that yield no byte at all are refused with kCalibEmptyBase64: an empty text, a single
  // character, padding first, and two characters this decoder does not accept.
  for (const std::string empty : {"", "T", "=TWFu", "-_"}) {
    int rc = 0;
    Decode(empty, &rc);
    EXPECT_EQ(rc, kCalibEmptyBase64) << empty;
  }
}

// Builds the input ZLADecode expects: the 16 bytes of kSyncWord followed by the ciphertext.
Bytes WithMarker(const Bytes& cipher) {
  Bytes in(kSyncWord, kSyncWord + 16);
  fixtures::Append(in, cipher.data(), cipher.size());
  return in;
}

// Runs the AES layer on in. On rc 0 it copies length bytes, marker included, into *plain; on
// failure it checks no buffer came back and leaves *plain as it was.
int Decrypt(const Bytes& in, Bytes* plain) {
  std::unique_ptr<uint8_t[]> out;
  int32_t length = 0;
  const int rc = ZLADecode(in.data(), static_cast<int32_t>(in.size()), &out, &length);
  if (rc == 0) plain->assign(out.get(), out.get() + length);
  else EXPECT_EQ(out, nullptr);
  return rc;
}

// One AES block enciphered without padding, so its last byte is ours.
Bytes RawBlock(uint8_t lastByte, const CalibrationKeyBytes& key) {
  uint8_t block[16];
  // With fill bytes of 5, a pad value n needs the last n bytes all equal to n, so among the tested
  // last bytes only 1 makes valid padding.
  std::memset(block, 5, sizeof block);
  block[15] = lastByte;
  // The buffer is sized beyond one block and cut to the 16 enciphered bytes afterwards.
  Bytes out(32);
  int n = 0;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key.data(), nullptr);
  // Padding is off, so the block is enciphered exactly as built and the decoder reads lastByte as
  // the padding length.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_EncryptUpdate(ctx, out.data(), &n, block, 16);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(16);
  return out;
}

TEST(ZLADecode, KeepsTheMarkerAndStripsThePadding) {
  // Sizes on both sides of the 16-byte block: empty, just under, exactly one block, just over, and
  // several blocks.
  for (size_t size : {0u, 1u, 15u, 16u, 17u, 100u}) {
    Bytes message(size);
    // i * 13 gives a varied pattern that wraps modulo 256 once i passes 19, for example 20 * 13 =
    // 260 becomes 4.
    for (size_t i = 0; i < size; ++i) message[i] = static_cast<uint8_t>(i * 13);
    Bytes plain;
    ASSERT_EQ(Decrypt(WithMarker(fixtures::EncryptRecord(message)), &plain), 0) << size;
    EXPECT_EQ(Bytes(plain.begin() + 16, plain.end()), message);
    EXPECT_EQ(std::memcmp(plain.data(), kSyncWord, 16), 0);
  }
}

TEST(ZLADecode, RejectsBadLengthsAndBadPadding) {
  const Bytes good = fixtures::EncryptRecord(Bytes(20, 7));
  Bytes plain;
  // The ciphertext length must be a nonzero multiple of 16, so an empty ciphertext and a 31-byte
  // cut of a good one both fail.
  EXPECT_EQ(Decrypt(WithMarker({}), &plain), -1);                                // no ciphertext
  EXPECT_EQ(Decrypt(WithMarker(Bytes(good.begin(), good.end() - 1)), &plain), -1);  // 31 bytes
  // Input shorter than the 16-byte marker is refused before any decryption.
  EXPECT_EQ(Decrypt(Bytes(10, 0), &plain), -1);                                  // shorter than the marker
  const auto key = DefaultCalibrationKey();
  // A pad value of 0 or 17 can never be valid for a 16-byte block.
  EXPECT_EQ(Decrypt(WithMarker(RawBlock(0, key)), &plain), -1);
  EXPECT_EQ(Decrypt(WithMarker(RawBlock(17, key)), &plain), -1);
  EXPECT_EQ(Decrypt(WithMarker(RawBlock(2, key)), &plain), -1);   // ...05 02: not all equal
  // Pad value 1 removes one byte, leaving the 16-byte marker and 15 bytes of message.
  EXPECT_EQ(Decrypt(WithMarker(RawBlock(1, key)), &plain), 0);
  EXPECT_EQ(plain.size(), 16u + 15u);
}

TEST(CalibrationKey, TheSettingOverridesTheBuiltInKey) {
  // This ciphertext is built before the setting exists, so it is under the built-in key.
  const Bytes cipher = WithMarker(fixtures::EncryptRecord(Bytes(40, 1)));  // under the default
  Bytes plain;
  ::setenv("KUVO_CALIBRATION_KEY", "00112233445566778899aabbccddeeff", 1);
  const auto other = CalibrationKey();
  EXPECT_EQ(other[1], 0x11);
  EXPECT_EQ(other[15], 0xff);
  // Under the new key the old ciphertext may fail its padding check or decode to other bytes;
  // either outcome passes.
  EXPECT_FALSE(Decrypt(cipher, &plain) == 0 && Bytes(plain.begin() + 16, plain.end()) == Bytes(40, 1));
  // The fixture writer follows the same setting, so this ciphertext decodes under the new key.
  const Bytes underOther = WithMarker(fixtures::EncryptRecord(Bytes(40, 1)));
  EXPECT_EQ(Decrypt(underOther, &plain), 0);
  ::setenv("KUVO_CALIBRATION_KEY", "not a key", 1);  // ignored: back to the default
  // A value that does not parse as a key falls back to the built-in key instead of failing.
  EXPECT_EQ(CalibrationKey(), DefaultCalibrationKey());
  ::unsetenv("KUVO_CALIBRATION_KEY");
  EXPECT_EQ(Decrypt(cipher, &plain), 0);
  EXPECT_EQ(std::memcmp(DefaultCalibrationKey().data(), "4729305816473920", 16), 0);
}

// A decoded record as ZLADecode would produce it: the marker, then the plaintext body the fixture
// writer forms from items and options.
Bytes DecodedRecord(const std::vector<fixtures::RecordItem>& items, const fixtures::RecordOptions& o = {}) {
  Bytes record(kSyncWord, kSyncWord + 16);
  const Bytes body = fixtures::RecordPlaintext(items, o);
  fixtures::Append(record, body.data(), body.size());
  return record;
}

TEST(ParseCalibrationRecord, ReadsItemsBackToBack) {
  const Bytes data = DecodedRecord({fixtures::UuidItem("abc"), fixtures::CameraTypeItem(2),
                                    fixtures::LensItem(1652), {9, {}}});
  Reader reader;
  ASSERT_EQ(ParseCalibrationRecord(data.data(), data.size(), &reader), 0);
  EXPECT_EQ(reader.header.iTLVNum, 4u);
  EXPECT_EQ(reader.header.iTotalLen, data.size());
  int32_t type = 0;
  ASSERT_TRUE(ItemInt32(FindItem(reader, kItemCameraType), &type));
  EXPECT_EQ(type, 2);
  EXPECT_EQ(FindItem(reader, kItemLens)->usLen, 1652);
  // The lens value starts after 28 bytes of marker and record header. Then come the 7-byte uuid
  // item (4 bytes of type and length plus "abc"), the 8-byte camera-type item, and the lens item's
  // own 4 bytes of type and length.
  EXPECT_EQ(FindItem(reader, kItemLens)->pValue, data.data() + 28 + 7 + 8 + 4);
  // An item with no value is still found, with length 0.
  EXPECT_EQ(FindItem(reader, 9)->usLen, 0);
  EXPECT_EQ(FindItem(reader, 4), nullptr);
  // Index 4 is the first slot after the four parsed items.
  EXPECT_EQ(reader.items[4].usType, 0);  // unparsed slots stay zero
}

TEST(ParseCalibrationRecord, RefusesOrStopsOnBadRecords) {
  Reader reader;
  Bytes wrongMarker = DecodedRecord({fixtures::CameraTypeItem(2)});
  wrongMarker[0] = 'X';
  // A changed first marker byte is refused with code 1 before the header is read, so the count
  // stays 0.
  EXPECT_EQ(ParseCalibrationRecord(wrongMarker.data(), wrongMarker.size(), &reader), 1);
  EXPECT_EQ(reader.header.iTLVNum, 0u);

  fixtures::RecordOptions tooLong;
  tooLong.declaredLength = 1000;
  const Bytes claimed = DecodedRecord({fixtures::CameraTypeItem(2)}, tooLong);
  // A header claiming more bytes than the buffer holds gives code 2. The count is already read by
  // then, but no item is kept.
  EXPECT_EQ(ParseCalibrationRecord(claimed.data(), claimed.size(), &reader), 2);
  EXPECT_EQ(reader.header.iTLVNum, 1u);
  EXPECT_EQ(FindItem(reader, kItemCameraType), nullptr);

  const Bytes headerOnly(kSyncWord, kSyncWord + 16);
  // A marker with no header behind it also gives code 2.
  EXPECT_EQ(ParseCalibrationRecord(headerOnly.data(), headerOnly.size(), &reader), 2);
  // A null data pointer or a null reader returns 0 without parsing.
  EXPECT_EQ(ParseCalibrationRecord(nullptr, 10, &reader), 0);
  EXPECT_EQ(ParseCalibrationRecord(headerOnly.data(), 16, nullptr), 0);

  // The item count says 3 but the second item's value runs past the record.
  Bytes overrun = DecodedRecord({fixtures::CameraTypeItem(7), {kItemLens, Bytes(8)}});
  // Byte 38 is the first byte of the second item's length: 28 bytes of marker and header, the
  // 8-byte camera-type item, then that item's 2-byte type. Writing 0xFF makes the value run past
  // the end.
  overrun[28 + 8 + 2] = 0xFF;  // usLen of the second item
  fixtures::Append(overrun, "\x03\x00\x01\x00z", 5);
  // Parsing still returns 0. It keeps the item before the overrun and drops the overrunning one.
  ASSERT_EQ(ParseCalibrationRecord(overrun.data(), overrun.size(), &reader), 0);
  EXPECT_NE(FindItem(reader, kItemCameraType), nullptr);
  EXPECT_EQ(FindItem(reader, kItemLens), nullptr);
}

TEST(ParseCalibrationRecord, KeepsTheFirst32ItemsOfALongerRecord) {
  std::vector<fixtures::RecordItem> items;
  // Forty items of two bytes each, with types 100 to 139.
  for (uint16_t i = 0; i < 40; ++i) items.push_back({static_cast<uint16_t>(100 + i), Bytes(2, 1)});
  const Bytes data = DecodedRecord(items);
  Reader reader;
  ASSERT_EQ(ParseCalibrationRecord(data.data(), data.size(), &reader), 0);
  // The header keeps the declared count of 40, but only types 100 to 131, the first 32 slots, are
  // stored.
  EXPECT_EQ(reader.header.iTLVNum, 40u);
  EXPECT_NE(FindItem(reader, 100 + 31), nullptr);
  EXPECT_EQ(FindItem(reader, 100 + 32), nullptr);
}

TEST(FindSyncWord, FindsTheFirstWholeMarker) {
  Bytes data(40, 'x');
  fixtures::Append(data, kSyncWord, 16);
  fixtures::Append(data, kSyncWord, 16);
  // The marker at offset 40 is reported even though a second copy follows at 56.
  EXPECT_EQ(FindSyncWord(data.data(), data.size()), 40);
  // With 55 bytes only 15 of the marker's 16 bytes are in range; 56 is the first length that holds
  // it whole.
  EXPECT_EQ(FindSyncWord(data.data(), 55), -1);  // cut one byte short
  EXPECT_EQ(FindSyncWord(data.data(), 56), 40);
  EXPECT_EQ(FindSyncWord(nullptr, 56), -1);
}

int Load(const Bytes& payload, CalibrationRecord* record) {
  return LoadCalibrationRecord(payload.data(), static_cast<int32_t>(payload.size()), record);
}

TEST(LoadCalibrationRecord, DecodesWhatTheWriterStores) {
  CalibrationRecord record;
  // Six leading bytes that are no marker are passed over by the marker search.
  Bytes payload{0, 0, 'I', 'I', '*', 0};
  const Bytes stored = fixtures::StoredRecord(fixtures::CameraItems(2));
  fixtures::Append(payload, stored.data(), stored.size());
  ASSERT_EQ(Load(payload, &record), 0);
  int32_t type = 0;
  EXPECT_TRUE(ItemInt32(record.Find(kItemCameraType), &type));
  EXPECT_EQ(type, 2);
  EXPECT_EQ(record.Find(kItemLens)->usLen, kDualLensSize);
  // The lens value is compared over all 1652 bytes against the fixture's dual-lens item.
  EXPECT_EQ(Bytes(record.Find(kItemLens)->pValue, record.Find(kItemLens)->pValue + 1652),
            fixtures::DualLensItem().value);

  // Moving the record keeps its items valid.
  CalibrationRecord moved = std::move(record);
  // Find on the moved-to record still returns the 36-byte uuid item.
  EXPECT_EQ(moved.Find(kItemUuid)->usLen, 36);
}

TEST(LoadCalibrationRecord, ReportsEachLayerThatFails) {
  CalibrationRecord record;
  const auto items = fixtures::CameraItems(1);
  // Payloads without a marker, including null with size 0, give kCalibNoSyncWord.
  EXPECT_EQ(Load(Bytes(100, 'A'), &record), kCalibNoSyncWord);
  EXPECT_EQ(LoadCalibrationRecord(nullptr, 0, &record), kCalibNoSyncWord);

  fixtures::RecordOptions padded;
  padded.base64Padding = true;
  // Base64 padding after the text is accepted.
  EXPECT_EQ(Load(fixtures::StoredRecord(items, padded), &record), 0);

  fixtures::RecordOptions cut;
  cut.dropCipherBytes = 5;
  // The cut option makes the decrypt layer fail, and the failed load leaves plaintext null.
  EXPECT_EQ(Load(fixtures::StoredRecord(items, cut), &record), kCalibDecryptError);
  EXPECT_EQ(record.plaintext, nullptr);

  // A marker in the last 20 bytes leaves no Base64 text.
  for (size_t tail : {16u, 18u, 20u}) {
    Bytes payload(30, '.');
    fixtures::Append(payload, kSyncWord, 16);
    // The tail counts the marker's own 16 bytes, so the marker is followed by 0, 2 or 4 filler
    // bytes.
    payload.resize(30 + tail, '.');
    EXPECT_EQ(Load(payload, &record), kCalibEmptyBase64) << tail;
  }

  // Two markers: the first one is decoded even if the second is valid.
  Bytes twice = fixtures::StoredRecord(items, cut);
  const Bytes valid = fixtures::StoredRecord(items);
  fixtures::Append(twice, valid.data(), valid.size());
  // The broken record comes first, so the load fails even though a valid one follows.
  EXPECT_EQ(Load(twice, &record), kCalibDecryptError);
  Bytes reversed = valid;
  const Bytes broken = fixtures::StoredRecord(items, cut);
  fixtures::Append(reversed, broken.data(), broken.size());
  // With the valid record first the load succeeds, and the broken copy after it does not change
  // the result.
  EXPECT_EQ(Load(reversed, &record), 0);
}

}  // namespace
}  // namespace kuvo
