#pragma once
// KN7Panel's ArcCirc ("Arc / Circle"): the speed batch from the main
// screen's boxes, then one arc (absolute and relative angle) or one full
// circle about a centre, through the socket request queue. The values go
// as typed; the controller's reply is the check (shown unless "OK").
#include <array>
#include <functional>
#include <string>

#include "common/engines/ethernet/queuedwindows.h"
#include "commonui/arccircframe.h"

namespace kinovar::kn7 {

class ArcCirc : public ArcCircFrame {
    Q_OBJECT
public:
    // `speeds` gives the main screen's "HS", "LS", "ACC", "DEC" box texts.
    using SpeedTexts = std::function<std::array<std::string, 4>()>;
    ArcCirc(SocketRequestQueue& queue, SpeedTexts speeds, QWidget* parent = nullptr);
    void Command1_Click();  // Perform Arc Move
    void RunSAP_Click();    // Perform Circle Move

private:
    void queueSpeeds();
    SocketRequestQueue& queue_;
    SpeedTexts speeds_;
};

}  // namespace kinovar::kn7
