#include "engine/analytics/AnalyticsWire.h"

#include <nlohmann/json.hpp>

namespace engine {
namespace {

using nlohmann::json;

std::string Dump(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool ReadIdList(const json& ack, const char* key, std::vector<std::string>& out) {
    auto it = ack.find(key);
    if (it == ack.end()) return true;
    if (!it->is_array()) return false;
    for (const auto& id : *it) {
        if (!id.is_string()) return false;
        out.push_back(id.get<std::string>());
    }
    return true;
}

}  // namespace

std::string AnalyticsWire::EncodeEvent(const Event& event) {
    json properties = json::object();
    for (const auto& [key, value] : event.properties) {
        if (const auto* number = std::get_if<std::int32_t>(&value))
            properties[key] = *number;
        else
            properties[key] = std::get<std::string>(value);
    }
    json line = {{"id", event.id},        {"name", event.name},
                 {"time", event.timeMs},  {"session_id", event.sessionId},
                 {"seq", event.sequence}, {"properties", std::move(properties)}};
    return Dump(line);
}

std::optional<std::string> AnalyticsWire::EventId(std::string_view line) {
    json event = json::parse(line, nullptr, false);
    if (!event.is_object()) return std::nullopt;
    auto id = event.find("id");
    auto name = event.find("name");
    if (id == event.end() || !id->is_string() || id->get_ref<const std::string&>().empty())
        return std::nullopt;
    if (name == event.end() || !name->is_string()) return std::nullopt;
    return id->get<std::string>();
}

std::string AnalyticsWire::EncodeBatch(std::string_view deviceId, std::int64_t sentAtMs,
                                       const std::vector<std::string_view>& lines) {
    // The lines are valid JSON already (EventId parsed each one), so they go in as they are.
    std::string body = R"({"device_id":)" + Dump(json(std::string(deviceId))) + R"(,"sent_at":)" +
                       std::to_string(sentAtMs) + R"(,"events":[)";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) body += ',';
        body += lines[i];
    }
    body += "]}";
    return body;
}

std::optional<AnalyticsWire::Ack> AnalyticsWire::ParseAck(std::string_view body) {
    json ack = json::parse(body, nullptr, false);
    if (!ack.is_object() || !ack.contains("accepted")) return std::nullopt;
    Ack result;
    if (!ReadIdList(ack, "accepted", result.accepted) || !ReadIdList(ack, "rejected", result.rejected))
        return std::nullopt;
    return result;
}

std::string AnalyticsWire::EndpointUrl(std::string_view serverUrl) {
    std::string url(serverUrl);
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url + std::string(kPath);
}

}  // namespace engine
