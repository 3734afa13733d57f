/*
 * Converts a list of videos one after another into a folder, in three passes. First each input is
 * prepared and an output name is claimed for it; then the conversion library is bound once, and
 * each claimed video runs as a watched library job whose progress drives the progress display and,
 * with JSON on, rate-limited progress lines. A stop signal, seen between or during jobs, gives
 * back the claims of every video not yet converted. Last, the outcomes are tallied into the
 * printed output names, the failure summary and the exit status.
 */
#include "cli/video_batch.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <cstdio>
#include <cstring>

#include "cli/batch_shared.h"
#include "cli/json_text.h"
#include "cli/library_job.h"
#include "convert/convert_api.h"

namespace kuvo::cli {
namespace {

// Per-input state carried through all three passes.
struct Video {
  std::string input;
  std::string output;   // claimed name; empty when none was had
  // Held through a shared_ptr so the same claim can be handed to the library job while this record
  // can still release it afterwards.
  std::shared_ptr<OutputNameClaim> claim = std::make_shared<OutputNameClaim>();
  PreparedConvert prepared;
  std::string failure;  // empty: converted
  // Set when the library reports the input ended early: a failure that still leaves a written
  // output.
  bool cutShort = false;
  // The signal that stopped this video's own job; stays 0 for videos skipped after a stop.
  int stopSignal = 0;
};

// One JSON object a line on the standard output, for job runners.
class JsonLines {
 public:
  explicit JsonLines(bool on) : m_on(on) {}
  // Builds one event with the input, the output when one is claimed, and the index and count, then
  // lets `fill` add the event's own fields before printing.
  void Event(const char* event, const Video& v, size_t index, size_t total,
             const std::function<void(json::Object&)>& fill = {}) const {
    if (!m_on) return;
    json::Object o;
    o.SetString("event", event);
    o.SetName("input", "input_bytes", v.input);
    if (!v.output.empty()) o.SetName("output", "output_bytes", v.output);
    o.SetInt("index", static_cast<int64_t>(index));
    o.SetInt("count", static_cast<int64_t>(total));
    if (fill) fill(o);
    Emit(o);
  }
  // Flushes after each line so a reader on a pipe sees each event as it happens.
  void Emit(const json::Object& o) const {
    if (!m_on) return;
    std::printf("%s\n", o.Text().c_str());
    std::fflush(stdout);
  }
  bool on() const { return m_on; }

 private:
  bool m_on;
};

// A stopped or cut-short video also has a failure text, so those checks must come before the
// failure test.
const char* StateOf(const Video& v) {
  if (v.stopSignal) return "stopped";
  if (v.cutShort) return "cut-short";
  return v.failure.empty() ? "done" : "failed";
}

}  // namespace

int ConvertVideoBatch(const std::string& outputDir, const std::vector<std::string>& inputs,
                      const ConvertSettings& settings, bool json) {
  if (!CheckOutputFolder("convert", outputDir)) return 1;
  // A stop signal from here on ends the batch in order: the job in progress
  // leaves nothing, the names claimed for the rest are given back.
  const StopSignalGuard signals;
  const std::string folder = outputDir.back() == '/' ? outputDir : outputDir + '/';
  const JsonLines lines(json);
  const size_t total = inputs.size();
  std::vector<Video> videos(total);

  // Every input is looked at and every name claimed before the first job
  // starts: a second batch writing into the same folder takes other names.
  for (size_t i = 0; i < total; ++i) {
    Video& v = videos[i];
    v.input = inputs[i];
    v.prepared = PrepareConvert(v.input, settings);
    if (v.prepared.status != 0) {
      v.failure = v.prepared.message;
      continue;
    }
    v.output = exporter::ClaimOutputName(folder, v.input, exporter::OutputKind::kVideo, v.claim.get(), &v.failure);
  }

  engine::EngineTable table;
  bool bound = false;
  // The library is bound only if at least one video got through preparation and claiming; if
  // binding fails, each such video gets its claim released and a failure.
  for (const Video& v : videos) bound = bound || v.failure.empty();
  if (bound && !BindConversionLibrary(&table)) {
    for (Video& v : videos)
      if (v.failure.empty()) {
        v.claim->Release();
        v.output.clear();
        v.failure = "the conversion library is not available";
      }
    bound = false;
  }

  BatchProgress progress(total);
  int stopSignal = 0;
  for (size_t i = 0; i < total; ++i) {
    Video& v = videos[i];
    // Once seen, a stop sticks: every later video gives its name back without starting.
    if (!stopSignal) stopSignal = StopSignalGuard::Seen();
    if (stopSignal) {
      // Stopped: the names claimed for the videos not started go back.
      if (v.failure.empty()) {
        v.claim->Release();
        v.output.clear();
        v.failure = "not started: the batch was stopped";
      }
    } else if (v.failure.empty()) {
      lines.Event("start", v, i, total);
      // Starts one second in the past so the first progress callback may emit a JSON line at once;
      // later ones wait at least 500 ms.
      auto lastReport = std::chrono::steady_clock::now() - std::chrono::seconds(1);
      exporter::LibraryJob job = ConvertJob(v.input, v.output, settings, v.prepared, false);
      job.claim = v.claim;
      const WatchedJob watched = WatchLibraryJob(table, std::move(job), [&](float percent) {
            progress.Show(i, percent / 100.0, v.input);
            const auto now = std::chrono::steady_clock::now();
            if (!lines.on() || now - lastReport < std::chrono::milliseconds(500)) return;
            lastReport = now;
            lines.Event("progress", v, i, total, [&](json::Object& o) {
              o.SetInt("percent", static_cast<int64_t>(std::floor(percent)));
            });
          });
      const exporter::JobResult& r = watched.result;
      if (!watched.started) {
        v.failure = "the conversion library is not available";
      } else if (r.outcome == exporter::JobOutcome::kStopped) {
        // Recorded on the video and for the batch, so the videos after it are not started.
        v.stopSignal = stopSignal = watched.stopSignal;
        v.failure = std::string("stopped (") + strsignal(stopSignal) + "); nothing was written";
      } else if (r.code == KUVO_CONVERT_ERR_INPUT_ENDED_EARLY) {
        v.cutShort = true;
        v.failure = ResultText(r.code);
      } else if (r.outcome == exporter::JobOutcome::kFailed) {
        char code[32];
        std::snprintf(code, sizeof code, " (errno=%d)", r.code);
        v.failure = ResultText(r.code) + std::string(code);
      }
      // A cut-short video keeps its claim and name because its output was written; any other
      // failure gives the name back.
      if (!v.failure.empty() && !v.cutShort) {
        v.claim->Release();
        v.output.clear();
      }
    }
    progress.Show(i + 1, 0, v.input);
    lines.Event("result", v, i, total, [&](json::Object& o) {
      o.SetString("state", StateOf(v));
      if (!v.failure.empty()) o.SetName("reason", "reason_bytes", v.failure);
    });
  }
  progress.Finish();
  StopSignalGuard::HoldLateSignals();

  std::vector<BatchFailure> failures;
  size_t converted = 0, cut = 0;
  for (const Video& v : videos) {
    // Cut-short videos are printed and counted like converted ones, yet also listed among the
    // failures.
    if (v.failure.empty() || v.cutShort) {
      if (!lines.on()) std::printf("%s\n", v.output.c_str());
      v.cutShort ? ++cut : ++converted;
    }
    if (!v.failure.empty()) failures.push_back({v.input, v.failure});
  }
  PrintBatchFailures("convert", "video", total, failures);
  int status = 0;
  // Example: failures of 2, one of them cut short, gives 2 > 1 and status 1; a single cut-short
  // failure gives 3; a stop by SIGINT (2) gives 130.
  if (stopSignal) status = 128 + stopSignal;
  else if (failures.size() > cut) status = 1;
  else if (cut) status = 3;
  if (lines.on()) {
    json::Object o;
    o.SetString("event", "summary");
    o.SetInt("count", static_cast<int64_t>(total));
    o.SetInt("converted", static_cast<int64_t>(converted));
    o.SetInt("cut_short", static_cast<int64_t>(cut));
    // The failures vector includes the cut-short videos, so they are subtracted here.
    o.SetInt("failed", static_cast<int64_t>(failures.size() - cut));
    o.SetInt("status", status);
    lines.Emit(o);
  }
  return status;
}

}  // namespace kuvo::cli
