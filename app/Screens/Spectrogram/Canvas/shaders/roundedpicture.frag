#version 440
// The GPU picture's texture over a translucent black backing, inside a rounded rectangle of the item's size:
// full coverage inside, a one-pixel anti-aliased edge, nothing outside the corners. Colours are premultiplied.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 size;
    float radius;
    float flipped;
    float backingAlpha;
};

layout(binding = 1) uniform sampler2D source;

void main() {
    vec2 point = qt_TexCoord0 * size;
    vec2 corner = abs(point - size * 0.5) - (size * 0.5 - vec2(radius));
    float distance = length(max(corner, 0.0)) + min(max(corner.x, corner.y), 0.0) - radius;
    float coverage = clamp(0.5 - distance, 0.0, 1.0);
    vec2 texCoord = flipped > 0.5 ? vec2(qt_TexCoord0.x, 1.0 - qt_TexCoord0.y) : qt_TexCoord0;
    vec4 picture = texture(source, texCoord);
    fragColor = vec4(picture.rgb, picture.a + (1.0 - picture.a) * backingAlpha) * (coverage * qt_Opacity);
}
