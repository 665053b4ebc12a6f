/*
 * Puts the current location in front of errors and warnings, and postpones reference lookups until
 * the file's objects exist.
 */
#include "engine/core/ReadContext.h"

#include <algorithm>

#include "engine/core/ContentError.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"

namespace engine {

void ReadContext::Fail(const std::string& message) const {
    throw ContentError(Where() + ": " + message);
}

void ReadContext::WarnOnce(const std::string& kind, const std::string& message) {
    if (std::find(warned_.begin(), warned_.end(), kind) != warned_.end()) return;
    warned_.push_back(kind);
    Log::Warning(Where() + ": " + message);
}

void ReadContext::DeferReference(const Json& value, void* field, AssignReference assign) {
    // The value and location are copied because the reader may have moved on before this runs.
    // field stays a bare pointer, so its owner must neither move nor die before then.
    Defer([this, copy = Json(value), readAt = location, field, assign] {
        auto saved = location;
        location = readAt;
        assign(field, ResolveReference(copy), *this);
        location = saved;
    });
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
