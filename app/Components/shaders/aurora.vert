#version 440
// The aurora's 3 × 3 mesh: each grid vertex (s, t) moves to the smooth interpolation of the nine control points,
// whose inner points sway with the phase; the colour follows (s, t).
layout(location = 0) in vec4 qt_Vertex;
layout(location = 1) in vec2 qt_MultiTexCoord0;
layout(location = 0) out vec2 meshCoordinate;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 size;
    float phase;
    vec4 colour0;
    vec4 colour1;
    vec4 colour2;
    vec4 colour3;
    vec4 colour4;
    vec4 colour5;
    vec4 colour6;
    vec4 colour7;
    vec4 colour8;
};
out gl_PerVertex { vec4 gl_Position; };

// Quadratic Lagrange weights through 0, 0.5 and 1.
vec3 weights(float x) {
    return vec3(2.0 * (x - 0.5) * (x - 1.0), -4.0 * x * (x - 1.0), 2.0 * x * (x - 0.5));
}

void main() {
    vec2 st = qt_MultiTexCoord0;
    vec2 points[9] = vec2[9](
        vec2(0.0, 0.0), vec2(0.5 + 0.12 * sin(phase), 0.0), vec2(1.0, 0.0),
        vec2(0.0, 0.5 + 0.14 * sin(phase + 1.3)), vec2(0.5 + 0.18 * sin(phase + 2.1), 0.5 + 0.16 * sin(phase + 0.7)),
        vec2(1.0, 0.5 + 0.14 * sin(phase + 3.4)),
        vec2(0.0, 1.0), vec2(0.5 + 0.12 * sin(phase + 4.2), 1.0), vec2(1.0, 1.0));
    vec3 ws = weights(st.x), wt = weights(st.y);
    vec2 position = vec2(0.0);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            position += wt[row] * ws[column] * points[row * 3 + column];
    meshCoordinate = st;
    gl_Position = qt_Matrix * vec4(position * size, 0.0, 1.0);
}
