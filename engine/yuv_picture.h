#pragma once
// A decoded picture in the planes the engine fills (8-bit Y, U and V, the
// chroma halved both ways) and its BGRA form for the renderer. Converting
// in the engine would cost a full conversion each time it shows a picture,
// a paused one too (it shows that again and again); here the conversion is
// made only for a picture that is drawn.
#include <cstddef>
#include <cstdint>
#include <memory>

struct SwsContext;

namespace kuvo {

class CYuvPicture {
 public:
  CYuvPicture() = default;
  ~CYuvPicture();
  CYuvPicture(const CYuvPicture&) = delete;
  CYuvPicture& operator=(const CYuvPicture&) = delete;

  // Buffers and converter for pictures of this size; `fullRange` for
  // samples over 0-255 rather than 16-235. False when out of memory.
  bool Allocate(uint32_t width, uint32_t height, bool fullRange);

  uint32_t Width() const { return m_width; }
  uint32_t Height() const { return m_height; }
  // Plane 0 is Y, 1 is U, 2 is V.
  uint8_t* Plane(int plane) const { return m_planes.get() + m_offset[plane]; }
  uint32_t Pitch(int plane) const { return m_pitch[plane]; }
  uint32_t Lines(int plane) const { return m_lines[plane]; }

  // Converts the planes as they are now into BGRA rows of Width() x 4
  // bytes, top row first, and returns them.
  const uint8_t* ToBgra();
  // The last conversion's result.
  const uint8_t* Bgra() const { return m_bgra.get(); }

 private:
  struct FreeDeleter {
    void operator()(uint8_t* p) const;
  };
  uint32_t m_width = 0;
  uint32_t m_height = 0;
  uint32_t m_pitch[3] = {};
  uint32_t m_lines[3] = {};
  size_t m_offset[3] = {};
  std::unique_ptr<uint8_t, FreeDeleter> m_planes;
  std::unique_ptr<uint8_t, FreeDeleter> m_bgra;
  SwsContext* m_scaler = nullptr;
};

}  // namespace kuvo
