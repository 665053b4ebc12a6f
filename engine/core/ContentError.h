#pragma once

#include <stdexcept>

namespace engine {

// A content error: `what()` names the file, the object path and the field, then what is wrong.
class ContentError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace engine
