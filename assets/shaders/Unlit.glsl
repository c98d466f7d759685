// Colour x texture x vertex colour, no lighting: signs, lamps, markers.
#include "common/Frame.glsl"
#include "common/MeshVertex.glsl"

#ifdef VERTEX
void main() { PassMeshVertex(); }
#else
uniform vec4 u_color;
uniform sampler2D u_mainTex;
uniform vec3 u_emission;
out vec4 o_color;

void main()
{
    vec4 c = u_color * texture(u_mainTex, v_uv) * v_color;
    o_color = vec4(ToDisplay(ApplyFog(c.rgb + u_emission, v_worldPos)), c.a);
}
#endif
