// Colour x texture x vertex colour, no lighting, blended over everything the scene drew: effects
// that belong to the view rather than to the world (the nitro's speed lines). Lying at the near
// end of the depth range, nothing hides them.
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
    gl_FragDepth = 0.0;
}
#endif
