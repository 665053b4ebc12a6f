#pragma once
// Shows the generator's progress values on a stream: a bar redrawn in place on a terminal, one plain
// line per new whole percent otherwise (logs, pipes, tests).

#include <cstdio>
#include <string>

class ProgressBar {
  public:
    // `interactive` is whether the stream is a terminal.
    ProgressBar(std::FILE* out, bool interactive, std::string label);
    // Takes a reported value: 0 … 1 while the stages run; a value above 1 means the run is over.
    void Report(float value);
    // Ends the bar's line (on a terminal), once the run is over.
    void Finish();

  private:
    std::FILE* out_;
    bool interactive_;
    std::string label_;
    int lastPercent_ = -1;
    bool drawn_ = false;
};
