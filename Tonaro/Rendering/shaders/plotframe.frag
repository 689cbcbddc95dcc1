#version 330 core
// One pass of the plot's frame, blended over the drawn picture: `color` (premultiplied) times the coverage of
// the rounded rectangle that fills the view, full inside with a one-pixel anti-aliased edge.
uniform vec4 color;
// The view's width and height and the corner radius, in pixels.
uniform vec3 rounding;
out vec4 fragColor;

void main() {
    vec2 size = rounding.xy;
    float radius = rounding.z;
    vec2 corner = abs(gl_FragCoord.xy - size * 0.5) - (size * 0.5 - vec2(radius));
    float distance = length(max(corner, 0.0)) + min(max(corner.x, corner.y), 0.0) - radius;
    fragColor = color * clamp(0.5 - distance, 0.0, 1.0);
}
