// The record pipeline: raw payloads (sync word search, Base64, AES), decoded
// records straight into the parser, and well-enciphered records with hostile
// contents, which random bytes alone would never get through the cipher.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "calibration/calibration_record.h"
#include "tools/fixtures/record_writer.h"

namespace {

void LookUpEverything(const kuvo::Reader& reader) {
  int32_t value = 0;
  for (uint16_t type : {uint16_t{0}, kuvo::kItemUuid, kuvo::kItemCameraType, kuvo::kItemLens}) {
    if (const kuvo::TLVItem* item = kuvo::FindItem(reader, type)) {
      kuvo::ItemInt32(item, &value);
      volatile uint8_t sink = item->usLen ? item->pValue[item->usLen - 1] : 0;
      (void)sink;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  const uint8_t mode = data[0] % 3;
  ++data;
  --size;
  if (mode == 0) {
    kuvo::CalibrationRecord record;
    kuvo::LoadCalibrationRecord(data, static_cast<int32_t>(size), &record);
    LookUpEverything(record.reader);
  } else if (mode == 1) {
    // A decoded record: marker, then the fuzz bytes as header and items.
    std::vector<uint8_t> decoded(kuvo::kSyncWord, kuvo::kSyncWord + kuvo::kSyncWordSize);
    decoded.insert(decoded.end(), data, data + size);
    kuvo::Reader reader;
    kuvo::ParseCalibrationRecord(decoded.data(), decoded.size(), &reader);
    LookUpEverything(reader);
  } else {
    std::vector<uint8_t> plain(data, data + size);
    const std::vector<uint8_t> cipher = kuvo::fixtures::EncryptRecord(plain);
    std::vector<uint8_t> stored(kuvo::kSyncWord, kuvo::kSyncWord + kuvo::kSyncWordSize);
    stored.resize(stored.size() + 4, 0);
    const std::string text = kuvo::fixtures::Base64Encode(cipher, (size & 1) != 0);
    stored.insert(stored.end(), text.begin(), text.end());
    kuvo::CalibrationRecord record;
    kuvo::LoadCalibrationRecord(stored.data(), static_cast<int32_t>(stored.size()), &record);
    LookUpEverything(record.reader);
  }
  return 0;
}
