#pragma once
// The controller's text is 8-bit: each byte one character (Latin-1). These
// carry it between std::string and QString without a change of a byte.
#include <QString>

#include <string>
#include <string_view>

namespace kinovar {

inline QString latin1Text(std::string_view bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Characters beyond Latin-1 become "?".
inline std::string latin1Bytes(const QString& text) { return text.toLatin1().toStdString(); }

}  // namespace kinovar
