#version 440
// The progress ring: a hairline track and an arc from the top, clockwise, with round caps, an angular gradient
// of cyan, violet, pink and cyan starting at the top, and a cyan glow.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 size;        // of the effect, in pixels
    float margin;     // room for the glow around the ring
    float lineWidth;
    float fraction;   // of the circle covered by the arc, 0.02…1
    vec4 track;       // opaque colour
    float trackAlpha;
    vec4 cyan;
    vec4 violet;
    vec4 pink;
};

const float pi = 3.14159265;

vec3 angular(float t) {
    t = fract(t) * 3.0;
    if (t < 1.0) return mix(cyan.rgb, violet.rgb, t);
    if (t < 2.0) return mix(violet.rgb, pink.rgb, t - 1.0);
    return mix(pink.rgb, cyan.rgb, t - 2.0);
}

void main() {
    vec2 p = qt_TexCoord0 * size - size * 0.5;
    float radius = min(size.x, size.y) * 0.5 - margin - lineWidth * 0.5;
    float fromTop = atan(p.x, -p.y);
    if (fromTop < 0.0) fromTop += 2.0 * pi;
    float ringDistance = abs(length(p) - radius) - lineWidth * 0.5;
    float end = fraction * 2.0 * pi;
    float arcDistance = ringDistance;
    if (fraction < 1.0 && fromTop > end) {
        vec2 startCap = vec2(0.0, -radius);
        vec2 endCap = radius * vec2(sin(end), -cos(end));
        arcDistance = min(length(p - startCap), length(p - endCap)) - lineWidth * 0.5;
    }
    float trackCover = clamp(0.5 - ringDistance, 0.0, 1.0) * trackAlpha;
    float arcCover = clamp(0.5 - arcDistance, 0.0, 1.0);
    float d = max(arcDistance, 0.0);
    float glow = 0.55 * exp(-d * d / 2.0) + 0.30 * exp(-d * d / 8.0);

    vec4 result = vec4(track.rgb, 1.0) * trackCover;
    result = vec4(cyan.rgb, 1.0) * glow + result * (1.0 - glow);
    result = vec4(angular(fromTop / (2.0 * pi)), 1.0) * arcCover + result * (1.0 - arcCover);
    fragColor = result * qt_Opacity;
}
