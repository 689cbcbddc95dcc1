#version 440
// The drop-target halo: the outline of a rounded rectangle inside the item's edge, stroked by an angular
// gradient of cyan, violet, pink and cyan turned by `angle`, dashed 10 on 8 off when `dashed` is 1, with a
// cyan glow.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 size;          // of the effect, in pixels
    float margin;       // room for the glow outside the outline
    float cornerRadius;
    float lineWidth;
    float dashed;       // 0 solid … 1 dashed
    float angle;        // start angle of the gradient, radians clockwise from the right
    float glowRadius;
    float strokeOpacity;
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

// Distance along the outline's centre line, clockwise from the left end of the top edge.
float outlinePosition(vec2 p, vec2 halfSize, float r) {
    vec2 inner = max(halfSize - r, vec2(0.0));
    vec2 c = clamp(p, -inner, inner);
    vec2 d = p - c;
    if (abs(d.x) < 1e-4 && abs(d.y) < 1e-4) {
        if (halfSize.x - abs(p.x) < halfSize.y - abs(p.y)) d = vec2(sign(p.x), 0.0);
        else d = vec2(0.0, p.y < 0.0 ? -1.0 : 1.0);
    }
    float top = 2.0 * inner.x, side = 2.0 * inner.y, corner = 0.5 * pi * r;
    bool onX = abs(d.x) < 1e-4, onY = abs(d.y) < 1e-4;
    if (onX && d.y < 0.0) return c.x + inner.x;
    if (d.x > 0.0 && d.y < 0.0) return top + r * atan(d.x, -d.y);
    if (onY && d.x > 0.0) return top + corner + c.y + inner.y;
    if (d.x > 0.0 && d.y > 0.0) return top + corner + side + r * atan(d.y, d.x);
    if (onX && d.y > 0.0) return top + 2.0 * corner + side + inner.x - c.x;
    if (d.x < 0.0 && d.y > 0.0) return 2.0 * top + 2.0 * corner + side + r * atan(-d.x, d.y);
    if (onY && d.x < 0.0) return 2.0 * top + 3.0 * corner + side + inner.y - c.y;
    return 2.0 * top + 3.0 * corner + 2.0 * side + r * atan(-d.y, -d.x);
}

void main() {
    vec2 p = qt_TexCoord0 * size - size * 0.5;
    vec2 halfSize = size * 0.5 - margin - lineWidth * 0.5;
    float r = max(cornerRadius - lineWidth * 0.5, 0.0);
    vec2 q = abs(p) - halfSize + r;
    float signedDistance = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    float d = abs(signedDistance) - lineWidth * 0.5;
    // Far inside or outside the outline only the glow's tail would reach: nothing worth drawing.
    if (d > 2.0 * glowRadius + 2.0) {
        fragColor = vec4(0.0);
        return;
    }
    float cover = clamp(0.5 - d, 0.0, 1.0);

    float m = mod(outlinePosition(p, halfSize, r), 18.0);
    float dash = max(clamp(min(m + 0.5, 10.5 - m), 0.0, 1.0), clamp(m - 17.5, 0.0, 1.0));
    cover *= mix(1.0, dash, dashed);

    float g = max(d, 0.0);
    float sigma = max(glowRadius * 0.5, 0.5);
    float glow = (0.55 * exp(-g * g / (0.5 * sigma * sigma)) + 0.30 * exp(-g * g / (2.0 * sigma * sigma)))
                 * (1.0 - 0.35 * dashed);

    float t = (atan(p.y, p.x) - angle) / (2.0 * pi);
    vec4 result = vec4(cyan.rgb, 1.0) * glow;
    result = vec4(angular(t), 1.0) * cover + result * (1.0 - cover);
    fragColor = result * strokeOpacity * qt_Opacity;
}
