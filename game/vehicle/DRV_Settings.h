#pragma once
#include "engine/core/Fields.h"
#include "engine/core/Result.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class Resources;
class World;
} // namespace eng

// The one settings asset every vehicle of a world shares, read from the resource
// "DRV Assets/DRV_Settings" on first use and kept for the world. Values changed at run time
// (mobile mode, behaviour index, controller type) stay until the world ends. Keys, axes and buttons are held by name;
// clips and templates by resource path (empty: none).
class DRV_Settings {
public:
    // Stored by member name; never renumber.
    enum class ControllerType : std::int32_t { Keyboard = 0, Mobile = 1, XBox360One = 2, Custom = 3 };
    enum class Units : std::int32_t { KMH = 0, MPH = 1 };
    enum class UIType : std::int32_t { UI = 0, NGUI = 1, None = 2 };
    enum class MobileController : std::int32_t { TouchScreen = 0, Gyro = 1, SteeringWheel = 2, Joystick = 3 };

    // A behaviour preset: assist switches and the ranges every vehicle's tuning is clamped into.
    struct BehaviorType {
        std::string behaviorName = "New Behavior";
        bool steeringHelper = true;
        bool tractionHelper = true;
        bool ABS = false;
        bool ESP = false;
        bool TCS = false;
        bool applyExternalWheelFrictions = false;
        bool applyRelativeTorque = false;
        float highSpeedSteerAngleMinimum = 40.0f;
        float highSpeedSteerAngleMaximum = 40.0f;
        float highSpeedSteerAngleAtspeedMinimum = 100.0f;   // km/h
        float highSpeedSteerAngleAtspeedMaximum = 100.0f;   // km/h
        float steerHelperAngularVelStrengthMinimum = 0.1f;
        float steerHelperAngularVelStrengthMaximum = 0.1f;
        float steerHelperLinearVelStrengthMinimum = 0.1f;
        float steerHelperLinearVelStrengthMaximum = 0.1f;
        float tractionHelperStrengthMinimum = 0.1f;
        float tractionHelperStrengthMaximum = 0.1f;
        float antiRollFrontHorizontalMinimum = 1000.0f;
        float antiRollRearHorizontalMinimum = 1000.0f;
        float gearShiftingDelayMaximum = 0.15f;   // seconds
        float angularDrag = 0.1f;
        float forwardExtremumSlip = 0.4f;
        float forwardExtremumValue = 1.0f;
        float forwardAsymptoteSlip = 0.8f;
        float forwardAsymptoteValue = 0.5f;
        float sidewaysExtremumSlip = 0.2f;
        float sidewaysExtremumValue = 1.0f;
        float sidewaysAsymptoteSlip = 0.5f;
        float sidewaysAsymptoteValue = 0.75f;

        void Describe(eng::FieldVisitor& v);
    };

    static constexpr std::string_view kResourcePath = "DRV Assets/DRV_Settings";

    /// The settings of `world`, read from its resources on first use. Without resources, or when
    /// the resource cannot be read, the error is logged once and the defaults below are used.
    /// The object stays at the same address for the life of the world, so its components may
    /// keep a pointer to it.
    static DRV_Settings& Of(eng::World& world);
    /// The settings as read from `resources` (the defaults, with the error logged, when null or
    /// unreadable).
    static DRV_Settings Read(const eng::Resources* resources);
    /// The settings as the resource sets them; an unreadable or invalid resource is an error
    /// naming the file, the line and the field.
    static eng::Result<DRV_Settings> Load(const eng::Resources& resources);

    /// The selected behaviour preset when `overrideBehavior` is on and the index names one; null otherwise.
    const BehaviorType* selectedBehaviorType() const;

    // General and physics
    std::string DRVVersion = "3.3";
    std::int32_t controllerSelectedIndex = 0;
    std::int32_t behaviorSelectedIndex = 0;
    bool overrideFixedTimeStep = true;
    float fixedTimeStep = 0.02f;        // seconds
    float maxAngularVelocity = 6.0f;    // rad/s, per vehicle body
    bool overrideBehavior = true;
    std::vector<BehaviorType> behaviorTypes;
    bool useFixedWheelColliders = true; // wheel mass = vehicle mass / 20
    bool lockAndUnlockCursor = true;

    // Controller
    ControllerType controllerType = ControllerType::Keyboard;
    std::string verticalInput = "Vertical";
    std::string horizontalInput = "Horizontal";
    std::string mouseXInput = "Mouse X";
    std::string mouseYInput = "Mouse Y";
    std::string handbrakeKB = "Space";
    std::string startEngineKB = "I";
    std::string lowBeamHeadlightsKB = "L";
    std::string highBeamHeadlightsKB = "K";
    std::string rightIndicatorKB = "E";
    std::string leftIndicatorKB = "Q";
    std::string hazardIndicatorKB = "Z";
    std::string shiftGearUp = "Left Shift";
    std::string shiftGearDown = "Left Control";
    std::string NGear = "N";
    std::string boostKB = "F";
    std::string slowMotionKB = "G";
    std::string changeCameraKB = "C";
    std::string recordKB = "R";
    std::string playbackKB = "P";
    std::string lookBackKB = "B";
    std::string trailerAttachDetach = "T";
    std::string Xbox_verticalInput = "Xbox_Vertical";
    std::string Xbox_horizontalInput = "Xbox_Horizontal";
    std::string Xbox_triggerLeftInput = "Xbox_TriggerLeft";
    std::string Xbox_triggerRightInput = "Xbox_TriggerRight";
    std::string Xbox_mouseXInput = "Xbox_MouseX";
    std::string Xbox_mouseYInput = "Xbox_MouseY";
    std::string Xbox_handbrakeKB = "Xbox_B";
    std::string Xbox_startEngineKB = "Xbox_Y";
    std::string Xbox_lowBeamHeadlightsKB = "Xbox_LB";
    std::string Xbox_highBeamHeadlightsKB = "Xbox_RB";
    std::string Xbox_indicatorKB = "Xbox_DPadHorizontal";
    std::string Xbox_hazardIndicatorKB = "Xbox_DPadVertical";
    std::string Xbox_shiftGearUp = "Xbox_RB";
    std::string Xbox_shiftGearDown = "Xbox_LB";
    std::string Xbox_boostKB = "Xbox_A";
    std::string Xbox_changeCameraKB = "Xbox_Back";
    std::string Xbox_lookBackKB = "Xbox_ClickRight";
    std::string Xbox_trailerAttachDetach = "Xbox_ClickLeft";

    // Driving behaviour
    bool useVR = false;
    bool useAutomaticGear = true;
    bool runEngineAtAwake = true;
    bool autoReverse = true;
    bool autoReset = true;
    Units units = Units::KMH;   // a label only: vehicle speeds are always km/h
    UIType uiType = UIType::UI;
    bool useTelemetry = false;  // gear shifts are written to the log

    // Mobile controls
    MobileController mobileController = MobileController::TouchScreen;
    float UIButtonSensitivity = 3.0f;   // input rise per second
    float UIButtonGravity = 5.0f;       // input fall per second
    float gyroSensitivity = 2.0f;

    // Lights, tags and layers
    bool useLightsAsVertexLights = true;
    bool useLightProjectorForLightingEffect = false;
    bool setTagsAndLayers = false;
    std::string DRVLayer;
    std::string DRVTag;
    bool tagAllChildrenGameobjects = false;

    // Templates (resource paths of template files) and effect switches
    std::string contactParticles;
    std::string chassisJoint;
    std::string exhaustGas;
    std::string skidmarksManager;
    std::string projector;
    std::int32_t projectorIgnoreLayer = 0;   // layer mask
    std::string headLights;
    std::string brakeLights;
    std::string reverseLights;
    std::string indicatorLights;
    std::string mirrors;
    std::string DRVMainCamera;
    std::string hoodCamera;
    std::string cinematicCamera;
    std::string DRVCanvas;
    bool dontUseAnyParticleEffects = false;
    bool dontUseChassisJoint = false;
    bool dontUseSkidmarks = false;

    // Sound clips (by name) and volumes
    std::vector<std::string> gearShiftingClips;
    std::vector<std::string> crashClips;
    std::string reversingClip;
    std::string windClip;
    std::string brakeClip;
    std::string indicatorClip;
    std::string NOSClip;
    std::string turboClip;
    std::vector<std::string> blowoutClip;
    std::vector<std::string> exhaustFlameClips;
    bool useSharedAudioSources = true;
    float maxGearShiftingSoundVolume = 0.25f;
    float maxCrashSoundVolume = 1.0f;
    float maxWindSoundVolume = 0.1f;
    float maxBrakeSoundVolume = 0.1f;

    void Describe(eng::FieldVisitor& v);
};

template <>
struct eng::EnumNames<DRV_Settings::ControllerType> {
    static constexpr std::array<std::string_view, 4> names{"Keyboard", "Mobile", "XBox360One", "Custom"};
};
template <>
struct eng::EnumNames<DRV_Settings::Units> {
    static constexpr std::array<std::string_view, 2> names{"KMH", "MPH"};
};
template <>
struct eng::EnumNames<DRV_Settings::UIType> {
    static constexpr std::array<std::string_view, 3> names{"UI", "NGUI", "None"};
};
template <>
struct eng::EnumNames<DRV_Settings::MobileController> {
    static constexpr std::array<std::string_view, 4> names{"TouchScreen", "Gyro", "SteeringWheel", "Joystick"};
};
