/*
 * Chooses the 16-byte AES key for calibration records. CalibrationKey reads KUVO_CALIBRATION_KEY
 * on every call and parses it with ParseHexKey, which uses HexValue. It falls back to
 * DefaultCalibrationKey when the variable is unset, empty or not exactly 32 hexadecimal digits.
 */
#include "calibration/calibration_key.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kuvo {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseHexKey(const char* text, CalibrationKeyBytes* key) {
  if (std::strlen(text) != 32) return false;
  // Byte i comes from characters 2i and 2i+1, high nibble first: "a5" gives 10 << 4 | 5 = 0xA5. A
  // single character outside the hexadecimal digits rejects the whole text, and the caller then
  // uses the default.
  for (size_t i = 0; i < key->size(); ++i) {
    int hi = HexValue(text[2 * i]);
    int lo = HexValue(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    (*key)[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return true;
}

}  // namespace

CalibrationKeyBytes DefaultCalibrationKey() {
  static constexpr char kDefault[] = "4729305816473920";
  CalibrationKeyBytes key{};
  // Copies exactly 16 characters and leaves out the terminating NUL.
  std::memcpy(key.data(), kDefault, key.size());
  return key;
}

CalibrationKeyBytes CalibrationKey() {
  const char* setting = std::getenv("KUVO_CALIBRATION_KEY");
  if (!setting || !*setting) return DefaultCalibrationKey();
  CalibrationKeyBytes key{};
  if (ParseHexKey(setting, &key)) return key;
  static std::atomic<bool> warned{false};
  // exchange returns the old flag, so only the first caller with a bad value prints, even when
  // threads race; the flag is never reset for the process.
  if (!warned.exchange(true)) {
    std::fprintf(stderr, "KUVO_CALIBRATION_KEY is not 32 hexadecimal digits; using the default key\n");
  }
  return DefaultCalibrationKey();
}

}  // namespace kuvo
