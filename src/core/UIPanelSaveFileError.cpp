/*
 * Shows the outcome of a save-file write through one static message: empty means success, anything
 * else is the error to display. Save sets the message when a write fails. Creation either hides
 * the panel or draws it, and a retry clears the message, writes again and redraws from whatever
 * the write left behind.
 */
#include "core/UIPanelSaveFileError.h"

#include "core/Save.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/ui/Widgets.h"

std::string UIPanelSaveFileError::msgError;

void UIPanelSaveFileError::OnCreate() {
    if (msgError.empty()) {
        if (pnl) pnl->SetActive(false);
    } else {
        Refresh();
    }
}

void UIPanelSaveFileError::Refresh() {
    const bool error = !msgError.empty();
    if (btnTrySaveAgain && btnTrySaveAgain->gameObject()) btnTrySaveAgain->gameObject()->SetActive(error);
    if (txtError) {
        txtError->text = error ? msgError : std::string(kSuccessText);
        txtError->color = error ? kErrorColor : kSuccessColor;
    }
}

void UIPanelSaveFileError::TryAgain() {
    msgError.clear();
    Refresh();
    // A failed write sets msgError again (whatever the cause), and the refresh then shows it.
    engine::Ref<UIPanelSaveFileError> self(this);
    // The write reports back through a callback, which checks the Ref first because the panel may
    // be gone by then.
    Save::WriteSaveFile([self] {
        if (UIPanelSaveFileError* panel = self.get()) panel->Refresh();
    });
}

void UIPanelSaveFileError::Close() {
    // Clearing the message as well keeps a panel created later from opening on an old error.
    msgError.clear();
    if (pnl) pnl->SetActive(false);
}

WRK_TYPE(UIPanelSaveFileError) {
    t.Field("pnl", &UIPanelSaveFileError::pnl)
        .Field("txtError", &UIPanelSaveFileError::txtError)
        .Field("btnTrySaveAgain", &UIPanelSaveFileError::btnTrySaveAgain)
        .Handler("TryAgain", &UIPanelSaveFileError::TryAgain)
        .Handler("Close", &UIPanelSaveFileError::Close);
}
