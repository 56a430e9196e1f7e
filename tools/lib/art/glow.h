#pragma once
#include "art/canvas.h"
#include "art/colour.h"

namespace tam::tools::art {

// Blurs the whole canvas in place (three box passes, close to a Gaussian of about `radius`).
void BlurCanvas(Canvas& canvas, int radius);

// Paints a glow of `shape`'s coverage onto `target`: the shape's alpha in `colour`, blurred by
// `radius`, added with the ADD operator at `strength` (0..1 or a little more for a hot glow).
// `shape` and `target` share one coordinate frame with its origin at (x, y) of the target.
void AddGlow(Canvas& target, const Canvas& shape, int radius, Rgb colour, double strength,
             double x = 0, double y = 0);

}  // namespace tam::tools::art
