// Sun with soft shadows, sky ambient, and the point and spot lights near the camera.
#include "common/Frame.glsl"

uniform sampler2DShadow u_shadowMap;
uniform mat4 u_shadowMatrix;
uniform vec3 u_shadow;          // 1 when on, one texel in shadow-map uv, fade-out distance

#define MAX_LIGHTS 8
uniform int u_lightCount;
uniform vec4 u_lightPos[MAX_LIGHTS];     // xyz position, w range
uniform vec4 u_lightColor[MAX_LIGHTS];   // rgb colour times intensity, w 1 for a spot
uniform vec4 u_lightDir[MAX_LIGHTS];     // xyz spot direction, w cosine of the half angle

// 1 lit .. 0 in shadow, from a 4x4 percentage-closer filter over the hardware's 2x2: soft edges.
float SunVisibility(vec3 worldPos, vec3 normal)
{
    if (u_shadow.x < 0.5) return 1.0;
    float distance = length(worldPos - u_cameraPos);
    if (distance > u_shadow.z) return 1.0;
    float slope = 1.0 - max(dot(normal, -u_sunDir), 0.0);
    vec3 offsetPos = worldPos + normal * (0.03 + 0.12 * slope);
    vec4 p = u_shadowMatrix * vec4(offsetPos, 1.0);
    vec3 uvz = p.xyz / p.w * 0.5 + 0.5;
    if (uvz.x <= 0.0 || uvz.x >= 1.0 || uvz.y <= 0.0 || uvz.y >= 1.0 || uvz.z >= 1.0) return 1.0;
    float lit = 0.0;
    for (int y = -1; y <= 2; ++y) {
        for (int x = -1; x <= 2; ++x) {
            vec2 offset = (vec2(x, y) - 0.5) * u_shadow.y;
            lit += texture(u_shadowMap, vec3(uvz.xy + offset, uvz.z - 0.0015));
        }
    }
    lit /= 16.0;
    float fade = smoothstep(u_shadow.z * 0.8, u_shadow.z, distance);
    return mix(lit, 1.0, fade);
}

// Blinn-Phong with a smoothness that sets the highlight's size and strength.
vec3 Shade(vec3 albedo, vec3 worldPos, vec3 normal, float smoothness, float receiveShadows)
{
    vec3 n = normalize(normal);
    vec3 toEye = normalize(u_cameraPos - worldPos);
    float hemi = n.y * 0.5 + 0.5;
    vec3 light = mix(u_ambientGround, u_ambientSky, hemi);
    float shininess = exp2(1.0 + smoothness * 10.0);
    float specStrength = 0.04 + 0.6 * smoothness * smoothness;

    vec3 toSun = -u_sunDir;
    float sunLambert = max(dot(n, toSun), 0.0);
    float visibility = receiveShadows > 0.5 ? SunVisibility(worldPos, n) : 1.0;
    vec3 h = normalize(toSun + toEye);
    float spec = sunLambert > 0.0 ? pow(max(dot(n, h), 0.0), shininess) * specStrength : 0.0;
    vec3 colour = albedo * (light + u_sunColor * sunLambert * visibility) + u_sunColor * spec * visibility;

    for (int k = 0; k < u_lightCount; ++k) {
        vec3 d = u_lightPos[k].xyz - worldPos;
        float distance = length(d);
        float range = u_lightPos[k].w;
        if (distance >= range) continue;
        vec3 l = d / max(distance, 1e-4);
        float falloff = 1.0 - distance / range;
        falloff *= falloff;
        if (u_lightColor[k].w > 0.5) {
            float cosAngle = dot(-l, u_lightDir[k].xyz);
            falloff *= smoothstep(u_lightDir[k].w, mix(u_lightDir[k].w, 1.0, 0.25), cosAngle);
        }
        float lambert = max(dot(n, l), 0.0);
        vec3 lh = normalize(l + toEye);
        float ls = lambert > 0.0 ? pow(max(dot(n, lh), 0.0), shininess) * specStrength : 0.0;
        colour += (albedo * lambert + ls) * u_lightColor[k].rgb * falloff;
    }
    return colour;
}
