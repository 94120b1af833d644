// The language component: translates message texts through the loaded language file's "Messages" table.
// With no language file loaded every text stands as it is (English).
#pragma once

#include <QHash>
#include <QString>

class TLangChanger {
public:
    QString TranslateMessage(const QString& text) const { return fMessages.value(text, text); }

private:
    QHash<QString, QString> fMessages;
};
