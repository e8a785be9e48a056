// Outline: a band of outlineColor, outlineSize texels wide, around the opaque pixels of the picture. The band lies
// behind the picture, so opaque pixels keep their own colour and only (partly) transparent ones take the outline.
// Colours are premultiplied, as the engine draws them.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_color;
varying vec2 v_texCoord;

uniform sampler2D u_texture;
uniform float outlineSize;
uniform vec3 outlineColor;
uniform vec2 textureSize;

void main() {
    vec4 own = texture2D(u_texture, v_texCoord);
    vec2 texel = outlineSize / max(textureSize, vec2(1.0));
    float near = 0.0;
    near = max(near, texture2D(u_texture, v_texCoord + vec2(-texel.x, 0.0)).a);
    near = max(near, texture2D(u_texture, v_texCoord + vec2(texel.x, 0.0)).a);
    near = max(near, texture2D(u_texture, v_texCoord + vec2(0.0, -texel.y)).a);
    near = max(near, texture2D(u_texture, v_texCoord + vec2(0.0, texel.y)).a);
    near = max(near, texture2D(u_texture, v_texCoord + vec2(-texel.x, -texel.y)).a);
    near = max(near, texture2D(u_texture, v_texCoord + vec2(texel.x, -texel.y)).a);
    near = max(near, texture2D(u_texture, v_texCoord + vec2(-texel.x, texel.y)).a);
    near = max(near, texture2D(u_texture, v_texCoord + vec2(texel.x, texel.y)).a);
    float band = near * (1.0 - own.a) * v_color.a;
    gl_FragColor = v_color * own + vec4(outlineColor * band, band);
}
