// Colour x texture x vertex colour, no lighting, blended over what is behind: speed lines.
#include "common/Frame.glsl"
#include "common/MeshVertex.glsl"

#ifdef VERTEX
void main() { PassMeshVertex(); }
#else
uniform vec4 u_color;
uniform sampler2D u_mainTex;
out vec4 o_color;

void main()
{
    vec4 c = u_color * texture(u_mainTex, v_uv) * v_color;
    o_color = vec4(ToDisplay(c.rgb), c.a);
}
#endif
