// kuvo-thumbnailer: the thumbnail a file manager shows for a photo or video
// (thumbnailer/thumbnail.h), written as a PNG. Built twice: kuvo-thumbnailer
// makes photos' thumbnails and hands videos over to kuvo-thumbnailer-video
// (KUVO_THUMBNAILER_VIDEO), so a photo's thumbnail never waits for FFmpeg's
// hundred libraries to load.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/folders.h"
#include "platform/program_version.h"
#include "platform/safe_output.h"
#include "thumbnailer/png_file.h"
#include "thumbnailer/thumbnail.h"

namespace {

// The exit statuses given here are the ones main returns: 0 after Commit, 1 on a read or write
// failure, and 2 from Usage.
constexpr const char* kUsage =
    "usage: kuvo-thumbnailer [-s SIZE] [--] INPUT OUTPUT.png\n"
    "Writes the thumbnail of a photo or video as a PNG: a 360-degree camera's photo or\n"
    "video stitched into its equirectangular picture (twice as wide as high), any other\n"
    "JPEG or MP4 as it is, fitted into SIZE x SIZE pixels.\n"
    "\n"
    "  -s SIZE      the longest side in pixels, 1 to 1024 (default 256)\n"
    "  -h, --help   print this help and exit\n"
    "  --version    print the version and exit\n"
    "\n"
    "OUTPUT.png appears only once complete, and never for a file that cannot be read\n"
    "whole. Exit status: 0 written; 1 the file cannot be thumbnailed; 2 bad arguments.\n";

// Searched for with FindProgramPart first; if that finds nothing, the name is joined to the
// executable's folder.
constexpr char kVideoHelper[] = "kuvo-thumbnailer-video";

// It returns 2 so that each caller can write return Usage(...) and exit with the bad-arguments
// status.
int Usage(const char* why) {
  std::fprintf(stderr, "kuvo-thumbnailer: %s\n%s", why, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // This is set up before any output is opened, so a signal during writing can clean up after
  // SafeOutput.
  kuvo::InstallOutputCleanupOnSignals();
  int size = 256;
  const char* names[2] = {};
  int named = 0;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    // A lone "-" and every word after "--" count as file names, not options.
    const bool option = !optionsEnded && word[0] == '-' && word[1] != 0;
    if (option && (!std::strcmp(word, "--help") || !std::strcmp(word, "-h"))) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (option && !std::strcmp(word, "--version")) {
      std::printf("kuvo-thumbnailer %s\n", kuvo::ProgramVersion());
      return 0;
    }
    if (option && !std::strcmp(word, "--")) {
      optionsEnded = true;
    } else if (option && !std::strcmp(word, "-s") && i + 1 < argc) {
      char* end = nullptr;
      const long value = std::strtol(argv[++i], &end, 10);
      // This refuses an empty value, trailing characters ("12x" leaves end on 'x') and values
      // outside kMinSize to kMaxSize.
      if (*argv[i] == 0 || *end != 0 || value < kuvo::thumbnailer::kMinSize || value > kuvo::thumbnailer::kMaxSize)
        return Usage("the size must be a whole number from 1 to 1024");
      size = static_cast<int>(value);
    } else if (option) {
      return Usage((std::string("unknown or incomplete option ") + word).c_str());
    } else if (named < 2) {
      names[named++] = word;
    } else {
      return Usage("more than one input and one output");
    }
  }
  if (named < 2) return Usage("an input and an output are needed");

  kuvo::thumbnailer::RgbPicture thumbnail;
  std::string why;
  using kuvo::thumbnailer::ThumbnailKind;
  const ThumbnailKind kind = kuvo::thumbnailer::ThumbnailKindOf(names[0], &why);
#if !KUVO_THUMBNAILER_VIDEO
  // The kind is decided before anything is decoded. This build runs the video helper in its place
  // with the same arguments; execv returns only on failure.
  if (kind == ThumbnailKind::kVideo) {
    std::string helper = kuvo::FindProgramPart(kVideoHelper);
    if (helper.empty()) helper = kuvo::ExecutableFolder() + kVideoHelper;
    argv[0] = helper.data();
    execv(helper.c_str(), argv);
    std::fprintf(stderr, "kuvo-thumbnailer: videos need %s: %s\n", helper.c_str(), std::strerror(errno));
    return 1;
  }
  // Any kind other than a photo leaves made false, and the message is whatever ThumbnailKindOf or
  // MakePhotoThumbnail put in why.
  const bool made = kind == ThumbnailKind::kPhoto &&
                    kuvo::thumbnailer::MakePhotoThumbnail(names[0], size, &thumbnail, &why);
#else
  const bool made = (kind == ThumbnailKind::kPhoto &&
                     kuvo::thumbnailer::MakePhotoThumbnail(names[0], size, &thumbnail, &why)) ||
                    (kind == ThumbnailKind::kVideo &&
                     kuvo::thumbnailer::MakeVideoThumbnail(names[0], size, &thumbnail, &why));
#endif
  if (!made) {
    std::fprintf(stderr, "kuvo-thumbnailer: %s: %s\n", names[0], why.c_str());
    return 1;
  }
  // A thumbnail is a cache entry: written safely, but not synced to disk.
  kuvo::SafeOutput output;
  kuvo::OutputOptions rules;
  rules.inputs = {names[0]};
  rules.flushToDisk = false;
  // Open, write, Commit: each step runs only while the status is still kOk, and a missing stream
  // or a failed PNG write counts as kWriteFailed.
  kuvo::OutputStatus status = output.Open(names[1], rules);
  if (status == kuvo::OutputStatus::kOk && (!output.Stream() || !kuvo::thumbnailer::WritePng(output.Stream(), thumbnail)))
    status = kuvo::OutputStatus::kWriteFailed;
  // Only Commit makes OUTPUT.png appear, which is what the usage text promises: nothing is left
  // for a failed write.
  if (status == kuvo::OutputStatus::kOk) status = output.Commit();
  if (status != kuvo::OutputStatus::kOk) {
    std::fprintf(stderr, "kuvo-thumbnailer: %s: %s\n", names[1], output.Describe(status).c_str());
    return 1;
  }
  return 0;
}
