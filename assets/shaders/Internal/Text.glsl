// World-space text: glyph coverage from the font atlas, in the text's colour.
#include "common/Frame.glsl"

#ifdef VERTEX
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
out vec2 v_uv;
out vec3 v_worldPos;
void main()
{
    v_uv = a_uv;
    v_worldPos = a_position;
    gl_Position = u_viewProj * vec4(a_position, 1.0);
}
#else
in vec2 v_uv;
in vec3 v_worldPos;
uniform sampler2D u_mainTex;
uniform vec4 u_color;
out vec4 o_color;
void main()
{
    float coverage = texture(u_mainTex, v_uv).a;
    o_color = vec4(ToDisplay(ApplyFog(u_color.rgb, v_worldPos)), u_color.a * coverage);
}
#endif
