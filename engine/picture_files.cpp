/*
 * Loads a picture file into the buffer layout the renderer uploads, and writes a read-back frame
 * as a screenshot file. LoadStillPicture decodes with Qt, converts to BGR and copies the padded
 * rows into a new buffer. WriteScreenshotFile picks the encoder by lowercase extension (JPEG
 * through the program's codec, other extensions through Qt's writer) and keeps the file only after
 * SafeOutput commits it.
 */
#include "engine/picture_files.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <cstdio>
#include <cstring>
#include <new>

#include "jpeg/bgra_jpeg.h"
#include "platform/safe_output.h"

namespace kuvo {

namespace {

// JPEG quality passed to WriteBgraJpeg for every .jpg or .jpeg screenshot.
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
  // Includes row padding: a 3-pixel-wide row holds 9 BGR bytes but takes 12.
  const size_t bytes = static_cast<size_t>(image.bytesPerLine()) * image.height();
  // The old buffer goes and nBytes is zeroed first, so a failed allocation leaves an empty
  // picture, not a stale size.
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

std::string WriteScreenshotFile(const ReadBackPicture& picture, const std::string& path, bool replaceExisting) {
  // BGRA bytes are a little-endian 0xAARRGGBB word; alpha is not meaningful
  // (the blending shader writes 0), so the picture is taken as opaque RGB.
  const QImage bottomUp(picture.pPixels, picture.nWidth, picture.nHeight, picture.nStride, QImage::Format_RGB32);
  // Lowercased so that "SHOT.PNG" and "shot.png" choose the same writer.
  const QString suffix = QFileInfo(QString::fromUtf8(path.c_str())).suffix().toLower();
  const bool jpeg = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
  if (!jpeg && !QImageWriter::supportedImageFormats().contains(suffix.toLatin1())) {
    return path + ": no picture format has the extension \"" + suffix.toStdString() + "\" (use .jpg or .png)";
  }
  SafeOutput out;
  OutputOptions options;
  options.replaceExisting = replaceExisting;
  if (const OutputStatus status = out.Open(path, options); status != OutputStatus::kOk) return out.Describe(status);
  bool written;
  if (jpeg) {
    written = jpeg::WriteBgraJpeg(out.Stream(), bottomUp.constBits(), bottomUp.width(), bottomUp.height(),
                                  static_cast<int32_t>(bottomUp.bytesPerLine()), true, kScreenshotQuality) == 0;
  } else {
    QFile file;
    // Qt writes rows top first, so the bottom-up rows are flipped before saving; DontCloseHandle
    // leaves the descriptor to SafeOutput.
    written = file.open(out.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle) &&
              bottomUp.mirrored(false, true).save(&file, suffix.toLatin1().constData()) && file.flush();
  }
  const OutputStatus status = written ? out.Commit() : OutputStatus::kWriteFailed;
  if (status == OutputStatus::kOk) return {};
  // No system error recorded means the encoder itself failed.
  if (!written && out.lastError() == 0) return "writing " + path + " failed: the picture could not be encoded";
  return out.Describe(status);
}

}  // namespace kuvo
