#version 440
// A monochrome symbol (its alpha) filled with one colour or the brand gradient; with a lit band moving over it
// for the variable-colour effect.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 tint;        // opaque colour
    float tintAlpha;
    float brandFill;  // 1: cyan, violet, pink from left to right
    float highlight;  // centre of the lit band (0…1 across the symbol); below 0: no effect
    vec4 cyan;
    vec4 violet;
    vec4 pink;
};
layout(binding = 1) uniform sampler2D source;

void main() {
    float alpha = texture(source, qt_TexCoord0).a;
    float x = qt_TexCoord0.x;
    vec3 brand = x < 0.5 ? mix(cyan.rgb, violet.rgb, x * 2.0) : mix(violet.rgb, pink.rgb, x * 2.0 - 1.0);
    vec3 colour = mix(tint.rgb, brand, brandFill);
    float lit = highlight < 0.0 ? 1.0 : mix(0.35, 1.0, 1.0 - smoothstep(0.08, 0.3, abs(x - highlight)));
    fragColor = vec4(colour, 1.0) * alpha * tintAlpha * lit * qt_Opacity;
}
