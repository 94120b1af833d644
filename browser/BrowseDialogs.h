// Small questions the browser and its image tools ask.
#pragma once

#include <QString>

class QWidget;

// "<path>" already exists. Do you want to replace it?  True for Yes.
bool ConfirmReplace(QWidget* parent, const QString& path);
// A Yes/No question with plain text; true for Yes.
bool AskYesNo(QWidget* parent, const QString& text);
