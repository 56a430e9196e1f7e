#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/controller_control.h"
#include "settings/settings.h"

namespace tam {

// Longest device name the settings keep, in bytes; a longer name is kept cut (at a character's
// edge) and its device found by the cut name.
inline constexpr size_t kControllerNameMax = 64;
// How many devices' lanes the settings keep: binding one more forgets the one bound longest ago.
inline constexpr size_t kStoredControllersMax = 16;

// The name under which the settings keep a device's lanes.
std::string ControllerSettingName(std::string_view device_name);

// The kind of device the controls of `lanes` belong to (the first that is not none); none when
// every lane is empty.
std::optional<platform::ControllerKind> KindOfLanes(const platform::LaneControls& lanes);
// The lanes `device` plays: the player's own for its name, else the default map of its kind.
platform::LaneControls ControllerLanesFor(const Settings& settings, const platform::ControllerInfo& device);
// Keeps `lanes` as the player's own for the device named `device_name` (now the one bound last).
void StoreControllerLanes(Settings& settings, std::string_view device_name, const platform::LaneControls& lanes);

// One device's lanes as a setting's text: its name, "=", then the seven controls as ControlText
// writes them, a blank between ("Pad=dpleft dpup dpright leftshoulder x y b").
std::string FormatControllerLanes(const ControllerLanes& lanes);
// The lanes of a setting's text; nullopt for a text that is not one (no name, not seven
// controls, a control of the other kind of device among them).
std::optional<ControllerLanes> ParseControllerLanes(std::string_view text);

}  // namespace tam
