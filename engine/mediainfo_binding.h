#pragma once
// The process-wide MediaInfo binding: 28 entries from libmediainfo.so.0,
// all or nothing. The program only asks MediaInfo for the frame size of a
// file; everything else in the table is bound so that an incomplete library
// is recognised and refused as a whole.
#include <cstddef>
#include <string>

namespace kuvo::mediainfo {

// MediaInfo's stream kinds used by the program.
enum StreamKind : int { kStreamVideo = 1, kStreamImage = 5 };

// Binds on first use. Returns 1 when bound (now or before), -1 when the
// library is missing or lacks an entry (it is then unloaded again).
int Bind();
// Same, from an explicit path (tests bind stand-in libraries with it).
int BindFrom(const std::string& library_path);
// Forgets the binding so the next Bind() loads again, from `file_name`
// (tests only; the default name is libmediainfo.so.0).
void ResetForTesting(const std::string& file_name = "libmediainfo.so.0");

bool IsBound();
// How many times a binding succeeded in this process.
int LoadCount();
// Which library or entry was missing at the last failed binding.
const std::string& LastError();

// Width and Height of stream 0 of the given kind, as integers; both 0 when
// MediaInfo is unavailable or the file has no such stream.
void QueryFrameSize(const std::string& path, StreamKind kind, int* width, int* height);

// The player's rule: "image" for a photo, "video" otherwise. Returns 0 when
// both dimensions are known, -1 otherwise (width and height are then 0).
int QueryFrameSize(const std::string& path, bool image, int* width, int* height);

// One open MediaInfo handle; null handle when MediaInfo is unavailable.
class Handle {
 public:
  Handle();
  ~Handle();
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  bool valid() const { return handle_ != nullptr; }
  bool Open(const std::string& path);
  void Close();
  // The text MediaInfo gives for (kind, stream 0, parameter); the failure
  // text "Unable to load MediaInfo.dll" without a library.
  std::string Get(StreamKind kind, const std::string& parameter);

 private:
  void* handle_ = nullptr;
};

}  // namespace kuvo::mediainfo
