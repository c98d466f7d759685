// Dear ImGui draw lists: pixel positions, display colours, straight alpha.
#ifdef VERTEX
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_projection;
out vec2 v_uv;
out vec4 v_color;
void main()
{
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_projection * vec4(a_position, 0.0, 1.0);
}
#else
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_mainTex;
out vec4 o_color;
void main() { o_color = v_color * texture(u_mainTex, v_uv); }
#endif
