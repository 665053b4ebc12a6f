#pragma once

#include <string>

namespace engine {

// Base of field attributes kept for an editor's inspector (clamps, null alerts and the like).
class FieldAttribute {
  public:
    virtual ~FieldAttribute() = default;
    virtual std::string Describe() const = 0;
};

}  // namespace engine
