#pragma once
#include "game/looks/Colour.h"

// The light of our tracks: bright daylight from a warm afternoon sun, a cool sky filling the
// shadows, and a gentle haze that fades the land into the horizon's own colour.
struct Daylight {
    Colour skyZenith = Hex(0x4f8fe0);
    Colour skyHorizon = Hex(0xcfe3f2);
    Colour sunColour = Hex(0xfff1d8);
    float sunIntensity = 1.15f;
    float sunElevationDegrees = 48.0f;   // above the horizon: short, soft shadows beside the cars
    float sunAzimuthDegrees = 35.0f;     // from +z towards +x
    Colour ambientSky = Hex(0x9fbce0);   // light from above in the shade, cool
    Colour ambientGround = Hex(0x6f7a52);// light bounced off the grass
    float ambientIntensity = 0.55f;
    Colour fogColour = skyHorizon;       // distant land melts into the sky
    float fogStartMetres = 180.0f;
    float fogEndMetres = 1500.0f;
    float shadowStrength = 0.65f;        // never pure black
};
