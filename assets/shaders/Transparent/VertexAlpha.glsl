// Skid strips: the material's colour and texture, faded by each vertex's colour alpha.
#include "common/Lighting.glsl"
#include "common/MeshVertex.glsl"

#ifdef VERTEX
void main() { PassMeshVertex(); }
#else
uniform vec4 u_color;
uniform sampler2D u_mainTex;
uniform float u_receiveShadows;
out vec4 o_color;

void main()
{
    // Only the alpha of the vertex colour counts: the strips' colours are black by construction.
    vec4 albedo = u_color * texture(u_mainTex, v_uv);
    albedo.a *= v_color.a;
    vec3 lit = Shade(albedo.rgb, v_worldPos, v_normal, 0.0, u_receiveShadows);
    o_color = vec4(ToDisplay(ApplyFog(lit, v_worldPos)), albedo.a);
}
#endif
