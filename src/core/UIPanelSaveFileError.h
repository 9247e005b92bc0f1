#pragma once
// UIPanelSaveFileError: the menu panel that reports a failed save-file write ("IOException: Disk full" for a
// full disk) and offers to write again. msgError is process-wide: empty when there is no error.
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/math/Color.h"

#include <string>

namespace engine::ui {
class Text;
class Button;
}  // namespace engine::ui

class UIPanelSaveFileError : public engine::Behaviour {
public:
    static std::string msgError;

    engine::Ref<engine::GameObject> pnl;
    engine::Ref<engine::ui::Text> txtError;
    engine::Ref<engine::ui::Button> btnTrySaveAgain;

    static constexpr engine::Color kErrorColor = engine::Color::red();
    static constexpr engine::Color kSuccessColor = engine::Color::green();
    static constexpr const char* kSuccessText = "Success";
    static constexpr const char* kDiskFullText = "IOException: Disk full";

    // Hidden when there is no error; otherwise refreshed.
    void OnCreate() override;
    // The retry button shows exactly while there is an error; the text shows the error in red while the button
    // shows, else "Success" in green.
    void Refresh();
    // Button handler: writes the save file again; the panel shows the outcome.
    void TryAgain();
    // Button handler: forgets the error and hides the panel.
    void Close();
};
