#version 440
// The aurora's colour at mesh coordinate (s, t): the nine colours blended with smooth weights between
// neighbouring rows and columns.
layout(location = 0) in vec2 meshCoordinate;
layout(location = 0) out vec4 fragColor;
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

vec3 weights(float x) {
    x = clamp(x, 0.0, 1.0);
    if (x < 0.5) {
        float k = smoothstep(0.0, 1.0, x * 2.0);
        return vec3(1.0 - k, k, 0.0);
    }
    float k = smoothstep(0.0, 1.0, x * 2.0 - 1.0);
    return vec3(0.0, 1.0 - k, k);
}

void main() {
    vec3 ws = weights(meshCoordinate.x), wt = weights(meshCoordinate.y);
    vec3 top = ws.x * colour0.rgb + ws.y * colour1.rgb + ws.z * colour2.rgb;
    vec3 middle = ws.x * colour3.rgb + ws.y * colour4.rgb + ws.z * colour5.rgb;
    vec3 bottom = ws.x * colour6.rgb + ws.y * colour7.rgb + ws.z * colour8.rgb;
    vec3 colour = wt.x * top + wt.y * middle + wt.z * bottom;
    fragColor = vec4(colour, 1.0) * qt_Opacity;
}
