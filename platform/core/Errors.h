// The program's exception type: an operation that "raises" throws one of these; the application's
// exception display shows its message.
#pragma once

#include <QString>
#include <stdexcept>

class EQuorvaneError : public std::runtime_error {
public:
    explicit EQuorvaneError(const QString& message)
        : std::runtime_error(message.toStdString()), fMessage(message) {}
    const QString& Message() const { return fMessage; }

private:
    QString fMessage;
};

class EIniError : public EQuorvaneError {
    using EQuorvaneError::EQuorvaneError;
};
