#version 330 core
// Screen point of the pixel in fractions: x from the left, y from the bottom edge.
out vec2 screenPoint;

void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
    screenPoint = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
