/*
 * Sorts chart channels into player keys and sounding channels by comparing base-36 codes, in which
 * 11 to 19 are the consecutive numbers 37 to 45.
 */
#include "song/bms/bms_channels.h"

#include "song/bms/bms_chart.h"

namespace tam::bms {

std::optional<int> PlayerKeyChannel(int chart_channel) {
  if (chart_channel >= Channel("51") && chart_channel <= Channel("59")) {
    // Long notes drop by 144 to their key: 53 is 183, becomes 39, which is 13, and gives library
    // channel 13.
    chart_channel -= Channel("51") - Channel("11");
  }
  if (chart_channel == Channel("16")) return 12;
  if (chart_channel == Channel("11")) return 11;
  if (chart_channel == Channel("12")) return 16;
  if (chart_channel == Channel("13")) return 13;
  if (chart_channel == Channel("14")) return 15;
  if (chart_channel == Channel("15")) return 14;
  if (chart_channel == Channel("18")) return kKey6Channel;
  if (chart_channel == Channel("19")) return kKey7Channel;
  return std::nullopt;
}

bool SoundingChartChannel(int chart_channel) {
  auto in = [&](const char(&first)[3], const char(&last)[3]) {
    return chart_channel >= Channel(first) && chart_channel <= Channel(last);
  };
  return chart_channel == Channel("01") || in("11", "19") || in("21", "29") || in("51", "59") || in("61", "69");
}

}  // namespace tam::bms
