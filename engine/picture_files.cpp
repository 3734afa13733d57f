#include "engine/picture_files.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "jpeg/bgra_jpeg.h"
#include "platform/output_file.h"

namespace kuvo {

namespace {

constexpr int32_t kScreenshotQuality = 95;

}  // namespace

int LoadStillPicture(const char* path, StillPicture* picture) {
  if (!path || !picture) return -1;
  QImage image(QString::fromUtf8(path));
  if (image.isNull()) {
    std::printf("load file[%s] failed.\n", path);
    return -2;
  }
  // BGR, rows padded to 4 bytes, top row first: what GL unpacks by default.
  image = image.convertToFormat(QImage::Format_BGR888);
  if (image.isNull()) return -3;
  const size_t bytes = static_cast<size_t>(image.bytesPerLine()) * image.height();
  picture->pixels.reset();
  picture->nBytes = 0;
  picture->pixels.reset(new (std::nothrow) uint8_t[bytes]);
  if (!picture->pixels) return -3;
  std::memcpy(picture->pixels.get(), image.constBits(), bytes);
  picture->nBytes = bytes;
  picture->nWidth = image.width();
  picture->nHeight = image.height();
  return 0;
}

const char* DescribeStillPictureResult(int code) {
  switch (code) {
    case 0: return "loaded";
    case -1: return "no path";
    case -2: return "the file is not a picture Qt reads";
    case -3: return "out of memory";
    default: return "an unknown result";
  }
}

bool WriteScreenshotFile(const ReadBackPicture& picture, const std::string& path) {
  // BGRA bytes are a little-endian 0xAARRGGBB word; alpha is not meaningful
  // (the blending shader writes 0), so the picture is taken as opaque RGB.
  const QImage bottomUp(picture.pPixels, picture.nWidth, picture.nHeight, picture.nStride, QImage::Format_RGB32);
  UniqueFile file = OpenOutputFile(path);
  if (!file) return false;
  bool written;
  const QString suffix = QFileInfo(QString::fromUtf8(path.c_str())).suffix().toLower();
  if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) {
    const int32_t rc = jpeg::WriteBgraJpeg(file.get(), bottomUp.constBits(), bottomUp.width(), bottomUp.height(),
                                           static_cast<int32_t>(bottomUp.bytesPerLine()), true, kScreenshotQuality);
    written = rc == 0 && std::fflush(file.get()) == 0;
    if (rc != 0) errno = EIO;
  } else {
    QFile out;
    written = out.open(file.get(), QIODevice::WriteOnly) &&
              bottomUp.mirrored(false, true).save(&out, suffix.toLatin1().constData());
    out.close();
    if (!written) errno = EINVAL;
  }
  if (!written) {
    // What was begun is no picture: it goes (the file was ours, made above).
    const int error = errno;
    file.reset();
    std::remove(path.c_str());
    errno = error;
  }
  return written;
}

}  // namespace kuvo
