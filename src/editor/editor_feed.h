// The two queues the editor drains every frame: meter records from the audio thread and
// analysis reports from the worker. The instance's queues sit behind this interface, so the
// editor does not depend on how they are built.
#pragma once

#include <memory>
#include <utility>

#include "core/analysis_channels.h"
#include "core/meter_snapshot.h"
#include "core/report.h"

namespace tessel {

class EditorFeed {
 public:
  virtual ~EditorFeed() = default;
  // [main-thread] The oldest waiting record, if any; never blocks.
  virtual bool pop_meter(MeterSnapshot& out) = 0;
  virtual bool pop_report(AnalysisReport& out) = 0;
};

// A feed with nothing in it, for an instance without queues yet.
class EmptyFeed final : public EditorFeed {
 public:
  bool pop_meter(MeterSnapshot&) override { return false; }
  bool pop_report(AnalysisReport&) override { return false; }
};

// The instance's own queues: meter snapshots from the audio thread, reports from the worker.
class QueueFeed final : public EditorFeed {
 public:
  QueueFeed(std::shared_ptr<MeterQueue> meters, std::shared_ptr<ReportQueue> reports)
      : meters_(std::move(meters)), reports_(std::move(reports)) {}
  bool pop_meter(MeterSnapshot& out) override { return meters_->pop(out); }
  bool pop_report(AnalysisReport& out) override { return reports_->pop(out); }

 private:
  std::shared_ptr<MeterQueue> meters_;
  std::shared_ptr<ReportQueue> reports_;
};

}  // namespace tessel
