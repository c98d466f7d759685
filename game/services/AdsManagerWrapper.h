#pragma once
#include "engine/core/Component.h"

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

protected:
    void OnCreate() override;
    void OnDestroy() override;
};
