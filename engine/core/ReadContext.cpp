#include "engine/core/ReadContext.h"

#include "engine/core/ContentError.h"

namespace engine {

void ReadContext::Fail(const std::string& message) const {
    throw ContentError(Where() + ": " + message);
}

std::string ReadContext::Where() const {
    std::string out;
    for (const auto& part : location) {
        if (!out.empty() && !part.empty() && part[0] != '[') out += ": ";
        out += part;
    }
    return out;
}

}  // namespace engine
