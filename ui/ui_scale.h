// Design coordinates in device pixels: the arithmetic every window and control shares. The scale itself
// belongs to each program's UiContext (ui/ui_context.h).
#pragma once

namespace pelrin {

// A design value in device pixels: v times the scale, truncated toward zero.
inline int Scaled(double v, float scale) { return static_cast<int>(static_cast<float>(v) * scale); }

}  // namespace pelrin
