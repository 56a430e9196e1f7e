// Feeds arbitrary text to the reader of a game controller's lanes as the settings keep them
// ("Name=dpleft dpup ..."). Besides the sanitizers' checks it aborts when a text it takes breaks
// the promises (a name, cut to its limit, seven controls of one kind of device) or when our own
// writer's text of what it read does not read back the same.
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "settings/controller_lanes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tam::fuzz::Require;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto lanes = tam::ParseControllerLanes(text);
  if (!lanes) return 0;
  Require(!lanes->device.empty() && lanes->device.size() <= tam::kControllerNameMax);
  const auto kind = tam::KindOfLanes(lanes->lanes);
  Require(kind.has_value());
  for (const tam::platform::Control& control : lanes->lanes)
    Require(control.IsNone() || tam::platform::KindOfControl(control.kind) == *kind);
  const auto again = tam::ParseControllerLanes(tam::FormatControllerLanes(*lanes));
  Require(again && again->device == lanes->device && again->lanes == lanes->lanes);
  return 0;
}
