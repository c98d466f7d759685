// Camera-facing particle quads: a soft round blob tinted by each particle's colour. Covering
// particles (smoke, dust) are lit like the ground they rise from, by the sun and the sky;
// glowing ones (sparks, flames) give their own light.
#include "common/Frame.glsl"

#ifdef VERTEX
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
out vec2 v_uv;
out vec4 v_color;
out vec3 v_worldPos;
void main()
{
    v_uv = a_uv;
    v_color = a_color;
    v_worldPos = a_position;
    gl_Position = u_viewProj * vec4(a_position, 1.0);
}
#else
in vec2 v_uv;
in vec4 v_color;
in vec3 v_worldPos;
uniform float u_lit;
out vec4 o_color;
void main()
{
    float r = length(v_uv * 2.0 - 1.0);
    float shape = 1.0 - smoothstep(0.35, 1.0, r);
    vec3 light = u_ambientSky + u_sunColor * max(-u_sunDir.y, 0.0);
    vec3 c = ApplyFog(v_color.rgb * mix(vec3(1.0), light, u_lit), v_worldPos);
    o_color = vec4(ToDisplay(c), v_color.a * shape);
}
#endif
