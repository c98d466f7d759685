#include "game/race_ui/RaceUI.h"

void RaceUI::ShowRaceInfo(std::string_view info, float time, eng::Vec4 c)
{
    StartRoutine(RaceInfo(std::string(info), time, c));
}

void RaceUI::FadeOut(float speed) { StartRoutine(ScreenFadeOut(speed)); }

eng::Routine RaceUI::RaceInfo(std::string, float, eng::Vec4) { co_return; }

eng::Routine RaceUI::ScreenFadeOut(float) { co_return; }

void RaceUI::OnCreate()
{
    instance = this;
    current = this;
}

void RaceUI::OnDestroy()
{
    if (instance == this) instance = nullptr;
    if (current == this) current = nullptr;
}
