#include "settings/controller_lanes.h"

#include <algorithm>

#include "platform/utf8_text.h"

namespace tam {

std::string ControllerSettingName(std::string_view device_name) {
  return platform::FitToField(device_name, kControllerNameMax);
}

std::optional<platform::ControllerKind> KindOfLanes(const platform::LaneControls& lanes) {
  for (const platform::Control& control : lanes)
    if (!control.IsNone()) return platform::KindOfControl(control.kind);
  return std::nullopt;
}

platform::LaneControls ControllerLanesFor(const Settings& settings, const platform::ControllerInfo& device) {
  const std::string name = ControllerSettingName(device.name);
  // Lanes kept for a device of the other kind of the same name (a gamepad that SDL no longer
  // knows the layout of) would play nothing: the default map plays instead.
  for (const ControllerLanes& own : settings.controller_lanes)
    if (own.device == name && KindOfLanes(own.lanes) == device.kind) return own.lanes;
  return platform::DefaultLaneControls(device.kind);
}

void StoreControllerLanes(Settings& settings, std::string_view device_name, const platform::LaneControls& lanes) {
  const std::string name = ControllerSettingName(device_name);
  auto& stored = settings.controller_lanes;
  std::erase_if(stored, [&](const ControllerLanes& own) { return own.device == name; });
  stored.push_back({name, lanes});
  if (stored.size() > kStoredControllersMax)
    stored.erase(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(stored.size() - kStoredControllersMax));
}

std::string FormatControllerLanes(const ControllerLanes& lanes) {
  std::string text = lanes.device + "=";
  for (size_t i = 0; i < lanes.lanes.size(); ++i) text += (i ? " " : "") + platform::ControlText(lanes.lanes[i]);
  return text;
}

std::optional<ControllerLanes> ParseControllerLanes(std::string_view text) {
  // The controls hold no '=': the name is everything before the last one.
  const size_t equals = text.rfind('=');
  if (equals == std::string_view::npos || equals == 0) return std::nullopt;
  ControllerLanes out;
  out.device = ControllerSettingName(text.substr(0, equals));
  if (out.device.empty()) return std::nullopt;  // a name that is nothing before its first NUL
  std::string_view rest = text.substr(equals + 1);
  for (size_t lane = 0; lane < out.lanes.size(); ++lane) {
    const size_t end = std::min(rest.find(' '), rest.size());
    // Seven controls, one blank apart, and nothing after the last.
    if ((lane + 1 < out.lanes.size()) != (end < rest.size())) return std::nullopt;
    const auto control = platform::ParseControl(rest.substr(0, end));
    if (!control) return std::nullopt;
    out.lanes[lane] = *control;
    rest = rest.substr(std::min(end + 1, rest.size()));
  }
  const auto kind = KindOfLanes(out.lanes);
  if (!kind) return std::nullopt;
  for (const platform::Control& control : out.lanes)
    if (!control.IsNone() && platform::KindOfControl(control.kind) != *kind) return std::nullopt;
  return out;
}

}  // namespace tam
