// Lit like Standard and blended with what is behind by the colour's alpha: ghosts, glass.
#include "common/Lighting.glsl"
#include "common/MeshVertex.glsl"

#ifdef VERTEX
void main() { PassMeshVertex(); }
#else
uniform vec4 u_color;
uniform sampler2D u_mainTex;
uniform float u_smoothness;
uniform vec3 u_emission;
uniform float u_receiveShadows;
out vec4 o_color;

void main()
{
    vec4 albedo = u_color * texture(u_mainTex, v_uv) * v_color;
    vec3 n = gl_FrontFacing ? v_normal : -v_normal;
    vec3 lit = Shade(albedo.rgb, v_worldPos, n, u_smoothness, u_receiveShadows) + u_emission;
    o_color = vec4(ToDisplay(ApplyFog(lit, v_worldPos)), albedo.a);
}
#endif
