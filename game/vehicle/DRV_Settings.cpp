/*
 * Fills a world's shared settings object from a JSON resource and falls back to the member
 * defaults when that fails. Of asks the per-world cache, which is given Read as its loader; Read
 * calls Load and turns a failure into a log entry and a default object. Load hands the object to
 * the JSON reader, and the two Describe methods hold the keys, limits and cross-field checks.
 * Later changes to the shared object do not pass through those checks, so selectedBehaviorType
 * tests the index again.
 */
#include "game/vehicle/DRV_Settings.h"

#include "engine/core/Log.h"
#include "engine/resources/JsonFields.h"
#include "engine/resources/ResourceCache.h"

// Gives out the shared object, not a copy, so what SetBehavior or SetController writes is seen by
// later callers for the same world. Read yields a value even on failure, so no error has to be
// passed on.
DRV_Settings& DRV_Settings::Of(eng::World& world)
{
    return eng::ResourceCache::Of(world).Get<DRV_Settings>(kResourcePath, &DRV_Settings::Read);
}

eng::Result<DRV_Settings> DRV_Settings::Load(const eng::Resources& resources)
{
    DRV_Settings settings;
    if (const eng::Status read = eng::ReadJsonResource(resources, kResourcePath, settings); !read) return read.error();
    return settings;
}

DRV_Settings DRV_Settings::Read(const eng::Resources* resources)
{
    if (!resources) {
        eng::log::Error("\"{}\" could not be read: no game resources are set; using the defaults", kResourcePath);
        // The defaults hold no presets, so although overrideBehavior starts as true,
        // selectedBehaviorType gives null on this object.
        return {};
    }
    eng::Result<DRV_Settings> read = Load(*resources);
    if (!read) {
        eng::log::Error("\"{}\" could not be read ({}); using the defaults", kResourcePath, read.error().ToString());
        return {};
    }
    // The value sits inside the Result, so without the move its strings and vectors would be
    // copied.
    return std::move(*read);
}

// The pointer leads into behaviorTypes, so it must not be kept across a change to that vector.
// With three presets, index 2 gives the last one and index 3 gives null.
const DRV_Settings::BehaviorType* DRV_Settings::selectedBehaviorType() const
{
    // The sign is tested before the cast, since -1 as std::size_t would become a huge number.
    // SetBehavior stores its index unchecked, so a negative one can get here.
    if (!overrideBehavior || behaviorSelectedIndex < 0) return nullptr;
    const auto index = static_cast<std::size_t>(behaviorSelectedIndex);
    return index < behaviorTypes.size() ? &behaviorTypes[index] : nullptr;
}

// Pairs each key with its member. A check between two fields stands after both, because it looks
// at the members' values, and on a load the Field calls above it are what set them.
void DRV_Settings::BehaviorType::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "behaviorName", behaviorName);
    eng::Field(v, "steeringHelper", steeringHelper);
    eng::Field(v, "tractionHelper", tractionHelper);
    eng::Field(v, "ABS", ABS);
    eng::Field(v, "ESP", ESP);
    eng::Field(v, "TCS", TCS);
    eng::Field(v, "applyExternalWheelFrictions", applyExternalWheelFrictions);
    eng::Field(v, "applyRelativeTorque", applyRelativeTorque);
    eng::Field(v, "highSpeedSteerAngleMinimum", highSpeedSteerAngleMinimum, eng::Limits{0, 90});
    eng::Field(v, "highSpeedSteerAngleMaximum", highSpeedSteerAngleMaximum, eng::Limits{0, 90});
    // Equal bounds pass: the defaults of 40 and 40 pin the angle to one value. A minimum of 50
    // with a maximum of 40 is refused.
    v.Require("highSpeedSteerAngleMaximum", highSpeedSteerAngleMaximum >= highSpeedSteerAngleMinimum, "at least \"highSpeedSteerAngleMinimum\"");
    eng::Field(v, "highSpeedSteerAngleAtspeedMinimum", highSpeedSteerAngleAtspeedMinimum, eng::Limits{1, 1000});
    eng::Field(v, "highSpeedSteerAngleAtspeedMaximum", highSpeedSteerAngleAtspeedMaximum, eng::Limits{1, 1000});
    v.Require("highSpeedSteerAngleAtspeedMaximum", highSpeedSteerAngleAtspeedMaximum >= highSpeedSteerAngleAtspeedMinimum, "at least \"highSpeedSteerAngleAtspeedMinimum\"");
    eng::Field(v, "steerHelperAngularVelStrengthMinimum", steerHelperAngularVelStrengthMinimum, eng::Limits{0, 1});
    eng::Field(v, "steerHelperAngularVelStrengthMaximum", steerHelperAngularVelStrengthMaximum, eng::Limits{0, 1});
    v.Require("steerHelperAngularVelStrengthMaximum", steerHelperAngularVelStrengthMaximum >= steerHelperAngularVelStrengthMinimum, "at least \"steerHelperAngularVelStrengthMinimum\"");
    eng::Field(v, "steerHelperLinearVelStrengthMinimum", steerHelperLinearVelStrengthMinimum, eng::Limits{0, 1});
    eng::Field(v, "steerHelperLinearVelStrengthMaximum", steerHelperLinearVelStrengthMaximum, eng::Limits{0, 1});
    v.Require("steerHelperLinearVelStrengthMaximum", steerHelperLinearVelStrengthMaximum >= steerHelperLinearVelStrengthMinimum, "at least \"steerHelperLinearVelStrengthMinimum\"");
    eng::Field(v, "tractionHelperStrengthMinimum", tractionHelperStrengthMinimum, eng::Limits{0, 1});
    eng::Field(v, "tractionHelperStrengthMaximum", tractionHelperStrengthMaximum, eng::Limits{0, 1});
    v.Require("tractionHelperStrengthMaximum", tractionHelperStrengthMaximum >= tractionHelperStrengthMinimum, "at least \"tractionHelperStrengthMinimum\"");
    eng::Field(v, "antiRollFrontHorizontalMinimum", antiRollFrontHorizontalMinimum, eng::Limits{0, 1e6});
    eng::Field(v, "antiRollRearHorizontalMinimum", antiRollRearHorizontalMinimum, eng::Limits{0, 1e6});
    eng::Field(v, "gearShiftingDelayMaximum", gearShiftingDelayMaximum, eng::Limits{0, 5});
    eng::Field(v, "angularDrag", angularDrag, eng::Limits{0, 100});
    // Each direction has a friction curve given by two points, the peak and the level it settles
    // at. With the defaults, forward grip peaks at 1.0 for a slip of 0.4 and has dropped to 0.5 at
    // a slip of 0.8.
    eng::Field(v, "forwardExtremumSlip", forwardExtremumSlip, eng::Limits{0, 10});
    eng::Field(v, "forwardExtremumValue", forwardExtremumValue, eng::Limits{0, 10});
    eng::Field(v, "forwardAsymptoteSlip", forwardAsymptoteSlip, eng::Limits{0, 20});
    eng::Field(v, "forwardAsymptoteValue", forwardAsymptoteValue, eng::Limits{0, 10});
    eng::Field(v, "sidewaysExtremumSlip", sidewaysExtremumSlip, eng::Limits{0, 10});
    eng::Field(v, "sidewaysExtremumValue", sidewaysExtremumValue, eng::Limits{0, 10});
    eng::Field(v, "sidewaysAsymptoteSlip", sidewaysAsymptoteSlip, eng::Limits{0, 20});
    eng::Field(v, "sidewaysAsymptoteValue", sidewaysAsymptoteValue, eng::Limits{0, 10});
}

// The quoted names are the keys of the resource, so renaming one here cuts it off from values
// stored under the old key.
void DRV_Settings::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "DRVVersion", DRVVersion);
    // Loaded independently of controllerType further down; SetController sets the two together for
    // an index of 0 to 3.
    eng::Field(v, "controllerSelectedIndex", controllerSelectedIndex, eng::Limits{0, 100});
    eng::Field(v, "behaviorSelectedIndex", behaviorSelectedIndex, eng::Limits{0, 100});
    eng::Field(v, "overrideFixedTimeStep", overrideFixedTimeStep);
    // From 1 ms (a fine simulator step) to 0.1 s: finer would take forever to simulate, coarser would tunnel.
    eng::Field(v, "fixedTimeStep", fixedTimeStep, eng::Limits{0.001, 0.1});
    eng::Field(v, "maxAngularVelocity", maxAngularVelocity, eng::Limits{0, 1000});
    eng::Field(v, "overrideBehavior", overrideBehavior);
    eng::Field(v, "behaviorTypes", behaviorTypes);
    // Must follow behaviorTypes, whose entries it counts: with three presets, 2 passes and 3 is
    // refused. The index is not compared while the override is off or the list is empty, since
    // selectedBehaviorType gives null in both cases.
    v.Require("behaviorSelectedIndex",
              !overrideBehavior || behaviorTypes.empty() ||
                  static_cast<std::size_t>(behaviorSelectedIndex) < behaviorTypes.size(),
              "to name one of \"behaviorTypes\" while \"overrideBehavior\" is on");
    eng::Field(v, "useFixedWheelColliders", useFixedWheelColliders);
    eng::Field(v, "lockAndUnlockCursor", lockAndUnlockCursor);
    eng::Field(v, "controllerType", controllerType);
    // Axes and keys are plain strings without limits here; they are looked up by name at use, as
    // DRV_SceneManager does with slowMotionKB.
    eng::Field(v, "verticalInput", verticalInput);
    eng::Field(v, "horizontalInput", horizontalInput);
    eng::Field(v, "mouseXInput", mouseXInput);
    eng::Field(v, "mouseYInput", mouseYInput);
    eng::Field(v, "handbrakeKB", handbrakeKB);
    eng::Field(v, "startEngineKB", startEngineKB);
    eng::Field(v, "lowBeamHeadlightsKB", lowBeamHeadlightsKB);
    eng::Field(v, "highBeamHeadlightsKB", highBeamHeadlightsKB);
    eng::Field(v, "rightIndicatorKB", rightIndicatorKB);
    eng::Field(v, "leftIndicatorKB", leftIndicatorKB);
    eng::Field(v, "hazardIndicatorKB", hazardIndicatorKB);
    eng::Field(v, "shiftGearUp", shiftGearUp);
    eng::Field(v, "shiftGearDown", shiftGearDown);
    eng::Field(v, "NGear", NGear);
    eng::Field(v, "boostKB", boostKB);
    eng::Field(v, "slowMotionKB", slowMotionKB);
    eng::Field(v, "changeCameraKB", changeCameraKB);
    eng::Field(v, "recordKB", recordKB);
    eng::Field(v, "playbackKB", playbackKB);
    eng::Field(v, "lookBackKB", lookBackKB);
    eng::Field(v, "trailerAttachDetach", trailerAttachDetach);
    // The gamepad names are separate from the keyboard ones and may repeat: by default Xbox_LB is
    // both low beam and gear down, and changing one leaves the other.
    eng::Field(v, "Xbox_verticalInput", Xbox_verticalInput);
    eng::Field(v, "Xbox_horizontalInput", Xbox_horizontalInput);
    eng::Field(v, "Xbox_triggerLeftInput", Xbox_triggerLeftInput);
    eng::Field(v, "Xbox_triggerRightInput", Xbox_triggerRightInput);
    eng::Field(v, "Xbox_mouseXInput", Xbox_mouseXInput);
    eng::Field(v, "Xbox_mouseYInput", Xbox_mouseYInput);
    eng::Field(v, "Xbox_handbrakeKB", Xbox_handbrakeKB);
    eng::Field(v, "Xbox_startEngineKB", Xbox_startEngineKB);
    eng::Field(v, "Xbox_lowBeamHeadlightsKB", Xbox_lowBeamHeadlightsKB);
    eng::Field(v, "Xbox_highBeamHeadlightsKB", Xbox_highBeamHeadlightsKB);
    eng::Field(v, "Xbox_indicatorKB", Xbox_indicatorKB);
    eng::Field(v, "Xbox_hazardIndicatorKB", Xbox_hazardIndicatorKB);
    eng::Field(v, "Xbox_shiftGearUp", Xbox_shiftGearUp);
    eng::Field(v, "Xbox_shiftGearDown", Xbox_shiftGearDown);
    eng::Field(v, "Xbox_boostKB", Xbox_boostKB);
    eng::Field(v, "Xbox_changeCameraKB", Xbox_changeCameraKB);
    eng::Field(v, "Xbox_lookBackKB", Xbox_lookBackKB);
    eng::Field(v, "Xbox_trailerAttachDetach", Xbox_trailerAttachDetach);
    eng::Field(v, "useVR", useVR);
    eng::Field(v, "useAutomaticGear", useAutomaticGear);
    eng::Field(v, "runEngineAtAwake", runEngineAtAwake);
    eng::Field(v, "autoReverse", autoReverse);
    eng::Field(v, "autoReset", autoReset);
    eng::Field(v, "units", units);
    eng::Field(v, "uiType", uiType);
    eng::Field(v, "useTelemetry", useTelemetry);
    eng::Field(v, "mobileController", mobileController);
    // Both are rates per second: with the defaults, input takes about 0.33 s to rise from 0 to 1
    // (1 / 3) and 0.2 s to fall back (1 / 5).
    eng::Field(v, "UIButtonSensitivity", UIButtonSensitivity, eng::Limits{0, 100});
    eng::Field(v, "UIButtonGravity", UIButtonGravity, eng::Limits{0, 100});
    eng::Field(v, "gyroSensitivity", gyroSensitivity, eng::Limits{0, 100});
    eng::Field(v, "useLightsAsVertexLights", useLightsAsVertexLights);
    eng::Field(v, "useLightProjectorForLightingEffect", useLightProjectorForLightingEffect);
    eng::Field(v, "setTagsAndLayers", setTagsAndLayers);
    eng::Field(v, "DRVLayer", DRVLayer);
    eng::Field(v, "DRVTag", DRVTag);
    eng::Field(v, "tagAllChildrenGameobjects", tagAllChildrenGameobjects);
    eng::Field(v, "contactParticles", contactParticles);
    eng::Field(v, "chassisJoint", chassisJoint);
    eng::Field(v, "exhaustGas", exhaustGas);
    eng::Field(v, "skidmarksManager", skidmarksManager);
    eng::Field(v, "projector", projector);
    // A bit mask, so it has no limits: layer 3 alone is 1 << 3 = 8, and layers 0 and 3 together
    // are 9.
    eng::Field(v, "projectorIgnoreLayer", projectorIgnoreLayer);
    eng::Field(v, "headLights", headLights);
    eng::Field(v, "brakeLights", brakeLights);
    eng::Field(v, "reverseLights", reverseLights);
    eng::Field(v, "indicatorLights", indicatorLights);
    eng::Field(v, "mirrors", mirrors);
    eng::Field(v, "DRVMainCamera", DRVMainCamera);
    eng::Field(v, "hoodCamera", hoodCamera);
    eng::Field(v, "cinematicCamera", cinematicCamera);
    eng::Field(v, "DRVCanvas", DRVCanvas);
    eng::Field(v, "dontUseAnyParticleEffects", dontUseAnyParticleEffects);
    eng::Field(v, "dontUseChassisJoint", dontUseChassisJoint);
    eng::Field(v, "dontUseSkidmarks", dontUseSkidmarks);
    eng::Field(v, "gearShiftingClips", gearShiftingClips);
    eng::Field(v, "crashClips", crashClips);
    eng::Field(v, "reversingClip", reversingClip);
    eng::Field(v, "windClip", windClip);
    eng::Field(v, "brakeClip", brakeClip);
    eng::Field(v, "indicatorClip", indicatorClip);
    eng::Field(v, "NOSClip", NOSClip);
    eng::Field(v, "turboClip", turboClip);
    // A list like the gear and crash clips, in spite of its singular name.
    eng::Field(v, "blowoutClip", blowoutClip);
    eng::Field(v, "exhaustFlameClips", exhaustFlameClips);
    eng::Field(v, "useSharedAudioSources", useSharedAudioSources);
    // Volumes run from 0 to 1; the crash default of 1.0 sits right on the upper limit.
    eng::Field(v, "maxGearShiftingSoundVolume", maxGearShiftingSoundVolume, eng::Limits{0, 1});
    eng::Field(v, "maxCrashSoundVolume", maxCrashSoundVolume, eng::Limits{0, 1});
    eng::Field(v, "maxWindSoundVolume", maxWindSoundVolume, eng::Limits{0, 1});
    eng::Field(v, "maxBrakeSoundVolume", maxBrakeSoundVolume, eng::Limits{0, 1});
}
