#pragma once
#include "engine/core/Component.h"

#include <functional>
#include <string_view>

// The ad and analytics facade as the race sees it. The ad formats and the analytics sender are
// not part of this class yet, so its operations show and send nothing.
class AdsManagerWrapper : public eng::Component {
public:
    /// The live service; null when there is none.
    static inline thread_local AdsManagerWrapper* Instance = nullptr;

    void ShowSmartBanner() {}
    /// Forwards a named analytics event.
    void mtAnalytic(std::string_view /*eventName*/) {}
    // What the race screen reports and asks for around a pause, a win and a loss.
    void Onpausepressed() {}
    void LevelWinAnalytics() {}
    void LevelFailAnalytics() {}
    bool IsInterstitialAvailable() const { return false; }
    void ShowInterstitial() {}
    /// `reward` (may be empty) runs once the player has watched the advertisement to its end.
    void ShowRewardedInterStitial(std::function<void()> /*reward*/) {}

protected:
    void OnCreate() override;
    void OnDestroy() override;
};
