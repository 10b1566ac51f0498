// The two queues the editor drains every frame: meter records from the audio thread and
// analysis reports from the worker. The instance's queues sit behind this interface, so the
// editor does not depend on how they are built.
#pragma once

#include "pending_records.h"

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

}  // namespace tessel
