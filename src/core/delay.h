#pragma once

namespace z7 {

// Waits the given time while the event loop keeps running, so timer ticks,
// clicks and received modem data are handled during the wait. Callers must
// allow for that. Zero or less returns at once.
void delayWithMessages(int milliseconds);

} // namespace z7
