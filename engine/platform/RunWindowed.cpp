/*
 * Wraps a WindowLoop as a FrameApp so that RunDriver can run it to its end, and carries the loop's
 * result back to the caller.
 */
#include "engine/platform/RunWindowed.h"

namespace engine::platform {
namespace {

class WholeRun final : public FrameApp {
  public:
    WholeRun(std::unique_ptr<WindowLoop> loop, RunResult& result) : loop_(std::move(loop)), result_(result) {}
    bool Frame() override { return loop_->Frame(); }
    Clock::time_point NextFrameDue() const override { return loop_->NextFrameDue(); }
    int Shutdown() override {
        result_ = loop_->Finish();
        return result_.ok() ? 0 : 1;
    }

  private:
    std::unique_ptr<WindowLoop> loop_;
    // Refers to a local of RunWindowed, since RunDriver takes ownership of the app and returns
    // only an exit status.
    RunResult& result_;
};

}  // namespace

RunResult RunWindowed(Engine& engine, const WindowOptions& options, const WindowReadyFn& ready) {
    auto loop = std::make_unique<WindowLoop>(engine, options);
    // When opening fails the driver never runs, and Finish supplies the result.
    if (!loop->Open(ready)) return loop->Finish();
    RunResult result;
    RunDriver(std::make_unique<WholeRun>(std::move(loop), result));
    return result;
}

}  // namespace engine::platform
