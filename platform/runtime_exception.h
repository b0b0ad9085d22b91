#pragma once
// The program's own exception: a code and a description, reported by the start guard.
#include <QString>

#include <exception>

namespace plat {

struct RuntimeException : std::exception {
    RuntimeException(qint32 c, QString text) : code(c), description(std::move(text)) {}
    const char* what() const noexcept override { return "pellidor runtime exception"; }
    qint32 code;
    QString description;
};

}  // namespace plat
