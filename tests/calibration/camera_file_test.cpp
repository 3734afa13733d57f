// Camera files written by the fixture generator, read back through every
// container the cameras use, and hostile containers that must fail cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "calibration/calibration_codes.h"
#include "calibration/camera_file.h"
#include "calibration/container_readers.h"
#include "scratch_dir.h"
#include "tools/fixtures/jpeg_fixture.h"
#include "tools/fixtures/mp4_fixture.h"

namespace kuvo {
namespace {

using fixtures::Bytes;
using fixtures::Mp4Skeleton;
using fixtures::Place;

class CameraFile : public testing::ScratchDir {
 protected:
  // Mp4With stores a record as user data in a box of the given type at the given place. Jpeg
  // places segments before an encoded 32x16 test pattern. Both write into the scratch folder.
  std::string Mp4(const Mp4Skeleton& layout) { return Write("v.mp4", fixtures::BuildMp4Skeleton(layout)); }
  std::string Mp4With(const Bytes& record, Place place = Place::kMoov, const char* type = "udta") {
    Mp4Skeleton layout;
    layout.userData = place;
    layout.userDataType = type;
    layout.userDataPayload = record;
    return Mp4(layout);
  }
  std::string Jpeg(const std::vector<Bytes>& segments) {
    return Write("p.jpg", fixtures::AssembleJpeg(segments, fixtures::EncodeJpeg(fixtures::TestPattern(32, 16))));
  }
};

// This is a stored record carrying the standard items for the given camera type.
Bytes Record(int32_t type) { return fixtures::StoredRecord(fixtures::CameraItems(type)); }

TEST_F(CameraFile, ReportsTheStoredCameraType) {
  // Stored types of 1000 and above are reported as 512. Every other value, including 999 and
  // negatives, is reported as stored.
  const std::pair<int32_t, int32_t> cases[] = {{1, 1}, {2, 2}, {700, 700}, {1000, 512}, {1234, 512},
                                               {999, 999}, {-5, -5}};
  for (auto [stored, reported] : cases) {
    EXPECT_EQ(ReadCameraType(Mp4With(Record(stored)).c_str()), reported) << stored;
  }
  // Item 5 alone is enough; item 7 is for the lens tables.
  EXPECT_EQ(ReadCameraType(Mp4With(fixtures::StoredRecord({fixtures::CameraTypeItem(2)})).c_str()), 2);
  // A record holding only a lens item has no type to report.
  EXPECT_EQ(ReadCameraType(Mp4With(fixtures::StoredRecord({fixtures::LensItem(28)})).c_str()),
            kCalibNoCameraType);
}

TEST_F(CameraFile, FindsUserDataWhereverCamerasPutIt) {
  struct Case { Place place; const char* type; bool moovFirst; bool mdat64; };
  // The cases cover udta or udat boxes, placed in moov, in a trak or at top level, with moov
  // before or after mdat, and an mdat with a 64-bit size. Each must yield the payload unchanged
  // and report MP4 user data as its source.
  const Case cases[] = {
      {Place::kMoov, "udta", true, false}, {Place::kMoov, "udat", true, false},
      {Place::kTrak, "udta", true, false}, {Place::kTrak, "udat", false, false},
      {Place::kTopLevel, "udta", true, true}, {Place::kMoov, "udta", false, true},
  };
  for (const auto& c : cases) {
    Mp4Skeleton layout;
    layout.userData = c.place;
    layout.userDataType = c.type;
    layout.userDataPayload = Record(1);
    layout.moovFirst = c.moovFirst;
    layout.mdat64 = c.mdat64;
    const std::string path = Mp4(layout);
    ContainerPayload payload;
    ASSERT_EQ(ReadMp4UserData(path.c_str(), &payload), kContainerOk) << c.type;
    EXPECT_EQ(Bytes(payload.data(), payload.data() + payload.lSize), layout.userDataPayload);
    CameraTypeReport report;
    EXPECT_EQ(ReadCameraTypeReport(path.c_str(), &report), 1);
    EXPECT_EQ(report.source, RecordSource::kMp4UserData);
  }
}

TEST_F(CameraFile, ReadsJpegExifAfterSoiOrOneApp0) {
  const Bytes exif = fixtures::ExifSegment(Record(2));
  CameraTypeReport report;
  // The Exif segment is found both straight after SOI and after one JFIF APP0.
  for (const auto& segments : {std::vector<Bytes>{exif}, std::vector<Bytes>{fixtures::App0Jfif(), exif}}) {
    const std::string path = Jpeg(segments);
    ContainerPayload payload;
    ASSERT_EQ(ReadJpegExif(path.c_str(), &payload), kContainerOk);
    EXPECT_EQ(payload.data()[0], 0);  // the identifier's two zero bytes come first
    EXPECT_EQ(payload.data()[1], 0);
    EXPECT_EQ(ReadCameraTypeReport(path.c_str(), &report), 2);
    EXPECT_EQ(report.source, RecordSource::kJpegExif);
  }
  // Behind another APPn the segment is not examined, and the rest of the
  // file is not searched for it either: the lens-table builders and the
  // stitcher would not find it there.
  const std::string late = Jpeg({fixtures::JpegSegment(0xE2, Bytes(10, 1)), exif});
  ContainerPayload payload;
  EXPECT_EQ(ReadJpegExif(late.c_str(), &payload), kContainerMalformed);
  // A failed read leaves lSize at -1.
  EXPECT_EQ(payload.lSize, -1);
  EXPECT_EQ(ReadCameraTypeReport(late.c_str(), &report), kCalibCannotRead);
  EXPECT_EQ(report.source, RecordSource::kNone);
}

TEST_F(CameraFile, FallsBackToThePlainFile) {
  CameraTypeReport report;
  // A file that is just the record is read as a plain file.
  EXPECT_EQ(ReadCameraTypeReport(Write("cal.bin", Record(2)).c_str(), &report), 2);
  EXPECT_EQ(report.source, RecordSource::kPlainFile);
  // An MP4 without user data has no record, wherever its bytes hold one.
  Mp4Skeleton bare;
  bare.userData = Place::kNone;
  Bytes file = fixtures::BuildMp4Skeleton(bare);
  const Bytes record = Record(700);
  fixtures::Append(file, record.data(), record.size());
  // Here the bytes after the MP4 are not tried as a plain file.
  EXPECT_EQ(ReadCameraType(Write("bare.mp4", file).c_str()), kCalibCannotRead);
  // A plain file larger than any record is not read at all.
  Bytes big = Record(2);
  // This is one byte over kMaxCalibrationPayload.
  big.resize(kMaxCalibrationPayload + 1, 'x');
  ContainerPayload payload;
  EXPECT_EQ(ReadPlainCalibrationFile(Write("big.bin", big).c_str(), &payload), kContainerTooLarge);
  EXPECT_EQ(ReadCameraType(PathOf("big.bin").c_str()), kCalibCannotRead);

  // An empty file has its own result, unlike a missing file, a directory, a null path or noise.
  EXPECT_EQ(ReadCameraType(Write("empty", {}).c_str()), kCalibEmptyFile);
  EXPECT_EQ(ReadCameraType(PathOf("missing").c_str()), kCalibCannotRead);
  EXPECT_EQ(ReadCameraType(dir_.c_str()), kCalibCannotRead);  // a directory
  EXPECT_EQ(ReadCameraType(nullptr), kCalibCannotRead);
  EXPECT_EQ(ReadCameraType(Write("noise", Bytes(500, 'Q')).c_str()), kCalibCannotRead);
}

TEST_F(CameraFile, MapsPipelineFailuresToItsOwnCodes) {
  fixtures::RecordOptions cut;
  cut.dropCipherBytes = 3;
  CameraTypeReport report;
  // With the ciphertext three bytes short, the call returns -1 and the report keeps the pipeline's
  // decrypt error.
  EXPECT_EQ(ReadCameraTypeReport(Mp4With(fixtures::StoredRecord(fixtures::CameraItems(2), cut)).c_str(), &report), -1);
  EXPECT_EQ(report.pipelineResult, kCalibDecryptError);
  Bytes emptyText(kSyncWord, kSyncWord + 16);
  fixtures::Append(emptyText, "\0\0\0\0=", 5);
  // Text after the sync word that the pipeline reports as empty gives kCalibCannotRead to the
  // caller, with the detail kept in pipelineResult.
  EXPECT_EQ(ReadCameraTypeReport(Mp4With(emptyText).c_str(), &report), kCalibCannotRead);
  EXPECT_EQ(report.pipelineResult, kCalibEmptyBase64);
  // Without a sync word the pipeline result is kCalibNoSyncWord.
  EXPECT_EQ(ReadCameraTypeReport(Mp4With(Bytes(64, 'x')).c_str(), &report), kCalibCannotRead);
  EXPECT_EQ(report.pipelineResult, kCalibNoSyncWord);
  fixtures::RecordOptions padded;
  padded.base64Padding = true;
  padded.after = "\r\n";
  // Base64 padding and a trailing CR LF still read as type 2.
  EXPECT_EQ(ReadCameraType(Mp4With(fixtures::StoredRecord(fixtures::CameraItems(2), padded)).c_str()), 2);
}

// This writes a 32-bit value big-endian, as box sizes are stored.
Bytes Be32(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
          static_cast<uint8_t>(v)};
}

// The header declares `size` but only actualPayload zero bytes follow, so the declared and real
// sizes can differ.
Bytes RawBox(uint32_t size, const char* type, size_t actualPayload) {
  Bytes box = Be32(size);
  fixtures::Append(box, type, 4);
  box.resize(box.size() + actualPayload, 0);
  return box;
}

TEST_F(CameraFile, HostileBoxesFailWithoutReadingPastTheFile) {
  struct Case { const char* name; Bytes file; int expected; };
  const Bytes ftyp = fixtures::Box("ftyp", Bytes(8, 0));
  auto cat = [](Bytes a, const Bytes& b) { fixtures::Append(a, b.data(), b.size()); return a; };
  // A declared size of 0 or 1 is malformed except where noted. For the 64-bit mdat, the two words
  // 1 and 0 give 2^32 bytes, past the end. A claimed size beyond the file gives not found.
  const Case cases[] = {
      {"4 GB udta in 1 KB", cat(ftyp, RawBox(0xFFFFFFF0u, "udta", 1000)), kContainerNotFound},
      {"moov past the end", cat(ftyp, RawBox(5000, "moov", 100)), kContainerNotFound},
      {"size 0 at top", cat(ftyp, RawBox(0, "free", 100)), kContainerMalformed},
      {"size 1 not mdat", cat(ftyp, RawBox(1, "free", 100)), kContainerMalformed},
      {"size 0 in moov", cat(ftyp, fixtures::Box("moov", RawBox(0, "trak", 20))), kContainerMalformed},
      {"size 5 in moov", cat(ftyp, fixtures::Box("moov", RawBox(5, "trak", 20))), kContainerMalformed},
      {"64-bit mdat past the end", cat(ftyp, cat(RawBox(1, "mdat", 0), cat(Be32(1), Be32(0)))), kContainerNotFound},
      {"64-bit mdat cut short", cat(ftyp, RawBox(1, "mdat", 4)), kContainerNotFound},
      {"tail of 5 bytes", cat(ftyp, Bytes{0, 0, 0, 9, 'u'}), kContainerNotFound},
  };
  for (const auto& c : cases) {
    const std::string path = Write("hostile.mp4", c.file);
    ContainerPayload payload;
    EXPECT_EQ(ReadMp4UserData(path.c_str(), &payload), c.expected) << c.name;
    // Every failure leaves the payload with size -1 and no data.
    EXPECT_EQ(payload.lSize, -1) << c.name;
    EXPECT_EQ(payload.data(), nullptr) << c.name;
  }
  // A child that claims more than its parent is cut to the parent.
  Bytes clamped = cat(ftyp, fixtures::Box("moov", cat(Be32(4000), cat(Bytes{'u', 'd', 't', 'a'}, Bytes(12, 'z')))));
  ContainerPayload payload;
  ASSERT_EQ(ReadMp4UserData(Write("clamp.mp4", clamped).c_str(), &payload), kContainerOk);
  EXPECT_EQ(payload.lSize, 12);
}

TEST_F(CameraFile, HostileJpegSegmentsFail) {
  const Bytes record = Record(2);
  struct Case { const char* name; Bytes file; int expected; };
  // This APP1 declares 0xFFFF = 65535 bytes, but the file ends after 14.
  Bytes hugeExif{0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF, 'E', 'x', 'i', 'f', 0, 0, 1, 2};
  const Case cases[] = {
      {"not a JPEG", Bytes{0x89, 'P', 'N', 'G', 0, 0}, kContainerMalformed},
      {"APP0 length 2", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 2, 0xFF, 0xE1}, kContainerMalformed},
      {"APP0 past the end", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x40, 0}, kContainerNotFound},
      {"Exif claims 64 KB", hugeExif, kContainerNotFound},
      {"APP1 not Exif", fixtures::AssembleJpeg({fixtures::StitchedXmpSegment()}, {}), kContainerMalformed},
      {"only SOI", Bytes{0xFF, 0xD8}, kContainerNotFound},
  };
  for (const auto& c : cases) {
    ContainerPayload payload;
    EXPECT_EQ(ReadJpegExif(Write("hostile.jpg", c.file).c_str(), &payload), c.expected) << c.name;
    EXPECT_EQ(payload.lSize, -1) << c.name;
  }
}

TEST_F(CameraFile, JpegCameraModeKeepsLensAndUuid) {
  const std::string uuid = "123e4567-e89b-12d3-a456-426614174000";
  auto photo = [&](std::vector<fixtures::RecordItem> items) {
    return Jpeg({fixtures::ExifSegment(fixtures::StoredRecord(items))});
  };
  JpegCameraMode mode;
  auto dual = fixtures::DualLensItem();
  // The dual lens item is padded to 1656 bytes, and only kDualLensSize bytes are compared.
  dual.value.resize(1656, 0xAB);  // the last four bytes are not read
  ASSERT_EQ(ReadJpegCameraMode(photo({fixtures::UuidItem(uuid), fixtures::CameraTypeItem(2), dual}).c_str(), &mode), 2);
  EXPECT_EQ(mode.cameraType, 2);
  EXPECT_EQ(0, std::memcmp(mode.doubleFisheye, dual.value.data(), kDualLensSize));
  EXPECT_EQ(std::string(mode.uuid), uuid);
  auto single = fixtures::SingleLensItem();
  // The single-lens photo reads as type 1 even with a one-character uuid item placed after the
  // lens.
  ASSERT_EQ(ReadJpegCameraMode(photo({fixtures::CameraTypeItem(1), single, fixtures::UuidItem("x")}).c_str(), &mode), 1);
  EXPECT_EQ(0, std::memcmp(mode.singleFisheye, single.value.data(), kSingleLensSize));

  SingleFisheyeCameraPara broken{};
  // The third field of stPfCenter is infinite. It is encoded into a lens item that fits by size
  // but fails the value check.
  broken.stPfCenter = {960, 540, std::numeric_limits<float>::infinity()};
  Bytes brokenBytes(kSingleFisheyeParaSize);
  EncodeSingleFisheyeCameraPara(broken, brokenBytes.data());
  const auto infiniteCircle = fixtures::LensItem(brokenBytes);
  struct Case { const char* name; std::vector<fixtures::RecordItem> items; int expected; };
  // Each case breaks one item: a lens item of the wrong size or missing, type 700 or no type, and
  // a uuid that is missing or 37 characters long.
  const Case cases[] = {
      {"lens 1660", {fixtures::UuidItem(uuid), fixtures::CameraTypeItem(2), fixtures::LensItem(1660)}, kCalibModeLensBad},
      {"lens 28 for type 2", {fixtures::UuidItem(uuid), fixtures::CameraTypeItem(2), fixtures::LensItem(28)}, kCalibModeLensBad},
      {"no lens", {fixtures::UuidItem(uuid), fixtures::CameraTypeItem(1)}, kCalibModeLensBad},
      {"type 700", fixtures::CameraItems(700), kCalibModeTypeBad},
      {"no type", {fixtures::UuidItem(uuid), fixtures::LensItem(28)}, kCalibModeTypeBad},
      {"no uuid", {fixtures::CameraTypeItem(1), fixtures::LensItem(28)}, kCalibModeUuidBad},
      {"uuid of 37", {fixtures::UuidItem(uuid + "0"), fixtures::CameraTypeItem(1), fixtures::LensItem(28)}, kCalibModeUuidBad},
      {"radius not finite", {fixtures::UuidItem(uuid), fixtures::CameraTypeItem(1), infiniteCircle}, kCalibLensValuesBad},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadJpegCameraMode(photo(c.items).c_str(), &mode), c.expected) << c.name;

  fixtures::RecordOptions cut;
  cut.dropCipherBytes = 1;
  // A record cut short in its ciphertext gives -1. An Exif segment without a record, no Exif at
  // all, or a null path gives kCalibNoPath.
  EXPECT_EQ(ReadJpegCameraMode(Jpeg({fixtures::ExifSegment(fixtures::StoredRecord(fixtures::CameraItems(2), cut))}).c_str(), &mode), -1);
  EXPECT_EQ(ReadJpegCameraMode(Jpeg({fixtures::ExifSegment(Bytes(40, 'n'))}).c_str(), &mode), kCalibNoPath);
  EXPECT_EQ(ReadJpegCameraMode(Jpeg({}).c_str(), &mode), kCalibNoPath);
  EXPECT_EQ(ReadJpegCameraMode(nullptr, &mode), kCalibNoPath);
}

TEST_F(CameraFile, RecordForLensTablesByFileKind) {
  CalibrationRecord record;
  for (uint16_t size : {1652, 1656, 1660}) {
    const std::string path = Mp4With(fixtures::StoredRecord(
        {fixtures::CameraTypeItem(2), fixtures::LensItem(size)}));
    ASSERT_EQ(ReadCalibrationRecord(path.c_str(), CameraFileKind::kVideo, &record), 0);
    // Reading the record succeeds at every size, and LensItemFits alone decides. For type 2, 1652
    // and 1656 bytes fit and 1660 does not.
    EXPECT_EQ(LensItemFits(2, record.Find(kItemLens)), size != 1660) << size;
  }
  Mp4Skeleton bare;
  bare.userData = Place::kNone;
  // A missing container is reported per file kind: no user data for video, no Exif for a photo.
  EXPECT_EQ(ReadCalibrationRecord(Mp4(bare).c_str(), CameraFileKind::kVideo, &record), kCalibNoUserData);
  EXPECT_EQ(ReadCalibrationRecord(Jpeg({}).c_str(), CameraFileKind::kPhoto, &record), kCalibNoExif);
  EXPECT_EQ(ReadCalibrationRecord(Mp4With(Bytes(40, 'x')).c_str(), CameraFileKind::kVideo, &record), kCalibNoSyncWord);
  EXPECT_EQ(ReadCalibrationRecord(nullptr, CameraFileKind::kVideo, &record), kCalibNoPath);
  const std::string photo = Jpeg({fixtures::ExifSegment(Record(1))});
  ASSERT_EQ(ReadCalibrationRecord(photo.c_str(), CameraFileKind::kPhoto, &record), 0);
  // A photo read as kPhoto gives a type-1 record whose lens item fits.
  EXPECT_TRUE(LensItemFits(1, record.Find(kItemLens)));
}

}  // namespace
}  // namespace kuvo
