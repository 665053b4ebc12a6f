#pragma once
// The analytics wire format the collector reads and answers: the client's own definition, so the two
// ends cannot drift apart. The collector names it through this header only.

#include "engine/analytics/AnalyticsWire.h"

namespace collector {

using Wire = engine::AnalyticsWire;

}  // namespace collector
