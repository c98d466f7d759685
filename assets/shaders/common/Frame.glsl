// What every scene shader reads about the frame: the camera, the sun, the sky's light and the fog.
uniform mat4 u_viewProj;
uniform vec3 u_cameraPos;
uniform vec3 u_sunDir;          // the way the sunlight travels
uniform vec3 u_sunColor;        // linear, times intensity
uniform vec3 u_ambientSky;
uniform vec3 u_ambientGround;
uniform vec3 u_fogColor;
uniform vec3 u_fog;             // start, end, 1 when on

// Colours are lit in linear space and written out for a display.
vec3 ToDisplay(vec3 linear) { return pow(max(linear, vec3(0.0)), vec3(1.0 / 2.2)); }

vec3 ApplyFog(vec3 colour, vec3 worldPos)
{
    float distance = length(worldPos - u_cameraPos);
    float amount = u_fog.z * clamp((distance - u_fog.x) / max(u_fog.y - u_fog.x, 1e-3), 0.0, 1.0);
    return mix(colour, u_fogColor, amount * amount * (3.0 - 2.0 * amount));
}
