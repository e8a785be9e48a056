/*
 * Copies a colour transform to and from eight consecutive floats and compares two of them field by
 * field.
 */
#include "skeleton/ColorTransform.h"

namespace skeleton {

void ColorTransform::toArray(float* out) const {
    out[0] = alphaMultiplier;
    out[1] = redMultiplier;
    out[2] = greenMultiplier;
    out[3] = blueMultiplier;
    out[4] = alphaOffset;
    out[5] = redOffset;
    out[6] = greenOffset;
    out[7] = blueOffset;
}

ColorTransform ColorTransform::fromArray(const float* v) {
    // Fills the fields by position, so their declaration order and the indices in toArray must
    // change together.
    return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
}

bool ColorTransform::operator==(const ColorTransform& c) const {
    // Exact comparison, with no tolerance for rounding.
    return alphaMultiplier == c.alphaMultiplier && redMultiplier == c.redMultiplier &&
           greenMultiplier == c.greenMultiplier && blueMultiplier == c.blueMultiplier && alphaOffset == c.alphaOffset &&
           redOffset == c.redOffset && greenOffset == c.greenOffset && blueOffset == c.blueOffset;
}

} // namespace skeleton
