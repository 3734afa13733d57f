// Every entry of the MP4 sample reader on arbitrary bytes: open, the track
// list, both descriptions, the decoder configuration, every sample of every
// track (with a buffer too small first), and a seek.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mp4/mp4_reader.h"
#include "tests/calibration/fuzz/fuzz_file.h"

extern "C" {
#include <libavutil/log.h>
}

// libavformat's own messages would drown the fuzzer's.
static const bool quiet = [] {
  av_log_set_level(AV_LOG_QUIET);
  return true;
}();


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kuvo::fuzz::MemoryFile file(data, size);
  kuvo::MP4Spliter reader;
  if (reader.Open(file.path()) != 0) return 0;
  std::vector<kuvo::Mp4TrackInfo> tracks;
  if (reader.GetTrackList(&tracks) != 0) return 0;
  std::vector<uint8_t> buffer(4096);
  for (const auto& t : tracks) {
    kuvo::Mp4VideoDescription video;
    kuvo::Mp4AudioDescription audio;
    reader.GetVideoDescription(t.nTrackId, &video);
    reader.GetAudioDescription(t.nTrackId, &audio);
    const uint8_t* config = nullptr;
    uint32_t configSize = 0;
    if (reader.GetDecoderConfig(t.nTrackId, &config, &configSize) == 0 && config) {
      volatile uint8_t sink = 0;
      for (uint32_t i = 0; i < configSize; ++i) sink = sink ^ config[i];
    }
    kuvo::Mp4SampleRecord record;
    uint8_t tiny[1];
    reader.ReadSample(t.nTrackId, tiny, 0, &record);
    for (int i = 0; i < 64; ++i) {
      int rc = reader.ReadSample(t.nTrackId, buffer.data(), uint32_t(buffer.size()), &record);
      if (rc == kuvo::kMp4BufferTooSmall && record.nLength <= (1u << 24)) {
        buffer.resize(record.nLength);
        rc = reader.ReadSample(t.nTrackId, buffer.data(), uint32_t(buffer.size()), &record);
      }
      if (rc != 0) break;
    }
    uint32_t landed = 0;
    if (reader.Seek(t.nTrackId, 1000, &landed) == 0) {
      reader.ReadSample(t.nTrackId, buffer.data(), uint32_t(buffer.size()), &record);
    }
  }
  return 0;
}
