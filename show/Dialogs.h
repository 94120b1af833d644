// How the main program shows a dialog it has created: the form pointer names it while it is shown, it is
// translated by the language setting, then shown modally.
#pragma once

#include "show/LangChanger.h"
#include "show/SettingsStore.h"
#include "widgets/WindowModes.h"

// Runs prepare(form) after translating and before showing; returns the dialog's result. The pointer holds
// what it held before once the dialog has closed.
template <class TForm, class Prepare> int ShowModalForm(TForm& form, TForm*& pointer, Prepare&& prepare) {
    TForm* const before = pointer;
    pointer = &form;
    TranslateDialog(&form, Settings.Language);
    prepare(form);
    const int result = ExecModal(form);
    pointer = before;
    return result;
}

template <class TForm> int ShowModalForm(TForm& form, TForm*& pointer) {
    return ShowModalForm(form, pointer, [](TForm&) {});
}
