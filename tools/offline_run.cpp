/*
 * Pushes the main layer through the engine in blocks of 512 frames and runs the analysis worker on
 * the same thread between them. Processed audio lands in the result, while reports and meter
 * records come back through queues that are emptied in the loop and handed to the callbacks.
 * Settings are checked before the first block and again after each callback that may change them.
 */
#include "offline_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/analysis_status.h"
#include "core/analysis_worker.h"
#include "core/averaged_spectra.h"
#include "core/engine.h"

namespace tessel::tools {

std::size_t frames_to_measure(double sample_rate) {
  const std::size_t n = fft_size_for(static_cast<float>(sample_rate));
  const std::size_t frames = n + (MIN_FRAMES - 1) * (n / 2);
  // A quarter second rounded up to whole blocks: with 256-frame blocks at 48 kHz, 12000 frames
  // become 47 blocks, 12032 frames.
  const auto quarter = static_cast<std::size_t>(std::ceil(0.25 * sample_rate / BLOCK_FRAMES)) * BLOCK_FRAMES;
  return (frames + quarter - 1) / quarter * quarter;
}

std::string too_short_to_measure(const AudioFile& main, const AudioFile& side) {
  // The shorter layer decides, since a measurement needs both.
  const std::size_t heard = std::min(main.frames(), side.frames()), needed = frames_to_measure(main.sample_rate);
  if (heard >= needed) return {};
  char b[160];
  std::snprintf(b, sizeof b,
                "too short to measure: %zu frames (%.3f s) of both layers, a measurement takes at least %zu (%.3f s)",
                heard, static_cast<double>(heard) / main.sample_rate, needed,
                static_cast<double>(needed) / main.sample_rate);
  return b;
}

std::string run_offline(const AudioFile& main, const AudioFile& side, const Settings& settings,
                        const OfflineCallbacks& cb, OfflineResult& out) {
  if (main.sample_rate != side.sample_rate)
    return "the two files have different sample rates (" + std::to_string(main.sample_rate) + " and " +
           std::to_string(side.sample_rate) + " Hz)";
  const float fs = static_cast<float>(main.sample_rate);
  auto built = Engine::build(fs, static_cast<std::uint32_t>(main.channels.size()));
  if (!built.engine)
    return std::string(built.error) + " (" + std::to_string(main.sample_rate) + " Hz, " +
           std::to_string(main.channels.size()) + " channels)";
  Engine& engine = *built.engine;
  if (const char* err = engine.apply_settings(settings)) return err;

  auto reports = std::make_shared<ReportQueue>(REPORT_QUEUE_CAPACITY);
  // The worker's callback writes here by reference, so this is declared before the worker and
  // outlives it.
  Fit held = sanitise(Fit{}, fs);
  AnalysisWorker worker(
      fs, held, engine.analysis_channels(),
      [&held](const Fit& f) {
        held = f;
        return true;
      },
      reports);
  MeterState meter;
  meter.interval = static_cast<std::uint64_t>(fs / 30.0f);
  MeterQueue meters(METER_QUEUE_CAPACITY);

  // The engine writes through pointers into this copy, so the caller's layer stays untouched.
  out.processed = main;
  const std::size_t n = main.frames();
  const std::size_t channels = main.channels.size();
  constexpr std::size_t BLOCK = 512;
  constexpr std::size_t BLOCKS_PER_BURST = 32;  // 32 x 512 = 64 analysis blocks: the queue never overflows
  auto drain = [&](std::size_t pos) {
    // Runs the worker to produce reports, then empties the queue; the last one popped stays in the
    // result.
    worker.run_burst();
    AnalysisReport r;
    while (reports->pop(r)) {
      out.last_report = r;
      out.have_report = true;
      if (cb.on_report) cb.on_report(r, pos);
    }
  };

  Settings current = settings;
  std::vector<float*> main_ptr(channels);
  std::vector<const float*> side_ptr(side.channels.size());
  for (std::size_t pos = 0, blocks = 0; pos < n; pos += BLOCK) {
    const std::size_t len = std::min(BLOCK, n - pos);
    for (std::size_t c = 0; c < channels; ++c) main_ptr[c] = out.processed.channels[c].data() + pos;
    // A shorter sidechain ends part way: with 1000 frames, the block at 512 gets 488 and the one
    // at 1024 gets none, passed as a null pointer with zero channels.
    const std::size_t side_len = pos < side.frames() ? std::min(len, side.frames() - pos) : 0;
    for (std::size_t c = 0; c < side_ptr.size(); ++c) side_ptr[c] = side.channels[c].data() + pos;
    AudioBuffers io;
    io.main = main_ptr.data();
    io.main_channels = static_cast<std::uint32_t>(channels);
    io.side = side_len ? side_ptr.data() : nullptr;
    io.side_channels = side_len ? static_cast<std::uint32_t>(side_ptr.size()) : 0;
    io.side_frames = static_cast<std::uint32_t>(side_len);
    io.frames = static_cast<std::uint32_t>(len);
    if (cb.before_block) {
      // Edits persist into later blocks because current lives outside the loop; an invalid one
      // ends the run with the output partly processed.
      cb.before_block(pos, current);
      if (const char* err = validate(current)) return err;
    }
    engine.process(current, io, meter, meters);
    // Taken after every block: the queue keeps only the newest two.
    MeterSnapshot m;
    while (meters.pop(m))
      if (cb.on_meter) cb.on_meter(m);
    // Counts finished blocks, so the first drain comes after 32 of them, at frame 16384.
    if (++blocks % BLOCKS_PER_BURST == 0) drain(pos + len);
    if (cb.on_progress) cb.on_progress(pos + len, n);
  }
  // Picks up the blocks left after the last full burst; a run under 32 blocks is analysed only
  // here.
  drain(n);
  return {};
}

}  // namespace tessel::tools
