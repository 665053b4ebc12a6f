// Feeds arbitrary bytes to the collector's batch reader. It must never crash, must give a reason for
// every body it refuses, and what it accepts must hold to the format's bounds and read back the same
// after the client's own encoding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/analytics/AnalyticsWire.h"

using engine::AnalyticsWire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    auto parsed = AnalyticsWire::ParseBatch(body);
    if (auto* error = std::get_if<AnalyticsWire::BatchError>(&parsed)) {
        if (error->message.empty()) __builtin_trap();
        return 0;
    }
    const auto& batch = std::get<AnalyticsWire::Batch>(parsed);
    if (!AnalyticsWire::IsId(batch.deviceId)) __builtin_trap();
    if (batch.events.size() + batch.rejected.size() == 0 ||
        batch.events.size() + batch.rejected.size() > AnalyticsWire::kMaxBatchEvents)
        __builtin_trap();
    std::vector<std::string> lines;
    for (const auto& event : batch.events) {
        if (!AnalyticsWire::IsId(event.id) || !AnalyticsWire::IsId(event.sessionId) || event.sequence < 1 ||
            event.timeMs < 0 || event.name.empty() || event.name.size() > AnalyticsWire::kMaxNameBytes ||
            event.properties.size() > AnalyticsWire::kMaxProperties)
            __builtin_trap();
        lines.push_back(AnalyticsWire::EncodeEvent(event));
    }
    // What the collector stores, sent again by a client, is read back as the same events.
    if (batch.events.empty()) return 0;
    const std::vector<std::string_view> views(lines.begin(), lines.end());
    auto again = AnalyticsWire::ParseBatch(AnalyticsWire::EncodeBatch(batch.deviceId, batch.sentAtMs, views));
    const auto* reread = std::get_if<AnalyticsWire::Batch>(&again);
    if (!reread || reread->events.size() != batch.events.size() || !reread->rejected.empty())
        __builtin_trap();
    for (std::size_t i = 0; i < batch.events.size(); ++i) {
        const auto& a = batch.events[i];
        const auto& b = reread->events[i];
        if (a.id != b.id || a.name != b.name || a.timeMs != b.timeMs || a.sessionId != b.sessionId ||
            a.sequence != b.sequence || a.properties != b.properties)
            __builtin_trap();
    }
    AnalyticsWire::Ack ack;
    for (const auto& event : batch.events)
        ack.accepted.push_back(event.id);
    ack.rejected = batch.rejected;
    auto back = AnalyticsWire::ParseAck(AnalyticsWire::EncodeAck(ack));
    if (!back || back->accepted != ack.accepted) __builtin_trap();
    return 0;
}
