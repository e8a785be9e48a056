// Blur: each pixel is the tent-weighted mean of a square of samples reaching blurRadius points to every side,
// offsetNum samples per side along each axis (at most 8), at the picture's resolution in points.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_color;
varying vec2 v_texCoord;

uniform sampler2D u_texture;
uniform vec2 resolution;
uniform float blurRadius;
uniform float offsetNum;

// GLSL ES 1.00 loops need constant bounds: the sample count is capped here and trimmed inside the loop.
const int kMaxOffsets = 8;

void main() {
    float count = clamp(floor(offsetNum + 0.5), 1.0, float(kMaxOffsets));
    vec2 stride = (max(blurRadius, 0.0) / count) / max(resolution, vec2(1.0));
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = -kMaxOffsets; i <= kMaxOffsets; ++i) {
        float x = float(i);
        if (abs(x) > count) {
            continue;
        }
        for (int j = -kMaxOffsets; j <= kMaxOffsets; ++j) {
            float y = float(j);
            if (abs(y) > count) {
                continue;
            }
            float weight = (count + 1.0 - abs(x)) * (count + 1.0 - abs(y));
            sum += texture2D(u_texture, v_texCoord + vec2(x, y) * stride) * weight;
            total += weight;
        }
    }
    gl_FragColor = v_color * (sum / total);
}
