#pragma once
// The collector's log: one line per message on standard error, with the time in UTC. No line ever
// holds an API key or a database password: callers pass names and redacted addresses only.

#include <string_view>

namespace collector {

class CollectorLog {
  public:
    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
};

}  // namespace collector
