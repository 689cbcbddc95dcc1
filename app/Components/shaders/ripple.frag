#version 440
// "ripple": a damped wave spreading from `origin` at `speed` points per second; each pixel samples the layer
// along the wave's direction, at most `amplitude` (14) points away, and the wave fades out by 1.1 s.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 origin;
    float elapsed;
    float amplitude;
    float frequency;
    float decay;
    float speed;
    vec2 size;
};
layout(binding = 1) uniform sampler2D source;

void main() {
    vec2 position = qt_TexCoord0 * size;
    vec2 away = position - origin;
    float distance = length(away);
    float time = max(0.0, elapsed - distance / speed);
    float fade = 1.0 - smoothstep(0.7, 1.1, elapsed);
    float amount = clamp(amplitude * sin(frequency * time) * exp(-decay * time) * fade, -amplitude, amplitude);
    vec2 direction = distance > 0.001 ? away / distance : vec2(0.0);
    vec4 colour = texture(source, (position + direction * amount) / size);
    colour.rgb += 0.25 * (amount / amplitude) * colour.a;
    fragColor = colour * qt_Opacity;
}
