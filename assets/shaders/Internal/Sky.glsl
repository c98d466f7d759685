// The sky behind everything: horizon to zenith, the ground colour below, the sun's disc and glow.
#include "common/Frame.glsl"

#ifdef VERTEX
out vec2 v_ndc;
void main()
{
    // One triangle over the whole viewport.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    v_ndc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
#else
in vec2 v_ndc;
uniform mat4 u_invViewProj;
uniform vec3 u_skyTop;
uniform vec3 u_skyHorizon;
uniform vec3 u_skyGround;
uniform float u_sunDisc;
out vec4 o_color;

void main()
{
    vec4 nearPoint = u_invViewProj * vec4(v_ndc, -1.0, 1.0);
    vec4 farPoint = u_invViewProj * vec4(v_ndc, 1.0, 1.0);
    vec3 dir = normalize(farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w);
    float up = dir.y;
    vec3 sky = mix(u_skyHorizon, u_skyTop, pow(clamp(up, 0.0, 1.0), 0.55));
    vec3 below = mix(u_skyHorizon, u_skyGround, clamp(-up * 6.0, 0.0, 1.0));
    vec3 colour = up >= 0.0 ? sky : below;
    float toSun = max(dot(dir, -u_sunDir), 0.0);
    float disc = smoothstep(1.0 - 0.00012 * u_sunDisc * 8.0, 1.0 - 0.00008 * u_sunDisc * 8.0, toSun);
    colour += u_sunColor * (pow(toSun, 64.0) * 0.25 + pow(toSun, 8.0) * 0.08) * step(0.0, up + 0.02);
    colour = mix(colour, vec3(4.0, 3.8, 3.2), disc * step(0.0, up) * step(0.001, u_sunDisc));
    o_color = vec4(ToDisplay(colour), 1.0);
}
#endif
